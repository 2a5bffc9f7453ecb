#pragma once
// The main window in a configuration folder of the test's own: over a small
// network written for the test, or over the link to the simulated station.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/settingsfile.h"
#include "link/connection.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "link/stationtarget.h"
#include "network/linkmatrix.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/networkfiles.h"
#include "network/ui/vybsit.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"
#include "support/stationsim.h"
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
    testnet::FreshNetworkState();
    core::SetConfigFolder(dir.path());
  }
  void TearDown() override {
    network::TKestun::SetFunctionRoutine(1, {});
    core::SetConfigFolder(QString());
    testnet::FreshNetworkState();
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
    testnet::FreshNetworkState();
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
    testnet::FreshNetworkState();
  }
  virtual bool startLink(testsupport::LiveLink &l) { return l.startUdp(); }

  // Opens the network file as "Open" does and waits until the link has asked
  // the station for its address in network Na: its answer rewrites the
  // connected station, so a test sets the connected list only after it.
  void openNetworkAndWaitForAddress(const QString &path, quint16 na) {
    core::Settings.AktuDbf = path;
    network::Dbf1.Clear();
    network::Dbf1.SetTableName(path);
    window->Files()->OtevreniDBF();
    ASSERT_TRUE(testsupport::WaitUntil([na] {
      return qlink::LastActiveNa == na && !qlink::StationInfoChanged && qlink::AddressQueryState == 0;
    }));
  }

  // Station n chosen on the map, as a click leaves the map and the station
  // combo; then the target taken as a function takes it.
  ::testing::AssertionResult chooseStation(int n) {
    window->ChooseCurrentStation(n);
    if (!qlink::AddressCurrentStation())
      return ::testing::AssertionFailure() << "no target for station " << n;
    return ::testing::AssertionSuccess();
  }

  QTemporaryDir dir;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<network::TKestun> window;
  testsupport::ScriptedDialogs dialogs;
};

// The main window over a network of two stations whose modems both answer
// on UDP (modem i, serial number 0x400001 + i, is station i + 1 of network
// 1234; its own network is 0012); the modem requests go through has been
// asked for its address.
class TwoModemsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using testsupport::S;
    ASSERT_NO_FATAL_FAILURE(beforeWindow());
    testnet::FreshNetworkState();
    core::SetConfigFolder(dir.path());
    link = std::make_unique<testsupport::LiveLink>();
    const quint32 sns[] = {0x400001, 0x400002};
    const char *ips[] = {"127.0.0.2", "127.0.0.3"};
    quint16 port = 0;
    for (int i = 0; i < 2; ++i) {
      sims[i].config.SN = sns[i];
      sims[i].config.NA = 0x0012;
      sims[i].config.IA = quint16(5 + i);
      sims[i].config.Aliases = {{0x1234, quint16(1 + i)}};  // station i + 1 of the network
      sims[i].config.Ip = QHostAddress(QString::fromLatin1(ips[i]));
      ASSERT_TRUE(sims[i].startUdp(port, QHostAddress(QHostAddress::AnyIPv4)));
      port = sims[i].udpPort();
    }
    // The identification goes to every modem of the local network.
    auto &pp = core::Settings.ParPrenos;
    pp.TypPortu = 1;
    pp.UdpIP = 0xFFFFFFFF;
    pp.UdpPort = 0;
    link->komun = std::make_unique<qlink::TfKomun>();
    link->komun->UDPSocket->SetLocalPort(0);
    if (!link->komun->UDPSocket->Bound()) ASSERT_TRUE(link->komun->UDPSocket->OpenUDP());
    link->komun->UDPSocket->SetRemoteHostIP(0xFFFFFFFF);
    link->komun->UDPSocket->SetRemotePort(port);
    const core::FCFG linkSettings = core::Settings;
    // The window's own settings file gives the icons and the labels.
    const QString bmp = qxtest::SourcePath("/data/bmp/");
    testsupport::WriteFile(dir.filePath(S("Tavrim.ini")),
                           S("ZobrZkratky=1\nIkonaNormal=%1Bitmap1.bmp\nIkonaVybr=%1Bitmap2.bmp\n"
                             "IkonalNul=%1Bitmap3.bmp\nIkonaVybrNul=%1Bitmap4.bmp\nIkonaPrip=%1Bitmap5.bmp\n")
                               .arg(bmp)
                               .toUtf8());
    window = std::make_unique<network::TKestun>();
    core::Settings = linkSettings;  // the window read its own settings file
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    qlink::InstallLinkView();
    network::InstallStationTablesView();
    const QString net = dir.filePath(S("Two.DBR"));
    ASSERT_TRUE(testnet::WriteNetwork(
        net, {{S("MA"), S("Modem A"), qint32(sns[0]), {{0x1234, 1, 0}}, S("16.00.00"), S("49.00.00")},
              {S("MB"), S("Modem B"), qint32(sns[1]), {{0x1234, 2, 0}}, S("16.10.00"), S("49.05.00")}}));
    core::Settings.AktuDbf = net;
    network::Dbf1.Clear();
    network::Dbf1.SetTableName(net);
    window->Files()->OtevreniDBF();
    ASSERT_TRUE(window->NetworkOpen());
    qlink::InstallConnectionMachinery(*link->komun);
    ASSERT_TRUE(testsupport::WaitUntil(
        [] { return qlink::State().ConnectionState == 3 && qlink::State().ConnectedCount == 2; },
        testsupport::kLinkUpMs))
        << int(qlink::State().ConnectedCount);
    // The modem requests go through has been asked for its address.
    ASSERT_TRUE(testsupport::WaitUntil([] {
      return qlink::LastActiveNa == 0x1234 && !qlink::StationInfoChanged && qlink::AddressQueryState == 0;
    }));
  }
  void TearDown() override {
    window.reset();
    link.reset();
    testnet::FreshNetworkState();
    core::SetConfigFolder(QString());
  }
  // Runs first (an X test starts its window manager there).
  virtual void beforeWindow() {}
  QLabel *panel3() const { return window->findChild<QLabel *>(testsupport::S("StatusPanel3")); }
  // The map station and the simulated modem of entry i of the link.
  int stationOf(int entry) const {
    return core::FindStationBySn(qlink::State().ConnectedStations[size_t(entry)].SN);
  }
  testsupport::StationSim &simOf(int entry) {
    return quint32(qlink::State().ConnectedStations[size_t(entry)].SN) == sims[0].config.SN ? sims[0]
                                                                                            : sims[1];
  }

  testsupport::ViewsRemovedAtEnd views;
  QTemporaryDir dir;
  testsupport::StationSim sims[2];
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<network::TKestun> window;
  testsupport::ScriptedDialogs dialogs;
};

}  // namespace kestuntest
