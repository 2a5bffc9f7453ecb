// Shared main of every test executable: an offscreen application object, a
// dialog host that never blocks, so no test waits on a modal window, and a
// time limit for every test.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/threadexit.h"
#ifdef QX_TEST_GUI
#include "core/ui/application.h"
#include "modalanswer.h"
#endif

#include "scripteddialogs.h"
#include "testwatchdog.h"

int main(int argc, char **argv) {
  core::WaitForThreadsToEndAtExit();  // tests run leak-checked
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
#ifdef QX_TEST_GUI
  core::TApplication app(argc, argv);
  testsupport::InstallTestWatchdog(testsupport::CloseModalWindows, testsupport::EndModalAnswers);
#else
  QCoreApplication app(argc, argv);
  testsupport::InstallTestWatchdog({}, {});
#endif
  testsupport::ScriptedDialogs dialogs;  // default answers unless a test scripts its own
  return RUN_ALL_TESTS();
}
