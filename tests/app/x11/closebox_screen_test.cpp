// The main window's close box on a real X display with a window manager:
// while the on-line journal holds the main window, the manager's close
// (Alt+F4, as its close button) leaves the program running and says why;
// once the journal has closed, the same close ends it.
#include <gtest/gtest.h>

#include <QAction>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "app/startfixture.h"
#include "diag/ui/tfzurnal.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using testsupport::WaitFor;

class CloseBoxOnDisplay : public apptest::StartSequence {};

// The manager's close of the active window, as the user's key gives it.
bool CloseWithTheWindowManager(QWidget *w) {
  w->activateWindow();
  if (!QTest::qWaitForWindowActive(w)) return false;
  return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")}) == 0;
}

TEST_F(CloseBoxOnDisplay, RefusedWhileTheJournalHoldsTheMainWindow) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox";
  testsupport::StationSim sim;
  testsupport::SimConfig cfg;
  ServicedStation(sim, cfg);
  QWidget *main = StartConnected(sim);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));

  Action("MZurnal")->trigger();
  ASSERT_TRUE(diag::fZurnal && diag::fZurnal->isVisible());
  dialogs.messages.clear();
  ASSERT_TRUE(CloseWithTheWindowManager(main));
  ASSERT_TRUE(WaitFor([&] { return !dialogs.messages.isEmpty(); }, 10000)) << "no close came";
  EXPECT_EQ(dialogs.messages.first().text,
            QStringLiteral("The station journal window is open. Close it before quitting."));
  QTest::qWait(200);
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(core::FunctionRunning);

  diag::fZurnal->close();
  ASSERT_TRUE(WaitFor(
      [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !diag::fZurnal;
      },
      10000));
  ASSERT_TRUE(CloseWithTheWindowManager(main));
  EXPECT_TRUE(WaitFor([&] { return !main->isVisible(); }, 10000));
  EXPECT_EQ(dialogs.messages.size(), 1);
}

}  // namespace
