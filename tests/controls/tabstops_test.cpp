/*
 * Covers the helpers behind list and grid display: tab stops, hint texts, unit conversion, number
 * detection for grid cells and the range of a gauge. Tab stops are read from and written to text
 * as position|alignment entries joined by semicolons. They are numbered from 1, with index 0 fixed
 * at position 0. Layout and TextRight take the text measure as a function, so the tests need no
 * font: W counts ten pixels per character.
 */
#include "controls/tabstops.h"

#include <gtest/gtest.h>

#include "controls/gaugerange.h"
#include "controls/gridnumber.h"

using namespace controls;

namespace {
// One pixel per character keeps the arithmetic visible.
int W(const QString &s) { return int(s.size()) * 10; }
}  // namespace

TEST(TabStops, TextGrammar) {
  TabStops t;
  EXPECT_EQ(t.text(), u"100|0;200|0;300|0;400|0;500|0;600|0;700|0;800|0;900|0");
  // The count goes down to three first, because stops without an entry in the text read as 0 and
  // would be written out too. The closing semicolon adds no fourth stop.
  t.setCount(3);
  t.setText(QStringLiteral("270|0;450|0;600|0;"));
  EXPECT_EQ(t.position(0), 0);
  EXPECT_EQ(t.position(1), 270);
  EXPECT_EQ(t.position(3), 600);
  EXPECT_EQ(t.text(), u"270|0;450|0;600|0");

  TabStops u;
  // Position and alignment fall back separately: x|2 loses its position but stays centred, and a
  // bare 50 is left-aligned.
  u.setText(QStringLiteral("50;100|1;x|2;7|9"));
  EXPECT_EQ(u.position(1), 50);
  EXPECT_EQ(u.align(1), TabAlign::Left);
  EXPECT_EQ(u.position(2), 100);
  EXPECT_EQ(u.align(2), TabAlign::Right);
  EXPECT_EQ(u.position(3), 0);  // not a number
  EXPECT_EQ(u.align(3), TabAlign::Center);
  EXPECT_EQ(u.align(4), TabAlign::Left);  // unknown digit
  EXPECT_EQ(u.position(5), 0);            // missing entries stay 0

  u.setText(QString());  // empty changes nothing
  EXPECT_EQ(u.position(1), 50);
  u.setCount(0);
  EXPECT_EQ(u.count(), 9);
  u.setCount(12);
  EXPECT_EQ(u.count(), 12);
  EXPECT_EQ(u.position(12), 0);
  u.setAll(0, TabAlign::Right);  // below 1 changes nothing
  EXPECT_EQ(u.position(1), 50);
  // Stop 12 gets 30 itself, not a multiple of it.
  u.setAll(30, TabAlign::Center);
  EXPECT_EQ(u.position(12), 30);
  EXPECT_EQ(u.position(0), 0);
}

TEST(TabStops, Layout) {
  TabStops t;
  // Left-aligned text starts two pixels after its stop, so B is at 202. Stop 2 is 0, which lies
  // behind B, so C starts where B ends: 202 + 10 = 212.
  t.setText(QStringLiteral("200|0;0|0;0|0;0|0;0|0;0|0;0|0;0|0;0|0"));
  auto pieces = t.Layout(QStringLiteral("A\tB\tC"), W);
  ASSERT_EQ(pieces.size(), 3);
  EXPECT_EQ(pieces[0].x, 2);
  EXPECT_EQ(pieces[1].x, 202);
  EXPECT_EQ(pieces[2].x, 212);  // directly after B
  EXPECT_EQ(pieces[2].text, u"C");

  pieces = t.Layout(QStringLiteral("plain text  "), W);
  ASSERT_EQ(pieces.size(), 1);
  EXPECT_EQ(pieces[0].x, 2);
  EXPECT_EQ(pieces[0].text, u"plain text");

  TabStops r;
  // The two-pixel margin does not apply here: bb is 20 wide and ends exactly at 100, and cccc is
  // 40 wide and spans 180 to 220.
  r.setText(QStringLiteral("100|1;200|2"));
  pieces = r.Layout(QStringLiteral("a\tbb\tcccc\td"), W);
  ASSERT_EQ(pieces.size(), 4);
  EXPECT_EQ(pieces[1].x, 100 - 20);  // right stop
  EXPECT_EQ(pieces[2].x, 200 - 20);  // centred stop
  EXPECT_EQ(pieces[3].x, 220);       // stop 3 is 0: the rest follows

  TabStops one;
  one.setCount(1);
  pieces = one.Layout(QStringLiteral("a\tb\tc"), W);
  ASSERT_EQ(pieces.size(), 2);  // drawing ends after the last stop
}

TEST(TabStops, TextRight) {
  TabStops t;  // 100, 200 ... left
  EXPECT_EQ(t.TextRight(QStringLiteral("abc"), W), 30);
  EXPECT_EQ(t.TextRight(QStringLiteral("a\tbb\tccc"), W), 200 + 2 + 30);
  TabStops back;
  // Stop 2 lies before stop 1, so the remainder is measured as one string from stop 1. Its tab
  // counts as a character, giving 30 for three.
  back.setText(QStringLiteral("200|0;0|0"));
  EXPECT_EQ(back.TextRight(QStringLiteral("a\tb\tc"), W),
            200 + 2 + 30);  // the rest after the first tab is "b\tc"
}

TEST(ListHelpers, HintAndConversions) {
  QString hint;
  // With the first flag set the hint is the part after the separator; the second flag decides
  // whether a text without a separator still gives a hint.
  EXPECT_TRUE(HintForText(QStringLiteral("name\tremark"), u'\t', true, false, hint));
  EXPECT_EQ(hint, u"remark");
  EXPECT_FALSE(HintForText(QStringLiteral("name"), u'\t', true, false, hint));
  EXPECT_TRUE(HintForText(QStringLiteral("name"), u'\t', true, true, hint));
  EXPECT_TRUE(HintForText(QStringLiteral("name"), u'\t', false, false, hint));
  EXPECT_EQ(hint, u"name");
  EXPECT_EQ(ShownText(QStringLiteral("name\tremark"), u'\t'), u"name");
  EXPECT_EQ(PixelToMm(100), 38);
  EXPECT_EQ(MmToPixel(10), 27);
  EXPECT_EQ(PixelToMm(125), 47);
}

TEST(GridNumber, RightAlignedTexts) {
  for (const char16_t *t : {u"1,5", u"12,345", u"-3", u" 42 ", u"1.25", u"1,234,567"})
    EXPECT_TRUE(IsGridNumber(QString::fromUtf16(t), u',')) << QString::fromUtf16(t).toStdString();
  EXPECT_TRUE(IsGridNumber(QStringLiteral("12 345"), u' '));
  // inf and nan are listed because a floating-point conversion may accept them as numbers.
  for (const char16_t *t : {u"1.2.3", u"word", u"", u"inf", u"nan", u"1,2,3,4,5,6"})
    EXPECT_FALSE(IsGridNumber(QString::fromUtf16(t), u',')) << QString::fromUtf16(t).toStdString();
}

TEST(GaugeRange, ProgressAndLimits) {
  GaugeRange g;
  // The result tells whether the stored progress changed: 150 is cut to 100, and setting 0 a
  // second time returns false.
  EXPECT_TRUE(g.SetProgress(150));
  EXPECT_EQ(g.progress(), 100);
  g.SetProgress(-5);
  EXPECT_EQ(g.progress(), 0);
  EXPECT_FALSE(g.SetProgress(0));

  QString error;
  EXPECT_FALSE(g.SetMinValue(200, false, &error));
  EXPECT_EQ(error, u"Value must be between -2147483647 and 99");
  EXPECT_EQ(g.minValue(), 0);
  EXPECT_FALSE(g.SetMaxValue(-1, false, &error));
  EXPECT_EQ(error, u"Value must be between 1 and 2147483647");
  // During loading the limits may arrive in either order, so a minimum above the current maximum
  // of 100 is taken, and progress is raised to it.
  EXPECT_TRUE(g.SetMinValue(200, true));  // accepted while loading
  EXPECT_EQ(g.progress(), 200);

  GaugeRange h;
  h.SetProgress(80);
  h.SetMaxValue(50, false);
  EXPECT_EQ(h.progress(), 50);
  EXPECT_EQ(h.PercentDone(), 100);
  h.SetMinValue(50, false);
  EXPECT_EQ(h.PercentDone(), 0);  // empty range
  EXPECT_EQ(CaptionSplit(1, 101, 50), 51);

  // The span is 2^32 - 1, too large for a 32-bit int, as is the product with 100, so the
  // percentage needs wider arithmetic.
  GaugeRange wide;
  wide.SetMinValue(INT32_MIN, false);
  wide.SetMaxValue(INT32_MAX, false);
  wide.SetProgress(0);
  EXPECT_EQ(wide.PercentDone(), 50);  // no overflow on the full range
}
