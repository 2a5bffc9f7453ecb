// A bulk "Put configuration into station" on a real X display with a window
// manager: the user's real click on "&Cancel" while the station restarts
// after the write, and the manager's close (Alt+F4) in the pause before the
// check, end the run there: the window goes, and the stations hear nothing
// more.
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <iostream>

#include "params/installfixture_test.h"
#include "params/ui/tfinstal.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

using namespace paramstest;

namespace {

using testsupport::WaitFor;

class InstallCancelOnScreen : public InstallFromDb {};

TEST_F(InstallCancelOnScreen, RealCancelAndTheManagersCloseEndTheRun) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox";
  struct Way {
    const char *name;
    const char *after;  // the log line after which the user stops
    bool restart;       // the station announces its restart
    bool closeBox;      // Alt+F4 to the window, else a click on Cancel
  } ways[] = {{"Cancel while the station restarts", "Configuration has been stored", false, false},
              {"Alt+F4 in the pause before the check", "Pause befor verification...", true, true}};
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    stations[11] = Qx100(4001, 5);
    reads.clear();
    writes.clear();
    QFile::remove(dir_.filePath(QStringLiteral("NONAME.SCF")));
    link->sim.setHandler(1, 6, [&, restart = way.restart](const testsupport::SimRequest &r) {
      writes[r.frame.address.dest] << r.frame.data;
      stations[r.frame.address.dest].basic[57] = 7;
      if (restart)
        QTimer::singleShot(100, &link->sim,
                           [this] { link->sim.sendServiceMessage(testsupport::SimTransport::Udp); });
      return std::optional<QByteArray>(H("010600"));
    });
    int requestsAtStop = -1;
    bool stopped = false;
    QElapsedTimer sinceStop;
    dialogs_.answerMessage(core::mbYes);
    testsupport::AnswerModal<params::TfInstal>(
        [&](params::TfInstal *w) {
          auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
          // The user acts while the run waits, through the X server.
          auto *watch = new QTimer(w);
          QObject::connect(watch, &QTimer::timeout, w, [&, w, watch, memo] {
            if (!memo->toPlainText().split(u'\n').contains(QString::fromLatin1(way.after))) return;
            watch->stop();
            requestsAtStop = int(reads.size()) + int(writes.value(11).size());
            sinceStop.start();
            if (way.closeBox) {
              // The keys go to the installation's window, once the manager says so.
              stopped = testsupport::RealKeyTo(*w, "alt+F4");
            } else {
              stopped = testsupport::RealClick(w->findChild<QPushButton *>(QStringLiteral("Button1")));
            }
          });
          watch->start(10);
          EXPECT_TRUE(WaitFor([w] { return !w->isVisible(); }, 30000));
          delete watch;
        },
        60000);
    params::ConfigureStationsFromDb();
    std::cout << "[ figure ] " << way.name << ": run ended " << sinceStop.elapsed() << " ms after the stop\n";
    EXPECT_TRUE(stopped);
    EXPECT_EQ(int(reads.size()) + int(writes.value(11).size()), requestsAtStop) << "requests after the stop";
    EXPECT_EQ(reads.count(12), 0) << "the next station was begun";
  }
}

}  // namespace
