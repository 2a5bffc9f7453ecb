// Waits shown while a modal window runs (a bulk function's window, the
// parameter editor) on a real display with a window manager: the user's
// keys and clicks reach the wait, not the modal window underneath. Esc in
// "Processing" aborts the wait and leaves the modal window open; the
// "Continue" of a modeless wait dialog takes the user's click.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/globprom.h"
#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using testsupport::WaitFor;

using testsupport::RealKeyTo;

TEST(WaitOverModalOnScreen, TheUsersKeysAndClicksReachTheWait) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox";
  core::ResetState();
  core::InstallWaitWindows();

  // A window of a function, shown modally as the program shows them.
  QDialog function;
  function.setWindowTitle(QStringLiteral("Station installation"));
  function.resize(500, 400);
  bool escReachedWait = false, enterReachedWait = false, functionStayed = false, continued = false;
  QTimer::singleShot(0, &function, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(&function));
    // The write's wait for the station's connection, with its "Continue".
    std::unique_ptr<core::TfWaitDlg> connection(
        core::SetupWaitDlg(QStringLiteral("Quendrax"), QStringLiteral("Waiting for station connection."),
                           QStringLiteral("Continue"), 20000, nullptr, nullptr, QString()));
    connection->show();
    if (QTest::qWaitForWindowExposed(connection.get()) &&
        testsupport::RealClick(connection->findChild<QPushButton *>(QStringLiteral("bYes"))))
      continued = WaitFor([&] { return connection->ButtonPressed(); });
    connection.reset();

    core::ShowWait(QStringLiteral("Waiting for protocol external configuration.."));
    core::TfWait *wait = core::CurrentWaitWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(wait) && testsupport::ActiveByManager(*wait))
        << "the wait did not become the active window";
    if (RealKeyTo(*wait, "Return")) enterReachedWait = WaitFor([] { return core::WaitEndedByUser; });
    if (RealKeyTo(*wait, "Escape")) escReachedWait = WaitFor([] { return core::WaitAborted; });
    testsupport::XRoundTrip();  // the keys after Escape have been handled too
    functionStayed = function.isVisible();
    core::HideWait();
    function.reject();
  });
  function.exec();
  core::SetWaitWindows(nullptr);

  EXPECT_TRUE(enterReachedWait) << "Enter did not reach the wait";
  EXPECT_TRUE(escReachedWait) << "Esc did not reach the wait";
  EXPECT_TRUE(functionStayed) << "Esc in the wait closed the window underneath";
  EXPECT_TRUE(continued) << "the click on Continue did not reach the wait";
  core::ResetState();
}

}  // namespace
