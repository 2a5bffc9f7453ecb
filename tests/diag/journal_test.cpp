/*
 * Checks the station journal from request to display. ParseJournalAnswer turns an answer into text
 * lines and adds the complete records to a raw copy, which ParseRawJournal can read again; both
 * take code names and field formats from TJournalDescriptions. A line is tab-separated text:
 * five-digit index, time, code with name, data. Merging, reading back from a log and filtering
 * work on these lines alone, so the column layout is what ties the parts together.
 */
#include "diag/journal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/testutil.h"

namespace {

using namespace diag;

using testsupport::H;
using testsupport::S;

// Packs a time as the records carry it: seconds from bit 0, minutes from 6, hours from 12, day
// from 17, month from 22 and year from 26. Nothing is masked, so a part beyond its width would
// spill into the next one.
quint32 Packed(int y, int mo, int d, int h, int mi, int s) {
  return quint32(y) << 26 | quint32(mo) << 22 | quint32(d) << 17 | quint32(h) << 12 | quint32(mi) << 6 |
         quint32(s);
}

TJournalDescriptions Descriptions() {
  // The order of the lines matters: a code ending in 00 opens a group, and its subgroups are
  // looked for only up to the next such code. The parentheses hold the parameter names.
  TJournalDescriptions d;
  d.ListKod = {S("0100 Power"), S("0101 Power on"),         S("8102 Config written (port,len)"),
               S("8103"),       S("8104 Reserved (value)"), S("8105 No format (a,b)"),
               S("0200 Link"),  S("0201 Link up"),          S("0102 Stray power line"),
               S("4000 Radio")};
  d.SetFormatLines(
      {S("8102 DEC:1,HEX:2"), S("8104 RES:2,DEC:1"), S("  x  "), S("8106 IP,UNIXTIME,FOO,ASCII:2")});
  return d;
}

TEST(JournalRecords, FieldFormats) {
  struct Case {
    // data and rest are hex: the bytes before the call and those left after it. A field takes its
    // bytes off the front, so the next field of a format starts where this one ended.
    const char *spec, *data, *value, *rest;
    // The expected return value: false for RES, which skips bytes and yields no text to show.
    bool produces;
  } cases[] = {
      {"HEX:3", "0a", "0x0A??", "", true},
      {"hex:1", "0a0b", "0x0A", "0b", true},
      {"ASCII:3", "41e9", "A\u00e9?", "", true},
      {"ASCII:3", "f89a8a", "\u0159\u0161\u0160", "", true},  // Windows-1250 letters
      {"ASCII:4", "4109420d", "A B ", "", true},              // a tab or line break splits no line
      {"ASCII:2", "0a43", " C", "", true},
      {"DEC:4", "ffffffff", "-1", "", true},
      {"DEC:2", "0102", "258", "", true},
      {"DEC:5", "1011121314", "269554195", "", true},  // stops once above 2^28
      {"DEC:2", "", "0", "", true},
      {"DEC", "0001", "1", "", true},
      {"IP", "c0a80001ff", "192.168.0.1", "ff", true},
      {"IP", "c0a800", "?", "c0a800", true},
      {"UNIXTIME", "000000", "?", "000000", true},
      {"DATA", "01ab", "01 AB ", "", true},
      {"RES:2", "000005", "", "05", false},
      {"FOO:1", "05", "?", "05", true},
      {"HEX:x", "05", "0x", "05", true},
  };
  // Missing bytes show as one question mark each in HEX and ASCII, DEC makes do with what is
  // there, and IP and UNIXTIME give a single question mark and take nothing. DEC:5 passes 2^28 =
  // 268435456 at its fourth byte (0x10111213 = 269554195), so the fifth is taken but not counted
  // in.
  for (const Case &c : cases) {
    QByteArray data = H(c.data);
    QString value;
    EXPECT_EQ(FormatJournalField(S(c.spec), data, value), c.produces) << c.spec;
    EXPECT_EQ(value, S(c.value)) << c.spec;
    EXPECT_EQ(data, H(c.rest)) << c.spec;
  }
  // A count no record can fill (a stray digit in the file) covers at most
  // what a record holds: the window is not held building question marks.
  QByteArray data = H("0a");
  QString value;
  FormatJournalField(S("HEX:2000000000"), data, value);
  // One byte is there, so 255 - 1 = 254 are missing.
  EXPECT_EQ(value, S("0x0A") + QString(254, u'?'));
  data = H("41");
  FormatJournalField(S("ASCII:2000000000"), data, value);
  EXPECT_EQ(value, S("A") + QString(254, u'?'));
}

TEST(JournalRecords, LinesOfDescribedAndUndescribedRecords) {
  const TJournalDescriptions d = Descriptions();
  // DEC:1 takes 03 and HEX:2 takes 0a1f; the names port and len are handed out in that order. A
  // time of 0 shows as three dashes.
  EXPECT_EQ(JournalLine(17, 0, 0x81, 0x02, H("030a1f"), d),
            S("00017\t---\t8102  Config written \tport=3,len=0x0A1F"));
  // RES:2 drops the two zero bytes without using up a name, so value goes to the 5.
  EXPECT_EQ(JournalLine(0, Packed(24, 3, 5, 9, 5, 7), 0x81, 0x04, H("000005"), d),
            S("00000\t  5.3.2014 9:05:07\t8104  Reserved \tvalue=5"));
  // A name without parameters or a code without a format line keeps hex.
  EXPECT_EQ(JournalLine(1, 0, 0x81, 0x05, H("0102"), d), S("00001\t---\t8105  No format (a,b)\t01 02 "));
  EXPECT_EQ(JournalLine(2, 0, 0x81, 0x03, H("ff"), d), S("00002\t---\t8103 \tFF "));
  EXPECT_EQ(JournalLine(3, 0, 0x12, 0x34, {}, d), S("00003\t---\t1234\t"));
  // Year 5 reads as 2095 and 24 above as 2014: both match (year + 90) mod 100 counted from 2000.
  EXPECT_TRUE(JournalLine(4, Packed(5, 1, 1, 0, 0, 0), 1, 1, {}, d).contains(S("2095")));
}

TEST(JournalRecords, AnswerRoundTripThroughTheRawCopy) {
  const TJournalDescriptions d = Descriptions();
  // Total 50, used 0, first 30, three records: one with data, one with a
  // length byte of 1 (no data), one without a data part.
  const QByteArray answer =
      H("0127"
        "0032"
        "0000"
        "001e"
        "0003"
        "00000000"
        "8102"
        "04"
        "030a1f"
        "00000000"
        "8103"
        "01"
        "00000000"
        "0101");
  // The length byte counts itself: 04 means three data bytes, 01 none. The header before the
  // records takes ten bytes: 0127, total, used, first and count, two bytes each.
  TJournalAnswer a;
  QByteArray raw;
  ASSERT_EQ(ParseJournalAnswer(answer, d, a, raw), TJournalParse::Complete);
  EXPECT_EQ(a.Total, 50);
  EXPECT_EQ(a.First, 30);
  EXPECT_EQ(a.Parsed, 3);
  // The raw copy leaves out the header and with it the first index, 30, so reading it again cannot
  // restore the numbering.
  EXPECT_EQ(raw, answer.mid(10));
  // A record takes four bytes of time and two of code, then its length byte and data if it has
  // them: 10, 7 and 6.
  EXPECT_EQ(raw.size(), 10 + 7 + 6);
  ASSERT_EQ(a.Lines.size(), 3);
  EXPECT_EQ(a.Lines[1], S("00031\t---\t8103 \t"));
  EXPECT_EQ(a.Lines[2], S("00032\t---\t0101  Power on\t"));
  // The raw copy gives the same records, counted from 0.
  const QStringList again = ParseRawJournal(raw, d);
  ASSERT_EQ(again.size(), 3);
  // The first five characters are the index, the one part that differs.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(again[i].mid(5), a.Lines[i].mid(5));
  EXPECT_EQ(again[0].left(5), S("00000"));
  EXPECT_EQ(UsedMemoryText(a.UsedMemory), S("65336 (100 %)"));
  EXPECT_EQ(UsedMemoryText(32768), S("32768 (50 %)"));
  EXPECT_EQ(MemoryUseText(0), S("0 (0 %)"));  // a count of bytes, not an answer
}

TEST(JournalRecords, AnswersThatEndEarlyOrAreOthers) {
  const TJournalDescriptions d;
  TJournalAnswer a;
  QByteArray raw;
  // Claims 2 records but holds one and a half.
  EXPECT_EQ(ParseJournalAnswer(H("01270002000000000002"
                                 "000000000101"
                                 "0000000081"),
                               d, a, raw),
            TJournalParse::Incomplete);
  // The second record breaks off after five bytes, so just the six of the first are kept.
  EXPECT_EQ(a.Parsed, 1);
  EXPECT_EQ(raw.size(), 6);
  // Another leading word here, and below it a header of five bytes where ten are needed.
  EXPECT_EQ(ParseJournalAnswer(H("0128000000000000000000"), d, a, raw), TJournalParse::Bad);
  EXPECT_EQ(ParseJournalAnswer(H("0127000000"), d, a, raw), TJournalParse::Bad);
  // The raw copy stops at 65,535 bytes.
  QByteArray big(JournalRawCapacity - 3, '\0');
  EXPECT_EQ(ParseJournalAnswer(H("01270001000000000001"
                                 "000000000101"),
                               d, a, big),
            TJournalParse::Incomplete);
  // Three bytes are free and the record needs six: it is left out whole, not cut.
  EXPECT_EQ(big.size(), JournalRawCapacity - 3);
  EXPECT_EQ(BuildJournalRequest(0x1234, 0xFFFF), H("01271234ffff"));
}

TEST(JournalRecords, DescriptionFilesFromTheConfigurationFolder) {
  QTemporaryDir dir;
  auto write = [&](const char *name, const QByteArray &text) {
    QFile f(QDir(dir.path()).filePath(S(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write("zurnal_e.par", "0101 Power on\r\n");
  write("ZURNAL.PAR", "0101 Zapnut\xed\r\n");  // Windows-1250
  write("ZURDATA.PAR", "0101 DEC:1\r\n");
  TJournalDescriptions d;
  // The second argument picks the names: false reads ZURNAL.PAR, true zurnal_e.par. The formats
  // come from ZURDATA.PAR.
  d.Load(dir.path(), false);
  EXPECT_EQ(d.ListKod, QStringList{S("0101 Zapnutí")});
  EXPECT_EQ(d.ListFormatKod, QStringList{S("0101")});
  d.Load(dir.path(), true);
  EXPECT_EQ(d.ListKod, QStringList{S("0101 Power on")});
  // A folder that is not there empties both lists; names loaded before do not linger.
  d.Load(dir.filePath(S("none")), true);
  EXPECT_TRUE(d.ListKod.isEmpty() && d.ListFormatKod.isEmpty());
}

TEST(JournalRecords, ADescriptionFileWrittenWithTabs) {
  QTemporaryDir dir;
  QFile f(QDir(dir.path()).filePath(S("ZURNAL.PAR")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("0100\tConfig\r\n8102\tWritten\t(n)\r\n");
  f.close();
  TJournalDescriptions d;
  d.Load(dir.path(), false);
  d.SetFormatLines({S("8102 DEC:1")});
  // Tabs separate the columns of a journal line, so one carried over from the file would push the
  // data out of its column. Splitting has to give exactly four fields.
  const QStringList fields = JournalLine(3, 0, 0x81, 0x02, H("07"), d).split(u'\t');
  EXPECT_EQ(fields, (QStringList{S("00003"), S("---"), S("8102  Written "), S("n=7")}));
  const std::vector<TJournalGroup> groups = BuildGroupTable(d.ListKod);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].Name, S("Config"));
}

TEST(JournalList, MergeReplacesThePageRangeAndKeepsOrder) {
  QStringList list = {S("00001\ta"), S("00005\told"), S("00006\told"), S("00009\tz")};
  // The page runs from 5 to 7 and that whole range is replaced: the old 6 goes although the page
  // has no line for it.
  MergeJournalPage(list, {S("00005\tnew"), S("00007\tnew")});
  EXPECT_EQ(list, (QStringList{S("00001\ta"), S("00005\tnew"), S("00007\tnew"), S("00009\tz")}));
  MergeJournalPage(list, {S("00001\ta")});
  EXPECT_EQ(list.size(), 4);
}

TEST(JournalList, StoredBlocksOfTheStation) {
  // A heading opens a block that lasts to the next heading; blank lines inside it are skipped, so
  // Pump gets both 00000 and 00001.
  const QStringList log = {S(""),
                           S("Station journal Pump, P1 (IA=1)"),
                           S("00000\tx"),
                           S(""),
                           S("00001\ty"),
                           S("Station journal Other, O (IA=2)"),
                           S("00000\tother"),
                           S("Station journal Pump house, P2 (IA=3)"),
                           S("00000\tx")};
  // The name matches whole: "Pump house" is another station.
  EXPECT_EQ(StoredJournalLines(log, S(" Pump ")), (QStringList{S("00000\tx"), S("00001\ty")}));
  EXPECT_EQ(StoredJournalLines(log, S("Pump house")), QStringList{S("00000\tx")});
  EXPECT_TRUE(StoredJournalLines(log, S("Pum")).isEmpty());
  EXPECT_TRUE(StoredJournalLines(log, S("None")).isEmpty());
  // The block begins with an empty line, which StoredJournalLines passes over when reading back.
  EXPECT_EQ(JournalLogBlock(S("Station journal A"), {S("1"), S("2")}),
            QByteArray("\r\nStation journal A\r\n1\r\n2\r\n"));
}

TEST(JournalView, DateFilters) {
  struct Case {
    const char *text;
    bool active;
    // Dates as year * 10000 + month * 100 + day, so they compare as plain numbers: 31.12.2002 is
    // 20021231.
    int from, to;
  } cases[] = {
      {"", false, 0, 0},
      {"2004", true, 20040101, 20040101},
      {"2003-2004", true, 20030101, 20041231},
      {"31.12.2002-31.12.2004", true, 20021231, 20041231},
      {" 5.3.2014 - ", true, 20140305, 1231},
  };
  // A bare year becomes 1 January at the start of a range and 31 December at its end; alone, it
  // stands for 1 January.
  for (const Case &c : cases) {
    TDateFilter f;
    ASSERT_TRUE(ParseDateFilter(S(c.text), f)) << c.text;
    EXPECT_EQ(f.Active, c.active) << c.text;
    if (c.active) {
      EXPECT_EQ(f.From, c.from) << c.text;
      EXPECT_EQ(f.To, c.to) << c.text;
    }
  }
  TDateFilter f;
  EXPECT_FALSE(ParseDateFilter(S("x.1.2004"), f));
}

TEST(JournalView, GroupsAndSubgroups) {
  const TJournalDescriptions d = Descriptions();
  const auto groups = BuildGroupTable(d.ListKod);
  // The entry for all comes first, then groups 1, 2 and 0x40 from the lines whose code ends in 00.
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].Name, S("All"));
  EXPECT_EQ(groups[1].Code, 1);
  EXPECT_EQ(groups[1].Name, S("Power"));
  EXPECT_EQ(groups[3].Code, 0x40);
  // "0102" after the lines of group 2 is no subgroup of group 1.
  const auto subs = BuildSubgroupTable(d.ListKod, 1);
  ASSERT_EQ(subs.size(), 6u);  // All, 0101, 8102 (bit 7 cleared) to 8105
  EXPECT_EQ(subs[1].Code, 1);
  EXPECT_EQ(subs[1].Name, S("Power on"));
  // Without a name the code itself is shown.
  EXPECT_EQ(subs[3].Name, S("8103"));

  const TJournalGroup three{3, S("Radio")}, one{1, S("x")}, sub2{2, S("y")};
  // Group 3 stands for a range of high bytes, not for 03: 40 passes and so does F5, which is 75
  // with bit 7 cleared, while 76 does not.
  EXPECT_TRUE(PassesGroupFilter(S("4001"), &three, nullptr));
  EXPECT_TRUE(PassesGroupFilter(S("F5FF"), &three, nullptr));
  EXPECT_FALSE(PassesGroupFilter(S("0301"), &three, nullptr));
  EXPECT_FALSE(PassesGroupFilter(S("7600"), &three, nullptr));
  // Bit 7 is cleared here too: 81 counts as group 1, and then 02 has to match the subgroup.
  EXPECT_TRUE(PassesGroupFilter(S("8102 Config"), &one, &sub2));
  EXPECT_FALSE(PassesGroupFilter(S("8101"), &one, &sub2));
  EXPECT_TRUE(PassesGroupFilter(S("1234"), nullptr, nullptr));
}

TEST(JournalView, FilterAndOrder) {
  const QStringList lines = {S("00002\t  5.3.2014 9:05:07\t0101 Power on\t"),
                             S("00000\t---\t0201 Link up\t01 "),
                             S("00001\t 1.1.2004 10:00:00\t0201 Link up\tx\ty")};
  QStringList list = lines;
  auto rows = FilterJournal(list, {});
  ASSERT_EQ(rows.size(), 3u);
  // The shown index is one more than the one in the line: 00002 becomes 00003. With no order set
  // the rows stay as they came.
  EXPECT_EQ(rows[0][0], S("00003"));
  EXPECT_EQ(rows[2][3], S("x"));  // the data column ends at a tab

  TJournalView v;
  ASSERT_TRUE(ParseDateFilter(S("2004"), v.Date));
  rows = FilterJournal(list, v);
  // The filter covers 1.1.2004 alone; the line without a time is dropped as well.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], S("00002"));

  const TJournalGroup link{2, S("Link")};
  v = {};
  // The view just points to the group, so link must outlive its use. The reset above drops the
  // date filter and leaves the group to act alone.
  v.Group = &link;
  EXPECT_EQ(FilterJournal(list, v).size(), 2u);

  // By the time: "---" first, then the dates, time texts rebuilt; repeats once.
  list = lines + QStringList{lines[0]};
  v = {};
  v.Order = 1;
  rows = FilterJournal(list, v);
  // Four lines go in and the repeated one is dropped. Rows sort by date, not by the text, in which
  // the two leading spaces would put 5.3.2014 first.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1], S("---"));
  EXPECT_EQ(rows[1][1], S("01.01.2004 10:00:00"));
  EXPECT_EQ(rows[2][1], S("05.03.2014 09:05:07"));
  // By index: repeats stay.
  list = lines + QStringList{lines[0]};
  v.Order = 2;
  rows = FilterJournal(list, v);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], S("00001"));
  EXPECT_EQ(rows[3][0], S("00003"));
}

}  // namespace
