// Shared main of every test executable: an offscreen application object, a
// dialog host that never blocks, so no test waits on a modal window, and a
// time limit for every test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>

#include "core/threadexit.h"
#ifdef QX_TEST_GUI
#include <QtTest/qtestspontaneevent.h>

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include "core/ui/application.h"
#include "modalanswer.h"
#endif

#include "scripteddialogs.h"
#include "testwatchdog.h"

#ifdef QX_TEST_GUI
namespace {
// QTest lets go of Ctrl with Ctrl still in the release's modifiers, and the
// application takes a test event's modifiers as the keyboard's state: after
// a Ctrl click it reports Ctrl held, and a selection made by code in a later
// test toggles instead of selecting. Each test starts with no key held.
class NoKeyHeldAtStart : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    if (QGuiApplication::keyboardModifiers() == Qt::NoModifier) return;
    QWidget receiver;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&release);
    QCoreApplication::instance()->notify(&receiver, &release);
  }
};

// The application drops a move to where the pointer already is, so a test
// whose first move goes where an earlier test left the pointer would see no
// move at all. Each offscreen test starts with the pointer in the screen's
// far corner. (On a real display the X tests place the pointer themselves.)
class PointerInTheCornerAtStart : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QCursor::setPos(screen->geometry().bottomRight());
    QCoreApplication::processEvents();
  }
};
}  // namespace
#endif

namespace {
// A test process keeps its temporary files and Qt's own settings (the file
// dialog's history and last folder) to itself: a file dialog whose history
// named the shared /tmp, which other test processes fill and empty all the
// time, kept its file thread busy there and listed the test's own folder
// late. A test process started by a test shares its parent's. What
// claims a machine-wide thing across processes (a port number) stays in
// the machine's temporary folder, named by QX_TEST_SHARED_TMP.
class OwnTempAndConfig {
 public:
  OwnTempAndConfig() {
    if (!qEnvironmentVariableIsEmpty("QX_TEST_OWN_TMP")) return;
    if (qEnvironmentVariableIsEmpty("QX_TEST_SHARED_TMP"))
      qputenv("QX_TEST_SHARED_TMP", QDir::tempPath().toLocal8Bit());
    QByteArray path = QDir::tempPath().toLocal8Bit() + "/qxtest-XXXXXX";
    if (!mkdtemp(path.data())) return;
    chmod(path.constData(), 0711);  // others pass through, as tests of file rights need
    dir_ = QString::fromLocal8Bit(path);
    qputenv("QX_TEST_OWN_TMP", path);
    qputenv("TMPDIR", path);
    qputenv("XDG_CONFIG_HOME", path + "/config");
  }
  ~OwnTempAndConfig() {
    if (!dir_.isEmpty()) QDir(dir_).removeRecursively();
  }

 private:
  QString dir_;
};
}  // namespace

int main(int argc, char **argv) {
  const OwnTempAndConfig own;         // first made, last removed
  core::WaitForThreadsToEndAtExit();  // tests run leak-checked
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
#ifdef QX_TEST_GUI
  core::TApplication app(argc, argv);
  testsupport::InstallTestWatchdog(testsupport::CloseModalWindows, testsupport::EndModalAnswers);
  ::testing::UnitTest::GetInstance()->listeners().Append(new NoKeyHeldAtStart);
  ::testing::UnitTest::GetInstance()->listeners().Append(new PointerInTheCornerAtStart);
#else
  QCoreApplication app(argc, argv);
  testsupport::InstallTestWatchdog({}, {});
#endif
  testsupport::ScriptedDialogs dialogs;  // default answers unless a test scripts its own
  return RUN_ALL_TESTS();
}
