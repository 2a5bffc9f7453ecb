// Leaving a window while its station request waits, on a real X display
// with a window manager, with real clicks: the main window comes back at
// once and no wait window stays. The station on the link keeps the
// repeated request unanswered; the reply time-out is the fresh install's
// 20 s, which a wait left running would hold.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/startfixture.h"
#include "app/x11/displayfixture.h"
#include "core/fcfg.h"
#include "core/ui/mainwindowlock.h"
#include "core/ui/waitwindows.h"
#include "diag/ui/tfcio.h"
#include "diag/ui/tfdiagmodul.h"
#include "diag/ui/tfkalibcio.h"
#include "diag/ui/tfstat.h"
#include "link/linkstate.h"
#include "network/stationtables.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/testutil.h"
#include "support/windowmanager.h"

namespace {

using testsupport::SimRequest;
using testsupport::WaitFor;

class WaitsLeftOnDisplay : public apptest::OnDisplay<QWidget> {
 protected:
  void Start() {
    ASSERT_NO_FATAL_FAILURE(StartManager());
    ServicedStation(sim, cfg);
    sim.setAnswer(1, 0x2E, QByteArray::fromHex("012e") + QByteArray(24, '\x10'));  // radio module
    ASSERT_TRUE(sim.startUdp(0, QHostAddress(QStringLiteral("127.0.0.2"))));
    testsupport::WriteFile(dir.filePath(QStringLiteral("Tavrim.ini")),
                           (QStringLiteral("AdresarKONFIG=") + qxtest::SourcePath("/data/config") +
                            QStringLiteral("\nTimeOutUDP= 1000\nRS232=1,5,0,3,0,2,%1,%2,0,0\n")
                                .arg(QHostAddress(QStringLiteral("127.0.0.2")).toIPv4Address())
                                .arg(sim.udpPort()))
                               .toUtf8());
    CreateWindows();
    main = windows->mainWindow();
    ASSERT_NE(main, nullptr);
    main->show();
    ASSERT_TRUE(testsupport::ShownAndSettled(*main)) << "the manager frames the main window";
    ChooseUdp("127.0.0.2", sim.udpPort());
    ASSERT_TRUE(
        WaitFor([] { return LinkHasStation() && network::StationTables.ModifikovanyObjekt.value_or(0) > 0; },
                testsupport::kLinkUpMs));
    ASSERT_EQ(core::Settings.ParObec.TimeOutPrijem.str(), QStringLiteral("20000"));
  }
  int Count(quint8 cls, quint8 code) const {
    int n = 0;
    for (const SimRequest &r : sim.requests) n += r.cls() == cls && r.code() == code;
    return n;
  }
  void Silence(quint8 cls, quint8 code) {
    sim.setHandler(cls, code, [](const SimRequest &) -> std::optional<QByteArray> { return std::nullopt; });
  }
  // Real clicks: Repeat, left unanswered, then Quit once the repeated
  // request has reached the station. Quit is clicked from the event loop of
  // whatever wait the repeat runs; Left starts with it.
  void QuitDuringRepeat(QWidget *w, const char *repeat, const char *quit, quint8 cls, quint8 code,
                        QElapsedTimer &left) {
    auto *again = w->findChild<QPushButton *>(QString::fromLatin1(repeat));
    auto *out = w->findChild<QPushButton *>(QString::fromLatin1(quit));
    ASSERT_TRUE(again && out);
    ASSERT_TRUE(WaitFor([again] { return again->isVisible() && again->isEnabled(); }));
    // Where the click lands: the window settled, no wait of its first read
    // over it.
    ASSERT_TRUE(testsupport::ShownAndSettled(*w));
    ASSERT_TRUE(
        WaitFor([] { return !core::CurrentWaitWindow() || !core::CurrentWaitWindow()->isVisible(); }));
    ASSERT_TRUE(testsupport::ActiveByManager(*w));
    Silence(cls, code);
    const int n = Count(cls, code);
    bool quitting = false;
    QTimer leaver;
    QObject::connect(&leaver, &QTimer::timeout, [&] {
      if (quitting || Count(cls, code) <= n) return;
      quitting = true;
      // The wait window of the repeat may stand over Quit: the user moves it
      // aside first.
      if (core::TfWait *wait = core::CurrentWaitWindow();
          wait && wait->isVisible() && wait->frameGeometry().intersects(w->frameGeometry()))
        wait->move(w->frameGeometry().right() + 20, w->frameGeometry().top());
      // The click reaches the window from the next pass of the event loop.
      testsupport::RealClick(out);
      left.start();
    });
    leaver.start(5);
    ASSERT_TRUE(testsupport::RealClick(again));
    ASSERT_TRUE(WaitFor([&] { return left.isValid(); })) << "the repeat was not sent";
  }
  bool MainWindowBack() const {
    if (core::FunctionRunning || core::LocksOn(main->findChild<QWidget *>(QStringLiteral("butStat"))) != 0)
      return false;
    const core::TfWait *wait = core::CurrentWaitWindow();
    return !(wait && wait->isVisible());
  }

  testsupport::StationSim sim;
  testsupport::SimConfig cfg;
};

TEST_F(WaitsLeftOnDisplay, QuitDuringAnUnansweredRepeatOfStatisticsGivesTheMainWindowBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QElapsedTimer left;
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    ASSERT_NO_FATAL_FAILURE(QuitDuringRepeat(w, "tlacOpak", "Button2", 0x81, 0x04, left));
  });
  QTest::mouseClick(main->findChild<QWidget *>(QStringLiteral("butStat")), Qt::LeftButton);
  ASSERT_TRUE(left.isValid()) << "the statistics window did not come";
  ASSERT_TRUE(WaitFor([this] { return MainWindowBack(); }, 30000));
  const qint64 back = left.elapsed();
  std::printf("RF statistics: main window back %lld ms after Quit\n", static_cast<long long>(back));
  EXPECT_LT(back, 1000);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(WaitsLeftOnDisplay, QuitDuringAnUnansweredRepeatOfTheRadioModuleDiagnosticLeavesNoWaitWindow) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QElapsedTimer left;
  testsupport::AnswerModal<diag::TfDiagModul>([&](diag::TfDiagModul *w) {
    ASSERT_NO_FATAL_FAILURE(QuitDuringRepeat(w, "butOpakovat", "Button2", 0x01, 0x2E, left));
  });
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseFromMenu(main, "menuServis", "MDiagModul"));
  ASSERT_TRUE(WaitFor([&] { return left.isValid(); }, 30000)) << "the diagnostic window did not come";
  ASSERT_TRUE(WaitFor(
      [] {
        for (QWidget *t : QApplication::topLevelWidgets())
          if (qobject_cast<diag::TfDiagModul *>(t) && t->isVisible()) return false;
        return true;
      },
      30000));
  ASSERT_TRUE(WaitFor([this] { return MainWindowBack(); }, 30000));
  const qint64 back = left.elapsed();
  std::printf("radio module diagnostic: no wait window %lld ms after Quit\n", static_cast<long long>(back));
  EXPECT_LT(back, 1000);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Start of the CIO calibration, left unanswered (its reply time-out is
// 10 s), then Quit.
TEST_F(WaitsLeftOnDisplay, QuitDuringAnUnansweredCioCalibrationGivesTheMainWindowBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QElapsedTimer left;
  testsupport::AnswerModal<diag::TfKalibCio>([&](diag::TfKalibCio *w) {
    ASSERT_NO_FATAL_FAILURE(QuitDuringRepeat(w, "Button1", "Button2", 0x01, 0x0F, left));
  });
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseFromMenu(main, "menuServis", "MKalibCio"));
  ASSERT_TRUE(WaitFor([&] { return left.isValid(); }, 30000)) << "the calibration window did not come";
  ASSERT_TRUE(WaitFor([this] { return MainWindowBack(); }, 30000));
  const qint64 back = left.elapsed();
  std::printf("CIO calibration: main window back %lld ms after Quit\n", static_cast<long long>(back));
  EXPECT_LT(back, 1000);
  EXPECT_FALSE(qlink::State().CioCalibrationActive);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The CIO module of the station answers its first read; a single-shot
// Read is left unanswered, then Quit.
TEST_F(WaitsLeftOnDisplay, QuitDuringAnUnansweredCioReadGivesTheMainWindowBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  bool quiet = false;
  sim.setFrameHook([&](const SimRequest &r, QByteArray &send) {
    if (r.frame.kind() != testsupport::simcodec::GeneratedKind || r.cls() != 0x04) return false;
    if (!quiet) send = sim.buildReply(r, QByteArray::fromHex("04048312340082020003330262"));
    return true;
  });
  QElapsedTimer left;
  testsupport::AnswerModal<diag::TfCio>([&](diag::TfCio *w) {
    // Read is left unanswered from now on.
    quiet = true;
    ASSERT_NO_FATAL_FAILURE(QuitDuringRepeat(w, "butCteni", "butKonec", 0x04, 0x00, left));
  });
  QAction *cio = main->findChild<QAction *>(QStringLiteral("hFce151"));
  ASSERT_NE(cio, nullptr);
  cio->trigger();
  ASSERT_TRUE(WaitFor([&] { return left.isValid(); }, 30000)) << "the CIO window did not come";
  ASSERT_TRUE(WaitFor([this] { return MainWindowBack(); }, 30000));
  const qint64 back = left.elapsed();
  const int reads = Count(0x04, 0x00);
  std::printf("CIO read: main window back %lld ms after Quit, reads %d\n", static_cast<long long>(back),
              reads);
  EXPECT_LT(back, 1000);
  EXPECT_EQ(reads, 2);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

}  // namespace
