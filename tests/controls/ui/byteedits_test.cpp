/*
 * Sends keys, input method events, pastes, drops and menu clicks to the hex, ASCII, code page memo
 * and password controls, then compares what they show with what they hold. Text goes in through
 * the user's path or a setter and is read back as bytes, as a password or as plain text, so both
 * directions of a conversion are covered. Key tests need the window shown active and the control
 * focused before the first key. The beep counter runs on between checks, so it is compared by
 * difference. Boxes are collected by a ScriptedDialogs object that must exist before the input
 * that raises them. The last test loads a dictionary held outside its own objects and has to
 * release it on leaving.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QFormLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "controls/ui/keychar.h"
#include "controls/ui/showwindow.h"
#include "controls/ui/tasciicombobox.h"
#include "controls/ui/tasciiedit.h"
#include "controls/ui/tcodepagememo.h"
#include "controls/ui/thexcombobox.h"
#include "controls/ui/thexedit.h"
#include "controls/ui/tlistboxex.h"
#include "controls/ui/tnumedit.h"
#include "controls/ui/tpasswordedit.h"
#include "core/translate.h"
#include "core/ui/translateform.h"
#include "support/scripteddialogs.h"

using namespace controls;

// Typing, shortcuts and setters are checked on the edit and the combo in turn, since both must
// filter and convert alike. The steps build on one another: the text typed first is cut, brought
// back by undo and only then read as bytes.
TEST(HexEditsUi, KeyFilterAndTextParsed) {
  QWidget window;
  auto *edit = new THexEdit(&window);
  auto *combo = new THexComboBox(&window);
  auto *l = new QVBoxLayout(&window);
  l->addWidget(edit);
  l->addWidget(combo);
  ASSERT_TRUE(ShowActive(window));

  for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(combo)}) {
    w->setFocus();
    const int beeps = BeepCount();
    // Of the six characters 0, a, 1 and B are taken and the letters raised to capitals, which
    // gives 0A1B; the other two are refused with one beep apiece.
    QTest::keyClicks(w, QStringLiteral("0a1g B"));
    EXPECT_EQ(BeepCount(), beeps + 2);  // g and the space
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(BeepCount(), beeps + 2);  // Enter goes on to the window
  }
  EXPECT_EQ(edit->text(), u"0A1B");
  EXPECT_EQ(combo->Text(), u"0A1B");

  // The editing shortcuts work as in any edit.
  for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(combo)}) {
    // The combo takes the keys, but selection and text are those of the line edit inside it, so
    // that is what gets checked.
    QLineEdit *line = w == edit ? edit : combo->lineEdit();
    w->setFocus();
    const int beeps = BeepCount();
    // A is a hex digit as well as a shortcut letter: with Ctrl held it must select the text
    // instead of being typed over it, and X and Z, which are no hex digits, must not beep.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(line->selectedText(), u"0A1B");
    QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QString());
    // Undo has to restore the whole text that was cut, because the byte checks after the loop read
    // it.
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(line->text(), u"0A1B");
    EXPECT_EQ(BeepCount(), beeps);
  }
  EXPECT_EQ(edit->TextParsed(), QByteArray("\x0A\x1B", 2));
  EXPECT_EQ(combo->TextParsed(), QByteArray("\x0A\x1B", 2));

  // The spy is attached after the typing, so it counts just the change made by the setter: one
  // signal for the whole text, not one for each byte or digit.
  QSignalSpy changes(edit, &THexEdit::OnChange);
  edit->setTextParsed(QByteArray("\x01\xAB", 2));
  EXPECT_EQ(edit->text(), u"01AB");
  EXPECT_EQ(changes.count(), 1);
  // No bytes give an empty text, and an empty text counts as valid.
  edit->setTextParsed(QByteArray());
  EXPECT_EQ(edit->text(), QString());
  EXPECT_TRUE(edit->IsValid());
  // An odd number of digits is not valid, yet it can still be parsed: 01 makes one byte and the
  // single A left over is dropped.
  combo->setText(QStringLiteral("01A"));
  EXPECT_FALSE(combo->IsValid());
  EXPECT_EQ(combo->TextParsed(), QByteArray("\x01", 1));
}

TEST(AsciiEditsUi, TextParsedEscapeCharAndAscii7) {
  TASCIIEdit edit;
  TASCIIComboBox combo;
  // The escape sign is followed by up to two hex digits: $41 gives the byte 0x41, and $4, cut off
  // by the end of the text, still gives 0x04.
  edit.setText(QStringLiteral("$41$4"));
  combo.setText(QStringLiteral("$41$4"));
  EXPECT_EQ(edit.TextParsed(), QByteArray("\x41\x04", 2));
  EXPECT_EQ(combo.TextParsed(), QByteArray("\x41\x04", 2));

  QSignalSpy changes(&edit, &TASCIIEdit::OnChange);
  // Byte 0x24 is the escape sign itself and is doubled, 0x0D cannot be shown and becomes $0D, 0x41
  // is a plain A: $$ + $0D + A.
  edit.setTextParsed(QByteArray("\x24\x0D\x41", 3));
  EXPECT_EQ(edit.text(), u"$$$0DA");
  EXPECT_EQ(changes.count(), 1);

  // Without the 7-bit setting a byte above 0x7F is shown as a letter; 0xE8 is U+010D, as in
  // Windows-1250.
  edit.setTextParsed(QByteArray("\xE8", 1));
  EXPECT_EQ(edit.text(), QString(QChar(0x10D)));
  edit.setASCII7(true);  // rendered again
  EXPECT_EQ(edit.text(), u"$E8");
  // Here the setting comes before the bytes, the reverse of the edit above; both orders must end
  // in the same escaped text.
  combo.setASCII7(true);
  combo.setTextParsed(QByteArray("\xE8", 1));
  EXPECT_EQ(combo.Text(), u"$E8");

  // A new escape sign leaves the text alone and changes only how it is read: with # in force, $0D
  // is no longer one byte 0x0D but the three characters $, 0 and D.
  edit.setText(QStringLiteral("$0D"));
  edit.setEscapeChar('#');
  EXPECT_EQ(edit.text(), u"$0D");
  EXPECT_EQ(edit.TextParsed(), QByteArray("$0D"));
  // A zero character is not accepted as the escape sign, so the one set before stays in force.
  edit.setEscapeChar('\0');
  EXPECT_EQ(edit.EscapeChar(), '#');
}

// A memo kept as 8-bit text takes the letters of its code page and refuses
// the others by every way in: typed or composed with the beep, pasted or
// dropped with a box naming the text; the memo keeps what it held.
TEST(TCodePageMemoUi, RefusesWhatTheCodePageCannotHoldByEveryWay) {
  testsupport::ScriptedDialogs dialogs;
  QWidget window;
  auto *memo = new TCodePageMemo(&window);
  ASSERT_TRUE(ShowActive(window));
  memo->setFocus();
  const int beeps = BeepCount();
  // Stepping through UTF-32 keeps U+1F600, a surrogate pair in UTF-16, in one key event. That
  // makes exactly two refusals, U+0416 and U+1F600, and so two beeps.
  for (const char32_t ch : QStringLiteral("\u017dlu\u0165\u0416\U0001F600 k").toUcs4())
    QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QString::fromUcs4(&ch, 1), {});
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("\u017dlu\u0165 k"));
  EXPECT_EQ(BeepCount(), beeps + 2);
  // One composed letter outside the code page adds the third beep; the next, U+0159, is in it and
  // goes in silently.
  QInputMethodEvent compose;
  compose.setCommitString(QStringLiteral("\u0436"));
  QCoreApplication::sendEvent(memo, &compose);
  compose.setCommitString(QStringLiteral("\u0159"));
  QCoreApplication::sendEvent(memo, &compose);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("\u017dlu\u0165 k\u0159"));
  EXPECT_EQ(BeepCount(), beeps + 3);

  // A single foreign letter refuses the whole paste: the letters uk ok would fit, but none of them
  // may be inserted.
  QGuiApplication::clipboard()->setText(QStringLiteral("\u0416uk ok"));
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  QMimeData mime;
  mime.setText(QStringLiteral("\u0436x"));
  const QPoint at = memo->viewport()->rect().center();
  // The drop is sent as a pair of events, enter before drop, and to the viewport, since a
  // scrolling text widget receives its mouse and drag events there.
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(memo->viewport(), &enter);
  QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(memo->viewport(), &dropped);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("\u017dlu\u0165 k\u0159"));
  // Checked with ASSERT because the next lines index the list; the paste came first, so its box is
  // at 0 and the drop's at 1.
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("\u0416uk ok is not a valid entry for this field."));
  EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("\u0436x is not a valid entry for this field."));

  // A paste that fits is inserted at the cursor; landing at the end shows that the refused paste
  // and drop did not move it.
  QGuiApplication::clipboard()->setText(QStringLiteral(" \u010dty\u0159i"));
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("\u017dlu\u0165 k\u0159 \u010dty\u0159i"));
}

// A clipboard that holds nothing (no program owns it on X) gives data of
// no format: a paste by either key then leaves the text as it was.
TEST(TCodePageMemoUi, PastingAnEmptyClipboardLeavesTheText) {
  testsupport::ScriptedDialogs dialogs;
  QWidget window;
  auto *memo = new TCodePageMemo(&window);
  ASSERT_TRUE(ShowActive(window));
  memo->setFocus();
  QTest::keyClicks(memo, QStringLiteral("note"));
  // The clipboard takes ownership of the new object, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(new QMimeData);
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(memo, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("note"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST(TPasswordEditUi, MaskingKeepsThePassword) {
  QWidget window;
  auto *p = new TPasswordEdit(&window);
  ASSERT_TRUE(ShowActive(window));
  EXPECT_EQ(p->size(), QSize(100, 21));
  EXPECT_NE(p->XorKey(), 0);
  p->setFocus();
  QTest::keyClicks(p, QStringLiteral("abc"));
  EXPECT_EQ(p->Password(), u"abc");
  EXPECT_NE(p->text(), u"abc");  // held masked
  // Backspace works on the masked text, and what remains must still unmask to the letters left.
  QTest::keyClick(p, Qt::Key_Backspace);
  EXPECT_EQ(p->Password(), u"ab");

  // A new key masks the held text again, so the password reads the same. Key 0 means no masking,
  // and from there on text() can be compared directly with the password.
  p->setXorKey(0x1234);
  EXPECT_EQ(p->Password(), u"ab");
  p->setXorKey(0);
  EXPECT_EQ(p->Password(), u"ab");
  EXPECT_EQ(p->text(), u"ab");
  QTest::keyClicks(p, QStringLiteral("Z9"));
  EXPECT_EQ(p->text(), u"abZ9");
  p->setPassword(QStringLiteral("tajne"));
  EXPECT_EQ(p->text(), u"tajne");
}

// The windows keep the built-in key: a password that comes in any other way
// than typed key by key must still read back as it came.
TEST(TPasswordEditUi, PastedAndComposedTextIsMaskedAsTyped) {
  QWidget window;
  auto *p = new TPasswordEdit(&window);
  ASSERT_TRUE(ShowActive(window));
  // With a key of 0 the text would be held plain and the checks below could not tell masked input
  // from unmasked.
  ASSERT_NE(p->XorKey(), 0);
  p->setFocus();
  QGuiApplication::clipboard()->setText(QStringLiteral("tajne"));
  QTest::keyClick(p, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(p->Password(), u"tajne");
  QTest::keyClick(p, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(p->Password(), u"tajnetajne");

  // A letter composed by the input method (a dead key: háček, r).
  QInputMethodEvent compose;
  compose.setCommitString(QStringLiteral("ř"));
  QCoreApplication::sendEvent(p, &compose);
  EXPECT_EQ(p->Password(), u"tajnetajneř");

  // Paste from the context menu.
  p->clear();
  // Queued before the menu event is sent, so the choice is made even if the menu runs an event
  // loop of its own. The ASSERT inside leaves only the lambda; the wait below then fails.
  QTimer::singleShot(0, p, [] {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    for (QAction *a : menu->actions())
      if (a->text().startsWith(u"&Paste")) a->trigger();
    menu->close();
  });
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), p->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(p, &menuEvent);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !p->text().isEmpty(); }, 30000));
  EXPECT_EQ(p->Password(), u"tajne");
}

// A password field with a length: the context menu's Paste, chosen with the
// mouse, stores what the paste keys store; a paste too long for it is
// refused with a box that names the field by its label and never shows the
// pasted text.
TEST(TPasswordEditUi, PasteIntoAFieldWithALengthIsTheSameByEveryWayAndNeverShown) {
  QWidget window;
  auto *form = new QFormLayout(&window);
  auto *p = new TPasswordEdit;
  // Of the texts pasted below k3y has 3 characters and fits, while tajne-heslo has 11 and does
  // not.
  p->setMaxLength(8);
  // The layout gives the field its parent. The box must show the label's text without the & and
  // the colon.
  form->addRow(new QLabel(QStringLiteral("&Password:")), p);
  ASSERT_TRUE(ShowActive(window));
  p->setFocus();
  // Clicks at the window and at the drawn menu entry, so the whole mouse path is used. It returns
  // only when the popup is gone, since an open one would take the input that follows.
  const auto byMenu = [&] {
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, p->mapTo(&window, p->rect().center()));
    QMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 30000));
    for (QAction *a : menu->actions())
      if (a->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste")))
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 30000));
  };
  const auto byKeys = [&] { QTest::keyClick(p, Qt::Key_V, Qt::ControlModifier); };
  for (const auto &paste : {std::function<void()>(byMenu), std::function<void()>(byKeys)}) {
    // Made anew for both ways of pasting, so the count of one box holds in either round.
    testsupport::ScriptedDialogs dialogs;
    p->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("k3y"));
    paste();
    EXPECT_EQ(p->Password(), u"k3y");
    QGuiApplication::clipboard()->setText(QStringLiteral("tajne-heslo"));
    paste();
    EXPECT_EQ(p->Password(), u"k3y");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text,
              u"The pasted text is too long for the field \"Password\": it takes at most 8 characters.");
  }
}

// Numbers, bytes, typed text, passwords and list lines in the own controls
// are the user's data: translating their window neither changes them nor
// notes them as untranslated, while a plain edit's designed text is
// translated.
TEST(OwnControlsUnderTranslation, KeepTheirDataOutOfTheDictionary) {
  QTemporaryDir dir;
  const QString dct = dir.filePath(QStringLiteral("q.dct"));
  {
    // The inner block closes the file, which writes it out before the dictionary is loaded from
    // it.
    QFile f(dct);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "\"Close\"\r\n\"Zavrit\"\r\n\"12\"\r\n\"21\"\r\n\"0102\"\r\n\"0304\"\r\n"
        "\"AT\"\r\n\"XY\"\r\n\"secret\"\r\n\"public\"\r\n\"Line 1\"\r\n\"Radek 1\"\r\n");
  }
  ASSERT_TRUE(core::LoadDictionary(dct));
  // A destructor does the release, so it also happens when an ASSERT leaves the test early and
  // later tests do not run translated.
  struct Release {
    ~Release() { core::ReleaseTranslation(); }
  } release;

  QWidget window;
  auto *plain = new QLineEdit(QStringLiteral("Close"), &window);
  auto *num = new TNumEdit(&window);
  num->setText(QStringLiteral("12"));
  auto *other = new TNumEdit(&window);
  other->setText(QStringLiteral("34"));
  auto *hex = new THexEdit(&window);
  hex->setText(QStringLiteral("0102"));
  auto *hexCombo = new THexComboBox(&window);
  hexCombo->addItems({QStringLiteral("0102"), QStringLiteral("0506")});
  auto *ascii = new TASCIIEdit(&window);
  ascii->setText(QStringLiteral("AT"));
  auto *asciiCombo = new TASCIIComboBox(&window);
  asciiCombo->addItems({QStringLiteral("AT"), QStringLiteral("ATI")});
  auto *password = new TPasswordEdit(&window);
  // Without masking the field's text is literally secret and would match its dictionary entry if
  // it were looked up.
  password->setXorKey(0);
  password->setText(QStringLiteral("secret"));
  auto *lines = new TListBoxEx(&window);
  lines->addItems({QStringLiteral("Line 1"), QStringLiteral("Line 2")});
  core::TranslateForm(&window);

  EXPECT_EQ(plain->text(), u"Zavrit");
  EXPECT_EQ(num->text(), u"12");
  EXPECT_EQ(hex->text(), u"0102");
  EXPECT_EQ(hexCombo->itemText(0), u"0102");
  EXPECT_EQ(hexCombo->currentText(), u"0102");
  EXPECT_EQ(ascii->text(), u"AT");
  EXPECT_EQ(asciiCombo->itemText(0), u"AT");
  EXPECT_EQ(password->text(), u"secret");
  EXPECT_EQ(lines->item(0)->text(), u"Line 1");
  for (const core::TDictionary &e : core::UnknownTexts())
    for (const char *data : {"34", "0506", "ATI", "Line 2"})
      EXPECT_NE(e.L1, QLatin1String(data)) << data << " noted as untranslated";
}
