/*
 * Checks the cursor and selection arithmetic for keys and mouse over a capture buffer. One
 * function tells whether a key may act, another computes the new cursor byte from the old one, and
 * a third turns the old and new cursor into a selection. The caller owns the held column and
 * passes it from one step to the next, which lets vertical moves cross short rows without losing
 * their place.
 */
#include "controls/comnavigation.h"

#include <gtest/gtest.h>

using namespace controls;

namespace {

// The count matters only when data is empty; otherwise the bytes of data are used and their own
// size decides.
ComCapture Filled(int count, int charsOnRow, int wrap = ComCapture::NoWrap, const QByteArray &data = {}) {
  ComCapture cap;
  cap.SetCharsOnRow(charsOnRow);
  cap.SetWrapCharacter(wrap);
  const QByteArray bytes = data.isEmpty() ? QByteArray(count, 'x') : data;
  cap.AppendStreams(bytes.constData(), nullptr, nullptr, int(bytes.size()));
  return cap;
}

}  // namespace

TEST(ComNavigation, KeysWithoutWrapCharacter) {
  const ComCapture cap = Filled(100, 16);
  struct Case {
    int code;
    bool ctrl;
    int from, to;
  } cases[] = {
      {ckPgUp, false, 40, 0},   {ckPgUp, false, 90, 26}, {ckPgDn, false, 40, 99}, {ckPgDn, false, 10, 74},
      {ckEnd, false, 40, 47},   {ckEnd, true, 40, 99},   {ckEnd, false, 98, 99},  {ckHome, false, 40, 32},
      {ckHome, true, 40, 0},    {ckLeft, false, 40, 39}, {ckUp, false, 40, 24},   {ckUp, false, 5, 0},
      {ckRight, false, 99, 99}, {ckDown, false, 40, 56}, {ckDown, false, 95, 99},
  };
  // The held column starts at 0 for each case, so the kept column here comes from the cursor
  // itself. A page of 5 moves four rows: byte 90 is row 5, column 10, and PgUp gives row 1, column
  // 10, which is 26. PgDn from 40 would reach 104 and is clamped to 99.
  for (const Case &c : cases) {
    int hold = 0;
    EXPECT_EQ(ComNavigation::NextCursor(cap, c.code, c.ctrl, c.from, 5, -1, hold), c.to)
        << "key " << c.code << " from " << c.from;
  }
  int hold = 0;
  EXPECT_EQ(ComNavigation::NextCursor(cap, ckMouse, false, 40, 5, 70, hold), 70);
  EXPECT_EQ(ComNavigation::NextCursor(cap, ckMouse, false, 40, 5, -1, hold), 40);  // off the data
}

TEST(ComNavigation, WhichKeysMove) {
  EXPECT_FALSE(ComNavigation::MoveAllowed(ckPgUp, 0, 10));
  EXPECT_FALSE(ComNavigation::MoveAllowed(ckHome, 0, 10));
  EXPECT_FALSE(ComNavigation::MoveAllowed(ckLeft, 0, 10));
  EXPECT_FALSE(ComNavigation::MoveAllowed(ckUp, 0, 10));
  EXPECT_TRUE(ComNavigation::MoveAllowed(ckPgDn, 9, 10));  // the last byte still collapses a selection
  for (int key : {ckPgDn, ckEnd, ckRight, ckDown, ckPgUp, ckHome, ckLeft, ckUp})
    EXPECT_FALSE(ComNavigation::MoveAllowed(key, 0, 0)) << key;  // empty
  EXPECT_TRUE(ComNavigation::MoveAllowed(ckMouse, 0, 0));
  // Code 13 is refused even in the middle of the data, where a move either way would be possible.
  EXPECT_FALSE(ComNavigation::MoveAllowed(13, 5, 10));
}

TEST(ComNavigation, UpAndDownKeepTheColumnThroughShortRows) {
  // Rows of 8: "abcdefg\n" "xy\n" "ABCDEFGH" "IJ"
  const ComCapture cap = Filled(0, 8, '\n', QByteArray("abcdefg\nxy\nABCDEFGHIJ"));
  int hold = 0;
  int cursor = ComNavigation::NextCursor(cap, ckMouse, false, 0, 10, 5, hold);  // 'f', column 5
  EXPECT_EQ(hold, 5);
  cursor = ComNavigation::NextCursor(cap, ckDown, false, cursor, 10, -1, hold);
  EXPECT_EQ(cursor, 10);  // the short row's last byte, its wrap character
  // The held column is still 5 although the cursor stood in column 2: the row starts at byte 11,
  // and 11 + 5 = 16.
  cursor = ComNavigation::NextCursor(cap, ckDown, false, cursor, 10, -1, hold);
  EXPECT_EQ(cursor, 16);  // back in column 5
  cursor = ComNavigation::NextCursor(cap, ckEnd, false, cursor, 10, -1, hold);
  EXPECT_EQ(cursor, 18);
  cursor = ComNavigation::NextCursor(cap, ckHome, false, 19, 10, -1, hold);
  EXPECT_EQ(cursor, 19);  // "IJ" starts its row
  // A page of 3 goes up two rows, to "xy"; column 5 would have been clamped to byte 10 instead.
  cursor = ComNavigation::NextCursor(cap, ckPgUp, false, 19, 3, -1, hold);
  EXPECT_EQ(cursor, 8);  // two rows up, column 0
}

// The end away from the old cursor stays as the anchor, and the result is put in ascending order.
// With {5, 8} and the cursor moving from 5 to 10, the anchor is 8 and the selection becomes {8,
// 10}.
TEST(ComNavigation, SelectionFollowsTheEndTheCursorStoodOn) {
  TComSelection sel{5, 5};
  sel = ComNavigation::RecountSelection(sel, 5, 6, true);  // Shift+Right
  EXPECT_EQ(sel, (TComSelection{5, 6}));
  sel = ComNavigation::RecountSelection(sel, 6, 5, true);  // Shift+Left
  EXPECT_EQ(sel, (TComSelection{5, 5}));
  sel = ComNavigation::RecountSelection({5, 8}, 5, 10, true);  // the start passes the end
  EXPECT_EQ(sel, (TComSelection{8, 10}));
  sel = ComNavigation::RecountSelection({5, 8}, 8, 2, true);
  EXPECT_EQ(sel, (TComSelection{2, 5}));
  sel = ComNavigation::RecountSelection({5, 8}, 8, 8, false);  // no Shift collapses even without a move
  EXPECT_EQ(sel, (TComSelection{8, 8}));
}
