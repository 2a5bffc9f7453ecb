/*
 * Drives the numeric, hex and spin edits with synthetic key, mouse, clipboard and input-method
 * events and checks the text, value, signals, beeps and messages that result. The tests follow
 * input through two stages: a filter that refuses a character when it is typed, and a correction
 * into the bounds when focus leaves. Text set by setText gets past the first stage, which is how
 * several tests reach the second. Tests that depend on focus show their window with ShowActive
 * first. BeepCount is a running counter, so a test takes its value beforehand and compares the
 * difference.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "controls/ui/keychar.h"
#include "controls/ui/showwindow.h"
#include "controls/ui/tenhspinedit.h"
#include "controls/ui/tfloatspinedit.h"
#include "controls/ui/thexcombobox.h"
#include "controls/ui/thexedit.h"
#include "controls/ui/tnumedit.h"
#include "support/scripteddialogs.h"

using namespace controls;

namespace {

// The window is declared first because the initializers of the two edits take its address as their
// parent. As their parent it also deletes them, so the raw pointers need no cleanup. The second
// edit exists to give focus somewhere to go.
struct NumWindow {
  QWidget window;
  TNumEdit *edit = new TNumEdit(&window);
  QLineEdit *other = new QLineEdit(&window);
  NumWindow() {
    auto *l = new QVBoxLayout(&window);
    l->addWidget(edit);
    l->addWidget(other);
  }
  // Moves focus away so that the number edit runs its exit handling, then processes pending events
  // before the caller looks at the result.
  void leave() {
    other->setFocus();
    QCoreApplication::processEvents();
  }
};

}  // namespace

TEST(TNumEditUi, ValueWriteFormsAndSignals) {
  TNumEdit e;
  QSignalSpy changes(&e, &TNumEdit::OnChange);
  e.setValue(70000);  // no bounds by default
  EXPECT_EQ(e.text(), u"70000");
  EXPECT_EQ(changes.count(), 1);
  e.setValue(70000);  // the same value: no change event
  EXPECT_EQ(changes.count(), 1);

  e.setValue(255);
  e.setHex(true);
  EXPECT_EQ(e.text(), u"FF");
  // The digit count is a minimum width: 255 is padded to 00FF, while -1 below still shows its full
  // 32-bit pattern of eight digits.
  e.setDigits(4);
  EXPECT_EQ(e.text(), u"00FF");
  e.setValue(10);
  EXPECT_EQ(e.text(), u"000A");
  e.setValue(-1);
  EXPECT_EQ(e.text(), u"FFFFFFFF");
  EXPECT_EQ(e.Value(), -1);

  e.clear();
  e.setHex(false);  // an empty text stays empty
  EXPECT_EQ(e.text(), QString());

  e.setMinValue(1);
  e.setMaxValue(2000);
  // With bounds 1 and 2000 set, 5000 is clamped when it is written, so the text itself already
  // reads 2000.
  e.setValue(5000);
  EXPECT_EQ(e.text(), u"2000");
  // Text set directly can lie outside the bounds. Value() still answers within them, so "0" reads
  // as 1.
  e.setText(QStringLiteral("0"));
  EXPECT_EQ(e.Value(), 1);
}

TEST(TNumEditUi, TypedKeys) {
  NumWindow w;
  ASSERT_TRUE(ShowActive(w.window));
  TNumEdit *e = w.edit;
  e->setFocus();
  e->setHex(true);

  int beeps = BeepCount();
  // In hex mode lower-case letters are stored in upper case, and the dot passes the filter
  // although it is no hex digit.
  QTest::keyClicks(e, QStringLiteral("a1.f"));
  EXPECT_EQ(e->text(), u"A1.F");
  EXPECT_EQ(BeepCount(), beeps);
  QTest::keyClick(e, Qt::Key_G);
  EXPECT_EQ(e->text(), u"A1.F");
  EXPECT_EQ(BeepCount(), beeps + 1);

  // The sign: only at the start, only once, only where negatives may go.
  e->setHex(false);
  // A lower bound of 0 leaves no room for negatives, so the minus typed at the start is refused
  // with a beep. Lowering the bound to -10 makes the same key at the same cursor position
  // acceptable.
  e->setMinValue(0);
  e->setMaxValue(100);
  e->setText(QStringLiteral("5"));
  e->setCursorPosition(0);
  beeps = BeepCount();
  QTest::keyClick(e, Qt::Key_Minus);
  EXPECT_EQ(e->text(), u"5");
  EXPECT_EQ(BeepCount(), beeps + 1);
  e->setMinValue(-10);
  QTest::keyClick(e, Qt::Key_Minus);
  EXPECT_EQ(e->text(), u"-5");
  e->setCursorPosition(0);
  QTest::keyClick(e, Qt::Key_Minus);
  EXPECT_EQ(e->text(), u"-5");
  // Position 2 is behind the 5 in "-5". The refused minus leaves the cursor there, so the
  // Backspace that follows removes the 5 and not the sign.
  e->setCursorPosition(2);
  QTest::keyClick(e, Qt::Key_Minus);
  EXPECT_EQ(e->text(), u"-5");
  // Editing keys still work.
  QTest::keyClick(e, Qt::Key_Backspace);
  EXPECT_EQ(e->text(), u"-");

  // The clipboard keys pass the filter; pasted text that is no number is
  // refused with a word instead of reading as 0.
  e->clear();
  QGuiApplication::clipboard()->setText(QStringLiteral("12a"));
  beeps = BeepCount();
  {
    // Collects the message raised by the refused paste. That refusal must not beep: the count
    // taken before the block may rise by only one, for Ctrl+B after it.
    testsupport::ScriptedDialogs dialogs;
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QString());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(u"12a is not a valid entry."));
  }
  QTest::keyClick(e, Qt::Key_B, Qt::ControlModifier);  // a control key that edits nothing is refused
  EXPECT_EQ(BeepCount(), beeps + 1);
}

// The port field of the port dialog: 0..65535, the user means to retype it.
TEST(TNumEditUi, EditingShortcutsWorkAndANumberOutOfReachIsNotTaken) {
  NumWindow w;
  ASSERT_TRUE(ShowActive(w.window));
  TNumEdit *e = w.edit;
  e->setMinValue(0);
  e->setMaxValue(65535);
  e->setValue(30294);
  // Gives focus by a click near the right edge, as a user would, instead of calling setFocus.
  QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 4, e->height() / 2));
  ASSERT_TRUE(e->hasFocus());

  // A digit that would make 302941 is refused where it is typed.
  int beeps = BeepCount();
  QTest::keyClick(e, Qt::Key_End);
  QTest::keyClick(e, Qt::Key_1);
  EXPECT_EQ(e->text(), u"30294");
  EXPECT_EQ(BeepCount(), beeps + 1);

  // Ctrl+A selects, so the next digit replaces the number.
  beeps = BeepCount();
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(e->selectedText(), u"30294");
  // The filter judges the text the key would produce, selection included: here "1" replaces all
  // five digits, whereas above the same key would have made 302941, past 65535.
  QTest::keyClicks(e, QStringLiteral("1"));
  EXPECT_EQ(e->text(), u"1");
  // Ctrl+Z takes it back, Ctrl+C and Ctrl+X copy and cut, Ctrl+V pastes.
  QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e->text(), u"30294");
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"30294");
  QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(e->text(), QString());
  QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(e->text(), u"30294");
  // The count was taken before the first Ctrl+A, so this one check covers the whole run of
  // shortcuts: none of them may beep.
  EXPECT_EQ(BeepCount(), beeps);

  // A paste that would give a number the field cannot take leaves the text
  // and says why.
  testsupport::ScriptedDialogs dialogs;
  QGuiApplication::clipboard()->setText(QStringLiteral("302941"));
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(e->text(), u"30294");
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(u"302941 is not a valid entry."));

  w.leave();
  EXPECT_EQ(e->Value(), 30294);
}

TEST(TNumEditUi, NumbersThatDoNotFitAreRefusedInEveryForm) {
  // Each row types onto a start text and stops where the next character would leave the range.
  // 2147483647 is the largest signed 32-bit number, so the 9 is refused; a ninth hex digit does
  // not fit in 32 bits; FF1 is 4081, past 255; -12 is below -10. Bounds of 0 and 0 mean no bounds.
  const struct {
    bool hex;
    int min, max;
    const char *start, *typed, *after;
  } cases[] = {
      {false, 0, 0, "214748364", "79", "2147483647"},  // no bounds: 32 bits
      {true, 0, 0, "FFFFFFF", "FF", "FFFFFFFF"},
      {true, 0, 0xFF, "F", "F1", "FF"},
      {false, -10, 10, "-", "12", "-1"},
      {false, 1, 255, "", "0", "0"},  // may still grow: corrected on leaving
  };
  for (const auto &c : cases) {
    NumWindow w;
    ASSERT_TRUE(ShowActive(w.window));
    w.edit->setHex(c.hex);
    w.edit->setMinValue(c.min);
    w.edit->setMaxValue(c.max);
    w.edit->setText(QLatin1String(c.start));
    w.edit->setFocus();
    // Puts the cursor behind the start text with nothing selected, so the typed characters are
    // appended and do not replace it.
    w.edit->end(false);
    QTest::keyClicks(w.edit, QLatin1String(c.typed));
    EXPECT_EQ(w.edit->text(), QLatin1String(c.after)) << c.start << " + " << c.typed;
  }
}

TEST(TNumEditUi, LeavingCorrectsOnlyOutOfRangeNumbers) {
  // The texts are put in with setText, since 300 could not be typed against an upper bound of 255.
  // An empty text is raised to the lower bound, here 5, only when empty is not allowed, and 99999
  // stays because 0 and 0 set no limit.
  const struct {
    int min, max;
    bool allowEmpty;
    const char16_t *typed, *after;
  } cases[] = {
      {1, 2000, true, u"0", u"1"},      {0, 255, true, u"300", u"255"},
      {0, 255, true, u"12a", u"12a"},  // not a number: counts as 0, which is in range
      {0, 255, true, u"", u""},         {5, 10, false, u"", u"5"},
      {0, 0, true, u"99999", u"99999"},
  };
  for (const auto &c : cases) {
    NumWindow w;
    ASSERT_TRUE(ShowActive(w.window));
    w.edit->setMinValue(c.min);
    w.edit->setMaxValue(c.max);
    w.edit->setAllowEmpty(c.allowEmpty);
    w.edit->setText(QString::fromUtf16(c.typed));
    w.edit->setFocus();
    // Created after the edit has focus, so it counts just the one exit caused by leave().
    QSignalSpy exits(w.edit, &TNumEdit::OnExit);
    w.leave();
    EXPECT_EQ(w.edit->text(), QString::fromUtf16(c.after)) << QString::fromUtf16(c.typed).toStdString();
    EXPECT_EQ(exits.count(), 1);
  }
}

TEST(TFloatSpinEditUi, ValueStepsAndExit) {
  QWidget window;
  auto *s = new TFloatSpinEdit(&window);
  auto *other = new QLineEdit(&window);
  auto *l = new QVBoxLayout(&window);
  l->addWidget(s);
  l->addWidget(other);
  ASSERT_TRUE(ShowActive(window));
  // The control writes fractions with the locale's decimal point, so the expected text is built
  // from it and not from a fixed dot.
  const QChar dp = QLocale().decimalPoint().front();

  s->setMinValue(0.5);
  s->setMaxValue(100);
  s->setIncrement(0.5);
  s->setText(QStringLiteral("abc"));
  // Text that is no number reads as the lower bound here, 0.5, yet the text itself survives the
  // loss of focus below.
  EXPECT_DOUBLE_EQ(s->Value(), 0.5);
  s->setFocus();
  other->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(s->text(), u"abc");  // in range: left as typed

  s->setValue(12.5);
  s->setFocus();
  QTest::keyClick(s, Qt::Key_Up);
  EXPECT_EQ(s->text(), u"13");
  QTest::keyClick(s, Qt::Key_Down);
  EXPECT_EQ(s->text(), QStringLiteral("12") + dp + u'5');

  // One step from 99.8 would give 100.3, so the step stops at the upper bound.
  s->setValue(99.8);
  QTest::keyClick(s, Qt::Key_Up);
  EXPECT_EQ(s->text(), u"100");

  s->setText(QStringLiteral("250"));
  other->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(s->text(), u"100");

  // Typed, a number past the upper bound is refused where it is typed.
  s->setFocus();
  s->selectAll();
  int refused = BeepCount();
  QTest::keyClicks(s, QStringLiteral("250"));
  EXPECT_EQ(s->text(), u"25");
  EXPECT_EQ(BeepCount(), refused + 1);
  // The refused last digit left 25 in the field; this puts back the 100 that the read-only check
  // expects.
  s->setValue(100);

  s->setReadOnly(true);
  const int beeps = BeepCount();
  s->UpClick();
  EXPECT_EQ(s->text(), u"100");
  EXPECT_EQ(BeepCount(), beeps + 1);
}

TEST(SpinEditsUi, KeyFilterLetsEnterThrough) {
  QWidget window;
  auto *i = new TEnhSpinEdit(&window);
  auto *f = new TFloatSpinEdit(&window);
  auto *l = new QVBoxLayout(&window);
  l->addWidget(i);
  l->addWidget(f);
  ASSERT_TRUE(ShowActive(window));
  i->setMinValue(1);
  i->setMaxValue(2000);
  i->setValue(1);
  // The casts give both list elements one type, which the braced list needs before the loop can
  // deduce it.
  for (QWidget *w : {static_cast<QWidget *>(i), static_cast<QWidget *>(f)}) {
    w->setFocus();
    const int beeps = BeepCount();
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(BeepCount(), beeps);
    QTest::keyClick(w, Qt::Key_X);
    EXPECT_EQ(BeepCount(), beeps + 1);
  }
  EXPECT_EQ(i->Value(), 1);
  // With the editor disabled even a digit, which the filter would otherwise accept, is refused
  // with a beep.
  i->setEditorEnabled(false);
  i->setFocus();
  const int beeps = BeepCount();
  QTest::keyClick(i, Qt::Key_5);
  EXPECT_EQ(BeepCount(), beeps + 1);
}

TEST(SpinEditsUi, IntegerSpinClampsOnLeaving) {
  QWidget window;
  auto *i = new TEnhSpinEdit(&window);
  auto *other = new QLineEdit(&window);
  auto *l = new QVBoxLayout(&window);
  l->addWidget(i);
  l->addWidget(other);
  ASSERT_TRUE(ShowActive(window));
  i->setMinValue(1);
  i->setMaxValue(2000);
  i->setValue(5);
  // A number past the upper bound is refused as it is typed (its last digit
  // beeps); one short of the lower bound is corrected on leaving.
  const struct {
    const char *typed, *shown, *after;
    int beeps;
  } cases[] = {{"0", "0", "1", 0}, {"5000", "500", "500", 1}, {"1500", "1500", "1500", 0}};
  for (const auto &c : cases) {
    i->setFocus();
    // Selecting the text makes the typed number replace what the previous case left. For 5000 the
    // field accepts 5, 50 and 500, then refuses the last 0 because 5000 is past 2000.
    i->selectAll();
    const int beeps = BeepCount();
    QTest::keyClicks(i, QLatin1String(c.typed));
    EXPECT_EQ(i->text(), QLatin1String(c.shown)) << c.typed;
    EXPECT_EQ(BeepCount(), beeps + c.beeps) << c.typed;
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(i->text(), QLatin1String(c.after)) << c.typed;
    EXPECT_EQ(i->Value(), QString::fromLatin1(c.after).toInt()) << c.typed;
  }
}

TEST(SpinEditsUi, DisabledEditorStillSpins) {
  QWidget window;
  auto *i = new TEnhSpinEdit(&window);
  auto *f = new TFloatSpinEdit(&window);
  auto *l = new QVBoxLayout(&window);
  l->addWidget(i);
  l->addWidget(f);
  ASSERT_TRUE(ShowActive(window));
  i->setMinValue(1);
  i->setMaxValue(2000);
  i->setValue(7);
  f->setIncrement(0.5);
  f->setValue(12.5);
  for (QAbstractSpinBox *s : {static_cast<QAbstractSpinBox *>(i), static_cast<QAbstractSpinBox *>(f)}) {
    const bool isInt = s == i;
    if (isInt)
      i->setEditorEnabled(false);
    else
      f->setEditorEnabled(false);
    // Switching the whole control's ReadOnly off again keeps the editor disabled.
    s->setReadOnly(true);
    s->setReadOnly(false);
    s->setFocus();
    const QString before = s->text();
    // The clipboard holds a valid number, so an unchanged text shows that the paste was blocked
    // and not merely rejected as no number.
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    QTest::keyClick(s, Qt::Key_End);
    QTest::keyClick(s, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(s, Qt::Key_Home);
    QTest::keyClick(s, Qt::Key_Delete);
    QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(s, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(s->text(), before) << isInt;
    // Stepping must still work: 7 becomes 8, and 12.5 plus 0.5 becomes 13, which has no decimal
    // point that would vary with the locale.
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(s->text(), QLatin1String(isInt ? "8" : "13")) << isInt;
  }
  f->setEditorEnabled(true);
  f->setFocus();
  // The float edit still shows 13 from the step above, so an accepted 1 at the end gives 131.
  QTest::keyClick(f, Qt::Key_End);
  QTest::keyClick(f, Qt::Key_1);
  EXPECT_EQ(f->text(), u"131");
}

// Text composed by the input method (a dead key, a layout that composes)
// goes through the same key filter as a typed character.
TEST(NumberEditsUi, ComposedTextPassesTheKeyFilter) {
  QWidget window;
  auto *num = new TNumEdit(&window);
  auto *hexNum = new TNumEdit(&window);
  hexNum->setHex(true);
  auto *spin = new TEnhSpinEdit(&window);
  auto *fl = new TFloatSpinEdit(&window);
  auto *hex = new THexEdit(&window);
  auto *hexCombo = new THexComboBox(&window);
  auto *l = new QVBoxLayout(&window);
  for (QWidget *w : std::initializer_list<QWidget *>{num, hexNum, spin, fl, hex, hexCombo}) l->addWidget(w);
  ASSERT_TRUE(ShowActive(window));
  // Reads the shown text from the three kinds of widget. The last line casts unchecked, so a
  // widget passed here must be a line edit, a combo box or a spin box.
  const auto text = [](QWidget *w) {
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText();
    return static_cast<QAbstractSpinBox *>(w)->text();
  };
  // The rows depend on their order, because the widgets keep their text between them: "12" and
  // then "9." give "129.", and the refused g leaves the F before it. A composed text is taken or
  // refused as a whole, so one bad letter after b keeps the b out too.
  const struct {
    QWidget *edit;
    const char16_t *composed, *shown;
    bool beep;
  } cases[] = {
      {num, u"\u011b", u"", true},  // the 2 key of a Czech layout
      {num, u"x", u"", true},        {num, u"12", u"12", false},        {num, u"9.", u"129.", false},
      {hexNum, u"f", u"F", false},   {hexNum, u"g", u"F", true},        {spin, u"\u011b", u"0", true},
      {fl, u"\u0161", u"", true},    {fl, u"7", u"7", false},           {hex, u"0a", u"0A", false},
      {hex, u"\u017e", u"0A", true}, {hexCombo, u"b\u00e1", u"", true}, {hexCombo, u"b", u"B", false},
  };
  for (const auto &c : cases) {
    c.edit->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(c.edit)) e->end(false);
    const int beeps = BeepCount();
    QInputMethodEvent compose;
    // A commit string is finished text from the input method. It arrives without a key press, so a
    // filter that looked only at key events would miss it.
    compose.setCommitString(QString::fromUtf16(c.composed));
    QCoreApplication::sendEvent(c.edit, &compose);
    EXPECT_EQ(text(c.edit), QString::fromUtf16(c.shown)) << QString::fromUtf16(c.composed).toStdString();
    EXPECT_EQ(BeepCount(), beeps + (c.beep ? 1 : 0)) << QString::fromUtf16(c.composed).toStdString();
  }
}
