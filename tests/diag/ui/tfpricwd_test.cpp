/*
 * Runs the watchdog-cause window against a simulated station that answers request 0x20 over UDP.
 * The fixture points the STA directory at the link's own directory and selects the single station
 * Alpha, so each test can compare the window's lines with the text logged in NONAME.STA.
 * ShowWatchdogCauses returns once the answer or the time-out has been dealt with and leaves its
 * window in diag::fPricWD, which the tests then read. Handlers installed on the simulator run
 * during that wait, which lets a test change the focus or the selection between request and
 * answer.
 */
#include "diag/ui/tfpricwd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "link/livelink.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"

namespace {

using testsupport::S;

class WatchdogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.Adresare.STA = link.dir.path();
    net.setRows({S("A1\tAlpha\t1")}, {0x400101});
    net.naIa = {1};
    net.itemIndex = 0;
  }
  // The window outlives ShowWatchdogCauses, so it is freed here, before the link and the network
  // are destroyed. Where Esc has already freed it, the global must be null by now, or this would
  // delete it twice.
  void TearDown() override { delete diag::fPricWD; }
  // Opened without text translation, so the CR of each line end stays visible to the comparisons.
  // A file that can't be opened reads as empty, which is how a test sees that nothing was logged.
  QByteArray sta() const {
    QFile f(QDir(link.dir.path()).filePath(S("NONAME.STA")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(WatchdogWindow, ShowsAndLogsTheCauses) {
  // The answer repeats the request's 01 20, then holds the count 03, one more byte and eight
  // big-endian words. Count line, blank line and eight words make the ten lines expected below.
  link.sim.setAnswer(1, 0x20,
                     QByteArray::fromHex("0120"
                                         "03"
                                         "00"
                                         "ffff7fff00000000"
                                         "0000000000000000"));
  diag::ShowWatchdogCauses();
  ASSERT_NE(diag::fPricWD, nullptr);
  ASSERT_EQ(link.requestsOf(0x20).size(), 1);
  EXPECT_EQ(link.requestsOf(0x20)[0].frame.data, QByteArray::fromHex("0120"));
  const QStringList lines = diag::fPricWD->Lines();
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines[0], S("Number of RESET :3"));
  EXPECT_EQ(lines[1], QString());
  EXPECT_EQ(lines[2], S("FFFF: "));
  // 7FFF is FFFF with its top bit cleared, and that cleared bit brings up "Idle"; FFFF names no
  // cause.
  EXPECT_EQ(lines[3], S("7FFF: Idle "));
  EXPECT_EQ(diag::fPricWD->windowTitle(), S("WD condition-Alpha"));
  const QList<QByteArray> file = sta().split('\n');
  ASSERT_GE(file.size(), 14);
  EXPECT_EQ(file[0], "\r");
  EXPECT_EQ(file[1], "---------- WD CONDITION ---------\r");
  EXPECT_EQ(file[2], "Alpha\r");
  EXPECT_EQ(file[4], "Number of RESET :3\r");
  EXPECT_EQ(file[5], "FFFF: \r");
  // The eight words fill entries 5 to 12, so the closing rule comes at 13.
  EXPECT_EQ(file[13], QByteArray(77, '-') + '\r');
  // Esc closes and frees the window.
  QPointer<diag::TfPricWD> w = diag::fPricWD;
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  // No event loop runs here, so the deferred delete has to be delivered by hand before the
  // QPointer can turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

TEST_F(WatchdogWindow, AnswerArrivingWhileAnotherWindowHasTheFocusIsShown) {
  // Another window takes the focus while the request waits; the answer
  // comes after that.
  bool away = false;
  link.sim.setHandler(1, 0x20, [&away](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    if (diag::fPricWD) {
      QEvent deactivate(QEvent::WindowDeactivate);
      // sendEvent delivers at once, so the window has handled the deactivation before the answer
      // is returned.
      QCoreApplication::sendEvent(diag::fPricWD, &deactivate);
      away = true;
    }
    return QByteArray::fromHex("01200200000000000000000000000000000000000000");
  });
  diag::ShowWatchdogCauses();
  ASSERT_NE(diag::fPricWD, nullptr);
  ASSERT_TRUE(away) << "the window was not there while its request waited";
  ASSERT_FALSE(diag::fPricWD->Lines().isEmpty());
  EXPECT_EQ(diag::fPricWD->Lines().first(), S("Number of RESET :2"));
  EXPECT_TRUE(sta().contains("Number of RESET :2"));
}

TEST_F(WatchdogWindow, AnotherStationChosenOnTheMapWhileWaitingDoesNotRenameTheAnswer) {
  net.setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {0x400101, 0x400102});
  link.sim.setHandler(1, 0x20, [this](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    net.itemIndex = 1;  // the user picks Beta while Alpha's answer is on its way
    return QByteArray::fromHex("0120050000000000000000000000000000000000");
  });
  diag::ShowWatchdogCauses();
  ASSERT_NE(diag::fPricWD, nullptr);
  ASSERT_EQ(net.itemIndex, 1);
  // Title and log must both use the station selected when the request went out, not the current
  // row.
  EXPECT_EQ(diag::fPricWD->windowTitle(), S("WD condition-Alpha"));
  const QList<QByteArray> file = sta().split('\n');
  ASSERT_GE(file.size(), 3);
  EXPECT_EQ(file[2], "Alpha\r");
}

TEST_F(WatchdogWindow, AnAnswerTooShortForItsWordsIsACommunicationError) {
  // A whole answer first, so that its bytes are still in the receive buffer.
  link.sim.setAnswer(1, 0x20, QByteArray::fromHex("0120010000000000000000000000000000000000"));
  diag::ShowWatchdogCauses();
  ASSERT_NE(diag::fPricWD, nullptr);
  const QByteArray first = sta();
  ASSERT_TRUE(first.contains("Number of RESET :1"));
  // Only two of the eight words are present; reading on would pick up the six left from the first
  // answer.
  link.sim.setAnswer(1, 0x20, QByteArray::fromHex("012007007fff7fff"));
  diag::ShowWatchdogCauses();
  ASSERT_NE(diag::fPricWD, nullptr);
  EXPECT_EQ(diag::fPricWD->Lines(), (QStringList{S("Comm. error.")}));
  EXPECT_EQ(sta(), first);
}

TEST_F(WatchdogWindow, NoAnswerIsACommunicationErrorAndNothingIsLogged) {
  link.sim.setHandler(1, 0x20, [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("400");  // the time-out is the event now
  core::Settings.ParObec.TimeOutInst = QStringLiteral("400");
  diag::ShowWatchdogCauses();
  ASSERT_NE(diag::fPricWD, nullptr);
  // With no answer the error is added below the waiting line, whereas the short answer above
  // leaves the error alone.
  EXPECT_EQ(diag::fPricWD->Lines(), (QStringList{S("Waiting for data ..."), S("Comm. error.")}));
  EXPECT_TRUE(sta().isEmpty());
}

}  // namespace
