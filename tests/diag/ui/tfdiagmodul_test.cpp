/*
 * Checks the radio module diagnostic from the first request to the destroyed window, against a
 * simulated station whose answer the tests set up or withhold. diag::ShowRadioModuleDiagnostic()
 * begins with a read under a wait; a valid answer brings up the window and is appended to the log
 * file, while a failed first read destroys the window unshown. The tests hold it in a QPointer,
 * which turns null on destruction, so waiting for null tells that the window has released itself.
 */
#include "diag/ui/tfdiagmodul.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "link/requestengine.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/recordinggauge.h"
#include "support/recordingwaits.h"
#include "support/scripteddialogs.h"
#include "support/waitkeys.h"

namespace {

using testsupport::S;

// Builds the module's answer around a chosen signal strength, high byte first: 0x0050 puts 00 50
// in bytes 5 and 6. The rest is fixed, so two answers differ in that value alone.
QByteArray Answer(quint16 rssi) {
  return QByteArray::fromHex(
             "012e"
             "0213"
             "00") +
         QByteArray(1, char(rssi >> 8)) + QByteArray(1, char(rssi)) +
         QByteArray::fromHex(
             "0220"
             "0100"
             "01f1"
             "01f4"
             "0220"
             "0200"
             "000a"
             "03");
}

class ModuleDiagWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    // Sends the log to the link's own directory, where sta() looks for it.
    core::Settings.Adresare.STA = link.dir.path();
    ASSERT_TRUE(testsupport::ChooseAlpha(net));
  }
  // A missing file also gives an empty array, so an empty result covers a log that was never
  // created.
  QByteArray sta() const {
    QFile f(QDir(link.dir.path()).filePath(S("NONAME.STA")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  testsupport::ViewsRemovedAtEnd views;
  // Stands before terminal, so the link exists when terminal is constructed and outlives it.
  testsupport::LiveLink link;
  qlink::TMonCom terminal;
  testsupport::FakeNetwork net;
  testsupport::RecordingWaits waits;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(ModuleDiagWindow, ShowsTheValuesLogsThemAndRepeats) {
  link.sim.setAnswer(1, 0x2E, Answer(0x0050));
  bool shown = false;
  testsupport::AnswerModal<diag::TfDiagModul>([&](diag::TfDiagModul *w) {
    shown = true;
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eHlavniNazev"))->text(), S("Alpha"));
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eSW"))->text(), S("0213"));
    // 0x0050 is 80 and shows as -40.
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eRSSI"))->text(), S("-40"));
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eTeplota"))->text(), S(" 120.0"));
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eVykon"))->text(), S("  5.00"));
    EXPECT_EQ(w->findChild<QLineEdit *>(S("ePSV"))->text(), S("   1.0"));
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eErr"))->text(), S("3"));
    // Swapped before the repeat: 0x0051 shows as "---", which the first reading did not, so seeing
    // it proves that the second answer was taken over.
    link.sim.setAnswer(1, 0x2E, Answer(0x0051));
    QTest::mouseClick(w->findChild<QPushButton *>(S("butOpakovat")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return w->Edit(1)->text() == S("---"); }));
    QTest::keyClick(w, Qt::Key_Escape);
  });
  QPointer<diag::TfDiagModul> form = diag::ShowRadioModuleDiagnostic();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return form.isNull(); }, 30000));
  EXPECT_TRUE(shown);
  const auto sent = link.requestsOf(0x2E);
  // One read for the opening and one for "Repeat"; the check also guards sent[0] below.
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].frame.data, QByteArray::fromHex("012e"));
  // value(0) gives an empty string if nothing was recorded, so the comparison fails without an
  // index out of range.
  EXPECT_EQ(waits.events.value(0), S("Waiting for radio module diagnostic.."));
  const QByteArray log = sta();
  // Two of each heading show that the second reading is appended and does not overwrite the first.
  EXPECT_EQ(log.count("radio module diagnostic\r\n"), 2);
  EXPECT_EQ(log.count("Station             :A1 Alpha 1\r\n"), 2);
  EXPECT_TRUE(log.contains("Receiver signal strength indicator : -40 dbm\r\n"));
  EXPECT_TRUE(log.contains("Receiver signal strength indicator : --- dbm\r\n"));
  EXPECT_TRUE(log.contains("Software                           : 0213\r\n"));
  EXPECT_EQ(log.count(QByteArray(77, '-') + "\r\n"), 2);
}

TEST_F(ModuleDiagWindow, TheTimeGaugeRunsDownWhileWaitingAndEnterReadsAgain) {
  testsupport::RecordingGauge gauge;
  link.sim.setAnswer(1, 0x2E, Answer(0x0050));
  // Slows the answers so that the gauge has time to move during a wait.
  link.sim.behaviour.delayMs = 300;
  bool shown = false;
  testsupport::AnswerModal<diag::TfDiagModul>([&](diag::TfDiagModul *w) {
    shown = true;
    // "Repeat" has the focus: Enter reads again and the window stays.
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return link.requestsOf(0x2E).size() == 2; }));
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  QPointer<diag::TfDiagModul> form = diag::ShowRadioModuleDiagnostic();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return form.isNull(); }, 30000));
  EXPECT_TRUE(shown);
  // The gauge shows the share of the time-out that is left, in percent: it
  // runs down from (near) 100 during each wait, and a new read starts it
  // again.
  ASSERT_GE(gauge.progress.size(), 2);
  // min_element may be dereferenced because the size check above rules out an empty list. A value
  // under 100 shows that the gauge moved.
  EXPECT_LT(*std::min_element(gauge.progress.begin(), gauge.progress.end()), 100);
  for (int p : gauge.progress) EXPECT_TRUE(p >= 0 && p <= 100) << p;
  EXPECT_TRUE(gauge.captions.isEmpty()) << gauge.captions.join(u'|').toStdString();
}

TEST_F(ModuleDiagWindow, FailuresReleaseTheWindowUnshown) {
  struct Case {
    std::function<void(testsupport::StationSim &)> station;
    const char *timeout;  // short where no answer comes
    const char *message;
  } cases[] = {
      {[](testsupport::StationSim &s) { s.behaviour.silent = true; }, "700", "Comm. error."},
      {[](testsupport::StationSim &s) { s.setAnswer(1, 0x2E, QByteArray::fromHex("01210000")); }, "20000",
       "Unsupported function"},
  };
  for (const Case &c : cases) {
    // Clears the silence of the first case, which would otherwise carry over to the second.
    link.sim.behaviour = {};
    dialogs.messages.clear();
    c.station(link.sim);
    // The long time-out of the answered case keeps a slow machine from turning its message into
    // "Comm. error."
    core::Settings.ParObec.TimeOutPrijem = QString::fromLatin1(c.timeout);
    QPointer<diag::TfDiagModul> form = diag::ShowRadioModuleDiagnostic();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return form.isNull(); })) << c.message;
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.message));
  }
  // Neither failure may leave a reading in the log.
  EXPECT_TRUE(sta().isEmpty());
}

// Esc or Enter in the wait window ends the first wait for a silent
// station at once: the window goes unshown and nothing is reported.
TEST_F(ModuleDiagWindow, EscOrEnterInTheWaitEndsItUnreported) {
  link.sim.behaviour.silent = true;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("60000");
  // The key press needs a real wait window to go to.
  core::InstallWaitWindows();
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Enter");
    dialogs.messages.clear();
    testsupport::KeyInTheWait press(key);
    QPointer<diag::TfDiagModul> form = diag::ShowRadioModuleDiagnostic();
    // The limit lies above the 60000 time-out, so a wait that ignored the key would still end here
    // and show up as an unexpected message.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return form.isNull(); }, 90000));
    EXPECT_TRUE(press.Pressed()) << "the wait ended before the key";
    for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  }
  // Hidden while still installed, then uninstalled, so that later tests do not inherit the wait
  // windows.
  core::HideWait();
  core::SetWaitWindows(nullptr);
}

TEST_F(ModuleDiagWindow, AnswerOfAnotherStationIsIgnored) {
  // Short, because running into the time-out is the expected result.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("1500");
  link.sim.setAnswer(1, 0x2E, Answer(0x0050));
  // G7 chosen; the simulator answers as IA 1.
  net.setRows({S("A1\tAlpha\t1"), S("G7\tGolf\t7")}, {0x400101, 0x400107});
  net.naIa = {1, 7};
  ASSERT_TRUE(testsupport::ChooseStation(net, 2));
  // Guards the premise: the request is meant for IA 7 and the well-formed answer comes from IA 1,
  // so the address is what makes it fail.
  ASSERT_EQ(qlink::State().TargetIa, 7);
  QPointer<diag::TfDiagModul> form = diag::ShowRadioModuleDiagnostic();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return form.isNull(); }));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Comm. error."));
}

TEST_F(ModuleDiagWindow, ZeroTimeoutEndsOnTheFirstWaitTick) {
  // Zero means no time to wait, not an unlimited wait: even with a valid answer prepared, the read
  // fails and reports once.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("0");
  link.sim.setAnswer(1, 0x2E, Answer(0x0050));
  QPointer<diag::TfDiagModul> form = diag::ShowRadioModuleDiagnostic();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return form.isNull(); }));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Comm. error."));
}

}  // namespace
