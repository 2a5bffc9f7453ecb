// A bulk "Put configuration into station" on a real X display with a window
// manager, while the write waits for the station's reset (a modal wait,
// over the installation window): a real click on the installation's
// "&Cancel" does not reach it; the user's Esc to the wait, or the manager's
// close (Alt+F4) of the wait, ends the whole run, and the installation
// window goes with it.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <iostream>

#include "params/configwrite.h"
#include "params/ui/tfinstal.h"
#include "params/writewaitfixture_test.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

using namespace paramstest;

namespace {

using testsupport::S;
using testsupport::WaitFor;

class InstallWaitsOnScreen : public StationGoneAfterWrite {};

TEST_F(InstallWaitsOnScreen, TheUsersEscOrCloseOfTheResetWaitEndsTheRun) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox";
  for (const char *key : {"Escape", "alt+F4"}) {
    SCOPED_TRACE(key);
    stations[11] = Qx100(4001, 5);
    gone = false;
    reads.clear();
    writes.clear();
    link->sim.requests.clear();
    QFile::remove(dir_.filePath(QStringLiteral("NONAME.SCF")));
    bool cancelHeldOff = false, keySent = false, closed = false, wentOn = false;
    int requestsAtStop = -1;
    QElapsedTimer sinceStop;
    dialogs_.answerMessage(core::mbYes);
    testsupport::AnswerModal<params::TfInstal>(
        [&](params::TfInstal *w) {
          auto *watch = new QTimer(w);
          QObject::connect(watch, &QTimer::timeout, w, [&, w, watch] {
            auto *reset = qobject_cast<core::TfWaitDlg *>(QApplication::activeModalWidget());
            if (!reset) return;
            watch->stop();
            // The modal wait holds the installation window off.
            if (testsupport::RealClick(w->findChild<QPushButton *>(S("Button1")))) {
              testsupport::ManagerRoundTrip();  // the click has been handled
              cancelHeldOff = w->isVisible() && reset->isVisible() && !core::StopRequest;
            }
            reset->activateWindow();
            if (!QTest::qWaitForWindowActive(reset) || !testsupport::ActiveByManager(*reset)) return;
            testsupport::Screenshot("installation-reset-wait");
            requestsAtStop = requests();
            sinceStop.start();
            // A run that goes on after the key is let run for a while, so its
            // figures show, and then cancelled.
            QTimer::singleShot(8000, w, [&, w, key] {
              if (!w->isVisible()) return;
              wentOn = true;
              std::cout << "[ figure ] " << key << ": window still open " << sinceStop.elapsed()
                        << " ms after the key; requests since: " << requests() - requestsAtStop
                        << ", reads of the next station: " << reads.count(12) << "\n";
              QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
            });
            keySent = testsupport::RealKeyTo(*reset, key);
          });
          watch->start(10);
          EXPECT_TRUE(WaitFor([&] { return sinceStop.isValid(); }, 30000));
          closed = WaitFor([w] { return !w->isVisible(); }, 30000) && !wentOn;
          delete watch;
        },
        60000);
    params::ConfigureStationsFromDb();
    std::cout << "[ figure ] " << key << ": run ended " << sinceStop.elapsed() << " ms after the key\n";
    EXPECT_TRUE(cancelHeldOff) << "the installation's Cancel reached the run under the modal wait";
    EXPECT_TRUE(keySent);
    EXPECT_TRUE(closed) << "the installation window stays";
    EXPECT_EQ(requests(), requestsAtStop) << "requests after the key";
    EXPECT_EQ(reads.count(12), 0) << "the next station was begun";
  }
}

}  // namespace
