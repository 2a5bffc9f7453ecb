#include "diag/ui/tfkalibvf.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "cabletestmode.h"
#include "controls/ui/tnumedit.h"
#include "core/ui/waitwindows.h"
#include "diag/diagstate.h"
#include "diag/rfcalibration.h"
#include "link/linkmachinery.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "link/portsettings.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/recordingwaits.h"
#include "support/scripteddialogs.h"

namespace {

using testsupport::S;
using testsupport::SimTransport;

// Notes, for every message, whether the wait window was still up under it.
class DialogsOverWait : public testsupport::ScriptedDialogs {
 public:
  explicit DialogsOverWait(const testsupport::RecordingWaits &waits) : waits_(waits) {}
  int messageBox(const core::MessageRequest &request) override {
    underWait << waits_.visible;
    return ScriptedDialogs::messageBox(request);
  }
  QList<bool> underWait;

 private:
  const testsupport::RecordingWaits &waits_;
};

class MessageCalibration : public ::testing::Test {
 protected:
  void SetUp() override {
    diag::ResetState();
    ASSERT_TRUE(link.startUdp());
    diag::InstallRfCalibration();
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.kKalibraceVF = 1;
    core::Settings.ParKalibrace.Mer1 = 60;
    core::Settings.ParKalibrace.Mer2 = 100;
    // The station reports its level, and a second station (IA 2) its own.
    reports.setInterval(60);
    QObject::connect(&reports, &QTimer::timeout, [this] { Report(); });
  }
  void Report() {
    // Each message with its own number, as a station counts them.
    const quint16 own = link.sim.config.IA;
    link.sim.sendRaw(SimTransport::Udp,
                     link.sim.buildMessage(QByteArray("\x19", 1) + char(level), SimTransport::Udp,
                                           testsupport::simcodec::ServiceKind, quint8(number++ & 7)));
    link.sim.config.IA = 2;
    link.sim.sendRaw(SimTransport::Udp,
                     link.sim.buildMessage(QByteArray("\x19\x0A", 2), SimTransport::Udp,
                                           testsupport::simcodec::ServiceKind, quint8(number++ & 7)));
    link.sim.config.IA = own;
  }
  void TearDown() override {
    diag::ResetState();
    diag::SetTestModeRoutines({});
  }
  QList<QByteArray> calibrationMessages() const {
    QList<QByteArray> out;
    for (const auto &r : link.requestsOf(0x33)) out << r.frame.data.toHex();
    return out;
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  qlink::TMonCom terminal;
  testsupport::FakeNetwork net;
  testsupport::RecordingWaits waits;
  DialogsOverWait dialogs{waits};
  QTimer reports;
  quint8 level = 0;
  int number = 1;
};

// Test mode that cannot be entered (as away from the service cable); notes
// that it was tried.
void InstallUnreachableTestMode(bool &tried) {
  diag::TTestModeRoutines r;
  r.ReadStationEeprom = [&tried] {
    tried = true;
    return false;
  };
  r.SaveEeprom = [] { return false; };
  static std::array<quint8, 128> image{};
  r.Eeprom = []() -> std::array<quint8, 128> & { return image; };
  r.LeaveTestMode = [] {};
  r.NavratZTestModu = [] {};
  r.RestoreUserPort = [] {};
  r.WaitWithMessages = [](int) {};
  diag::SetTestModeRoutines(r);
}

void Measure(diag::TfKalibVF *w, quint8 &level, quint8 value, const char *button, const char *led) {
  level = value;
  auto *raw = w->findChild<QLineEdit *>(S("eHruba"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return raw->text() == QString::number(value); }));
  QTest::mouseClick(w->findChild<QPushButton *>(S(button)), Qt::LeftButton);
  QWidget *l = w->findChild<QWidget *>(S(led));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return l->property("lit").toBool(); })) << led;
}

// The second station's reports land right after each of ours, before the
// 10 ms step looks: they must neither hide ours nor count.
TEST_F(MessageCalibration, MeasuresOnlyTheCalibratedStationAndStoresTheConstants) {
  link.sim.setAnswer(1, 0x33, QByteArray::fromHex("013300962d"));  // its constants 150 and 45
  level = 200;
  reports.start();
  bool answered = false;
  testsupport::AnswerModal<diag::TfKalibVF>([&](diag::TfKalibVF *w) {
    answered = true;
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eAditOld"))->text(), S("150"));
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eMultiOld"))->text(), S("45"));
    Measure(w, level, 200, "butMereni1", "Led1");
    Measure(w, level, 120, "butMereni2", "Led2");
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eAdit"))->text(), S("160"));
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eMulti"))->text(), S("50"));
    // While the store waits for the station, no measuring starts.
    auto *measure = w->findChild<QPushButton *>(S("butMereni1"));
    link.sim.behaviour.delayMs = 300;
    QTest::mouseClick(w->findChild<QPushButton *>(S("butUlozit")), Qt::LeftButton);
    EXPECT_FALSE(measure->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton *>(S("butUlozit"))->isEnabled());
    QTest::mouseClick(measure, Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return calibrationMessages().size() == 2 && diag::State().RfCalibrationState == 0; }));
    EXPECT_TRUE(measure->isEnabled());
    link.sim.behaviour.delayMs = 0;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartRfCalibration();
  ASSERT_TRUE(answered);
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return calibrationMessages().size() == 3 && diag::State().RfCalibrationState == 0; }));
  reports.stop();
  EXPECT_EQ(calibrationMessages(), (QList<QByteArray>{"0133010000", "013301a032", "0133000000"}));
  EXPECT_TRUE(waits.events.contains(S("Entering calibration mode ...")));
  EXPECT_TRUE(waits.events.contains(S("Waiting to store calibration")));
  EXPECT_TRUE(waits.events.contains(S("Ending calibration mode ...")));
  QStringList texts = dialogs.texts();
  EXPECT_EQ(texts, (QStringList{S("Set value  -60 dBm"), S("Set value  -100 dBm")}));
}

TEST_F(MessageCalibration, RefusalsAndSilence) {
  struct Case {
    const char *name;
    int mode;
    QByteArray answer;  // empty: silent
    const char *message;
    bool testModeTried;
  } cases[] = {
      {"not done", 1, QByteArray::fromHex("0133010000"), "Calibration not done.", false},
      {"no remote calibration", 1, QByteArray::fromHex("0133020000"), "No remote calibration.", false},
      {"other", 1, QByteArray::fromHex("0133070000"), "Unspecified error.", false},
      {"refused", 1, QByteArray::fromHex("01210000"), "Service error - function can not execute", false},
      {"refused, automatic", 2, QByteArray::fromHex("01210000"), nullptr, true},
      {"silent", 1, QByteArray(), "Comm. error.", false},
      // Away from the service cable the automatic mode does not stack the
      // test mode's refusal on a message already shown.
      {"not done, automatic", 2, QByteArray::fromHex("0133010000"), "Calibration not done.", false},
      {"silent, automatic", 2, QByteArray(), "Comm. error.", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bool tried = false;
    InstallUnreachableTestMode(tried);
    core::Settings.kKalibraceVF = c.mode;
    link.sim.behaviour = {};
    link.sim.clearAnswers();
    if (c.answer.isEmpty()) {
      link.sim.behaviour.silent = true;
      // the time-out is the event now
      core::Settings.ParObec.TimeOutPrijem = QStringLiteral("1500");
      core::Settings.ParObec.TimeOutInst = QStringLiteral("1500");
    } else {
      link.sim.setAnswer(1, 0x33, c.answer);
      core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
      core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    }
    dialogs.messages.clear();
    dialogs.underWait.clear();
    diag::StartRfCalibration();
    if (c.message) {
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, S(c.message));
      EXPECT_FALSE(dialogs.underWait[0]);
    } else {
      EXPECT_TRUE(dialogs.messages.isEmpty());
    }
    EXPECT_EQ(tried, c.testModeTried);
    EXPECT_EQ(diag::State().RfCalibrationState, 0);
  }
}

TEST_F(MessageCalibration, StationThatStopsReportingAbortsTheMeasuring) {
  link.sim.setAnswer(1, 0x33, QByteArray::fromHex("013300962d"));
  testsupport::AnswerModal<diag::TfKalibVF>([&](diag::TfKalibVF *) {
    // No level reports at all: the watchdog ends it after a second.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return diag::State().RfCalibrationState == 100; }));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text,
              S("Message sending from station is aborted, calibration can not execute."));
    QApplication::activeModalWidget()->close();
  });
  diag::StartRfCalibration();
  // Closing leaves calibration mode all the same.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return calibrationMessages().size() == 2; }));
  EXPECT_EQ(calibrationMessages().value(1), QByteArray("0133000000"));
}

// A pause of the program itself, longer than the watchdog, while the
// station goes on reporting (a busy machine that gives it no time), is not
// the station's silence: the measuring goes on.
TEST_F(MessageCalibration, AProgramPauseWhileTheStationReportsIsNotItsSilence) {
  link.sim.setAnswer(1, 0x33, QByteArray::fromHex("013300962d"));
  level = 200;
  reports.start();
  testsupport::AnswerModal<diag::TfKalibVF>([&](diag::TfKalibVF *w) {
    // 1.5 s without looking; the station's reports wait in the socket.
    for (int i = 0; i < 25; ++i) {
      Report();
      QThread::msleep(60);
    }
    Measure(w, level, 200, "butMereni1", "Led1");
    EXPECT_EQ(diag::State().RfCalibrationState, 10);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartRfCalibration();
  reports.stop();
  QStringList texts = dialogs.texts();
  EXPECT_EQ(texts, QStringList{S("Set value  -60 dBm")});
}

// An emptied set value or constant is no 0: the meter button and Save name
// the field, leave the focus on it, and neither measure nor store.
TEST_F(MessageCalibration, AnEmptiedSetValueOrConstantIsRefusedByName) {
  link.sim.setAnswer(1, 0x33, QByteArray::fromHex("013300962d"));
  level = 100;
  reports.start();
  bool answered = false;
  testsupport::AnswerModal<diag::TfKalibVF>([&](diag::TfKalibVF *w) {
    answered = true;
    auto empty = [](controls::TNumEdit *e) {
      QTest::mouseClick(e, Qt::LeftButton);
      QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(e, Qt::Key_Backspace);
    };
    auto *level1 = w->findChild<controls::TNumEdit *>(S("eMereni1"));
    empty(level1);
    QTest::mouseClick(w->findChild<QPushButton *>(S("butMereni1")), Qt::LeftButton);
    EXPECT_EQ(w->focusWidget(), level1);
    EXPECT_EQ(diag::State().RfCalibrationState, 10) << "no measuring started";
    auto *multi = w->findChild<controls::TNumEdit *>(S("eMulti"));
    empty(multi);
    QTest::mouseClick(w->findChild<QPushButton *>(S("butUlozit")), Qt::LeftButton);
    EXPECT_EQ(w->focusWidget(), multi);
    EXPECT_EQ(diag::State().RfCalibrationState, 10) << "no store started";
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartRfCalibration();
  ASSERT_TRUE(answered);
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return calibrationMessages().size() == 2 && diag::State().RfCalibrationState == 0; }));
  reports.stop();
  EXPECT_EQ(calibrationMessages(), (QList<QByteArray>{"0133010000", "0133000000"}));
  QStringList texts = dialogs.texts();
  EXPECT_EQ(texts, (QStringList{S("Level 1 is empty."), S("Multi is empty.")}));
}

TEST_F(MessageCalibration, RefusedStoreIsShownAndLogged) {
  // Enter accepted, store refused (2), leave refused (1).
  QList<QByteArray> answers{QByteArray::fromHex("013300962d"), QByteArray::fromHex("0133020000"),
                            QByteArray::fromHex("0133010000")};
  link.sim.setHandler(1, 0x33, [&](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    return answers.isEmpty() ? std::nullopt : std::optional(answers.takeFirst());
  });
  level = 100;
  reports.start();
  testsupport::AnswerModal<diag::TfKalibVF>([&](diag::TfKalibVF *w) {
    QTest::mouseClick(w->findChild<QPushButton *>(S("butUlozit")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return calibrationMessages().size() == 2 && diag::State().RfCalibrationState == 0; }));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, S("No remote calibration."));
    EXPECT_FALSE(dialogs.underWait[0]);
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartRfCalibration();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return diag::State().RfCalibrationState == 0; }));
  reports.stop();
  EXPECT_EQ(calibrationMessages().size(), 3);
  EXPECT_EQ(dialogs.messages.size(), 1) << "the refused leave is logged, not shown";
  QFile log(link.dir.filePath(S("TAVRIM.LOG")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(log.readAll());
  EXPECT_TRUE(text.contains(S("No remote calibration."))) << text.toStdString();
  EXPECT_TRUE(text.contains(S("Calibration not done."))) << text.toStdString();
}

// A station that does not answer the enter: the wait window's Esc or
// Enter, or closing it, ends the wait at once, without a message and
// without the test mode of the automatic method.
TEST_F(MessageCalibration, EnterWaitCanBeCancelled) {
  core::Settings.kKalibraceVF = 2;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("60000");
  link.sim.setHandler(1, 0x33, [](const testsupport::SimRequest &) { return std::nullopt; });
  bool tried = false;
  InstallUnreachableTestMode(tried);
  core::InstallWaitWindows();
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_unknown}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : key == Qt::Key_Return ? "Enter" : "close");
    link.sim.requests.clear();
    dialogs.messages.clear();
    QString shown;
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(testsupport::WaitUntil([] { return core::CurrentWaitWindow() != nullptr; }));
      core::TfWait *wait = core::CurrentWaitWindow();
      shown = wait->findChild<QLabel *>(S("Label1"))->text();
      if (key == Qt::Key_unknown)
        wait->close();
      else
        QTest::keyClick(wait, key);
    });
    diag::StartRfCalibration();
    EXPECT_EQ(shown, S("Entering calibration mode ..."));
    EXPECT_TRUE(core::CurrentWaitWindow() == nullptr || !core::CurrentWaitWindow()->isVisible());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(tried);
    EXPECT_EQ(diag::State().RfCalibrationState, 0);
    // The station is told to leave, in case the enter reaches it late.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return calibrationMessages().size() == 2; }));
    EXPECT_EQ(calibrationMessages(), (QList<QByteArray>{"0133010000", "0133000000"}));
  }
  core::SetWaitWindows(nullptr);
}

// A station that takes the enter and then answers neither the store nor
// the leave: Enter in each wait ends it at once, and nothing blames the
// station.
TEST_F(MessageCalibration, EnterEndsTheStoreAndLeaveWaitsUnreported) {
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("60000");
  int asked = 0;
  link.sim.setHandler(1, 0x33, [&](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    if (++asked == 1) return QByteArray::fromHex("013300962d");
    return std::nullopt;
  });
  level = 100;
  reports.start();
  core::InstallWaitWindows();
  auto waitShowing = [](const char *text) {
    core::TfWait *wait = core::CurrentWaitWindow();
    return wait && wait->isVisible() && wait->findChild<QLabel *>(S("Label1"))->text() == S(text);
  };
  bool answered = false;
  testsupport::AnswerModal<diag::TfKalibVF>([&](diag::TfKalibVF *w) {
    answered = true;
    QTest::mouseClick(w->findChild<QPushButton *>(S("butUlozit")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return waitShowing("Waiting to store calibration"); }));
    QTest::keyClick(core::CurrentWaitWindow(), Qt::Key_Return);
    EXPECT_TRUE(testsupport::WaitUntil([] { return diag::State().RfCalibrationState == 0; }));
    EXPECT_TRUE(w->findChild<QPushButton *>(S("butUlozit"))->isEnabled());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartRfCalibration();
  ASSERT_TRUE(answered);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return waitShowing("Ending calibration mode ..."); }));
  QTest::keyClick(core::CurrentWaitWindow(), Qt::Key_Return);
  EXPECT_TRUE(testsupport::WaitUntil([] { return diag::State().RfCalibrationState == 0; }));
  EXPECT_TRUE(core::CurrentWaitWindow() == nullptr || !core::CurrentWaitWindow()->isVisible());
  reports.stop();
  EXPECT_EQ(calibrationMessages(), (QList<QByteArray>{"0133010000", "013301962d", "0133000000"}));
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  core::SetWaitWindows(nullptr);
}

// Over UDP the automatic calibration of a station that refuses the
// messages goes on with test mode, which cannot run there and sends
// nothing: the link stays as it was, connected, and is not asked again.
TEST_F(MessageCalibration, OverUdpTheStationStaysConnected) {
  core::Settings.kKalibraceVF = 2;
  link.sim.setAnswer(1, 0x33, QByteArray::fromHex("01210000"));
  bool tried = false;
  InstallUnreachableTestMode(tried);
  ASSERT_TRUE(testsupport::WaitUntil([] { return qlink::StatusPanel3().contains(S(" IA:")); }, 30000));
  diag::StartRfCalibration();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return tried; }, 30000));
  testsupport::Pump(500);  // what would come after it
  EXPECT_EQ(qlink::State().ConnectionState, 3);
  EXPECT_TRUE(qlink::StatusPanel3().contains(S(" IA:"))) << qlink::StatusPanel3().toStdString();
  EXPECT_TRUE(link.requestsOf(0x0B).isEmpty()) << "no reset";
  EXPECT_TRUE(link.requestsOf(0x19).isEmpty()) << "no identification";
}

// The calibration by test mode on the service cable. The routines stand in
// for the cable's test mode, which begins with a reset of the station and
// ends on the user's port with "Station is not connected".
class TestModeCalibration : public diagtest::CableTestMode {
 protected:
  void SetUp() override {
    diag::ResetState();
    ASSERT_TRUE(link.startPty());
    diag::InstallRfCalibration();
    core::Settings.kKalibraceVF = 0;
    core::Settings.ParKalibrace.Mer1 = 60;
    core::Settings.ParKalibrace.Mer2 = 100;
    diag::TTestModeRoutines r;
    r.ReadStationEeprom = [this] {
      ++rounds;
      return enterTestMode();
    };
    r.SaveEeprom = [] { return false; };
    r.Eeprom = [this]() -> std::array<quint8, 128> & { return image; };
    r.LeaveTestMode = [] {};
    r.NavratZTestModu = [] {};
    r.RestoreUserPort = [this] { backOnUserPort(); };
    r.WaitWithMessages = [](int ms) { testsupport::Pump(ms); };
    diag::SetTestModeRoutines(r);
  }
  void TearDown() override {
    diag::ResetState();
    diag::SetTestModeRoutines({});
  }

  testsupport::FakeNetwork net;
  std::array<quint8, 128> image{};
  int rounds = 0;
};

// After the reset the link asks the station who it is, once per round and
// only on the user's port; the calibration returns with the station
// connected and nothing of that still going on.
TEST_F(TestModeCalibration, TheResetStationIsIdentifiedAgain) {
  for (const bool entered : {true, false}) {
    SCOPED_TRACE(entered ? "calibrated" : "test mode not entered");
    enters = entered;
    rounds = 0;
    askedInTestMode = 0;
    link.sim.requests.clear();
    int windows = 0;
    if (entered) {
      // "Next station" once, then Quit: two rounds.
      testsupport::AnswerModal<diag::TfKalibVF>([&](diag::TfKalibVF *w) {
        ++windows;
        QTest::mouseClick(w->findChild<QPushButton *>(S("butDalsi")), Qt::LeftButton);
        testsupport::AnswerModal<diag::TfKalibVF>([&](diag::TfKalibVF *again) {
          ++windows;
          QTest::mouseClick(again->findChild<QPushButton *>(S("butKonec")), Qt::LeftButton);
        });
      });
    }
    diag::StartRfCalibration();
    EXPECT_EQ(rounds, entered ? 2 : 1);
    EXPECT_EQ(windows, entered ? 2 : 0);
    EXPECT_EQ(askedInTestMode, 0) << "asked while the port was the test mode's";
    EXPECT_EQ(link.requestsOf(0x19).size(), rounds);
    EXPECT_EQ(qlink::State().ConnectionState, 3);
    // The status bar follows on the link's next tick.
    EXPECT_TRUE(testsupport::WaitUntil([] { return qlink::StatusPanel3().contains(S(" IA:")); }, 30000))
        << qlink::StatusPanel3().toStdString();
    testsupport::Pump(1000);
    EXPECT_EQ(link.requestsOf(0x19).size(), rounds) << "nothing more asked afterwards";
  }
}

}  // namespace
