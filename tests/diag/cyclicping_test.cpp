/*
 * Checks the cyclic ping in two layers: the text and packet helpers alone, then TCyclicPing
 * against a fake display and a fake network. FillList turns the selected stations into Rows and
 * LogAdrCyklPing, Start begins the round, and StepCyclicPing, called here from a timer, moves it
 * on. FillList has to come before Start, which refuses an empty list. The run counts sent pings in
 * column 4 of a row and accepted answers in column 5, and reads its time-out from the shared
 * core::Settings.
 */
#include "diag/cyclicping.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "link/livelink.h"
#include "link/moncom.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"

namespace {

using testsupport::S;

TEST(CyclicPingRows, IaTextCountsAndAnswers) {
  // Eight characters are cut to seven plus two dots, so the last digit of 12,40,41 goes.
  EXPECT_EQ(diag::CyclicIaText(S("12,40,41")), S("12,40,4.."));
  EXPECT_EQ(diag::CyclicIaText(S("12,40")), S("12,40"));
  const struct {
    const char *text;
    std::optional<quint16> ia;
  } firstIas[] = {
      {"12,40,41", 12}, {"7", 7},   {" 9 ,2", 9}, {"65535,3", 65535},
      {"65549,3", {}},  // past 16 bits: none, not 13
      {"-1", {}},       {"q3", {}}, {"", {}},     {"abc,4", {}},
  };
  for (const auto &c : firstIas) EXPECT_EQ(diag::CyclicFirstIa(S(c.text)), c.ia) << c.text;
  const QString row = diag::CyclicRowText(S("A1"), S("12,40,41"), S("Alpha"));
  EXPECT_EQ(row, S("A1\t12,40,4..\tAlpha\t       0\t       0"));
  // Columns count from 1 and the numbers are padded to eight places, so two calls on column 4 turn
  // only the first counter into 2.
  EXPECT_EQ(diag::CountCyclicColumn(diag::CountCyclicColumn(row, 4), 4),
            S("A1\t12,40,4..\tAlpha\t       2\t       0"));
  EXPECT_EQ(diag::CountCyclicColumn(row, 5), S("A1\t12,40,4..\tAlpha\t       0\t       1"));

  qlink::TLastQel98Packet p;
  // Two leading bytes, then the payload 1 to 5: a payload length of 5 needs seven bytes of data.
  const QByteArray good = QByteArray::fromHex("81020102030405");
  auto set = [&p](const QByteArray &d) {
    p.Delka = quint16(d.size());
    std::copy(d.begin(), d.end(), p.Data.begin());
  };
  set(good);
  p.SrcLog = 12;
  p.NewPacket = 1;
  EXPECT_TRUE(diag::CyclicAnswerAccepted(p, 5, 12));
  EXPECT_FALSE(diag::CyclicAnswerAccepted(p, 5, 13));  // another station
  // With SrcLog at 0 the sender is compared through SrcLargeLog instead.
  p.SrcLog = 0;
  p.SrcLargeLog = 300;
  EXPECT_TRUE(diag::CyclicAnswerAccepted(p, 5, 300));
  EXPECT_FALSE(diag::CyclicAnswerAccepted(p, 6, 300));  // shorter than the payload
  set(QByteArray::fromHex("81020102030505"));
  // The fourth payload byte is 5 where the count asks for 4.
  EXPECT_FALSE(diag::CyclicAnswerAccepted(p, 5, 300));
  set(good);
  p.NewPacket = 0;  // nothing new since the send
  EXPECT_FALSE(diag::CyclicAnswerAccepted(p, 5, 300));
}

// Records what the run shows, keyed by row and panel number, so a test can read the last text of
// each. The length of 20 payload bytes fits the 22 data bytes expected in the requests, two
// leading bytes included.
class FakeCyclicDisplay : public diag::TCyclicPingDisplay {
 public:
  void SetRow(int row, const QString &text) override { rows[row] = text; }
  void SelectRow(int row) override { selected << row; }
  void SetStatus(int panel, const QString &text) override { status[panel] = text; }
  void SetGauge(int position) override { gauge = position; }
  int EditDelka() const override { return 20; }
  QMap<int, QString> rows, status;
  QList<int> selected;
  int gauge = -1;
};

TEST(CyclicPingRun, PingsTheSelectedStationsInTurn) {
  // Declared first and so destroyed last, after the link, the network and the run.
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  qlink::TMonCom terminal;
  core::Settings.ParObec.ProdlevaZprav = QStringLiteral("20");
  core::Settings.PocBytePing = QStringLiteral("20");
  testsupport::FakeNetwork net;
  net.setRows({S("A1\tAlpha\t1"), S("C3\tGamma\t3"), S("B2\tBeta\t2,7")}, {0x400101, 0x400103, 0x400102});
  net.naIa = {1, 3, 2};
  // Gamma, at index 1, stays unselected, which leaves IA 1 and 2 in the list. Beta's text 2,7
  // gives the ping address 2.
  net.selected[0] = net.selected[2] = 1;
  FakeCyclicDisplay display;
  diag::TCyclicPing run(display);
  run.FillList();
  ASSERT_EQ(run.Rows.size(), 2);
  EXPECT_EQ(run.LogAdrCyklPing, (QList<quint16>{1, 2}));
  // Display rows count from 1, while Rows counts from 0.
  EXPECT_EQ(display.rows[2], S("B2\t2,7\tBeta\t       0\t       0"));

  // Declared after the run, so it is gone before the run its lambda refers to.
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // The pings to IA 2 wait out the time-out, those to IA 1 are answered:
    // a short time-out only for the first; the run reads it on each step.
    core::Settings.ParObec.TimeOutPrijem = run.IndexCyklPing == 2 ? S("2000") : S("20000");
    run.StepCyclicPing();
  });
  tick.start(55);
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.IndexCyklPing, 1);
  // The station on the link answers as IA 1: the ping to IA 2 gets an
  // answer from another station, which is no success.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return run.Rows[1].endsWith(S("       2\t       0")); }))
      << run.Rows[1].toStdString();
  // The turns go 1, 2, 1, 2, so when Beta reaches its second ping, both of Alpha's have been sent
  // and answered.
  EXPECT_EQ(run.Rows[0], S("A1\t1\tAlpha\t       2\t       2"));
  EXPECT_EQ(display.status[1], S("Transmitting PING to Beta, B2 (IA=2,7)"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link.sim.requests.size() >= 4; }));
  QList<quint16> targets;
  for (const auto &r : link.sim.requests) {
    EXPECT_EQ(r.frame.data.size(), 22);
    targets << r.frame.address.dest;
  }
  // More requests may have arrived by now, so just the first four are compared.
  EXPECT_EQ(targets.mid(0, 4), (QList<quint16>{1, 2, 1, 2}));

  // Stop and start again: on with the row after the last one pinged.
  run.Stop();
  // The timer goes on ticking during the pause, so steps reach a stopped run and must leave the
  // index alone. From the last row, 2, the next start wraps to 1.
  const int last = run.IndexCyklPing;
  testsupport::Pump(100);
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.IndexCyklPing, last == 2 ? 1 : 2);
}

// A selected station whose IA is no number is not pinged at IA 0: it is
// left out of the list, and the warning names it.
TEST(CyclicPingRun, AStationWhoseIaIsNoNumberIsLeftOutWithAWord) {
  testsupport::ViewsRemovedAtEnd views;
  testsupport::ScriptedDialogs dialogs;
  testsupport::FakeNetwork net;
  net.setRows({S("A1\tAlpha\t1"), S("Q\tQuarry\tnone"), S("B2\tBeta\t2,7")}, {0x400101, 0x400103, 0x400102});
  net.naIa = {1, 0, 2};
  net.selected[0] = net.selected[1] = net.selected[2] = 1;
  FakeCyclicDisplay display;
  diag::TCyclicPing run(display);
  run.FillList();
  EXPECT_EQ(run.LogAdrCyklPing, (QList<quint16>{1, 2}));
  EXPECT_EQ(run.Rows.size(), 2);
  // Beta moves up to row 2: the station left out leaves no gap.
  EXPECT_EQ(display.rows.value(2), S("B2\t2,7\tBeta\t       0\t       0"));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Not pinged, their IA is not a number: Quarry (Q)"));
}

TEST(CyclicPingRun, EmptySelectionSendsNothing) {
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  net.setRows({S("A1\tAlpha\t1")}, {0x400101});
  FakeCyclicDisplay display;
  diag::TCyclicPing run(display);
  run.FillList();
  EXPECT_FALSE(run.Start());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("No station found (no valid serial number)"));
  EXPECT_EQ(run.StavCyklPing, 0);
}

}  // namespace
