#include "routing/neighbourtables.h"

#include <gtest/gtest.h>

using namespace routing;
using namespace Qt::StringLiterals;

TEST(NeighbourTables, EntryDecodedIntoCellsAndLogLine) {
  const QByteArray answer = QByteArray::fromHex(
      "0125"
      "123405 8ab3 01 c5 06");
  const QList<TNeighbourEntry> e = DecodeNeighbourAnswer(answer);
  ASSERT_EQ(e.size(), 1);
  EXPECT_EQ(NeighbourCells(e[0], 0), (QStringList{u"0"_s, u"1"_s, u"1234"_s, u"5"_s, u"8"_s, u"85"_s, u"19"_s,
                                                  u"1"_s, u"1"_s, u"5"_s, u"2"_s, u"1"_s}));
  EXPECT_EQ(NeighbourLogLine(e[0]), u"0x1234   5 0x8AB3 0x01 0xC5 0x06"_s);
  EXPECT_EQ(NeighbourLogHeader(5), u"LOG   5"_s);
  // No entries in a bare answer; a cut entry is decoded with zeros.
  EXPECT_TRUE(DecodeNeighbourAnswer(QByteArray::fromHex("0125")).isEmpty());
  const QList<TNeighbourEntry> cut =
      DecodeNeighbourAnswer(QByteArray::fromHex("0125"
                                                "00070a"));
  ASSERT_EQ(cut.size(), 1);
  EXPECT_EQ(cut[0].Na, 7);
  EXPECT_EQ(cut[0].Ia, 10);
  EXPECT_EQ(cut[0].Quality, 0);
}

TEST(NeighbourTables, LogFileViewRows) {
  const QStringList lines = {u"12.12.2026 10:00:00"_s, u"LOG   5"_s, u"0x1234   5 0x8AB3 0x01 0xC5 0x06"_s,
                             u"  0x00FF  17 0x0000 0x02 0xzz 0x"_s, u"12.12.2026 10:01:00"_s, u"LOG abc"_s,
                             u"0x0001 3"_s,
                             // past their fields: left out, never wrapped
                             u"0x10001   5 0x8AB3 0x01 0xC5 0x06"_s, u"0x0001 256 0x8AB3 0x01 0xC5 0x06"_s,
                             u"0x0001  -1 0x8AB3 0x01 0xC5 0x06"_s, u"0x0001   5 0x18AB3 0x01 0xC5 0x06"_s,
                             u"0x0001   5 0x8AB3 0x100 0xC5 0x06"_s, u"0x0001   5 0x8AB3 0x01 0x1C5 0x06"_s,
                             u"0x0001   5 0x8AB3 0x01 0xC5 0x106"_s, u"0xFFFF 255 0xFFFF 0xFF 0xFF 0xFF"_s};
  const QList<QStringList> rows = ReadNeighbourLog(lines);
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[4].mid(2, 3), (QStringList{u"255"_s, u"FFFF"_s, u"255"_s}));
  EXPECT_EQ(rows[0], (QStringList{u"AR=5"_s, u"0"_s, u"1"_s, u"1234"_s, u"5"_s, u"8"_s, u"85"_s, u"19"_s,
                                  u"1"_s, u"1"_s, u"5"_s, u"2"_s, u"1"_s}));
  EXPECT_EQ(rows[1].mid(0, 6), (QStringList{u"AR=5"_s, u"0"_s, u"2"_s, u"00FF"_s, u"17"_s, u"0"_s}));
  EXPECT_EQ(rows[1][8], u"0"_s);  // a field that is not hex reads 0
  EXPECT_EQ(rows[2].mid(1, 2), (QStringList{u"0"_s, u"0"_s}));
  EXPECT_EQ(rows[2][3], u"0000"_s);  // the time line before a later LOG: zeros
  EXPECT_EQ(rows[3][0], u"AR=0"_s);  // a station that is not a number
  EXPECT_EQ(rows[3][4], u"3"_s);
}

TEST(NeighbourTables, SortSwapsAllButTheStationColumn) {
  QList<QStringList> rows = {{u"A"_s, u"0"_s, u"1"_s, u"0001"_s, u"9"_s},
                             {QString(), u"1"_s, u"1"_s, u"0002"_s, u"x"_s},
                             {QString(), u"2"_s, u"1"_s, u"0003"_s, u"4"_s}};
  SortNeighbourRows(rows, 4);
  EXPECT_EQ(rows[0], (QStringList{u"A"_s, u"1"_s, u"1"_s, u"0002"_s, u"x"_s}));
  EXPECT_EQ(rows[1], (QStringList{QString(), u"2"_s, u"1"_s, u"0003"_s, u"4"_s}));
  EXPECT_EQ(rows[2], (QStringList{QString(), u"0"_s, u"1"_s, u"0001"_s, u"9"_s}));
}

// The time line the window writes before each station follows the system's
// date format; whatever that is, the view shows the line as a row of zeros,
// never as a neighbour with a level or DQI taken from the year.
TEST(NeighbourTables, TimeLinesOfEveryDateFormatReadAsZeros) {
  const QStringList zeros = {u"0"_s, u"0"_s, u"0000"_s, u"0"_s, u"0"_s, u"0"_s,
                             u"0"_s, u"0"_s, u"0"_s,    u"0"_s, u"0"_s, u"0"_s};
  for (const QString &time : {u"17 Dec 2026 13:34:46"_s, u"Thursday, 17 December 2026 13:34:46 UTC"_s,
                              u"12/17/26 1:34:46 PM"_s, u"17.12.2026 13:34:46"_s, u"2026-12-17 13:34:46"_s}) {
    const QList<QStringList> rows =
        ReadNeighbourLog({u"LOG   1"_s, u"0x1234   5 0x8AB3 0x01 0xC5 0x06"_s, time, u"LOG   2"_s});
    ASSERT_EQ(rows.size(), 2) << time.toStdString();
    EXPECT_EQ(rows[1].mid(1), zeros) << time.toStdString();
    EXPECT_EQ(rows[1][0], u"AR=1"_s);
  }
}
