/*
 * Tests the path of a station's statistics: the request, the binary reply, the decoded text rows,
 * the differences between readings and the files written from them. Most tests build a reply by
 * hand and decode it without a link; the StatisticsLink tests fetch one over UDP from a simulated
 * station. The settings and the module table are global, so tests that fill them also reset them
 * or set what they need first.
 */
#include "diag/statistics.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "link/livelink.h"
#include "link/moncom.h"
#include "params/moduletable.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"

namespace {

using testsupport::S;

// A reply of Days days as a station sends it, built byte by byte here.
struct Reply {
  // Days and counters are numbered from 1, as in the decoded rows. Index 0 of c and valid is never
  // sent, which is why they have 5 and 32 places for 4 days and 31 counters.
  int days = 1;
  quint8 module = 7 << 3;
  std::array<std::array<quint32, 32>, 5> c{};  // [day][counter 1..31]
  std::array<quint8, 5> valid{0, 1, 1, 1, 1};
  std::array<quint32, 5> times{};
  std::array<quint16, 6> raw{};
  quint8 a = 0, b = 0;

  // Layout: 81 04, the module byte, then for each day 31 four-byte counters and a validity byte,
  // then five times, six raw readings and two state bytes, high byte first. That is 37 + 125 *
  // days bytes: 162 for one day, 537 for four.
  QByteArray bytes() const {
    QByteArray d = QByteArray::fromHex("8104");
    auto be32 = [&d](quint32 v) {
      char x[4];
      qToBigEndian(v, x);
      d.append(x, 4);
    };
    d.append(char(module));
    for (int day = 1; day <= days; ++day) {
      for (int i = 1; i <= 31; ++i) be32(c[size_t(day)][size_t(i)]);
      d.append(char(valid[size_t(day)]));
    }
    for (quint32 t : times) be32(t);
    for (quint16 v : raw) d.append(char(v >> 8)).append(char(v));
    d.append(char(a)).append(char(b));
    return d;
  }
};

// Packs a time into 32 bits: six for the year, four for the month, five each for day and hour, six
// each for minute and second. The year counts from 1990, so 26 is shown as 16 and 5 as 95.
quint32 Packed(int year, int month, int day, int h, int m, int s) {
  return quint32(year) << 26 | quint32(month) << 22 | quint32(day) << 17 | quint32(h) << 12 |
         quint32(m) << 6 | quint32(s);
}

TEST(Statistics, RecordLengthsAndShortReplies) {
  EXPECT_EQ(diag::StatReplyLength(1), 162);
  EXPECT_EQ(diag::StatReplyLength(4), 537);
  Reply r;
  diag::TStatDecoded d;
  EXPECT_EQ(diag::DecodeStatistics(r.bytes(), 1, d), diag::TStatStatus::Complete);
  EXPECT_EQ(diag::DecodeStatistics(r.bytes().chopped(1), 1, d), diag::TStatStatus::Incomplete);
  r.days = 4;
  EXPECT_EQ(diag::DecodeStatistics(r.bytes(), 4, d), diag::TStatStatus::Complete);
  EXPECT_EQ(diag::DecodeStatistics(r.bytes().chopped(1), 4, d), diag::TStatStatus::Incomplete);
  // A one-day reply where four days were asked for.
  r.days = 1;
  // The length is judged by the days asked for, not by what the reply holds: 162 bytes are too few
  // where 537 are due.
  EXPECT_EQ(diag::DecodeStatistics(r.bytes(), 4, d), diag::TStatStatus::Incomplete);
  EXPECT_EQ(diag::DecodeStatistics(QByteArray(), 1, d), diag::TStatStatus::Incomplete);
}

// One reply carries the special cases of the rows together. Times start at row 33 and raw readings
// at row 38; a time of 0 is shown as dashes.
TEST(Statistics, RowsOfCountersTimesSuppliesAndStates) {
  Reply r;
  r.c[1][1] = 12;
  r.c[1][7] = 100;
  r.c[1][10] = 0x01000005;  // only the low 24 bits count
  r.c[1][22] = 0;           // no division by zero
  r.c[1][23] = 50;
  r.c[1][24] = 200;
  r.c[1][25] = 50;
  r.c[1][2] = 0xFFFFFFFF;  // shown as a signed number
  r.valid[1] = 0;
  r.times = {Packed(26, 3, 5, 7, 4, 9), 0, Packed(5, 12, 31, 23, 59, 58), 0, 0};
  r.raw = {600, 0, 600, 1000, 0, 0};
  r.a = 0xC5;
  r.b = 0x51;
  diag::TStatDecoded d;
  ASSERT_EQ(diag::DecodeStatistics(r.bytes(), 1, d), diag::TStatStatus::Complete);
  const auto &row = d.StatRowText[1];
  EXPECT_EQ(row[1], S("        12"));
  EXPECT_EQ(row[2], S("        -1"));
  // Row 10 is a sum: 100 from counter 7 and the 5 left of counter 10 once its top byte is dropped.
  EXPECT_EQ(row[10], S("       105"));
  EXPECT_EQ(row[46], S("       0.0"));
  // A percentage: 50 of 200. Row 46 has the zero counter 22 as its divisor and shows 0.0.
  EXPECT_EQ(row[47], S("      25.0"));
  EXPECT_EQ(row[48], S("         N"));
  EXPECT_EQ(row[33], S("  5.3.2016 7:04:09"));
  EXPECT_EQ(row[34], S("---"));
  EXPECT_EQ(row[35], S("31.12.2095 23:59:58"));  // the century is always "20"
  EXPECT_EQ(row[38], S("12.6"));                 // 600 * 215 / 1024 / 10
  EXPECT_EQ(row[39], S(" 0.0"));
  EXPECT_EQ(row[40], S("20.0"));  // (600 * 625 / 128 - 2730) / 10 = 19.97
  // The same scale as row 38 in a wider field: 1000 * 215 / 1024 / 10 = 20.996.
  EXPECT_EQ(row[41], S("      21.0"));
  EXPECT_EQ(d.Swtch, S("         1  "));
  EXPECT_EQ(d.Battery, S("        BAD "));
  EXPECT_EQ(d.Com3, S("Tx=1 DTR=0 RTS=1"));
  EXPECT_EQ(d.Com1, S("Tx=0 DTR=0 RTS=1"));
  EXPECT_EQ(d.Com2, S("Tx=1 DTR=0 RTS=1"));
  EXPECT_EQ(d.ModuleLabel, S("Repair Bits"));

  // All 24 low bits set mean that there is no value, so the row shows dashes instead of a sum.
  r.c[1][10] = 0x00FFFFFF;
  ASSERT_EQ(diag::DecodeStatistics(r.bytes(), 1, d), diag::TStatStatus::Complete);
  EXPECT_EQ(d.StatRowText[1][10], S("----------"));
}

// The module number in the reply is looked up in the module table, and the entry's TypNet decides
// the label of row 21. The first entry has another number and must be passed over; the second
// matches 7 although its id byte also has bit 0x20 set.
TEST(Statistics, ModuleOfKindTwoNamesRow21PppReconnection) {
  params::ClearModuleTable();
  params::ModuleCount = 2;
  params::ModuleTable[0].idmod.PoleId[0] = 3;
  params::ModuleTable[0].idmod.PocetModulu = 1;
  params::ModuleTable[0].TypNet = 1;
  params::ModuleTable[1].idmod.PoleId[0] = 0x27;  // low bits 7
  params::ModuleTable[1].idmod.PocetModulu = 1;
  params::ModuleTable[1].TypNet = 2;
  Reply r;
  r.module = 7 << 3;
  r.c[1][21] = 4;
  diag::TStatDecoded d;
  ASSERT_EQ(diag::DecodeStatistics(r.bytes(), 1, d), diag::TStatStatus::Complete);
  EXPECT_EQ(d.ModuleLabel, S("PPPReconection"));
  const QStringList body = diag::StatBodyLines(d);
  EXPECT_EQ(body[12], S("  Rx Unk ACK :         0PPPReconection         4  COM2      :Tx=0 DTR=0 RTS=0"));
  params::ClearModuleTable();
}

// Take compares a reading with the one from the call before and keeps the new one, so each call
// changes the result of the next. The first call has nothing to compare with and gives empty
// texts; the same reading again gives 0.
TEST(Statistics, DifferencesStartWithTheSecondReading) {
  Reply r;
  r.c[1][1] = 10;
  r.raw[3] = 1000;
  diag::TStatDecoded d;
  diag::TStatDifferences diff;
  ASSERT_EQ(diag::DecodeStatistics(r.bytes(), 1, d), diag::TStatStatus::Complete);
  EXPECT_EQ(diff.Take(d)[1], QString());
  EXPECT_EQ(diff.Take(d)[1], S("       0"));
  r.c[1][1] = 15;
  r.raw[3] = 1010;
  ASSERT_EQ(diag::DecodeStatistics(r.bytes(), 1, d), diag::TStatStatus::Complete);
  const auto out = diff.Take(d);
  EXPECT_EQ(out[1], S("       5"));
  // The raw value goes from 1000 to 1010, which is 21.0 to 21.2 after scaling.
  EXPECT_EQ(out[41], S("     0.2"));  // supplies with one decimal
  EXPECT_EQ(out[10], S("       0"));
}

// With four days each counter gets a row and each day a column, where a single day puts two
// counters on a line. Day 3 is marked not valid, so the N stands under Day-2.
TEST(Statistics, FourDayLogHasAColumnPerDay) {
  Reply r;
  r.days = 4;
  for (int day = 1; day <= 4; ++day) r.c[size_t(day)][1] = quint32(day * 11);
  r.valid[3] = 0;
  diag::TStatDecoded d;
  ASSERT_EQ(diag::DecodeStatistics(r.bytes(), 4, d), diag::TStatStatus::Complete);
  const QStringList body = diag::StatBodyLines(d);
  EXPECT_EQ(body[0], S("                   Day      Day-1      Day-2      Day-3"));
  EXPECT_EQ(body[1], S("Tx Mesg    :        11         22         33         44"));
  EXPECT_EQ(body[32], S("Valid      :         A          A          N          A"));
  EXPECT_EQ(body.last(), QString(77, u'-'));
}

// Members are destroyed in reverse order, so views, declared first, goes last, after the terminal,
// the network and the link.
class StatisticsLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Both time-outs are kept long here, so that a reply has time to arrive;
    // SilentStationGivesNothing shortens them because there they have to run out.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    core::Settings.Adresare.STA = link.dir.path();
    ASSERT_TRUE(testsupport::ChooseAlpha(net));  // A1 chosen on the map
  }
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  qlink::TMonCom terminal;  // its receive engine fills the packet ring
};

// The type is the third byte of the request, 81 04 00 or 81 04 04, and type 4 brings four days.
// The simulator counts from 0, so its Days[3].Counters[0] is day 4, counter 1 in the decoded rows.
TEST_F(StatisticsLink, RequestAndReplyOverUdp) {
  link.sim.config.Stats.Days[0].Counters[0] = 77;
  link.sim.config.Stats.Days[3].Counters[0] = 44;
  for (int type : {0, 4}) {
    // Cleared for each type, so that the size check below proves one request per reading.
    link.sim.requests.clear();
    QByteArray data;
    ASSERT_TRUE(diag::ReadStatistics(type, data)) << type;
    const auto sent = link.sim.requests;
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].frame.data, QByteArray::fromHex("8104") + char(type));
    EXPECT_EQ(data, link.sim.statisticsReply(quint8(type)));
    diag::TStatDecoded d;
    ASSERT_EQ(diag::DecodeStatistics(data, diag::StatDays(type), d), diag::TStatStatus::Complete);
    EXPECT_EQ(d.StatRowText[1][1], S("        77"));
    if (type == 4) {
      EXPECT_EQ(d.StatRowText[4][1], S("        44"));
    }
  }
}

TEST_F(StatisticsLink, SilentStationGivesNothing) {
  // the time-out is the event now
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("600");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("600");
  // The request goes unanswered, so the reading ends by time-out: it returns false and leaves data
  // empty.
  link.sim.behaviour.silent = true;
  QByteArray data;
  EXPECT_FALSE(diag::ReadStatistics(0, data));
  EXPECT_TRUE(data.isEmpty());
}

TEST(StatisticsFiles, BlockGoesToTheStatisticsFileAndStatTxt) {
  QTemporaryDir dir;
  core::Settings = core::FCFG{};
  core::Settings.Adresare.STA = dir.path();
  testsupport::FakeNetwork net;
  // One station with two addresses, 12 and 13; modifikovany makes it the current one. Address 13
  // therefore gives the same line as no argument, while the unknown 99 leaves the name empty.
  net.setRows({S("A1\tPump house\t12,13")}, {0x400101});
  net.modifikovany = 1;
  Reply r;
  r.c[1][1] = 3;
  diag::TStatDecoded d;
  ASSERT_EQ(diag::DecodeStatistics(r.bytes(), 1, d), diag::TStatStatus::Complete);
  const QString line = diag::StatStationLine();
  EXPECT_EQ(line, S("Name       : Pump house (A1, IA=12,13)"));
  // A reading of another station than the current one names that station.
  EXPECT_EQ(diag::StatStationLine(13), line);
  EXPECT_EQ(diag::StatStationLine(99), S("Name       :  (, IA=99)"));
  // Written twice to tell the two files apart: the .STA file grows by a block each time, Stat.txt
  // holds only the latest body.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(diag::WriteStatistics(d, line, S("1.2.2026 10:00:00"), dir.path()));
  QFile sta(QDir(dir.path()).filePath(S("NONAME.STA")));
  ASSERT_TRUE(sta.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = sta.readAll().split('\n');
  // A block is six heading lines and a body of 17. The extra piece is the empty text after the
  // last line feed; splitting there also leaves the \r on each line.
  ASSERT_EQ(lines.size(), 2 * 23 + 1);  // two blocks, appended
  EXPECT_EQ(lines[0], "Name       : Pump house (A1, IA=12,13)\r");
  EXPECT_EQ(lines[1], "PC time    : 1.2.2026 10:00:00 Modem time :               --- UTC\r");
  EXPECT_EQ(lines[3], "AC Power ON:               --- UTC      AC Pwr OFF :               ---\r");
  // A raw reading of 0 is not treated as missing: (0 - 2730) / 10 gives -273.0.
  EXPECT_EQ(lines[4], "DC Supply  :  0.0V  ACC Supply :  0.0V    Temperature: -273.0C\r");
  EXPECT_EQ(lines[5], "\r");
  EXPECT_EQ(lines[6], "  Tx Mesg    :         3  Tx Bytes   :         0\r");
  EXPECT_EQ(lines[22], QByteArray(77, '-') + "\r");
  QFile txt(QDir(dir.path()).filePath(S("Stat.txt")));
  ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
  const QList<QByteArray> t = txt.readAll().split('\n');
  ASSERT_EQ(t.size(), 17 + 1);  // rewritten: one body only
  EXPECT_EQ(t[0], "  Tx Mesg    :         3  Tx Bytes   :         0\r");
  // Stat.txt that cannot be written is reported.
  QString error;
  EXPECT_FALSE(diag::WriteStatistics(d, line, S("x"), dir.filePath(S("missing/folder")), &error));
  EXPECT_FALSE(error.isEmpty());
  core::Settings = core::FCFG{};
}

}  // namespace
