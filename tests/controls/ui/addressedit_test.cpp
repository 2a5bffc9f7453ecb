#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "controls/ui/keychar.h"
#include "controls/ui/showwindow.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tmacedit.h"
#include "support/paintedpixels.h"
#include "support/scripteddialogs.h"

using namespace controls;

namespace {

QStringList Fields(const TAddressEdit &e) {
  QStringList out;
  for (int i = 0; i < e.fieldCount(); ++i) out << e.field(i)->text();
  return out;
}

template <class Edit>
struct AddrWindow {
  QWidget window;
  Edit *edit = new Edit(&window);
  AddrWindow() {
    auto *l = new QVBoxLayout(&window);
    l->addWidget(edit);
    l->addWidget(new QLineEdit(&window));
  }
};

}  // namespace

TEST(TIPEditUi, TextReadNormalisesFields) {
  TIPEdit e;
  EXPECT_EQ(e.Text(), QString());
  EXPECT_FALSE(e.IsValid());
  EXPECT_EQ(e.Long(), 0u);

  e.field(0)->setText(QStringLiteral("192"));
  e.field(2)->setText(QStringLiteral("010"));
  e.field(3)->setText(QStringLiteral("1"));
  e.setAcceptOctal(true);
  EXPECT_EQ(e.Text(), u"192.0.010.1");
  e.setAcceptOctal(false);
  QSignalSpy changes(&e, &TAddressEdit::OnChange);
  EXPECT_EQ(e.Text(), u"192.0.10.1");
  EXPECT_EQ(Fields(e), QStringList({u"192"_qs, u"0"_qs, u"10"_qs, u"1"_qs}));
  EXPECT_EQ(changes.count(), 1);  // only the rewritten field
  EXPECT_TRUE(e.IsValid());
}

TEST(TIPEditUi, TextWriteKeepsFieldsOnBadAddresses) {
  TIPEdit e;
  e.setText(QStringLiteral("10.1.2.3"));
  for (const char16_t *bad :
       {u"10.0.0.256", u"1.2.3", u"01.2.3.4", u"1.2.3.a", u"garbage pasted text!", u"...."}) {
    e.setText(QString::fromUtf16(bad));
    EXPECT_EQ(e.Text(), u"10.1.2.3") << QString::fromUtf16(bad).toStdString();
  }
  QSignalSpy changes(&e, &TAddressEdit::OnChange);
  e.setText(QStringLiteral("0.0.0.3"));
  EXPECT_EQ(e.Text(), u"0.0.0.3");
  EXPECT_EQ(changes.count(), 3);  // once per changed field
  e.setText(QString());
  EXPECT_EQ(Fields(e), QStringList({QString(), QString(), QString(), QString()}));

  e.setLong((192u << 24) + (168u << 16) + 1);
  EXPECT_EQ(e.Text(), u"192.168.0.1");
  EXPECT_EQ(e.Long(), (192u << 24) + (168u << 16) + 1);
  EXPECT_EQ(e.Field1(), 168);
  e.SetField(7, 1);  // outside: ignored
  EXPECT_EQ(e.GetField(7), 0);
}

TEST(TIPEditUi, TypingStopsAt255AndMovesOn) {
  AddrWindow<TIPEdit> w;
  ASSERT_TRUE(ShowActive(w.window));
  QLineEdit *f0 = w.edit->field(0);
  f0->setFocus();
  QTest::keyClicks(f0, QStringLiteral("256"));
  EXPECT_EQ(f0->text(), u"25");
  EXPECT_TRUE(f0->hasFocus());
  f0->clear();
  QTest::keyClicks(f0, QStringLiteral("255"));
  EXPECT_EQ(f0->text(), u"255");
  EXPECT_TRUE(w.edit->field(1)->hasFocus());

  // Focusing the control selects the whole first field.
  w.edit->setFocus();
  EXPECT_TRUE(f0->hasFocus());
  EXPECT_EQ(f0->selectedText(), u"255");
  w.edit->field(1)->setFocus();

  // Letters are dropped; the full stop moves on from a filled field only.
  QLineEdit *f1 = w.edit->field(1);
  QTest::keyClicks(f1, QStringLiteral("x1"));
  EXPECT_EQ(f1->text(), u"1");
  QTest::keyClick(f1, Qt::Key_Period);
  EXPECT_TRUE(w.edit->field(2)->hasFocus());
  QTest::keyClick(w.edit->field(2), Qt::Key_Period);
  EXPECT_TRUE(w.edit->field(2)->hasFocus());

  QTest::keyClick(w.edit->field(2), Qt::Key_Left);
  EXPECT_TRUE(f1->hasFocus());
  QTest::keyClick(f1, Qt::Key_Left);
  QTest::keyClick(f1, Qt::Key_Left);
  EXPECT_TRUE(f0->hasFocus());
  EXPECT_EQ(f0->cursorPosition(), 3);
  QTest::keyClick(f0, Qt::Key_End);
  EXPECT_TRUE(w.edit->field(3)->hasFocus());
  QTest::keyClick(w.edit->field(3), Qt::Key_Home);
  EXPECT_TRUE(f0->hasFocus());
  EXPECT_EQ(f0->selectedText(), u"255");

  // The control's own key handler sees characters first and may change them.
  w.edit->OnKeyPress = [](QObject *, QChar &c) {
    if (c == u'x') c = u'7';
  };
  f0->clear();
  QTest::keyClick(f0, Qt::Key_X);
  EXPECT_EQ(f0->text(), u"7");
}

// Keys go where the focus is, as the user's keyboard sends them.
void Type(const QString &keys) {
  for (QChar c : keys) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

TEST(TIPEditUi, AnAddressTypedOverTheSelectedFirstFieldIsTakenAsTyped) {
  AddrWindow<TIPEdit> w;
  ASSERT_TRUE(ShowActive(w.window));
  w.edit->setText(QStringLiteral("255.255.255.255"));
  w.edit->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(w.edit->field(0)->selectedText(), u"255");
  Type(QStringLiteral("127.0.0.1"));
  EXPECT_EQ(w.edit->Text(), u"127.0.0.1");

  // Retyping a whole address, dots typed after every field.
  w.edit->setFocus(Qt::TabFocusReason);
  Type(QStringLiteral("10.1.200.3"));
  EXPECT_EQ(w.edit->Text(), u"10.1.200.3");

  // Backspace deletes the selected last field and nothing of the others.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(Fields(*w.edit), QStringList({u"10"_qs, u"1"_qs, u"200"_qs, QString()}));
  EXPECT_TRUE(w.edit->field(3)->hasFocus());
  Type(QStringLiteral("9"));
  EXPECT_EQ(w.edit->Text(), u"10.1.200.9");
}

// Select all takes the whole address: Backspace, Delete and Cut empty it,
// Copy gives it whole, a paste replaces it; a key that moves leaves the
// first field alone selected.
TEST(TIPEditUi, SelectAllTakesTheWholeAddress) {
  testsupport::ScriptedDialogs dialogs;
  AddrWindow<TIPEdit> w;
  ASSERT_TRUE(ShowActive(w.window));
  QLineEdit *f2 = w.edit->field(2);
  auto selectAllIn2 = [&] {
    w.edit->setText(QStringLiteral("10.1.2.3"));
    QTest::mouseClick(f2, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(w.edit->field(0)->hasFocus());
  };
  const QStringList empty(4, QString());
  for (const auto &[key, mods] : {std::pair{Qt::Key_Backspace, Qt::KeyboardModifiers{}},
                                  std::pair{Qt::Key_Delete, Qt::KeyboardModifiers{}},
                                  std::pair{Qt::Key_X, Qt::KeyboardModifiers{Qt::ControlModifier}}}) {
    selectAllIn2();
    QTest::keyClick(QApplication::focusWidget(), key, mods);
    EXPECT_EQ(Fields(*w.edit), empty) << key;
    Type(QStringLiteral("9.8.7.6"));
    EXPECT_EQ(w.edit->Text(), u"9.8.7.6") << key;
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"10.1.2.3");  // the cut one

  selectAllIn2();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"10.1.2.3");
  QGuiApplication::clipboard()->setText(QStringLiteral("10.0.0.1"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(w.edit->Text(), u"10.0.0.1");
  selectAllIn2();
  QGuiApplication::clipboard()->setText(QStringLiteral("7"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Fields(*w.edit), QStringList({u"7"_qs, QString(), QString(), QString()}));
  // A refused paste leaves the address as it was.
  selectAllIn2();
  QGuiApplication::clipboard()->setText(QStringLiteral("10.0.0.300"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(w.edit->Text(), u"10.1.2.3");
  EXPECT_EQ(dialogs.messages.size(), 1);

  // A dot leaves the whole selection and moves on as ever.
  selectAllIn2();
  Type(QStringLiteral(".5"));
  EXPECT_EQ(w.edit->Text(), u"10.5.2.3");
  EXPECT_EQ(testsupport::SelectionPixels(w.edit->field(3)), 0);
}

// Backspace at a field's start goes on into the field before, as over the
// dot of a plain text: "192.168.1." and one Backspace leave 192.168.1 with
// the caret after the 1, and held down it empties the address from the end.
// A selection it deletes in its own field.
TEST(TIPEditUi, BackspaceAtAFieldsStartGoesOnIntoTheFieldBefore) {
  AddrWindow<TIPEdit> w;
  ASSERT_TRUE(ShowActive(w.window));
  w.edit->setFocus(Qt::TabFocusReason);
  Type(QStringLiteral("192.168.1."));
  ASSERT_TRUE(w.edit->field(3)->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(Fields(*w.edit), QStringList({u"192"_qs, u"168"_qs, QString(), QString()}));
  EXPECT_TRUE(w.edit->field(2)->hasFocus());
  Type(QStringLiteral("2.7"));
  EXPECT_EQ(w.edit->Text(), u"192.168.2.7");

  // End selects the last field: the first Backspace deletes it, each one
  // after takes a character of the fields before.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(Fields(*w.edit), QStringList({u"192"_qs, u"168"_qs, u"2"_qs, QString()}));
  EXPECT_TRUE(w.edit->field(3)->hasFocus());
  for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(Fields(*w.edit), QStringList({u"192"_qs, u"1"_qs, QString(), QString()}));
  EXPECT_TRUE(w.edit->field(1)->hasFocus());
  for (int i = 0; i < 5; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(Fields(*w.edit), QStringList(4, QString()));
  EXPECT_TRUE(w.edit->field(0)->hasFocus());

  // A field clicked into is selected whole: Backspace empties that field
  // only.
  w.edit->setText(QStringLiteral("127.0.0.1"));
  QTest::mouseClick(w.edit->field(2), Qt::LeftButton);
  ASSERT_EQ(w.edit->field(2)->selectedText(), u"0");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(Fields(*w.edit), QStringList({u"127"_qs, u"0"_qs, QString(), u"1"_qs}));
  EXPECT_TRUE(w.edit->field(2)->hasFocus());

  // In the middle of a field it deletes before the caret.
  QLineEdit *f0 = w.edit->field(0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  f0->setCursorPosition(2);
  for (int i = 0; i < 4; ++i) QTest::keyClick(f0, Qt::Key_Backspace);
  EXPECT_EQ(f0->text(), u"7");
  EXPECT_TRUE(f0->hasFocus());
  Type(QStringLiteral("12"));
  EXPECT_EQ(f0->text(), u"127");

  // Right after three digits moved the caret on, Backspace takes back the
  // last digit typed, not the next field's selected text.
  f0->selectAll();
  Type(QStringLiteral("192"));
  ASSERT_TRUE(w.edit->field(1)->hasFocus());
  QTest::keyClick(w.edit->field(1), Qt::Key_Backspace);
  EXPECT_TRUE(f0->hasFocus());
  EXPECT_EQ(f0->text(), u"19");
  QTest::keyClick(f0, Qt::Key_Backspace);
  EXPECT_EQ(f0->text(), u"1");
  EXPECT_EQ(w.edit->field(1)->text(), u"0");
}

// The MAC edit's fields behave alike.
TEST(TMACEditUi, BackspaceAtAFieldsStartGoesOnIntoTheFieldBefore) {
  AddrWindow<TMACEdit> w;
  ASSERT_TRUE(ShowActive(w.window));
  w.edit->setText(QStringLiteral("C0:01:02:03:04:05"));
  QTest::mouseClick(w.edit->field(5), Qt::LeftButton);
  for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(Fields(*w.edit), QStringList({u"C0"_qs, u"01"_qs, u"02"_qs, u"03"_qs, QString(), QString()}));
  EXPECT_TRUE(w.edit->field(4)->hasFocus());
}

// A selection shows only in the field that has the focus: a field that
// looks ready for typing is the one the keys go to.
TEST(TIPEditUi, SelectionShowsOnlyWithTheFocus) {
  AddrWindow<TIPEdit> w;
  auto *other = w.window.findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(other);
  ASSERT_TRUE(ShowActive(w.window));
  other->setFocus();
  w.edit->setText(QStringLiteral("10.1.2.3"));  // selects the first field
  QLineEdit *f0 = w.edit->field(0);
  ASSERT_TRUE(f0->hasSelectedText());
  EXPECT_EQ(testsupport::SelectionPixels(f0), 0) << "selected, but the keys go elsewhere";
  w.edit->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(f0->hasFocus());
  EXPECT_GT(testsupport::SelectionPixels(f0), 0);
  other->setFocus();
  EXPECT_EQ(testsupport::SelectionPixels(f0), 0);
  // Another colour keeps the selection hidden.
  w.edit->setColor(Qt::yellow);
  EXPECT_EQ(testsupport::SelectionPixels(f0), 0);
  w.edit->setFocus(Qt::TabFocusReason);
  EXPECT_GT(testsupport::SelectionPixels(f0), 0);
}

TEST(TIPEditUi, PastedValueAbove255IsCutWithAMessage) {
  testsupport::ScriptedDialogs dialogs;
  AddrWindow<TIPEdit> w;
  ASSERT_TRUE(ShowActive(w.window));
  QSignalSpy changes(w.edit, &TAddressEdit::OnChange);
  QLineEdit *f2 = w.edit->field(2);
  f2->setFocus();
  QGuiApplication::clipboard()->setText(QStringLiteral("300"));
  f2->paste();
  EXPECT_EQ(f2->text(), u"255");
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].kind, core::MsgKind::Error);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(u"300 is not a valid entry."));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(f2->hasFocus());  // a corrected field keeps the caret
  EXPECT_EQ(f2->selectedText(), u"255");

  // Text that is not the field's digits is not pasted at all: it would read
  // as 0 later.
  QGuiApplication::clipboard()->setText(QStringLiteral("a-b"));
  f2->selectAll();
  f2->paste();
  EXPECT_EQ(f2->text(), u"255");
  EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST(AddressEditsUi, EditingShortcutsWorkInAField) {
  testsupport::ScriptedDialogs dialogs;
  AddrWindow<TIPEdit> ip;
  ASSERT_TRUE(ShowActive(ip.window));
  ip.edit->setText(QStringLiteral("192.168.1.20"));
  QLineEdit *f3 = ip.edit->field(3);
  QTest::mouseClick(f3, Qt::LeftButton);
  QTest::mouseClick(f3, Qt::LeftButton, {}, QPoint(f3->width() - 2, f3->height() / 2));
  ASSERT_FALSE(f3->hasSelectedText());
  int beeps = BeepCount();
  // A double click selects the field's number; select all takes the whole
  // address (SelectAllTakesTheWholeAddress).
  QTest::mouseDClick(f3, Qt::LeftButton);
  EXPECT_EQ(f3->selectedText(), u"20");
  QTest::keyClick(f3, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"20");
  QTest::keyClick(f3, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(f3->text(), QString());
  QTest::keyClick(f3, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(f3->text(), u"20");
  QGuiApplication::clipboard()->setText(QStringLiteral("7"));
  QTest::mouseDClick(f3, Qt::LeftButton);
  QTest::keyClick(f3, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ip.edit->Text(), u"192.168.1.7");
  EXPECT_EQ(BeepCount(), beeps);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  // A paste that is no number is refused with a word.
  QGuiApplication::clipboard()->setText(QStringLiteral("x1"));
  QTest::mouseDClick(f3, Qt::LeftButton);
  QTest::keyClick(f3, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ip.edit->Text(), u"192.168.1.7");
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(u"x1 is not a valid entry."));

  // The MAC edit takes pasted hex digits upper-cased, as typed ones.
  AddrWindow<TMACEdit> mac;
  ASSERT_TRUE(ShowActive(mac.window));
  mac.edit->setText(QStringLiteral("C0:00:00:00:00:00"));
  QLineEdit *m5 = mac.edit->field(5);
  QTest::mouseClick(m5, Qt::LeftButton);
  QGuiApplication::clipboard()->setText(QStringLiteral("af"));
  QTest::keyClick(m5, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(mac.edit->Text(), u"C0:00:00:00:00:AF");
}

TEST(TMACEditUi, TextAndMouse) {
  AddrWindow<TMACEdit> w;
  ASSERT_TRUE(ShowActive(w.window));
  TMACEdit *e = w.edit;
  e->setText(QStringLiteral("c0:1:2:3:4:ff"));
  EXPECT_EQ(Fields(*e), QStringList({u"C0"_qs, u"01"_qs, u"02"_qs, u"03"_qs, u"04"_qs, u"FF"_qs}));
  EXPECT_EQ(e->Text(), u"C0:01:02:03:04:FF");
  e->setText(QStringLiteral("c0:1:2:3:4"));
  EXPECT_EQ(e->Text(), u"C0:01:02:03:04:FF");
  e->SetField(5, 0x0A);
  EXPECT_EQ(e->Field5(), 0x0A);

  // Lower-case hex is typed upper-case and a full field moves on after 2.
  QLineEdit *f0 = e->field(0);
  f0->setFocus();
  f0->clear();
  QTest::keyClicks(f0, QStringLiteral("ab"));
  EXPECT_EQ(f0->text(), u"AB");
  EXPECT_TRUE(e->field(1)->hasFocus());

  // The panel background gives the last field the focus, caret at its end.
  QWidget *panel = f0->parentWidget();
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 3, panel->height() / 2));
  EXPECT_TRUE(e->field(5)->hasFocus());
  EXPECT_EQ(e->field(5)->cursorPosition(), 2);
  EXPECT_FALSE(e->field(5)->hasSelectedText());

  // A separator gives the field on its left the focus.
  const QList<QLabel *> seps = panel->findChildren<QLabel *>();
  ASSERT_EQ(seps.size(), 5);
  QTest::mouseClick(seps[1], Qt::LeftButton);
  EXPECT_TRUE(e->field(1)->hasFocus());
}
