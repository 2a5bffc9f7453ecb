/*
 * Drives the ping from its timer tick to its window labels against simulated stations, over UDP
 * and over a serial line, and checks the helpers for reply parsing, texts, payload length and
 * level bars on their own. In the live tests Timer1 of the link calls StepPing, so a ping moves on
 * only while events are processed, as during a wait. A run needs a chosen station and fresh
 * statistics before PingActive and PingState are set. The state behind diag::State() is shared by
 * the whole process, so each live test resets it before and after.
 */
#include "diag/ping.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimer>

#include "diag/diagstate.h"
#include "diag/levelbars.h"
#include "link/livelink.h"
#include "link/requestengine.h"
#include "link/stationtarget.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/recordinggauge.h"

namespace {

using testsupport::S;

// The ping window's labels as a table; captions are the value's name.
class FakePingDisplay : public diag::TPingDisplay {
 public:
  void SetText(const QString &name, const QString &text) override { texts[name] = text; }
  QString Text(const QString &name) const override { return texts.value(name); }
  // The angle brackets let the summary test tell a caption taken from the window apart from fixed
  // text: LabPocVys comes out as <LabPocVys>.
  QString Caption(const QString &name) const override { return u'<' + name + u'>'; }
  int EditDelka() const override { return editDelka; }
  void SetTitle(const QString &t) override { title = t; }
  void HideBars() override { ++hidden; }
  // A missing second level is kept as -1, a value no quint8 can have, so it can't be mixed up with
  // a level of 0.
  void DrawLevelBars(quint8 u1, std::optional<quint8> u2) override { bars = {u1, u2 ? int(*u2) : -1}; }

  QHash<QString, QString> texts;
  int editDelka = 10;
  QString title;
  int hidden = 0;
  std::pair<int, int> bars{-1, -1};
};

// Two known stations, A1 with IA 1 and B2 with IA 2, of which A1 is chosen. The time-outs are set
// long so that a slow machine doesn't turn a reply into a time-out; the test that wants a time-out
// lowers them itself.
class PingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    diag::ResetState();
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    core::Settings.ParObec.ProdlevaZprav = QStringLiteral("100");
    core::Settings.Adresare.STA = link.dir.path();
    net.setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {0x400101, 0x400102});
    net.naIa = {1, 2};
    choose(1);
    // Passing ticks as the context object ties the connection to its lifetime: once ticks is gone,
    // the timer can no longer call into the ping.
    QObject::connect(link.komun->Timer1, &QTimer::timeout, &ticks, [this] { ping.StepPing(); });
  }
  void TearDown() override { diag::ResetState(); }

  // The station chosen on the map and in the combo; the ping takes its
  // target as the function does.
  void choose(int row) { ASSERT_TRUE(testsupport::ChooseStation(net, row)); }
  // Prepares a run without sending: the frame leaves on a later StepPing tick. The stored length
  // and the edit field get the same value, so the payload has this length whichever of the two is
  // used.
  void start(int length) {
    core::Settings.PocBytePing = QString::number(length);
    display.editDelka = length;
    ping.ResetPingStatistics();
    ping.StationShortcut = S("A1");
    ping.Cas0Ping = diag::TPing::TickCount();
    ping.PingBezi = true;
    diag::State().PingActive = true;
    diag::State().PingState = 1;
  }
  // Asks for at least n, not exactly n, because more than one reply may be counted between two
  // checks. The count runs from the last ResetPingStatistics.
  bool waitReplies(int n) {
    return testsupport::WaitUntil([&] { return ping.PocPrij >= n; });
  }
  // A file that can't be opened reads as empty, so the caller's check on the number of lines fails
  // in place of this helper.
  QByteArray sta() const {
    QFile f(QDir(link.dir.path()).filePath(S("NONAME.STA")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  FakePingDisplay display;
  // The ping is built on the display, so display has to be declared before it and is destroyed
  // after it.
  diag::TPing ping{display};
  // Declared last and so destroyed first, which cuts the timer connection while ping, display and
  // link still exist.
  QObject ticks;
};

TEST_F(PingRun, FrameCarriesTheCountingPayloadAndItsLengthOnUdp) {
  start(300);
  ASSERT_TRUE(waitReplies(1));
  const auto sent = link.sim.requests;
  ASSERT_GE(sent.size(), 1);
  const testsupport::SimRequest &r = sent[0];
  QByteArray expected = QByteArray::fromHex("8102");
  // The payload counts 1, 2, 3 and so on in single bytes and goes on with 0 after 255: 255 bytes
  // here and 45 in the next loop make 300.
  for (int i = 1; i <= 255; ++i) expected.append(char(i));
  for (int i = 0; i <= 44; ++i) expected.append(char(i));
  EXPECT_EQ(r.frame.data, expected);
  // 6D AB, control 0x09 (confirmation bit off on UDP), info word with 302.
  ASSERT_GE(r.wire.size(), 5);
  EXPECT_EQ(r.wire.left(3), QByteArray::fromHex("6dab09"));
  // The info word is sent high byte first. Its low 11 bits hold the data length, here 300 payload
  // bytes plus class and code, and its top three bits the message number. Message 1 would give
  // 0x212E, as 302 is 0x12E.
  const quint16 info = quint16((quint8(r.wire[3]) << 8) | quint8(r.wire[4]));
  EXPECT_EQ(info & 0x7FF, 302);
  EXPECT_EQ(info >> 13, r.frame.number);
  EXPECT_EQ(link.sim.crcErrors, 0);
  EXPECT_EQ(display.title, S("Ping with station A1, Length=300"));
  // The following pings reuse the address part and count their number on.
  ASSERT_TRUE(waitReplies(2));
  ASSERT_GE(link.sim.requests.size(), 2);
  EXPECT_EQ(link.sim.requests[1].frame.data, expected);
  EXPECT_EQ(link.sim.requests[1].frame.address, r.frame.address);
  // With three bits for the number, message 7 is followed by message 0.
  EXPECT_EQ(link.sim.requests[1].frame.number, (r.frame.number + 1) % 8);
}

TEST_F(PingRun, ReplyFillsBothEndsAndTheCounts) {
  // The simulated reply names B2 as its far end. Serial number and IA match the second row of the
  // network, which is where the shortcut B2 expected below comes from.
  link.sim.config.PingFarSn = 0x400102;
  link.sim.config.PingFarIa = 2;
  start(10);
  ASSERT_TRUE(waitReplies(2));
  diag::State().PingActive = false;
  // Sent equals received only because the wait ends before a third ping leaves; 2 of 2 then gives
  // the 100.0% below.
  EXPECT_EQ(ping.PocVysl, 2);  // counted as sent at once on UDP
  EXPECT_EQ(display.texts[S("LabZprPrij")], S("    2"));
  EXPECT_EQ(display.texts[S("LabProcento")], S("100.0%"));
  EXPECT_EQ(display.texts[S("LabZkr1")], S("A1"));
  EXPECT_EQ(display.texts[S("LabUniAdr1")], QString::number(0x400101));
  EXPECT_EQ(display.texts[S("labAR1")], S("1"));
  EXPECT_EQ(display.texts[S("LabZkr2")], S("B2"));
  EXPECT_EQ(display.texts[S("LabUro1")], S("- 72"));
  // Both replies carry the same levels, so maximum and mean equal the current value, and the
  // variation further down is 0.0.
  EXPECT_EQ(display.texts[S("LabUroMax1")], S("- 72"));
  EXPECT_EQ(display.texts[S("LABQ1")], S(" 96"));
  EXPECT_EQ(display.texts[S("Laburo2")], S("- 81"));
  EXPECT_EQ(display.texts[S("LabQ2Min")], S(" 88"));
  EXPECT_EQ(display.texts[S("LabUroPrum1")], S("- 72"));
  EXPECT_EQ(display.texts[S("LabVK1")], S("  0.0"));
  EXPECT_EQ(display.bars, std::make_pair(72, 81));
  // Round trip times differ from run to run, so only their order can be checked.
  EXPECT_LE(ping.DobaMin, ping.DobaMax);
}

TEST_F(PingRun, ReplyWithEndOneOnlyEmptiesTheFarEnd) {
  // Each end takes five bytes of the trailer. With five in all, end 1 is complete and nothing is
  // left for end 2, whose labels must then be empty and not show zeros.
  link.sim.config.PingTrailer = 5;
  start(20);
  ASSERT_TRUE(waitReplies(1));
  diag::State().PingActive = false;
  EXPECT_EQ(display.texts[S("LabUro1")], S("- 72"));
  for (const char *n : {"Laburo2", "LabUro22", "LabUro2Max", "LabQ2", "LabUroPrum2", "LabVKQ2"})
    EXPECT_EQ(display.texts[S(n)], QString()) << n;
}

TEST_F(PingRun, SilentStationTimesOutAndLowersTheReliability) {
  // The main window's time gauge runs down while the ping waits.
  testsupport::RecordingGauge gauge;
  // The time-out is the event here.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("600");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("600");
  link.sim.behaviour.silent = true;
  start(10);
  // The log line is the sign that the time-out has been handled. The labels are read after it,
  // since before it they'd still show the state from the start of the run.
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    return link.log().contains("Message not received, TimeOut=600");
  })) << link.log().toStdString();
  EXPECT_EQ(ping.PocPrij, 0);
  // At least one, because the next ping may already have left by the time the log line is seen.
  EXPECT_GE(ping.PocVysl, 1);
  EXPECT_EQ(display.texts[S("LabProcento")], S("  0.0"));  // no percent sign after a time-out
  // A time-out shows the far level as 0, unlike a reply without a far end, which empties the same
  // label.
  EXPECT_EQ(display.texts[S("Laburo2")], S("0"));
  EXPECT_GE(display.hidden, 1);
  // Two records are the least that can show a fall from the first value to the last.
  ASSERT_GE(gauge.progress.size(), 2);
  EXPECT_GT(gauge.progress.front(), gauge.progress.back());
  for (int p : gauge.progress) EXPECT_TRUE(p >= 0 && p <= 100) << p;
  // A new ping leaves at once after the time-out.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link.sim.requests.size() >= 2; }));
}

TEST_F(PingRun, ShortOrAlteredEchoIsNotCounted) {
  // The echo ends inside the payload, or one payload byte differs.
  for (const QByteArray &tail :
       {QByteArray::fromHex("0102030405"), QByteArray::fromHex("0102030405060708090b")}) {
    // The payload asked for is 01 to 0a. The first tail stops after 05; the second has the full
    // ten bytes but ends in 0b where 0a is due.
    link.sim.setAnswer(0x81, 2, QByteArray::fromHex("8102") + tail);
    start(10);
    const int before = int(link.sim.requests.size());
    // Two further requests are awaited, counted from before, because the second round may find
    // those of the first still in the list.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link.sim.requests.size() >= before + 2; }));
    EXPECT_EQ(ping.PocPrij, 0);
    // A counted reply would give a number padded to five places, as in "    2" for two replies.
    EXPECT_EQ(display.texts[S("LabZprPrij")], S("0"));
  }
}

TEST_F(PingRun, StopWritesTheSummaryBlock) {
  start(10);
  ASSERT_TRUE(waitReplies(1));
  // StartStop works as a toggle: called on a running ping it stops it and writes the block, and
  // called again at the end of this test it starts a new run.
  ping.StartStop();
  EXPECT_EQ(diag::State().PingState, 0);
  EXPECT_FALSE(ping.PingBezi);
  // Lines end in CR LF, so splitting at LF leaves a CR at the end of each one. The block starts
  // with an empty line, hence the lone CR first.
  const QList<QByteArray> lines = sta().split('\n');
  ASSERT_GE(lines.size(), 22);
  EXPECT_EQ(lines[0], "\r");
  EXPECT_EQ(lines[1], "Ping\r");
  EXPECT_TRUE(lines[2].startsWith("PC time             : "));
  EXPECT_EQ(lines[3], "Station             :A1,A1\r");
  EXPECT_EQ(lines[5], "IA                  : 1 - 1\r");
  EXPECT_EQ(lines[6], "<LabPocVys>         :     " + QByteArray::number(ping.PocVysl) + "\r");
  // The left column belongs to end 1 and the right one to end 2: levels 72 and 81 here, 96 and 88
  // on the line for LabQ1Min.
  EXPECT_EQ(lines[11], "<LabUroPrum1>       : - 72   - 81\r");
  EXPECT_EQ(lines[16], "<LabQ1Min>          :  96      88\r");
  EXPECT_EQ(lines[21], QByteArray(77, '-') + "\r");
  // Start again: the test time goes on from where it stopped.
  ping.StartStop();
  EXPECT_EQ(diag::State().PingState, 1);
}

// Station B2 pinged through A1, the station on the cable: the reply names
// B2 as end 1 and A1 as end 2, whatever form the records keep the serial
// numbers in and however large the network's addresses are.
struct PathCase {
  // Becomes the last part of the test's name, so it must be unique and may hold only letters,
  // digits and underscores.
  const char *what;
  core::TDruhAdresovani addressing;
  quint16 na;
  quint32 serialA, serialB;  // as the records keep them; the stations send the same
};

// The far station sits behind the one on the cable and each keeps its own list of requests, so the
// test can tell which of them received the ping.
class PingThroughTheStationOnTheCable : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    const PathCase &c = GetParam();
    link.sim.config.SN = c.serialA;
    link.sim.config.NA = c.na;
    link.sim.config.IA = 1;
    far.config.SN = c.serialB;
    far.config.NA = c.na;
    far.config.IA = 2;
    // The reply comes from B2, so its trailer has to name A1 as the other end, by serial number
    // and IA.
    far.config.PingFarSn = c.serialA;
    far.config.PingFarIa = 1;
    link.sim.setStationBehind(&far);
    ASSERT_TRUE(link.startUdp());
    diag::ResetState();
    core::Settings.DruhAdresovani = c.addressing;
    core::Settings.ParObec.ProdlevaZprav = QStringLiteral("100");
    core::Settings.Adresare.STA = link.dir.path();
    // The network keeps serial numbers as signed values; the ones used here all fit, so the cast
    // doesn't change them.
    net.setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {qint32(c.serialA), qint32(c.serialB)});
    net.naIa = {1, 2};
    net.activeNa = c.na;
    ASSERT_TRUE(testsupport::ChooseStation(net, 2));  // B2 chosen on the map
    QObject::connect(link.komun->Timer1, &QTimer::timeout, &ticks, [this] { ping.StepPing(); });
  }
  void TearDown() override { diag::ResetState(); }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::StationSim far;  // outlives the station it is behind
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  FakePingDisplay display;
  diag::TPing ping{display};
  QObject ticks;
};

TEST_P(PingThroughTheStationOnTheCable, NamesBothEnds) {
  core::Settings.PocBytePing = QStringLiteral("10");
  ping.ResetPingStatistics();
  ping.StationShortcut = S("B2");
  // These two values are enough to make StepPing send. PingBezi and Cas0Ping, which PingRun::start
  // also sets, aren't needed for the labels checked here.
  diag::State().PingActive = true;
  diag::State().PingState = 1;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ping.PocPrij >= 1; }));
  diag::State().PingActive = false;
  ASSERT_FALSE(far.requests.isEmpty());  // the ping went to B2
  EXPECT_EQ(display.texts[S("LabZkr1")], S("B2"));
  // Serial numbers are shown in decimal as the records keep them: 0x400102 reads 4194562, and
  // 50002 stays 50002.
  EXPECT_EQ(display.texts[S("LabUniAdr1")], QString::number(GetParam().serialB));
  EXPECT_EQ(display.texts[S("labAR1")], S("2"));
  EXPECT_EQ(display.texts[S("LabZkr2")], S("A1"));
  EXPECT_EQ(display.texts[S("LabUniAdr2")], QString::number(GetParam().serialA));
  EXPECT_EQ(display.texts[S("LabZkr22")], S("A1"));
  EXPECT_EQ(display.texts[S("Laburo2")], S("- 81"));
}

// Both ways of addressing are run with both pairs of network address and serial numbers, so a
// mistake in converting one form shows up as a single named case.
INSTANTIATE_TEST_SUITE_P(
    Networks, PingThroughTheStationOnTheCable,
    ::testing::Values(PathCase{"IaSmallNetwork", core::SitZnamaAdr, 0x8001, 0x400101, 0x400102},
                      PathCase{"IaNetwork1234H", core::SitZnamaAdr, 0x1234, 50001, 50002},
                      PathCase{"SerialShownForm", core::Uni, 0x8001, 0x400101, 0x400102},
                      PathCase{"SerialAsSent", core::Uni, 0x1234, 50001, 50002}),
    [](const ::testing::TestParamInfo<PathCase> &i) { return std::string(i.param.what); });

TEST(PingReply, TrailerIsReadUpToTheReplyLengthOnly) {
  // Length is the payload length that was sent, and k is how many trailer bytes were taken after
  // class, code and payload. In the second case 2 + 3 bytes come first and the remaining five give
  // k = 5.
  struct Case {
    const char *hex;
    int length;
    bool ok;
    int k;
  };
  const Case cases[] = {
      {"8102010203", 3, true, 0},
      {"8102010203aabbcc4b60", 3, true, 5},
      {"8102010203aabbcc4b60ddeeff5158", 3, true, 10},
      {"8102010203aabbcc4b60ddeeff51580000", 3, true, 10},  // more than 10 bytes: 10 taken
      {"81020102", 3, false, 0},                            // the echo ends early
      {"8102010303", 3, false, 0},
  };
  for (const Case &c : cases) {
    const QByteArray d = QByteArray::fromHex(c.hex);
    const auto r =
        diag::ParsePingReply({reinterpret_cast<const quint8 *>(d.constData()), size_t(d.size())}, c.length);
    EXPECT_EQ(r.PayloadOk, c.ok) << c.hex;
    EXPECT_EQ(r.k, c.k) << c.hex;
  }
  const QByteArray d = QByteArray::fromHex("8102010203aabbcc4b60");
  const auto r = diag::ParsePingReply({reinterpret_cast<const quint8 *>(d.constData()), size_t(d.size())}, 3);
  // The trailer is counted from 1: of aa bb cc 4b 60 the fourth byte is 4b. Index 6 is the first
  // byte the reply no longer holds.
  EXPECT_EQ(r.t[4], 0x4B);
  EXPECT_EQ(r.t[6], 0);  // missing bytes read as 0
}

TEST(PingTexts, LevelsTimesAndRatios) {
  // The number is padded to three places after the minus sign, so labels keep their width for one
  // to three digits.
  EXPECT_EQ(diag::LevelToText(75), S("- 75"));
  EXPECT_EQ(diag::LevelToText(5), S("-  5"));
  EXPECT_EQ(diag::LevelToText(255), S("-255"));
  EXPECT_EQ(diag::TestTimeText(3 * 3600 + 5 * 60 + 7), S("3:05:07"));
  // Sums of zero have a mean of zero; the ratio is then defined as 0, which avoids dividing by
  // that mean.
  EXPECT_DOUBLE_EQ(diag::VariationRatio(0, 0, 3), 0.0);
  // Levels 70 and 80: mean 75, deviation 5.
  EXPECT_NEAR(diag::VariationRatio(150, 70 * 70 + 80 * 80, 2), 100.0 * 5 / 75, 1e-9);
}

TEST(PingLength, EditValueReplacesTheStoredLengthOnlyWithinLimits) {
  // The steps below build on each other, since an accepted edit value is written into the stored
  // setting that the next call starts from.
  core::Settings = core::FCFG{};
  core::Settings.PocBytePing = S("  100");
  EXPECT_EQ(diag::PingPayloadLength(100), 100);
  EXPECT_EQ(diag::PingPayloadLength(2010), 100);  // above 2000: not taken
  // Still with its two blanks: neither an equal value nor a refused one rewrites the stored text.
  EXPECT_EQ(core::Settings.PocBytePing.str(), S("  100"));
  EXPECT_EQ(diag::PingPayloadLength(300), 300);
  EXPECT_EQ(core::Settings.PocBytePing.str(), S("300"));
  core::Settings.PocBytePing = S("2010");
  EXPECT_EQ(diag::PingPayloadLength(2010), 2010);  // a stored 2010 is used unchanged
  core::Settings.PocBytePing = S("99999");         // never beyond the frame buffer
  EXPECT_EQ(diag::PingPayloadLength(99999), diag::PingLengthMax);
  core::Settings.PocBytePing = S("abc");
  // Text that isn't a number can't supply a length, and an edit value of 0 isn't taken either, so
  // the result is raised to the lower limit.
  EXPECT_EQ(diag::PingPayloadLength(0), diag::PingLengthMin);
  core::Settings = core::FCFG{};
}

TEST(LevelBars, BarsAndMarkFollowTheLimits) {
  const diag::TGraphLimits m{120, 100, 80, 60};
  // The limits run downwards from 120 to 60, and the bar of 240 is spread over these 60 levels, 4
  // for each. Every colour zone spans 20 levels and so is at most 80 long.
  EXPECT_EQ(m.K(), 4);
  struct Case {
    int level, red, yellow, green;
    bool grey;
  };
  // Level 90 fills red with (120 - 100) * 4 = 80 and yellow with (100 - 90) * 4 = 40. Level 50
  // lies past the last limit and stays at the three full zones. Level 125 lies before the first
  // one and gives a full red bar marked grey.
  for (const Case &c : {Case{110, 40, 0, 0, false}, Case{90, 80, 40, 0, false}, Case{70, 80, 80, 40, false},
                        Case{50, 80, 80, 80, false}, Case{125, 240, 0, 0, true}}) {
    const diag::TLevelBar b = diag::LevelBarFor(c.level, m);
    EXPECT_EQ(b.Red, c.red) << c.level;
    EXPECT_EQ(b.Yellow, c.yellow) << c.level;
    EXPECT_EQ(b.Green, c.green) << c.level;
    EXPECT_EQ(b.Grey, c.grey) << c.level;
  }
  // A smaller number is the better level, so the search starts from the largest value the check
  // can meet. 70 puts the mark at (120 - 70) * 4 = 200, 90 is worse and moves nothing, and 55
  // would give 260 but is held at the bar's end, 240.
  quint16 best = 255;
  int mark = 0;
  EXPECT_TRUE(diag::MoveBestMark(70, best, mark, m));
  EXPECT_EQ(mark, 200);
  EXPECT_FALSE(diag::MoveBestMark(90, best, mark, m));
  EXPECT_EQ(mark, 200);
  EXPECT_TRUE(diag::MoveBestMark(55, best, mark, m));
  EXPECT_EQ(mark, 240);
  // Equal first and last limits: no scale, but nothing breaks.
  const diag::TGraphLimits flat{80, 80, 80, 80};
  // The span between the limits is 0 here, so the scale is set to 0 in place of a division by it.
  EXPECT_EQ(flat.K(), 0);
  const diag::TLevelBar b = diag::LevelBarFor(70, flat);
  EXPECT_GE(b.Green, 0);
  EXPECT_LE(b.Red + b.Yellow + b.Green, diag::LevelBarWidth);
}

}  // namespace

namespace {

TEST(PingSerial, CountsAPingAsSentOnTheStationsAcknowledge) {
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startPty());
  diag::ResetState();
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
  core::Settings.ParObec.ProdlevaZprav = QStringLiteral("50");
  core::Settings.PocBytePing = QStringLiteral("10");
  testsupport::FakeNetwork net;
  net.setRows({S("A1\tAlpha\t1")}, {0x400101});
  net.naIa = {1};
  ASSERT_TRUE(testsupport::ChooseStation(net, 1));
  FakePingDisplay display;
  diag::TPing ping(display);
  // Declared after ping and display so that it is destroyed before them, and the timer can't reach
  // a ping that is gone.
  QObject ticks;
  QObject::connect(link.komun->Timer1, &QTimer::timeout, &ticks, [&] { ping.StepPing(); });
  ping.ResetPingStatistics();
  diag::State().PingActive = true;
  diag::State().PingState = 1;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ping.PocPrij >= 1; }));
  ASSERT_FALSE(link.sim.requests.isEmpty());
  // The control byte differs from the 0x09 seen on UDP by the bit 0x10, which asks the station for
  // a confirmation.
  EXPECT_EQ(link.sim.requests[0].wire.left(3), QByteArray::fromHex("6dab19"));  // confirmed on a serial line
  EXPECT_EQ(ping.PocVysl, ping.PocPrij);

  // Without the acknowledge the ping is not counted as sent; the time-out
  // is the event now.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("400");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("400");
  link.sim.behaviour.acknowledge = false;
  link.sim.behaviour.silent = true;
  // Both counts are taken before the wait, so what follows measures only the pings sent without an
  // acknowledge.
  const int sent = ping.PocVysl;
  const int frames = int(link.sim.requests.size());
  // Frames keep reaching the station while PocVysl stands still, which shows that sending alone
  // doesn't raise the count on a serial line.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link.sim.requests.size() >= frames + 2; }));
  EXPECT_EQ(ping.PocVysl, sent);
  diag::State().PingActive = false;
  diag::ResetState();
}

}  // namespace

namespace {

// The whole frame of a first ping on UDP: sync, header 0x09, info word
// with message number 3 and 12 data bytes, NetBase address part to IA 5,
// class and code, the counting payload and the CRC.
TEST(PingFrame, FirstFrameIsByteExact) {
  qlink::ResetState();
  core::Settings = core::FCFG{};
  core::Settings.ParPrenos.TypPortu = 1;
  core::Settings.PocBytePing = QStringLiteral("10");
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  net.setRows({S("E5\tEcho\t5"), S("N9\tNine\t9")}, {0x400105, 0x400109});
  net.naIa = {5, 9};
  net.modifikovany = 1;
  net.itemIndex = 0;
  ASSERT_TRUE(qlink::AddressCurrentStation());
  ASSERT_EQ(qlink::State().TargetIa, 5);
  // Building a frame counts the number on first, so 2 here puts 3 into the frame.
  qlink::State().MessageNumber = 2;
  FakePingDisplay display;
  display.editDelka = 10;
  diag::TPing ping(display);
  ASSERT_TRUE(ping.BuildPingFrame(true));
  const int n = qlink::State().SendLength;
  // The wire bytes start at index 1 of Frame, and SendLength counts them from there.
  const QByteArray wire(reinterpret_cast<const char *>(ping.Frame.data() + 1), n);
  // The info word is 3 shifted up by 13, which is 0x6000, plus 12 data bytes: 0x600C. Then come
  // the address part 05 00, class and code 81 02, the payload 01 to 0a and two CRC bytes.
  EXPECT_EQ(wire.toHex(), QByteArray("6dab09600c050081020102030405060708090ad025"));
  EXPECT_EQ(qlink::State().MessageNumber, 3);
  EXPECT_EQ(qlink::State().RequestClass, 0x81);
  EXPECT_EQ(qlink::State().RequestCode, 0x02);
  // A later frame keeps the address part and counts the number on, even
  // with another station chosen meanwhile.
  net.modifikovany = 2;
  net.itemIndex = 1;
  ASSERT_TRUE(qlink::AddressCurrentStation());
  // The info word becomes 0x800C for message 4, while the address part still reads 05 although the
  // station chosen now has IA 9. Only a call with true builds the address part anew.
  ASSERT_TRUE(ping.BuildPingFrame(false));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(ping.Frame.data() + 1), 9).toHex(),
            QByteArray("6dab09800c05008102"));
  core::Settings = core::FCFG{};
  qlink::ResetState();
}

}  // namespace
