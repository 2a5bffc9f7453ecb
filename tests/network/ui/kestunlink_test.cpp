#include "network/ui/kestunlink.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "controls/ui/tenhgauge.h"
#include "core/fcfg.h"
#include "core/obecunit.h"
#include "core/settingsfile.h"
#include "link/connectedstations.h"
#include "link/connection.h"
#include "link/linkmachinery.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "link/udpserviceports.h"
#include "link/ui/aeskeydialog.h"
#include "link/ui/tfheslosit.h"
#include "link/ui/tfmoncom.h"
#include "link/ui/tfnascom.h"
#include "link/ui/udpmodemlist.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/networkfiles.h"
#include "network/ui/stationlayer.h"
#include "network/ui/vybsit.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using testsupport::S;

namespace {

class KestunLinkTest : public kestuntest::LinkedWindowTest {
 protected:
  QLabel *panel3() const { return window->findChild<QLabel *>(S("StatusPanel3")); }
  void trigger(const char *action) {
    QAction *a = window->findChild<QAction *>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }
};

TEST_F(KestunLinkTest, StatusPanelShowsTheIdentifiedStation) {
  const qlink::TConnectedStation &active =
      qlink::State().ConnectedStations[qlink::State().ActiveStationIndex];
  ASSERT_TRUE(active.Valid);
  const QString expected = qlink::ConnectionStatusText(active);
  EXPECT_EQ(panel3()->text(), qlink::StatusPanel3());  // what the link wrote before the window existed

  // Identified again while the window is up: the panel follows the link.
  panel3()->clear();
  qlink::RestartIdentification();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return panel3()->text() == expected; }))
      << panel3()->text().toStdString();
  EXPECT_TRUE(panel3()->text().contains(QString::number(link->sim.config.SN)));
}

TEST_F(KestunLinkTest, IdentifiedModemBecomesTheCurrentMapStation) {
  testsupport::ViewsRemovedAtEnd views;
  qlink::InstallLinkView();
  network::InstallStationTablesView();  // the modem is found in the network
  network::TStationRecord other, modem;
  other.SetComboRow(S("OTH\tOther\t7"));
  other.Serial = 4242;
  modem.SetComboRow(S("SIM\tSimulated\t1"));
  modem.Serial = qint32(link->sim.config.SN);
  network::Stations().SetAll({other, modem});
  network::Net().DbStationCount = network::Net().MapStationCount = 2;
  network::StationTables.ZaklPopisItemIndex = -1;
  network::StationTables.ModifikovanyObjekt = 0;

  qlink::RestartIdentification();
  EXPECT_TRUE(testsupport::WaitUntil([] { return network::StationTables.ModifikovanyObjekt == 2; }));
  EXPECT_EQ(window->findChild<QComboBox *>(S("ZaklPopis"))->currentIndex(), 1);
  network::ClearNetwork();
  network::StationTables.Clear();
}

// A network of two stations open, the modem on the link (which the network
// lacks) behind them and a typed address; then "&Close".
void CloseWithTheModemOnTheMap(network::TKestun &window, const QString &folder) {
  const QString net = folder + S("/Two.DBR");
  ASSERT_TRUE(testnet::WriteNetwork(
      net, {{S("A1"), S("Alpha"), 1001, {{0x0100, 1, 0}}}, {S("B2"), S("Bravo"), 1002, {{0x0100, 2, 0}}}}));
  core::Settings.AktuDbf = net;
  delete network::VybSitFormCreate();
  ASSERT_TRUE(window.NetworkOpen());
  qlink::AddConnectedStationsToMap();
  window.Interaction()->ZpracujStaniciLog(9);
  ASSERT_EQ(network::Stations().Count(), 4);
  ASSERT_TRUE(window.TempStationConnected());
  window.findChild<QAction *>(S("MZavrit"))->trigger();
}

// The connected modem alone on the map is the current station, in the
// combo and drawn as the current connected one.
void ExpectTheModemCurrent(network::TKestun &window, quint32 sn) {
  ASSERT_EQ(network::Stations().Count(), 1);
  EXPECT_EQ(network::Stations().Station(1).Serial, qint32(sn));
  EXPECT_EQ(network::StationTables.ModifikovanyObjekt, 1);
  EXPECT_EQ(window.findChild<QComboBox *>(S("ZaklPopis"))->currentIndex(), 0);
  EXPECT_EQ(window.StationLayer()->Station(1).Shape, 6);
  EXPECT_FALSE(window.TempStationConnected());
}

bool Identified(const testsupport::StationSim &sim) {
  for (const testsupport::SimRequest &r : sim.requests)
    if (r.cls() == 1 && r.code() == 25) return true;
  return false;
}

// On a serial port "&Close" leaves the station on the link current at once.
class KestunSerialLinkTest : public kestuntest::LinkedWindowTest {
 protected:
  void TearDown() override {
    network::ClearNetwork();
    network::StationTables.Clear();
    LinkedWindowTest::TearDown();
  }
  bool startLink(testsupport::LiveLink &l) override { return l.startPty(); }
};

TEST_F(KestunSerialLinkTest, ClosingTheNetworkMakesTheConnectedStationCurrent) {
  testsupport::ViewsRemovedAtEnd views;
  qlink::InstallLinkView();
  network::InstallStationTablesView();
  ASSERT_NO_FATAL_FAILURE(CloseWithTheModemOnTheMap(*window, dir.path()));
  ExpectTheModemCurrent(*window, link->sim.config.SN);
  EXPECT_FALSE(Identified(link->sim)) << "no enrol on a serial port";
}

// Over UDP "&Close" identifies the stations on the link again ("Station
// enrol"); the modem is the current station after it.
TEST_F(KestunLinkTest, ClosingTheNetworkEnrolsTheStationsAgain) {
  testsupport::ViewsRemovedAtEnd views;
  qlink::InstallLinkView();
  network::InstallStationTablesView();
  link->sim.requests.clear();
  ASSERT_NO_FATAL_FAILURE(CloseWithTheModemOnTheMap(*window, dir.path()));
  EXPECT_TRUE(testsupport::WaitUntil([&] {
    // The identification has drawn the modem as the connected current station.
    return qlink::State().ConnectionState == 3 && network::Stations().Count() == 1 &&
           network::StationTables.ModifikovanyObjekt == 1 && window->StationLayer()->Station(1).Shape == 6;
  }));
  EXPECT_TRUE(Identified(link->sim));
  ExpectTheModemCurrent(*window, link->sim.config.SN);
  network::ClearNetwork();
  network::StationTables.Clear();
}

// Two modems answer on UDP, each a station of the open network. A click on
// the map station of the modem requests do not go through makes them go
// through it: the status bar describes it and its address in the network is
// asked for; a click on the first one goes back.
using TwoModemsTest = kestuntest::TwoModemsWindowTest;

TEST_F(TwoModemsTest, ClickOnTheOtherModemsStationShowsItAndAsksItsAddress) {
  const auto &state = qlink::State();
  const int first = int(state.ActiveStationIndex), second = 3 - first;
  const auto &entry = [&state](int i) -> const qlink::TConnectedStation & {
    return state.ConnectedStations[size_t(i)];
  };
  ASSERT_EQ(entry(first).NA, 0x1234);
  ASSERT_EQ(entry(second).NA, 0x0012) << "the second modem's address is not known yet";
  EXPECT_EQ(panel3()->text(), qlink::ConnectionStatusText(entry(first)));

  testsupport::StationSim &sim = simOf(second);
  sim.requests.clear();
  QTest::mouseClick(window->StationIcon(stationOf(second)), Qt::LeftButton);
  EXPECT_EQ(int(state.ActiveStationIndex), second);
  EXPECT_EQ(network::StationTables.ModifikovanyObjekt, stationOf(second));
  EXPECT_TRUE(panel3()->text().contains(QString::number(sim.config.SN))) << panel3()->text().toStdString();
  // Its address in the network is asked of that modem and then shown.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return entry(second).NA == 0x1234; }));
  EXPECT_TRUE(std::any_of(sim.requests.begin(), sim.requests.end(),
                          [](const testsupport::SimRequest &r) { return r.cls() == 1 && r.code() == 13; }));
  EXPECT_EQ(entry(second).IA, stationOf(second));
  EXPECT_EQ(panel3()->text(), qlink::ConnectionStatusText(entry(second)));

  QTest::mouseClick(window->StationIcon(stationOf(first)), Qt::LeftButton);
  EXPECT_EQ(int(state.ActiveStationIndex), first);
  EXPECT_EQ(panel3()->text(), qlink::ConnectionStatusText(entry(first)));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(KestunLinkTest, LinkDrivesTheTimeGauge) {
  auto *gauge = window->findChild<controls::TEnhGauge *>(S("BarGrafCasu"));
  ASSERT_NE(gauge, nullptr);
  qlink::ShowGaugeText(S("..."));
  EXPECT_EQ(gauge->Text(), S("..."));
  qlink::ConnectionHooks.SetTimeGaugeText(S("Wait"));
  EXPECT_EQ(gauge->Text(), S("Wait"));
  // Flat in its panel: no black frame around the bar, at either end.
  const QImage shown = gauge->Render();
  for (const QPoint at : {QPoint(0, 0), QPoint(shown.width() - 1, shown.height() - 1)})
    EXPECT_NE(shown.pixelColor(at), QColor(Qt::black)) << at.x();
}

TEST_F(KestunLinkTest, MenuOpensThePortSettingsAndTheTerminal) {
  bool shown = false;
  testsupport::AnswerModal<qlink::TfNasCom>([&](qlink::TfNasCom *d) {
    shown = true;
    d->reject();
  });
  trigger("Com1");
  EXPECT_TRUE(shown);
  shown = false;
  testsupport::AnswerModal<qlink::TfNasCom>([&](qlink::TfNasCom *d) {
    shown = true;
    d->reject();
  });
  QTest::mouseClick(window->findChild<QPushButton *>(S("SpeedButtonPort2")), Qt::LeftButton);
  EXPECT_TRUE(shown);

  qlink::TfMonCom terminal;  // created at start-up, shown on demand
  ASSERT_EQ(qlink::fMonCom, &terminal);
  trigger("MTerminal");
  EXPECT_TRUE(terminal.isVisible());
  terminal.close();
}

TEST_F(KestunLinkTest, EncryptionKeyIsTypedIntoTheSessionSettings) {
  core::Settings.AesKey.clear();
  testsupport::AnswerModal<qlink::TfAesKey>([](qlink::TfAesKey *d) {
    auto *edit = d->findChild<QLineEdit *>(S("eHodnota"));
    QTest::keyClicks(edit, S("AB"));
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  trigger("MSifrovani");
  EXPECT_EQ(core::Settings.AesKey, S("41420000000000000000000000000000"));

  bool shown = false;
  testsupport::AnswerModal<qlink::TfHesloSit>([&](qlink::TfHesloSit *d) {
    shown = true;
    QTest::mouseClick(d->findChild<QPushButton *>(S("bCancel")), Qt::LeftButton);
  });
  trigger("MPristupSit");
  EXPECT_TRUE(shown);
}

TEST_F(KestunLinkTest, PressOnStatusPanel3ListsTheServicePortStations) {
  bool opened = false;
  testsupport::AnswerModal<qlink::TfUdpSrvPort>([&](qlink::TfUdpSrvPort *d) {
    opened = true;
    d->reject();
  });
  QTest::mouseClick(panel3(), Qt::LeftButton);
  EXPECT_FALSE(opened);  // not on the service port: nothing opens

  core::Settings.ParPrenos.UdpIP = 0xFFFFFFFFu;
  core::Settings.ParPrenos.UdpPort = qlink::UdpServicePort;
  ASSERT_TRUE(qlink::IsUdpServicePortMode());
  QTest::mouseClick(panel3(), Qt::LeftButton);
  EXPECT_TRUE(opened);
  qlink::ReleaseServicePortWindow();
}

TEST_F(KestunLinkTest, StationPasswordNeedsAConnectedStation) {
  link.reset();  // the link gone: no station is connected
  qlink::ResetState();
  trigger("Zadnhesladostanice2");
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Station is not connected."));
}

// The main window's typed temporary station and the temporary station of a
// modem the network lacks share the rows behind the network's own. Whichever
// came first, restarting the identification (what station enrol, the port
// dialog's Ok, a TCP drop and carrier loss do) removes both, and once the
// modem is found again the combo and the map hold the same stations: the two
// of the network, the modem once and the typed station once.
class TemporaryRowsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    network::ClearNetwork();
    network::StationTables.Clear();
    network::Net().RememberedNaList.clear();
    network::Net().ChosenNaIndex = 0;
    qlink::InstallLinkView();
    network::InstallStationTablesView();  // a modem on the map is found there
    core::SetConfigFolder(dir.path());
    link = std::make_unique<testsupport::LiveLink>();
    ASSERT_TRUE(link->startUdp());
    const core::FCFG linkSettings = core::Settings;
    const QString net = dir.filePath(S("Temp.DBR"));
    ASSERT_TRUE(testnet::WriteNetwork(
        net, {{S("A"), S("Alpha"), 11, {{0x2345, 1, 0}}, S("16.00.00"), S("49.00.00")},
              {S("B"), S("Beta"), 12, {{0x2345, 2, 0}}, S("16.10.00"), S("49.05.00")}}));
    testsupport::WriteFile(dir.filePath(S("Tavrim.ini")), (S("AktuDBF=") + net + u'\n').toUtf8());
    window = std::make_unique<network::TKestun>();
    core::Settings = linkSettings;  // the window read its own settings file
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The network opened as "Open" does, which also shows the modem.
    core::Settings.AktuDbf = net;
    network::Dbf1.SetActive(false);
    network::Dbf1.Clear();
    network::Dbf1.SetTableName(net);
    window->Files()->OtevreniDBF();
    ASSERT_TRUE(window->NetworkOpen());
  }
  void TearDown() override {
    window.reset();
    link.reset();
    network::ClearNetwork();
    network::StationTables.Clear();
    core::SetConfigFolder(QString());
  }
  static QStringList Rows() {
    QStringList rows;
    for (int n = 1; n <= network::Stations().Count(); ++n) rows << network::Stations().Station(n).ComboRow();
    return rows;
  }

  testsupport::ViewsRemovedAtEnd views;
  QTemporaryDir dir;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<network::TKestun> window;
  testsupport::ScriptedDialogs dialogs;
};

TEST_P(TemporaryRowsTest, TypedAndConnectedTemporaryStationsStayInStep) {
  const bool typedFirst = GetParam();
  const QString modemRow = S("Connected:") + QString::number(link->sim.config.SN);
  const auto rowsText = [] { return Rows().join(u'|').toStdString(); };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Rows().filter(modemRow).size() == 1; })) << rowsText();
  if (typedFirst) {
    // The typed station comes before the modem is found.
    qlink::RemoveTemporaryStations();
    ASSERT_EQ(Rows().size(), 2) << rowsText();
    window->Interaction()->ZpracujStaniciLog(77);
    qlink::AddConnectedStationsToMap();
  } else {
    window->Interaction()->ZpracujStaniciLog(77);
  }
  ASSERT_EQ(Rows().size(), 4) << rowsText();
  ASSERT_EQ(window->TempStationIndex(), typedFirst ? 3 : 4);

  qlink::RestartIdentification();
  EXPECT_EQ(Rows().size(), 2) << rowsText();
  EXPECT_EQ(window->StationCount(), 2);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return qlink::State().ConnectionState == 3 && Rows().filter(modemRow).size() == 1; },
      testsupport::kLinkUpMs))
      << rowsText();
  const QStringList rows = Rows();
  ASSERT_EQ(rows.size(), 4) << rowsText();
  EXPECT_EQ(rows.filter(S("Station, IA=77")).size(), 1) << rowsText();
  EXPECT_EQ(window->StationCount(), 4);
  for (int i = 0; i < window->StationCount(); ++i) EXPECT_TRUE(window->StationImageVisible(i)) << i;
  const int typed = window->TempStationIndex();
  ASSERT_TRUE(typed == 3 || typed == 4) << typed;
  EXPECT_TRUE(rows[typed - 1].contains(S("IA=77"))) << rowsText();
  const int modemAt = typed == 3 ? 4 : 3;
  EXPECT_TRUE(rows[modemAt - 1].contains(modemRow)) << rowsText();
  EXPECT_EQ(window->SerialOf(modemAt - 1), qint32(link->sim.config.SN));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TemporaryRowsTest, ::testing::Bool());

}  // namespace

// The path drawn from the first modem to the second one, then requests put
// through the second modem (a click on its station) and the network opened
// again: the path starts at the second modem and names it once.
TEST_F(TwoModemsTest, ReopenedNetworkPathStartingAtTheOtherModemNamesItOnce) {
  using testsupport::S;
  const auto &state = qlink::State();
  const int first = int(state.ActiveStationIndex), second = 3 - first;
  const qint32 snFirst = qint32(state.ConnectedStations[size_t(first)].SN);
  const qint32 snSecond = qint32(state.ConnectedStations[size_t(second)].SN);
  // The second modem's station chosen by its IA typed, requests still
  // through the first.
  window->findChild<QComboBox *>(S("ZaklPopis"))->setFocus();
  QTest::keyClick(window->focusWidget(), Qt::Key(Qt::Key_0 + stationOf(second)));
  auto *typed = window->findChild<QLineEdit *>(S("DocasneLog"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return typed->isHidden(); }, 30000));
  ASSERT_EQ(network::StationTables.ModifikovanyObjekt, stationOf(second));
  ASSERT_EQ(int(state.ActiveStationIndex), first);
  window->findChild<QAction *>(S("Unicesta1"))->trigger();
  const auto path = [] {
    const auto &s = core::Settings;
    return QList<qint32>(s.UniCesta.begin(), s.UniCesta.begin() + s.PocUniCesta);
  };
  ASSERT_EQ(path(), (QList<qint32>{snFirst, snSecond}));
  QTest::mouseClick(window->StationIcon(stationOf(second)), Qt::LeftButton);
  ASSERT_EQ(int(state.ActiveStationIndex), second);
  dialogs.answerFile(core::Settings.AktuDbf);
  window->findChild<QAction *>(S("OtevriExist"))->trigger();
  EXPECT_EQ(path(), QList<qint32>{snSecond});
}
