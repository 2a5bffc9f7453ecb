/*
 * Checks the reading side of monitor files and the table of stations heard. Text lines are grouped
 * into runs, each with a heading and messages, and the message lines are then split into columns,
 * timed, filtered and searched for gaps in their numbers. The station table is tested on its own:
 * updates by network and address, blinking lamps, sorting, names from a definition list and the
 * exported text.
 */
#include "diag/monitorfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "diag/monitorstations.h"

namespace {

using namespace Qt::StringLiterals;

// Shared with the LoadMonitorLines call, so the sample lines open a run exactly where the loader
// looks for one.
const QString RunText = QString::fromUtf16(diag::MonitorRunText);

QString RadioLine(const char *na, int rx, int tx, int dst, int src, const char *type, int nr,
                  const char *time) {
  // Each arg call fills the lowest marker still left, so the calls must stay in column order. The
  // type is passed with its leading blank or dot, " DATA" or ".DATA".
  return u" %1  %2%3%4%5 %6 %7    4    4 %8  80  5 N N - 00 00 --"_s.arg(QString::fromLatin1(na))
      .arg(rx, 3)
      .arg(tx, 4)
      .arg(dst, 4)
      .arg(src, 4)
      .arg(QString::fromLatin1(type))
      .arg(nr, 2)
      .arg(QString::fromLatin1(time));
}

TEST(MonitorFile, RunsMessagesAndDataLines) {
  const QStringList lines = {
      u"junk before"_s,
      u""_s,
      RunText + u"Alpha Time: 1.1.2026 10:00:00"_s,
      u" NA/SN  RX ..."_s,
      u"AA BB "_s,  // data before any message: attached to none
      RadioLine("00A1", 1, 2, 3, 2, " DATA", 1, "10:00:00.000"),
      u"01 02 "_s,
      u"03 "_s,
      u""_s,
      RunText + u"Beta Time: 1.1.2026 11:00:00"_s,
      u"DstIP:Port  SrcIP:Port"_s,
      RadioLine("00A1", 1, 2, 3, 2, " DATA", 2, "11:00:00.000"),
      RadioLine("00A2", 1, 5, 3, 5, " DATA", 3, "11:00:01.250"),
      u"FF "_s,
      RunText + u"Gamma (no messages)"_s,
      u" header"_s,
  };
  const QList<diag::TMonHlavicky> runs = diag::LoadMonitorLines(lines, RunText);
  // Gamma has a heading but no message, so it is dropped, as is the junk before the first run.
  ASSERT_EQ(runs.size(), 2);
  EXPECT_EQ(runs[0].Popis, u"Alpha Time: 1.1.2026 10:00:00"_s);
  EXPECT_EQ(runs[0].Hlavicka, u" NA/SN  RX ..."_s);
  ASSERT_EQ(runs[0].Zprava.size(), 1);
  // Data lines are trimmed and joined without a separator: "01 02 " and "03 " give "01 0203".
  EXPECT_EQ(runs[0].Zprava[0].Data, u"01 0203"_s);
  // A heading that lacks the leading blank gets one, while Alpha's, which has it, stays as it was.
  EXPECT_EQ(runs[1].Hlavicka, u" DstIP:Port  SrcIP:Port"_s);
  ASSERT_EQ(runs[1].Zprava.size(), 2);
  EXPECT_EQ(runs[1].Zprava[1].Data, u"FF"_s);
  EXPECT_EQ(diag::GetMonitorLineTime(runs[1].Zprava[1].Obsah).Ms(), 11 * 3600000 + 1250);
  EXPECT_EQ(diag::MonitorTimeDifference(-1250), u"-00:00:01.250"_s);
  // A line in the serial-number form and an IP line keep their milliseconds.
  EXPECT_EQ(diag::GetMonitorLineTime(
                u" 0A0B0CH   0D0E0FH      DATA  5    4 ---- 11:00:00.500  80  5 N N - 00 00 --"_s)
                .Ms(),
            11 * 3600000 + 500);
  EXPECT_EQ(diag::GetMonitorLineTime(
                u"10.0.0.1:5000         10.0.0.2:5000         00A1     3     9 .DATA  2    0    0 "
                "09:30:15.125  80  N N - 0- 00"_s)
                .Ms(),
            (9 * 60 + 30) * 60000 + 15125);
}

TEST(MonitorFile, SplitCutsTheTypeDot) {
  EXPECT_EQ(diag::SplitMonitorLine(u" 00A1    5   7   0 7.DATA  3"_s),
            (QStringList{u"00A1"_s, u"5"_s, u"7"_s, u"0"_s, u"7"_s, u".DATA"_s, u"3"_s}));
  // Only the dot before the type word starts a new column; dots inside addresses and numbers do
  // not.
  EXPECT_EQ(diag::SplitMonitorLine(u"1.2.3.4:5 6.7"_s), (QStringList{u"1.2.3.4:5"_s, u"6.7"_s}));
}

TEST(MonitorFile, ViewerFilter) {
  const QString radio = RadioLine("00A1", 1, 258, 3, 4, " DATA", 1, "10:00:00.000");
  const QString ip = u"192.168.1.5:1234      10.0.0.1:8080         00A1     3     9  DATA  2    0    0 x"_s;
  // The filter fields are, in order, network, receiver, TX, source and destination; an empty one
  // lets everything pass. The network is compared whole, so "A1" does not match 00A1. Source "9"
  // fits only the IP line, as the radio line has source 4.
  struct Case {
    diag::TViewerFilter f;
    bool radio, ip;
  } cases[] = {
      {{{}, {}, {}, {}, {}}, true, true},        {{u"00A1"_s, {}, {}, {}, {}}, true, true},
      {{u"A1"_s, {}, {}, {}, {}}, false, false}, {{{}, u"1"_s, {}, {}, {}}, true, true},
      {{{}, {}, u"2"_s, {}, {}}, true, true},   // 258 modulo 256
      {{{}, {}, u"3"_s, {}, {}}, false, true},  // IA TX is not used for IP lines
      {{{}, {}, {}, u"9"_s, {}}, false, true},   {{{}, {}, {}, {}, u"3"_s}, true, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(diag::PassesViewerFilter(radio, c.f), c.radio)
        << c.f.Na.toStdString() << c.f.IaTx.toStdString();
    EXPECT_EQ(diag::PassesViewerFilter(ip, c.f), c.ip) << c.f.Na.toStdString() << c.f.IaTx.toStdString();
  }
}

TEST(MonitorFile, MissingMessages) {
  EXPECT_EQ(diag::MessageNumberDistance(30, 31), 1);
  // Numbers wrap after 31, so 31 to 0 is a step of one and no loss.
  EXPECT_EQ(diag::MessageNumberDistance(31, 0), 1);
  EXPECT_EQ(diag::MessageNumberDistance(5, 5), 0);
  diag::TZpravyMon m;
  // Station 2 runs across the wrap without a gap. Station 5 goes from 3 to 6, a distance of 3, so
  // two messages are missing. Numbers are followed per station: in one common sequence, the step
  // from station 2's 1 to station 5's 3 would be a gap too.
  for (int nr : {30, 31, 0, 1}) m.append({RadioLine("00A1", 1, 2, 3, 2, " DATA", nr, "10:00:00.000"), {}});
  m.append({RadioLine("00A1", 1, 7, 3, 5, " DATA", 9, "10:00:00.000"), {}});  // relayed: TX is not SRC
  m.append({RadioLine("00A1", 1, 5, 3, 5, " DATA", 3, "10:00:00.000"), {}});
  m.append({RadioLine("00A1", 1, 5, 3, 5, ".DATA", 6, "10:00:00.000"), {}});
  diag::TMissingResult r = diag::FindMissingMessages(m, 0, u"DATA"_s);
  EXPECT_EQ(r.Gaps, 1);
  EXPECT_EQ(r.Missing, 2);
  // Both rows around the gap are marked, the later one first, and FirstRow is the earlier. The
  // dotted type in row 6 still counts as DATA.
  EXPECT_EQ(r.Marked, (QList<int>{6, 5}));
  EXPECT_EQ(r.FirstRow, 5);
  EXPECT_EQ(diag::FindMissingMessages(m, 0, u"ERR"_s).Gaps, 0);
}

TEST(MonitorFile, FileNameFollowsTheNetwork) {
  QTemporaryDir dir;
  core::Settings.Adresare.MON = dir.path();
  core::Settings.AktuDbf = u"/data/Plant.dbr"_s;
  EXPECT_EQ(diag::MonitorFileName(), dir.path() + u"/Plant.MON"_s);
  // Only the .dbr name is carried over; another extension or an empty path gives MONITOR.MON.
  core::Settings.AktuDbf = u"/data/Plant.xml"_s;
  EXPECT_EQ(diag::MonitorFileName(), dir.path() + u"/MONITOR.MON"_s);
  core::Settings.AktuDbf.clear();
  EXPECT_EQ(diag::MonitorFileName(), dir.path() + u"/MONITOR.MON"_s);
}

TEST(MonitoredStations, LevelsLampsSortingAndNames) {
  diag::TMonitoredStations t;
  // Levels are kept as positive numbers and shown negated, so the best level is the smallest: 72
  // beats 80 and 90, while the current one is the last heard, 90.
  for (int level : {80, 72, 90}) t.UpdateMonitoredStation(0x00A1, 5, quint8(level));
  ASSERT_EQ(t.Rows.size(), 1);
  EXPECT_EQ(diag::TMonitoredStations::LevelText(t.Rows[0].Uroven), u"-90"_s);
  EXPECT_EQ(diag::TMonitoredStations::LevelText(t.Rows[0].NejUroven), u"-72"_s);
  EXPECT_EQ(diag::TMonitoredStations::LevelText(0), u" 0"_s);
  // Lamp: on, off at step 2, on at 3; hearing it again does not restart it.
  EXPECT_TRUE(t.Rows[0].Sviti);
  t.BlinkStep();
  t.BlinkStep();
  EXPECT_FALSE(t.Rows[0].Sviti);
  t.UpdateMonitoredStation(0x00A1, 5, 70);
  EXPECT_EQ(t.Rows[0].Krok, 2);
  // With the two steps above this makes ten, after which the blinking has ended and the lamp stays
  // off.
  for (int i = 0; i < 8; ++i) t.BlinkStep();
  EXPECT_FALSE(t.Rows[0].Blika);
  EXPECT_FALSE(t.Rows[0].Sviti);

  diag::TMonitoredStations s;
  for (auto [n, ia] : {std::pair{2, 7}, {1, 9}, {2, 3}})
    s.UpdateMonitoredStation(quint16(n), quint16(ia), 50);
  // Rows are ordered by network, then address: 1/9, 2/3, 2/7. The result tells whether anything
  // moved, so a second call gives false.
  EXPECT_TRUE(s.Sort());
  EXPECT_EQ(s.Rows[0].Sit, 1);
  EXPECT_EQ(s.Rows[1].Ia, 3);
  EXPECT_EQ(s.Rows[2].Ia, 7);
  EXPECT_FALSE(s.Sort());

  // The text before the first space is read as hex, from at most four digits: 12345 gives 0x1234.
  // Text that is not hex gives network 0, and a line without a space is skipped.
  s.ReadDefLines({u"A1 Pump house "_s, u"12345 Long"_s, u"nospace"_s, u"zz Odd"_s});
  ASSERT_EQ(s.DefSoubor.size(), 3);
  EXPECT_EQ(s.DefSoubor[0].SitW, 0x00A1);
  EXPECT_EQ(s.DefSoubor[0].Jmeno, u"Pump house"_s);
  EXPECT_EQ(s.DefSoubor[1].SitW, 0x1234);
  EXPECT_EQ(s.DefSoubor[2].SitW, 0x0000);
  // A new station goes to the end, here row 3, even after a sort. Its network has a name in the
  // list; network 1 in row 0 has none and shows its four hex digits.
  s.UpdateMonitoredStation(0x00A1, 4, 0);
  EXPECT_EQ(s.NetText(3), u"Pump house"_s);
  EXPECT_EQ(s.NetText(0), u"0001"_s);
  const QStringList rdm = s.RdmLines();
  EXPECT_EQ(rdm[0], u"NA    IA            Uok[dBm]    Uopt[dBm]  "_s);
  EXPECT_EQ(rdm[1], u"0001           9       -50        -50"_s);

  diag::TMonitoredStations full;
  for (int i = 0; i < diag::TMonitoredStations::MaxRows; ++i) full.UpdateMonitoredStation(1, quint16(i), 1);
  // A full table refuses a new station with -1, but one already listed is still found and its row
  // index returned.
  EXPECT_EQ(full.UpdateMonitoredStation(2, 1, 1), -1);
  EXPECT_EQ(full.UpdateMonitoredStation(1, 0, 0), 0);
}

}  // namespace
