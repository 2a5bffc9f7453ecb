#include "controls/comlayout.h"

#include <gtest/gtest.h>

using namespace controls;

TEST(ComLayout, MetricsOfTheTwoLevelMode) {
  const TComMetrics plain = CountComMetrics(14, 32, 2, -1, mpPlain);
  EXPECT_EQ(plain.RowHeight, 16);
  EXPECT_EQ(plain.RowLevel, 8);  // half the row height
  EXPECT_EQ(plain.HexWidth, 20);
  EXPECT_EQ(plain.AsciiWidth, 8);
  const TComMetrics both = CountComMetrics(14, 32, 2, 5, mpBoth);
  EXPECT_EQ(both.RowHeight, 14 + 2 + 5);
  EXPECT_EQ(both.RowLevel, 5);
}

TEST(ComLayout, CharsOnRowFromTheWidth) {
  const TComMetrics m = CountComMetrics(14, 32, 2, -1, mpPlain);  // hex 20, ascii 8: 28 a byte
  struct Case {
    int width;
    TDisplayColumns columns;
    int expected;
  } cases[] = {
      {50, dcHexAscii, 8},  // not even 4 fits
      {10 + 4 * 28 + 1, dcHexAscii, 4},
      {10 + 16 * 28 + 1, dcHexAscii, 16},
      {10 + 16 * 28, dcHexAscii, 8},  // exactly the width does not fit
      {16 * 20 + 1, dcHex, 16},
      {10000, dcAscii, 160},
  };
  for (const Case &c : cases) EXPECT_EQ(PickCharsOnRow(c.width, m, c.columns, 0), c.expected) << c.width;
  EXPECT_EQ(PickCharsOnRow(10 + 16 * 28 + 1, m, dcHexAscii, 16), 8);  // the scroll bar takes its share
}

TEST(ComLayout, ColumnsFollowSectionOrAutoSize) {
  const TComMetrics m = CountComMetrics(14, 32, 2, -1, mpPlain);
  const QRect canvas(0, 0, 400, 300);
  // The terminal window's setting: one pixel of characters, hex on the right.
  TComColumns c = CountComColumns(dcAsciiHex, false, 1, 32, m, canvas, 400);
  EXPECT_EQ(c.Ascii.x(), 0);
  EXPECT_EQ(c.Ascii.width(), 1);
  EXPECT_EQ(c.Hex.x(), 1);
  EXPECT_TRUE(c.ShowAscii);
  EXPECT_TRUE(c.ShowHex);
  // Auto size: hex first, as wide as its cells plus 10.
  c = CountComColumns(dcHexAscii, true, 1, 8, m, canvas, 400);
  EXPECT_EQ(c.Section, 8 * 20 + 10);
  EXPECT_EQ(c.Hex.width(), 170);
  EXPECT_EQ(c.Ascii.x(), 170);
  // A single column ignores Section and never shows the other one.
  c = CountComColumns(dcHex, false, 5, 8, m, canvas, 400);
  EXPECT_EQ(c.Hex.width(), 170);
  EXPECT_FALSE(c.ShowAscii);
  EXPECT_EQ(c.Section, 5);
}
