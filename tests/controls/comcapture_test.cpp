/*
 * Checks a capture buffer that holds characters, attributes and time stamps as parallel streams
 * and maps byte positions to display rows and columns. A row ends when it is full or after a wrap
 * character. A slow byte-by-byte walk serves as the reference: the tests change the width, the
 * wrap character or the data, then compare the buffer's answers with it in both directions. Other
 * tests pin down clamping, the stream formats and cutting off the front.
 */
#include "controls/comcapture.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <vector>

using controls::ComCapture;

namespace {

QByteArray Bytes(const char *s) { return QByteArray(s); }

// Row and column of every byte, found by walking the bytes one by one.
struct Walked {
  std::vector<int> row, column;
  int rows = 0;
};

// A wrap byte belongs to the row it ends, and one that also fills the row ends it only once. A
// wrap value of 256 or more matches no byte, so only the width divides rows. With 40 plain bytes
// and a width of 16, two rows are full and the 8 bytes left over count as a third.
Walked Walk(const QByteArray &data, int charsOnRow, int wrap) {
  Walked w;
  int row = 0, col = 0;
  for (int i = 0; i < data.size(); ++i) {
    w.row.push_back(row);
    w.column.push_back(col);
    ++col;
    if (col == charsOnRow || (wrap < 256 && uchar(data[i]) == wrap)) {
      ++row;
      col = 0;
    }
  }
  w.rows = row + (col > 0 ? 1 : 0);
  return w;
}

// The fatal assertions leave this helper at the first mismatch, so one wrong row does not produce
// thousands of failures. Each position must also map back to the same byte.
void ExpectMatchesWalk(const ComCapture &cap) {
  const Walked w = Walk(cap.Chars(), cap.CharsOnRow(), cap.WrapCharacter());
  ASSERT_EQ(cap.RowsTotal(), w.rows);
  for (int i = 0; i < cap.Count(); ++i) {
    const auto at = cap.LocatePosition(i);
    ASSERT_EQ(at.Row, w.row[size_t(i)]) << "byte " << i;
    ASSERT_EQ(at.Column, w.column[size_t(i)]) << "byte " << i;
    ASSERT_EQ(cap.LocateRow(at.Row, at.Column), i) << "byte " << i;
  }
}

}  // namespace

TEST(ComCapture, RowsWithoutWrapCharacterAreDivision) {
  ComCapture cap;
  cap.SetCharsOnRow(16);
  EXPECT_EQ(cap.RowsTotal(), 0);
  EXPECT_EQ(cap.LocateRow(5, 5), 0);  // empty
  const QByteArray data(40, 'x');
  cap.AppendStreams(data.constData(), nullptr, nullptr, int(data.size()));
  EXPECT_EQ(cap.RowsTotal(), 3);
  EXPECT_EQ(cap.LocatePosition(33).Row, 2);
  EXPECT_EQ(cap.LocatePosition(33).Column, 1);
  EXPECT_EQ(cap.LocateRow(2, 15), 39);  // clamped to the last byte
  EXPECT_EQ(cap.LocateRow(-3, 4), 0);
  // The column is clamped to the row first: row 1 ends at byte 1 * 16 + 15 = 31.
  EXPECT_EQ(cap.LocateRow(1, 99), 31);
}

TEST(ComCapture, WrapCharacterEndsRows) {
  ComCapture cap;
  cap.SetCharsOnRow(4);
  cap.SetWrapCharacter('\n');
  const QByteArray data = Bytes("AB\nCDEFGHI\n\nK");
  cap.AppendStreams(data.constData(), nullptr, nullptr, int(data.size()));
  // Rows: "AB\n" "CDEF" "GHI\n" "\n" "K"
  EXPECT_EQ(cap.RowsTotal(), 5);
  // One entry for each of the three wrap bytes, at 2, 10 and 11, plus a leading entry at -1 that
  // stands before row 0. "CDEF" ends by width and gets no entry, yet it counts as a row, so the
  // wrap byte at 10 has row 2.
  ASSERT_EQ(cap.WrapIndex().size(), 4u);
  EXPECT_EQ(cap.WrapIndex()[0].Position, -1);
  EXPECT_EQ(cap.WrapIndex()[0].Row, -1);
  EXPECT_EQ(cap.WrapIndex()[2].Position, 10);
  EXPECT_EQ(cap.WrapIndex()[2].Row, 2);
  struct Case {
    int row, column, byte;
  } cases[] = {{0, 0, 0}, {0, 3, 2}, {1, 3, 6}, {2, 0, 7}, {3, 2, 11}, {4, 0, 12}, {4, 3, 12}, {9, 0, 12}};
  // Columns past a short row give its last byte, as {0, 3} gives the wrap byte 2; rows past the
  // end give the last byte of the data.
  for (const Case &c : cases) EXPECT_EQ(cap.LocateRow(c.row, c.column), c.byte) << c.row << "," << c.column;
  ExpectMatchesWalk(cap);
}

TEST(ComCapture, WrapIndexAgreesWithAWalkForAnyChunkingAndWidth) {
  // The fixed seed makes the same data and chunks on every run.
  QRandomGenerator rng(7);
  QByteArray data(5000, '\0');
  for (auto &b : data) b = char(rng.bounded(5) == 0 ? '\r' : 'a' + rng.bounded(3));
  ComCapture cap;
  cap.SetWrapCharacter('\r');
  cap.SetCharsOnRow(7);
  for (int at = 0; at < data.size();) {
    const int n = std::min(int(rng.bounded(1, 300)), int(data.size()) - at);
    cap.AppendStreams(data.constData() + at, nullptr, nullptr, n);
    at += n;
  }
  ExpectMatchesWalk(cap);
  // The wrap bytes stay where they are, but their row numbers depend on the width and must be
  // recounted.
  for (int width : {1, 3, 16, 40}) {
    cap.SetCharsOnRow(width);
    ExpectMatchesWalk(cap);
  }
  cap.SetWrapCharacter(ComCapture::NoWrap);
  ExpectMatchesWalk(cap);
}

TEST(ComCapture, CharsOnRowBelowOneBecomesOne) {
  ComCapture cap;
  cap.SetCharsOnRow(0);
  EXPECT_EQ(cap.CharsOnRow(), 1);
  cap.SetCharsOnRow(-5);
  EXPECT_EQ(cap.CharsOnRow(), 1);
}

TEST(ComCapture, AppendWritesStreamsAndReadsStamps) {
  ComCapture cap;
  const char chars[] = {'a', 'b'};
  const char attrs[] = {char(0x81), 0x05};
  const char times[] = {1, 0, 0, 0, char(0xFE), char(0xFF), char(0xFF), char(0xFF)};
  EXPECT_EQ(cap.AppendStreams(chars, attrs, times, 2), 2);
  EXPECT_EQ(cap.AppendStreams(nullptr, nullptr, times, 2), 8);  // stamps only: byte count
  qint32 t = 0;
  ASSERT_TRUE(cap.Time(1, t));
  // Stamps are signed 32-bit values, low byte first: FE FF FF FF is -2.
  EXPECT_EQ(t, -2);
  EXPECT_FALSE(cap.Time(4, t));
  EXPECT_TRUE(cap.IsDce(0));
  EXPECT_FALSE(cap.IsDce(1));
  EXPECT_EQ(cap.Attr(7), 0);

  const char attr = char(0x80);
  // The single attribute byte applies to all three characters; byte 4 below is the last of them.
  EXPECT_EQ(cap.FillStreams("xyz", &attr, nullptr, 3), 3);
  EXPECT_EQ(cap.Chars(), QByteArray("abxyz"));
  EXPECT_TRUE(cap.IsDce(4));
}

TEST(ComCapture, KeepFromKeepsTheTailWithReducedAttributesAndNoStamps) {
  ComCapture cap;
  cap.SetCharsOnRow(4);
  cap.SetWrapCharacter('#');
  QByteArray chars, attrs, times;
  for (int i = 0; i < 60; ++i) {
    chars.append(i % 9 == 0 ? '#' : char('A' + i % 26));
    attrs.append(char(i * 5));  // bit 7 set from 130 on
    times.append(QByteArray(4, char(i)));
  }
  cap.AppendStreams(chars.constData(), attrs.constData(), times.constData(), 60);
  cap.KeepFrom(25);
  EXPECT_EQ(cap.Chars(), chars.mid(25));
  ASSERT_EQ(cap.Attrs().size(), 35);
  // The kept attributes cover both values of bit 7: byte 25 has 125, bytes 26 to 51 have it set,
  // and from 52 on the value overflows (260 becomes 4) and it is clear again.
  for (int i = 0; i < 35; ++i) EXPECT_EQ(uchar(cap.Attrs()[i]), (uchar(attrs[25 + i]) & 0x80)) << i;
  EXPECT_TRUE(cap.Times().isEmpty());
  ExpectMatchesWalk(cap);

  cap.KeepFrom(35);  // nothing left
  EXPECT_EQ(cap.Count(), 0);
  EXPECT_EQ(cap.RowsTotal(), 0);
  // The leading entry remains even when there is no data.
  EXPECT_EQ(cap.WrapIndex().size(), 1u);
}
