#pragma once
// The main window in a configuration folder of the test's own: over a small
// network written for the test, or over the link to the simulated station.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "network/linkmatrix.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/networkfiles.h"
#include "network/ui/vybsit.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

namespace kestuntest {

// A-B radio both ways, B hears C but C not B, D and E joined by cable.
inline QList<testnet::Station> RadioAndCableNetwork() {
  using testnet::Ias;
  using testnet::Tok;
  using testsupport::S;
  const quint16 na = 0x1234;
  return {
      {S("A"),
       S("Alpha"),
       11,
       {{na, 1, 0}},
       S("16.00.00"),
       S("49.00.00"),
       {},
       0,
       Tok(network::tokPe) + Ias({2}),
       na},
      {S("B"),
       S("Beta"),
       12,
       {{na, 2, 0}},
       S("16.10.00"),
       S("49.05.00"),
       {},
       0,
       Tok(network::tokPe) + Ias({1, 3}),
       na},
      {S("C"), S("Gamma"), 13, {{na, 3, 0}}, S("16.20.00"), S("49.00.00"), {}, 0, Tok(network::tokPe), na},
      {S("D"),
       S("Delta"),
       14,
       {{na, 4, 1}},
       S("16.00.00"),
       S("49.10.00"),
       {},
       0,
       Tok(network::tokCe) + Ias({4, 5}),
       na},
      {S("E"),
       S("Epsilon"),
       15,
       {{na, 5, 2}},
       S("16.20.00"),
       S("49.10.00"),
       {},
       0,
       Tok(network::tokCe) + Ias({5, 4}),
       na},
  };
}

// The main window over a network file of its own; the state of the core,
// the link and the network is reset before and after each test.
class NetworkWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetState();
    qlink::ResetState();
    network::ClearNetwork();
    network::StationTables.Clear();
    core::SetConfigFolder(dir.path());
  }
  void TearDown() override {
    network::TKestun::SetFunctionRoutine(1, {});
    core::SetConfigFolder(QString());
    network::ClearNetwork();
    network::StationTables.Clear();
    qlink::ResetState();
    core::ResetState();
  }
  // Writes the network as file (net then holds its path) and the settings
  // file that opens it at start, with the map and the station icons shown;
  // extra ends the settings file.
  void WriteNetworkAndSettings(const QString &file, const QList<testnet::Station> &stations,
                               const QString &extra = QString()) {
    net = dir.filePath(file);
    ASSERT_TRUE(testnet::WriteNetwork(net, stations));
    const QString bmp = qxtest::SourcePath("/data/bmp/");
    testsupport::WriteFile(
        dir.filePath(QStringLiteral("Tavrim.ini")),
        (QStringLiteral("AktuDBF=%1\nZobrazeniCar=1\nConRetrTab=0\nGPRSAktiv=0\nZobrZkratky=1\n"
                        "IkonaNormal=%2Bitmap1.bmp\nIkonaVybr=%2Bitmap2.bmp\n")
             .arg(net, bmp) +
         extra)
            .toUtf8());
  }
  // The start: the main window, then the network selection's load (answer
  // arms the answer to its question first), then the window shown.
  void StartWindow(std::unique_ptr<network::TKestun> &w, const std::function<void()> &answer = {}) {
    w = std::make_unique<network::TKestun>();
    w->resize(900, 700);
    if (answer) answer();
    delete network::VybSitFormCreate();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }

  QTemporaryDir dir;
  QString net;
  testsupport::ScriptedDialogs dialogs;
};

// The main window over the link to the simulated station, on UDP unless a
// test starts the link on another transport.
class LinkedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetConfigFolder(dir.path());
    link = std::make_unique<testsupport::LiveLink>();
    ASSERT_TRUE(startLink(*link));
    const core::FCFG linkSettings = core::Settings;
    window = std::make_unique<network::TKestun>();
    core::Settings = linkSettings;  // the window read its own settings file
  }
  void TearDown() override {
    window.reset();
    link.reset();
    core::SetConfigFolder(QString());
  }
  virtual bool startLink(testsupport::LiveLink &l) { return l.startUdp(); }

  // Opens the network file as "Open" does and waits until the link has asked
  // the station for its address in network Na: its answer rewrites the
  // connected station, so a test sets the connected list only after it.
  void openNetworkAndWaitForAddress(const QString &path, quint16 na) {
    core::Settings.AktuDbf = path;
    network::Dbf1.Clear();
    network::Dbf1.ZipFileEn(true);  // an earlier test may have left plain XML
    network::Dbf1.SetTableName(path);
    window->Files()->OtevreniDBF();
    ASSERT_TRUE(testsupport::WaitUntil(
        [na] {
          return qlink::LastActiveNa == na && !qlink::StationInfoChanged && qlink::AddressQueryState == 0;
        },
        15000));
  }

  QTemporaryDir dir;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<network::TKestun> window;
  testsupport::ScriptedDialogs dialogs;
};

}  // namespace kestuntest
