// The block cursor and the codecs of the SMS alarm block (protocol 69)
// and the switching-time block (protocol 2915), with the tree texts'
// label/value split.
#include <gtest/gtest.h>

#include "extconf/blockcursor.h"
#include "extconf/extconfig.h"
#include "extconf/extconfnode.h"
#include "extconf/smsalarms.h"
#include "extconf/switchtimes.h"
#include "support/testutil.h"

using namespace extconf;

namespace {

using testsupport::H;

TEST(BlockCursor, ShortBlocksAreNeverOverrun) {
  QByteArray one = H("7f");
  TBlockCursor c = BlockCursor(one);
  EXPECT_EQ(BufGetWord(c), 0);
  EXPECT_EQ(c.Pos, 0);
  EXPECT_EQ(c.Remaining, 0);
  EXPECT_EQ(BufGetByte(c), 0);  // the cursor stays spent

  QByteArray text = H("41420043");
  c = BlockCursor(text);
  QString s;
  BufGetText(c, 4, s);
  EXPECT_EQ(s, u"AB"_qs);
  EXPECT_EQ(c.Pos, 4);

  QByteArray bcd = H("12345f");
  c = BlockCursor(bcd);
  BufGetBcd(c, 0, s);
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(c.Remaining, 3);
  BufGetBcd(c, 3, s);
  EXPECT_EQ(s, u"12345"_qs);

  struct Put {
    const char *what;
    int n;
    const char *out;
  } puts[] = {{"+420 123", 4, "420123ff"}, {"1", 2, "1fffffff"}, {"", 2, "ffffffff"}};
  for (const Put &p : puts) {
    QByteArray buf(4, '\xff');
    c = BlockCursor(buf);
    BufPutBcd(c, QString::fromLatin1(p.what), p.n);
    EXPECT_EQ(buf.toHex(), QByteArray(p.out)) << p.what;
  }
  QByteArray field(4, '\x55');
  c = BlockCursor(field);
  BufPutText(c, u"ABCDE"_qs, 3);
  EXPECT_EQ(field, H("41424355"));
  c = BlockCursor(field);
  BufPutText(c, u"Z"_qs, 3);
  EXPECT_EQ(field, H("5a000055"));
  // A write that does not fit writes nothing, and nothing later either.
  QByteArray small = H("0000");
  c = BlockCursor(small);
  BufPutText(c, u"XYZ"_qs, 3);
  BufPutByte(c, 9);
  EXPECT_EQ(small, H("0000"));
}

TEST(SmsAlarms, DefaultBlockAndPhones) {
  QString text;
  MakeDefaultExtConf(69, text);
  const QByteArray def = HexToConfigBytes(text);
  TExIobExtCfg r;
  DecodeSmsConfig(def, r);
  EXPECT_FALSE(r.SMSEnabled);
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(r.SMSAlarmPhone[size_t(i)].isEmpty()) << i;
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.SMSAlarmMask[size_t(i)], 0) << i;
  EXPECT_EQ(EncodeSmsConfig(1, r), def);

  r.SMSAlarmPhone[1] = u"+123 456 789 012"_qs;
  r.SMSAlarmPhone[2] = u"123456789"_qs;
  r.SMSAlarmMask[3] = 0x0100;
  r.SMSObjectName = QString(90, u'x');  // cut at 80
  r.SMSEnabled = true;
  r.SMSTxBlock = 30;
  const QByteArray b = EncodeSmsConfig(2, r);
  ASSERT_EQ(b.size(), SmsBlockLength);
  EXPECT_EQ(b.left(3), H("02011e"));
  EXPECT_EQ(b.mid(1523, 12), H("123456789012"
                               "123456789fff"));
  EXPECT_EQ(b.mid(1559 + 4, 2), H("0100"));
  TExIobExtCfg back;
  DecodeSmsConfig(b, back);
  EXPECT_EQ(back.SMSAlarmPhone[1], u"+123456789012"_qs);
  EXPECT_EQ(back.SMSAlarmPhone[2], u"123456789"_qs);
  EXPECT_EQ(back.SMSObjectName, QString(80, u'x'));
  EXPECT_EQ(back.SMSTxBlock, 30);
  // A short block leaves the rest empty.
  DecodeSmsConfig(H("0201"), back);
  EXPECT_TRUE(back.SMSEnabled);
  EXPECT_TRUE(back.SMSObjectName.isEmpty());
}

TEST(SwitchingTimes, DefaultBlockFileAndDifferences) {
  QString text;
  MakeDefaultExtConf(2915, text);
  TOsvetlExtCFG r;
  DecodeSwitchingConfig(HexToConfigBytes(text), r);
  EXPECT_TRUE(r.JmenoSouboru.isEmpty());
  EXPECT_EQ(r.ParamAlarm[1], u"C.81.1"_qs);
  EXPECT_EQ(r.ParamAlarm[23], u"73.7"_qs);
  QByteArray block;
  ASSERT_TRUE(EncodeSwitchingConfig(r, block));
  EXPECT_EQ(block.mid(3, 3), H("0202dc"));
  EXPECT_EQ(block.mid(6, 732), QByteArray(732, '\0'));

  ParseSwitchingTimesText("Praha 2027\r\n1.1. 07:50 16:05\r\n2.1.\t07:49\t16:06\r\nbad line\r\n", r);
  EXPECT_EQ(r.JmenoSouboru, u"Praha 2027"_qs);
  EXPECT_EQ(r.Casy[1], (TCasOsvetl{7, 50, 16, 5}));
  EXPECT_EQ(r.Casy[2], (TCasOsvetl{7, 49, 16, 6}));
  EXPECT_EQ(r.Casy[3], (TCasOsvetl{}));  // the line without three fields is skipped
  // Hours and minutes are bytes without a range test: a number keeps its low 8 bits.
  TOsvetlExtCFG wide;
  ParseSwitchingTimesText("Wide\r\n1.1. 300:-1 07:x\r\n", wide);
  EXPECT_EQ(wide.Casy[1], (TCasOsvetl{44, 255, 7, 0}));
  for (int d = 3; d <= 365; ++d) r.Casy[size_t(d)] = r.Casy[2];
  ASSERT_TRUE(EncodeSwitchingConfig(r, block));
  EXPECT_EQ(block.mid(0, 3 + 10), QByteArray("\x01\x00\x0aPraha 2027", 13));
  const int times = 13 + 3;
  EXPECT_EQ(block.mid(times, 6), H("07321005ff01"));
  TOsvetlExtCFG back;
  DecodeSwitchingConfig(block, back);
  EXPECT_EQ(back.Casy, r.Casy);
  EXPECT_EQ(back.ParamAlarm, r.ParamAlarm);

  // More than a signed byte of minutes between two days cannot be written.
  r.Casy[100].HodZap = 23;
  QString why;
  EXPECT_FALSE(EncodeSwitchingConfig(r, block, &why));
  EXPECT_TRUE(why.contains(u"10.4."_qs)) << why.toStdString();

  // Unknown entries and a times entry of another length are stepped over.
  DecodeSwitchingConfig(H("1e0002aabb"
                          "020001ff"
                          "030002"
                          "4142"),
                        back);
  EXPECT_EQ(back.ParamAlarm[1], u"AB"_qs);
  EXPECT_EQ(back.Casy[1], (TCasOsvetl{}));

  const char *days[][2] = {
      {"1", "1.1."}, {"59", "28.2."}, {"60", "1.3."}, {"120", "30.4."}, {"365", "31.12."}};
  for (auto &d : days) EXPECT_EQ(DayOfYearText(atoi(d[0])), QString::fromLatin1(d[1]));
}

TEST(SwitchingTimes, FileLinesBeyondTheYearGoToItsLastDay) {
  QByteArray file = "name\n";
  for (int d = 1; d <= 370; ++d) file += QByteArray("x ") + QByteArray::number(d % 24) + ":00 20:00\n";
  TOsvetlExtCFG r;
  ParseSwitchingTimesText(file, r);
  EXPECT_EQ(r.Casy[365].HodZap, 370 % 24);
  EXPECT_EQ(r.Casy[364].HodZap, 364 % 24);
}

// A day's line without both times keeps that day's times and its place, so
// the days after it stay on their dates; a blank line is no day.
TEST(SwitchingTimes, AnIncompleteLineKeepsItsDayAndTheLaterDaysTheirDates) {
  TOsvetlExtCFG r;
  r.Casy[2] = {6, 0, 18, 0};
  ParseSwitchingTimesText("name\r\n1.1. 07:50 16:05\r\n2.1. 07:49\r\n3.1.\r\n\r\n4.1. 07:47 16:08\r\n", r);
  EXPECT_EQ(r.Casy[1], (TCasOsvetl{7, 50, 16, 5}));
  EXPECT_EQ(r.Casy[2], (TCasOsvetl{6, 0, 18, 0}));
  EXPECT_EQ(r.Casy[3], (TCasOsvetl{}));
  EXPECT_EQ(r.Casy[4], (TCasOsvetl{7, 47, 16, 8}));
  EXPECT_EQ(r.Casy[5], (TCasOsvetl{}));
}

// Two times for day D of a year whose days differ by a minute or two.
TCasOsvetl YearDay(int d) {
  const int on = 400 + std::abs(d % 100 - 50), off = 1000 - std::abs(d % 80 - 40);
  return {quint8(on / 60), quint8(on % 60), quint8(off / 60), quint8(off % 60)};
}

// "d.m.<sep>hh:mm<sep>hh:mm" of day D.
QByteArray YearLine(int d, char sep = ' ') {
  const TCasOsvetl c = YearDay(d);
  return DayOfYearText(d).toLatin1() + sep +
         QString::asprintf("%02d:%02d%c%02d:%02d", c.HodZap, c.MinZap, sep, c.HodVyp, c.MinVyp).toLatin1() +
         "\r\n";
}

// Lines that are no days (a heading before each month, comments, blank
// lines, a date-only line) take no day: every line lands on its own date,
// and the year still encodes.
TEST(SwitchingTimes, EachLineLandsOnItsOwnDate) {
  static const char *const months[] = {"Leden",         "\xdanor",      "B\xf8\x65zen",   "Duben",
                                       "Kv\xeften",     "\xc8\x65rven", "\xc8\x65rvenec", "Srpen",
                                       "Z\xe1\xf8\xed", "\xd8\xedjen",  "Listopad",       "Prosinec 2027"};
  QByteArray file = "Lampy 2027\r\n; east side\r\n\r\n";
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int d = 1;
  for (int m = 0; m < 12; ++m) {
    file += QByteArray(months[m]) + "\r\n";
    for (int k = 0; k < lengths[m]; ++k) file += YearLine(d++, m % 2 ? '\t' : ' ');
  }
  file += "konec\r\n";
  TOsvetlExtCFG r;
  ParseSwitchingTimesText(file, r);
  EXPECT_EQ(r.JmenoSouboru, u"Lampy 2027"_qs);
  for (int day = 1; day <= 365; ++day)
    ASSERT_EQ(r.Casy[size_t(day)], YearDay(day)) << DayOfYearText(day).toStdString();
  QByteArray block;
  QString why;
  EXPECT_TRUE(EncodeSwitchingConfig(r, block, &why)) << why.toStdString();
}

// Lines a file may hold besides whole days, between 2.1. and 5.1. of a year
// whose days were 06:00/18:00: every day keeps its date.
TEST(SwitchingTimes, ShortAndOddLinesKeepTheDaysOnTheirDates) {
  const TCasOsvetl was{6, 0, 18, 0}, third{7, 48, 16, 7}, fourth{7, 47, 16, 8};
  const QByteArray day3 = "3.1. 07:48 16:07\r\n", day4 = "4.1. 07:47 16:08\r\n";
  const struct {
    const char *what;
    QByteArray lines;
    TCasOsvetl third;
  } rows[] = {
      {"a heading", QByteArray("Leden\r\n") + day3 + day4, third},
      {"a heading of three words", QByteArray("Leden a Unor\r\n") + day3 + day4, third},
      {"a comment", QByteArray("# svitani a soumrak\r\n") + day3 + day4, third},
      {"blank and empty lines", QByteArray("  \t \r\n\r\n") + day3 + day4, third},
      {"a date the year lacks", QByteArray("29.2. 07:40 16:20\r\n") + day3 + day4, third},
      {"a date only", QByteArray("3.1.\r\n") + day4, was},
      {"a day missing one time", QByteArray("3.1. 07:40\r\n") + day4, was},
      // Bytes without a range test: low 8 bits; no number reads 0.
      {"an hour a byte cannot hold", QByteArray("3.1. 300:00 16:07\r\n") + day4, {44, 0, 16, 7}},
      {"a minute a byte cannot hold, the hour no number",
       QByteArray("3.1. x:300 16:07\r\n") + day4,
       {0, 44, 16, 7}},
  };
  for (const auto &row : rows) {
    TOsvetlExtCFG r;
    r.Casy.fill(was);
    ParseSwitchingTimesText(
        QByteArray("name\r\n1.1. 07:50 16:05\r\n2.1.\t07:49\t16:06\r\n") + row.lines + "5.1. 07:46 16:09\r\n",
        r);
    EXPECT_EQ(r.Casy[1], (TCasOsvetl{7, 50, 16, 5})) << row.what;
    EXPECT_EQ(r.Casy[2], (TCasOsvetl{7, 49, 16, 6})) << row.what;
    EXPECT_EQ(r.Casy[3], row.third) << row.what;
    EXPECT_EQ(r.Casy[4], fourth) << row.what;
    EXPECT_EQ(r.Casy[5], (TCasOsvetl{7, 46, 16, 9})) << row.what;
    EXPECT_EQ(r.Casy[6], was) << row.what;
    EXPECT_EQ(r.Casy[60], was) << row.what;  // 1.3.
  }
  // Without dates the lines run on from day to day; a line with a time but
  // not both keeps its day and its place.
  TOsvetlExtCFG r;
  r.Casy.fill(was);
  ParseSwitchingTimesText("name\r\nPo 07:50 16:05\r\nUt 07:49\r\nLeden\r\nSt 07:47 16:08\r\n", r);
  EXPECT_EQ(r.Casy[1], (TCasOsvetl{7, 50, 16, 5}));
  EXPECT_EQ(r.Casy[2], was);
  EXPECT_EQ(r.Casy[3], (TCasOsvetl{7, 47, 16, 8}));
  EXPECT_EQ(r.Casy[4], was);
}

// A time that is not hours:minutes is named by its file line; headings and
// lines without both times are not.
TEST(SwitchingTimes, TheFirstLineWithATimeThatIsNotHoursAndMinutesIsNamed) {
  TOsvetlExtCFG r;
  EXPECT_EQ(ParseSwitchingTimesText("name\r\nLeden\r\n1.1. 07:50 16:05\r\n2.1. 07:49\r\n3.1. 7.48 16.07\r\n"
                                    "4.1. 07 16:08\r\n",
                                    r),
            5);
  EXPECT_EQ(r.Casy[3], (TCasOsvetl{}));  // the day keeps its times
  EXPECT_EQ(ParseSwitchingTimesText("name\r\nLeden a Unor\r\n1.1. 07:50 16:05\r\n2.1. 07:49\r\n", r), 0);
}

TEST(ExtConfNodes, LabelAndValue) {
  EXPECT_EQ(NodeLabel(u"Object name : Pump"_qs), u"Object name"_qs);
  EXPECT_EQ(NodeValue(u"Object name : Pump"_qs), u"Pump"_qs);
  EXPECT_EQ(SetNodeValue(u"Object name : Pump"_qs, u"Well"_qs), u"Object name : Well"_qs);
  EXPECT_EQ(NodeValue(u"Registry"_qs), QString());
  EXPECT_EQ(SetNodeValue(u"Registry"_qs, u"x"_qs), u"Registry"_qs);
  EXPECT_EQ(NodeLabel(u"Maximum proud:   91.6.0"_qs), u"Maximum proud"_qs);
  EXPECT_EQ(NodeValue(u"Maximum proud:   91.6.0"_qs), u"  91.6.0"_qs);
  EXPECT_EQ(ProtocolIdName(0x1234), u"1234H"_qs);
}

}  // namespace
