// The main window's close box on a real X display with a window manager:
// while the on-line journal holds the main window, the manager's close of
// the main window (its close button, Alt+F4) leaves the program running and
// says why; once the journal has closed, the same close ends it. The close
// is asked for the main window by its id, whichever window has the focus:
// the journal, opened just before, may still be taking it.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "app/startfixture.h"
#include "app/x11/displayfixture.h"
#include "diag/ui/tfzurnal.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using testsupport::WaitFor;

class CloseBoxOnDisplay : public apptest::OnDisplay<QWidget> {};

TEST_F(CloseBoxOnDisplay, RefusedWhileTheJournalHoldsTheMainWindow) {
  ASSERT_NO_FATAL_FAILURE(StartManager());
  testsupport::StationSim sim;
  testsupport::SimConfig cfg;
  ServicedStation(sim, cfg);
  main = StartConnected(sim);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(testsupport::ShownAndSettled(*main)) << "the manager frames the main window";

  Action("MZurnal")->trigger();
  ASSERT_TRUE(diag::fZurnal && diag::fZurnal->isVisible());
  dialogs.messages.clear();
  ASSERT_TRUE(testsupport::CloseByManager(*main));
  ASSERT_TRUE(WaitFor([&] { return !dialogs.messages.isEmpty(); }, 30000)) << "no close came";
  EXPECT_EQ(dialogs.messages.first().text,
            QStringLiteral("The station journal window is open. Close it before quitting."));
  ASSERT_TRUE(testsupport::ManagerRoundTrip());  // the manager's close has been handled whole
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(core::FunctionRunning);

  diag::fZurnal->close();
  ASSERT_TRUE(WaitFor([] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !diag::fZurnal;
  }));
  ASSERT_TRUE(testsupport::CloseByManager(*main));
  EXPECT_TRUE(WaitFor([&] { return !main->isVisible(); }, 30000));
  EXPECT_EQ(dialogs.messages.size(), 1);
}

}  // namespace
