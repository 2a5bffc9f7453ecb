/*
 * Measures the bit error rate over a UDP link to a simulated station and reads back what the
 * window shows. Each test first scripts or silences the station, then calls MeasureBitErrorRate,
 * which returns once an answer, a refusal or a cancel has settled the result. The window outlives
 * that call, so its label and button are checked afterwards, and TearDown deletes it while the
 * link still exists.
 */
#include "diag/ui/tfmerchyb.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "link/livelink.h"
#include "support/fakeviews.h"

namespace {

using testsupport::S;

class BerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Room for a loaded machine: the answers come, late or not.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    net.setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {0x400101, 0x400102});
    net.naIa = {1, 2};
  }
  void TearDown() override { delete diag::MerChybWindow(); }
  // Needs an existing window with its label, so call it after a measurement has made one.
  QString result() const { return diag::MerChybWindow()->findChild<QLabel *>(S("Label3"))->text(); }

  // Members are destroyed in reverse order, so this one, declared first, outlasts the link and the
  // network.
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
};

TEST_F(BerWindow, ShowsTheResultAndStaysOpen) {
  struct Case {
    const char *answer;
    QString text;
  } cases[] = {
      {"011b00000080", S("Nr of err. : 1\nBer              : 1.907378E-0006")},
      {"011b0000007e", S("Invalid data")},
  };
  for (const Case &c : cases) {
    // The two answers differ in the last byte: 80 gives a result with one error, 7e gives "Invalid
    // data".
    link.sim.setAnswer(1, 0x1B, QByteArray::fromHex(c.answer));
    diag::MeasureBitErrorRate(1, 2);
    auto *w = diag::MerChybWindow();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(result(), c.text);
    EXPECT_EQ(w->findChild<QPushButton *>(S("Button1"))->text(), S("&Quit"));
  }
  // The third byte of the request is the receiver: 02 here, ff for 255.
  EXPECT_EQ(link.sim.requests.last().frame.data, QByteArray::fromHex("011b02"));
}

// The user goes to the main window and back to read the result: it stays,
// and no measurement is said to run.
TEST_F(BerWindow, TheResultStaysWhenTheUserComesBackToTheWindow) {
  link.sim.setAnswer(1, 0x1B, QByteArray::fromHex("011b00000080"));
  diag::MeasureBitErrorRate(1, 2);
  auto *w = diag::MerChybWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
  const QString shown = result();
  ASSERT_EQ(shown, S("Nr of err. : 1\nBer              : 1.907378E-0006"));
  QWidget mainWindow;
  mainWindow.show();
  mainWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow, 30000));
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
  EXPECT_EQ(result(), shown);
  EXPECT_EQ(w->findChild<QPushButton *>(S("Button1"))->text(), S("&Quit"));
  EXPECT_EQ(link.sim.requests.size(), 1);
}

TEST_F(BerWindow, ReceiverAbove255IsRefusedUnsent) {
  // IA 300 would go out as 44 and measure another station.
  link.sim.setAnswer(1, 0x1B, QByteArray::fromHex("011b00000080"));
  const int before = int(link.sim.requests.size());
  diag::MeasureBitErrorRate(1, 300);
  EXPECT_EQ(result(), S("Bit error rate can be measured only towards IA 1 to 255."));
  EXPECT_EQ(link.sim.requests.size(), before);
  // 255 still goes out as it is.
  diag::MeasureBitErrorRate(1, 255);
  EXPECT_EQ(link.sim.requests.last().frame.data, QByteArray::fromHex("011bff"));
}

TEST_F(BerWindow, ClosingDuringTheWaitGivesCommError) {
  link.sim.behaviour.silent = true;
  // Only the cancel can end this wait.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("120000");
  // Armed before the measurement because that call blocks; its wait runs the event loop, which
  // fires this timer. The button reads Cancel during the wait and Quit after an answer.
  QTimer::singleShot(300, [] {
    auto *w = diag::MerChybWindow();
    EXPECT_EQ(w->findChild<QPushButton *>(S("Button1"))->text(), S("&Cancel"));
    w->findChild<QPushButton *>(S("Button1"))->click();
  });
  QElapsedTimer clock;
  clock.start();
  diag::MeasureBitErrorRate(1, 2);
  EXPECT_LT(clock.elapsed(), 120000) << "the cancel ends the wait, not its time-out";
  // Cancelling hides the window but does not delete it, so the label can still be read.
  EXPECT_FALSE(diag::MerChybWindow()->isVisible());
  EXPECT_EQ(result(), S("Comm. error"));
}

}  // namespace
