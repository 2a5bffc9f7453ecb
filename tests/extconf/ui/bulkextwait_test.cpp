// The wait for a station's external configurations ("Waiting for protocol
// external configuration..") inside the functions that run over several
// stations: the bulk read of configurations into the database and the bulk
// "Put configuration into station". Esc or the close box of the wait ends
// the whole run as Cancel does, and the run's own Cancel ends the wait at
// once: the window closes, and nothing more is asked of any station.
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <iostream>

#include "core/ui/waitwindows.h"
#include "extconf/extconfig.h"
#include "link/moncom.h"
#include "network/ui/tfstazpar.h"
#include "params/configread.h"
#include "params/configwrite.h"
#include "params/installfixture_test.h"
#include "params/ui/tfinstal.h"
#include "support/modalanswer.h"
#include "support/sentframes.h"

using namespace paramstest;

namespace {

using testsupport::S;

enum class BulkRun { ReadIntoDatabase, Installation };
enum class StopWay { Esc, CloseBox, RunsCancel };

class BulkExtConfWait : public InstallFromDb {
 protected:
  void SetUp() override {
    InstallFromDb::SetUp();
    extconf::InstallExtConfigView();
    core::InstallWaitWindows();
    terminal = std::make_unique<qlink::TMonCom>();  // the answers come as radio packets
    // The station acknowledges every packet: a late acknowledgement under
    // load must not make the engine send the packet again.
    terminal->DataPacketEngine()->SetACKTimeout(20000);
    sent = std::make_unique<testsupport::SentFrames>();
    stopOnSilence = false;
    // Port 1 of station 11 runs the meter list protocol, whose list the
    // station is asked for and never sends.
    stations[11].basic[99] = 61;
    stations[11].ports[1] = {61, testsupport::H("00140d")};
    link->sim.setHandler(1, 0x31,
                         [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  }
  void TearDown() override {
    sent.reset();
    terminal.reset();
    core::HideWait();
    core::SetWaitWindows(nullptr);
    params::SetExtConfigView(nullptr);
    params::SetExtConfigSender({});
    InstallFromDb::TearDown();
  }
  // Requests the simulator has read, and those the program wrote, less the
  // link's own 1/25.
  int requests() const {
    int n = 0;
    for (const testsupport::SimRequest &r : link->sim.requests) n += !(r.cls() == 1 && r.code() == 25);
    return n;
  }
  int sentRequests() const { return sent->requests(1, 25); }
  static core::TfWait *extWaitShowing() {
    core::TfWait *w = core::CurrentWaitWindow();
    if (!w || !w->isVisible()) return nullptr;
    return w->findChild<QLabel *>(S("Label1"))->text().startsWith(S("Waiting for protocol external"))
               ? w
               : nullptr;
  }

  std::unique_ptr<qlink::TMonCom> terminal;
  std::unique_ptr<testsupport::SentFrames> sent;
};

TEST_F(BulkExtConfWait, GivingUpTheWaitOrCancelEndsTheRun) {
  struct Case {
    const char *name;
    BulkRun run;
    StopWay way;
  } cases[] = {
      {"read into the database, Esc", BulkRun::ReadIntoDatabase, StopWay::Esc},
      {"read into the database, close box", BulkRun::ReadIntoDatabase, StopWay::CloseBox},
      {"installation, Esc", BulkRun::Installation, StopWay::Esc},
      {"installation, its Cancel", BulkRun::Installation, StopWay::RunsCancel},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reads.clear();
    link->sim.requests.clear();
    sent->frames.clear();
    QFile::remove(dir_.filePath(QStringLiteral("NONAME.SCF")));
    dialogs_.messages.clear();
    int requestsAtStop = -1;
    qsizetype messagesAtStop = -1;
    bool closed = false, wentOn = false;
    QElapsedTimer sinceStop;
    const auto figures = [&] {
      std::cout << "[ figure ] " << c.name << ": window still open " << sinceStop.elapsed()
                << " ms after the stop; requests since: " << sentRequests() - requestsAtStop
                << ", reads of station 11: " << reads.count(11) << ", of station 12: " << reads.count(12)
                << "\n";
    };
    // The user acts once the wait is up, from inside the run's waits. A run
    // that goes on after the stop is let run for a while, so its figures
    // show, and then cancelled.
    const auto watchFor = [&](QDialog *w, const char *cancel) {
      auto *watch = new QTimer(w);
      QObject::connect(watch, &QTimer::timeout, w, [&, w, watch, cancel] {
        core::TfWait *wait = extWaitShowing();
        if (!wait) return;
        watch->stop();
        // What the program has written so far: the simulator may not have
        // read the request the wait is for yet.
        requestsAtStop = sentRequests();
        messagesAtStop = dialogs_.messages.size();
        sinceStop.start();
        QTimer::singleShot(8000, w, [&, w, cancel] {
          if (!w->isVisible()) return;
          wentOn = true;
          figures();
          QTest::mouseClick(w->findChild<QPushButton *>(S(cancel)), Qt::LeftButton);
        });
        if (c.way == StopWay::Esc)
          QTest::keyClick(wait, Qt::Key_Escape);
        else if (c.way == StopWay::CloseBox)
          wait->close();
        else
          QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
      });
      watch->start(10);
    };
    if (c.run == BulkRun::ReadIntoDatabase) {
      testsupport::AnswerModal<network::TfStazPar>(
          [&](network::TfStazPar *w) {
            watchFor(w, "Button4");
            // The run goes on inside the click until it ends.
            QTest::mouseClick(w->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
            closed = !w->isVisible() && !wentOn;
            if (w->isVisible()) static_cast<QDialog *>(w)->reject();
          },
          90000);
      network::TfStazPar form;
      form.Spustit(network::stazPar);
    } else {
      dialogs_.answerMessage(core::mbYes);  // configure the selected stations
      testsupport::AnswerModal<params::TfInstal>(
          [&](params::TfInstal *w) {
            watchFor(w, "Button1");
            // The run goes on inside this wait.
            if (!testsupport::WaitUntil([&] { return sinceStop.isValid(); })) {
              ADD_FAILURE() << "the wait never came";
              static_cast<QDialog *>(w)->reject();
              return;
            }
            closed = testsupport::WaitUntil([w] { return !w->isVisible(); }, 30000) && !wentOn;
          },
          60000);
      params::ConfigureStationsFromDb();
    }
    std::cout << "[ figure ] " << c.name << ": run ended " << sinceStop.elapsed() << " ms after the stop\n";

    EXPECT_TRUE(closed) << "the window stays after the stop";
    EXPECT_EQ(sentRequests(), requestsAtStop) << "requests after the stop";
    // The simulator reads what the program wrote (the log is the link's).
    EXPECT_TRUE(testsupport::WaitUntil([&] { return requests() == sentRequests(); }))
        << requests() << " read, " << sentRequests() << " written";
    // Read at least once (a busy machine may make it ask again within its
    // short time-out) before the stop, and never after it.
    EXPECT_GE(reads.count(11), 1);
    EXPECT_EQ(reads.count(12), 0) << "the next station was begun";
    EXPECT_EQ(dialogs_.messages.size(), messagesAtStop) << dialogs_.messages.last().text.toStdString();
    EXPECT_FALSE(extWaitShowing());
  }
}

}  // namespace
