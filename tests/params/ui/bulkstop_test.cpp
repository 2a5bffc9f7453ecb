// The bulk windows stop when asked, on a network whose stations stay
// silent: the wait under way ends at once and no further station is asked.
// "Test of all stations" and "Get configuration from stations to database"
// take Esc and the title bar's close as Cancel; a bulk "Put configuration
// into station" takes its Cancel during a station's read and before it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/connection.h"
#include "link/livelink.h"
#include "network/bulkdownload.h"
#include "network/ui/tfstazpar.h"
#include "params/installation.h"
#include "params/ui/tfinstal.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

namespace {

using testsupport::S;

class BulkStop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Long waits: a stop that is not taken shows as seconds.
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    core::Settings.ParObec.TimeOutInst = S("20000");
    core::Settings.Adresare.STA = link.dir.path();
    net.setRows({S("A1\tAlpha\t1"), S("B2\tBravo\t2"), S("C3\tCharlie\t3")}, {0x400101, 0x400102, 0x400103});
    net.naIa = {1, 2, 3};
    net.selected[0] = net.selected[1] = net.selected[2] = 1;
    net.itemIndex = 0;
    params::InstallInstallationServices();
    // Every station silent; each request seen is counted, and the first
    // one is answered by the user's stop, a moment into its wait.
    QObject::connect(&link.sim, &testsupport::StationSim::requestReceived, &link.sim,
                     [this](const testsupport::SimRequest &r) {
                       if (!(r.cls() == 0x81 && r.code() == 0x04) && !(r.cls() == 1 && r.code() == 5)) return;
                       if (asked++ == 0 && stop)
                         QTimer::singleShot(300, &link.sim, [this] {
                           stop(QApplication::activeModalWidget());
                           sinceStop.start();
                         });
                     });
    link.sim.setHandler(1, 5, [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  }
  void TearDown() override {
    params::SetStationInstaller({});
    network::BulkStationAccess().ReadConfiguration = nullptr;
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  std::function<void(QWidget *)> stop;
  QElapsedTimer sinceStop;
  int asked = 0;
};

TEST_F(BulkStop, EscAndTheCloseBoxStopTheBulkDownloadAsCancelDoes) {
  struct Way {
    const char *name;
    std::function<void(QWidget *)> stop;
  };
  const Way ways[] = {
      {"Cancel",
       [](QWidget *w) { QTest::mouseClick(w->findChild<QPushButton *>(S("Button4")), Qt::LeftButton); }},
      {"Esc", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"close box", [](QWidget *w) { w->close(); }},
  };
  for (const network::TTypStazeni kind : {network::stazStat, network::stazPar}) {
    for (const Way &way : ways) {
      SCOPED_TRACE(std::string(kind == network::stazStat ? "statistics, " : "configuration, ") + way.name);
      asked = 0;
      stop = way.stop;
      qint64 endedAfter = -1;
      bool closed = false;
      testsupport::AnswerModal<network::TfStazPar>(
          [&](network::TfStazPar *w) {
            QTest::mouseClick(w->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);  // the run
            endedAfter = sinceStop.isValid() ? sinceStop.elapsed() : -1;
            closed = !w->isVisible();
          },
          60000);
      sinceStop.invalidate();
      network::TfStazPar form;
      form.Spustit(kind);
      EXPECT_EQ(asked, 1) << "stations asked after the stop";
      EXPECT_GE(endedAfter, 0);
      EXPECT_LT(endedAfter, 1000) << "ms from the stop to the end of the run";
      EXPECT_TRUE(closed);
    }
  }
}

// Cancel in a bulk "Put configuration into station", given while the
// first station's read waits for its reply or while the link is still busy
// before the read is sent: the window closes, the run ends at once, and no
// other station is asked.
TEST_F(BulkStop, CancelStopsABulkConfigurationWriteAtOnce) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "link busy" : "read waiting");
    asked = 0;
    sinceStop.invalidate();
    auto cancel = [](QWidget *w) {
      if (w) QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    };
    stop = busy ? std::function<void(QWidget *)>() : cancel;
    // An address query under way keeps the link busy for up to 3 s before
    // each request.
    if (busy) {
      qlink::AddressQueryState = 5;
      QTimer::singleShot(500, &link.sim, [&] {
        cancel(QApplication::activeModalWidget());
        sinceStop.start();
      });
    }
    dialogs.answerMessage(core::mbYes);  // configure the selected stations
    bool closed = false;
    testsupport::AnswerModal<params::TfInstal>(
        [&](params::TfInstal *w) {
          ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->isVisible(); }));
          closed = true;
        },
        60000);
    params::ConfigureStationsFromDb();
    const qint64 endedAfter = sinceStop.isValid() ? sinceStop.elapsed() : -1;
    EXPECT_TRUE(closed);
    qlink::AddressQueryState = 0;
    EXPECT_EQ(asked, busy ? 0 : 1) << "requests sent after Cancel";
    EXPECT_GE(endedAfter, 0);
    EXPECT_LT(endedAfter, 1000) << "ms from Cancel to the end of the run";
  }
}

}  // namespace
