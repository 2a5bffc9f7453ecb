// The program's link to simulated stations over real UDP, through what the
// start sequence wires: the main window's port dialog, the connection
// machine and the stations it finds on the main window's map.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "app/startfixture.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "core/fcfg.h"
#include "core/ui/textviewer.h"
#include "core/ui/tfnastav.h"
#include "core/ui/windowtable.h"
#include "link/connectedstations.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/tudpsock.h"
#include "link/ui/tfnascom.h"
#include "network/linkmatrix.h"
#include "network/networkfixture.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/smalldialogs.h"
#include "network/ui/tftrideni.h"
#include "routing/ui/tfpret.h"
#include "support/modalanswer.h"
#include "support/sourcedir.h"
#include "support/stationsim.h"
#include "support/testutil.h"

namespace {

using testsupport::S;
using testsupport::StationSim;
using testsupport::WaitUntil;

class UdpLink : public apptest::StartSequence {
 protected:
  static void Identity(StationSim &sim, quint32 sn, quint16 ia) {
    sim.config.SN = sn;
    sim.config.NA = 0x2345;
    sim.config.IA = ia;
    sim.config.ModuleId = 6;
  }
  // Tavrim.ini of the test's folder: the sample modules, and the rest.
  void WriteSettings(const QString &more = QString()) {
    testsupport::WriteFile(
        dir.filePath(S("Tavrim.ini")),
        (S("AdresarKONFIG=") + qxtest::SourcePath("/data/config\nTimeOutUDP= 1000\n") + more).toUtf8());
  }
  // The station combo's rows (shortcut, name, IA list).
  static QStringList ComboRows() {
    QStringList rows;
    for (int n = 1; n <= network::Stations().Count(); ++n) rows << network::Stations().Station(n).ComboRow();
    return rows;
  }
  static const qlink::TConnectedStation &Active() {
    return qlink::State().ConnectedStations[size_t(qlink::State().ActiveStationIndex)];
  }
  static bool IdentifiedAs(quint32 sn) {
    return qlink::State().ConnectionState == 3 && Active().Valid && quint32(Active().SN) == sn;
  }
  // The modem a (0x400011) identified on UDP, serial-number addressing
  // chosen with a double click, then "Next station" from the map's popup
  // with these fields typed and Ok.
  void TypeNextStation(StationSim &a, const QList<std::pair<const char *, QString>> &typed) {
    Identity(a, 0x400011, 11);
    ASSERT_TRUE(a.startUdp(0, QHostAddress(S("127.0.0.2"))));
    WriteSettings();
    CreateWindows();
    ChooseUdp("127.0.0.2", a.udpPort());
    ASSERT_TRUE(WaitUntil([] { return IdentifiedAs(0x400011); })) << qlink::StatusPanel3().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return ComboRows().size() == 1; }));
    ASSERT_TRUE(qlink::SnPathMode);

    auto *main = qobject_cast<network::TKestun *>(windows->mainWindow());
    ASSERT_NE(main, nullptr);
    QTest::mouseDClick(main->findChild<QComboBox *>(S("CDruhAdr")), Qt::LeftButton);
    ASSERT_EQ(core::Settings.DruhAdresovani, core::Uni);
    main->Interaction()->PopupAt({10, 10});
    main->Interaction()->MenuPlocha()->hide();
    ASSERT_TRUE(Action("ZadStan1")->isEnabled());
    testsupport::AnswerModal<network::TfZadStan>([&typed](network::TfZadStan *d) {
      for (const auto &[name, text] : typed) {
        auto *edit = d->findChild<QLineEdit *>(QString::fromLatin1(name));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
      }
      QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    });
    Action("ZadStan1")->trigger();
  }
};

// Ok in the port dialog after switching to UDP identifies the station at
// the typed address; switching to another station identifies that one, and
// the map follows: the modem the network lacks is its temporary station.
TEST_F(UdpLink, PortDialogOkIdentifiesTheStationOnTheNewPort) {
  StationSim a, b;
  Identity(a, 0x400011, 11);
  Identity(b, 0x400022, 22);
  ASSERT_TRUE(a.startUdp(0, QHostAddress(S("127.0.0.2"))));
  ASSERT_TRUE(b.startUdp(0, QHostAddress(S("127.0.0.3"))));
  WriteSettings();
  CreateWindows();
  ASSERT_NE(Action("Com1"), nullptr);

  ChooseUdp("127.0.0.2", a.udpPort());
  ASSERT_TRUE(WaitUntil([] { return IdentifiedAs(0x400011); })) << qlink::StatusPanel3().toStdString();
  EXPECT_EQ(qlink::fKomun->UDPSocket->BoundPort(), a.udpPort());
  EXPECT_TRUE(WaitUntil([] { return qlink::StatusPanel3().contains(QString::number(0x400011)); }))
      << qlink::StatusPanel3().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return ComboRows().join(u'|').contains(S("Connected:4194321")); }))
      << ComboRows().join(u'|').toStdString();

  ChooseUdp("127.0.0.3", b.udpPort());
  ASSERT_TRUE(WaitUntil([] { return IdentifiedAs(0x400022); })) << qlink::StatusPanel3().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return ComboRows().join(u'|').contains(S("Connected:4194338")); }))
      << ComboRows().join(u'|').toStdString();
  EXPECT_FALSE(ComboRows().join(u'|').contains(S("Connected:4194321")));
  EXPECT_EQ(ComboRows().size(), 1);
}

// "Next station" in serial-number addressing while the identified modem is
// a temporary station: the station typed by its serial number joins it on
// the map, and the path runs from the modem to it.
// A settings file whose UDP address was written as a signed 32-bit number
// (192.168.1.10 as -1062731510): the started program's link goes to that
// address, not to the broadcast address, and its end saves it as it was. A
// port past 16 bits is kept in the file but is no port of the link (70000
// would be port 4464).
TEST_F(UdpLink, AnAddressWrittenSignedIsTheLinksAddressAndIsSavedBack) {
  WriteSettings(S("RS232=1,0,0,0,0,0,-1062731510,70000,0,0\n"));
  CreateWindows();
  ASSERT_TRUE(qlink::fKomun);
  const qlink::TUDPSock &udp = *qlink::fKomun->UDPSocket;
  EXPECT_EQ(udp.RemoteHostIP(), QHostAddress(S("192.168.1.10")).toIPv4Address());
  EXPECT_EQ(udp.RemoteHost(), S("192.168.1.10"));
  EXPECT_EQ(udp.LocalPort(), 0);
  EXPECT_EQ(udp.RemotePort(), 0);
  windows.reset();  // the program's end saves the settings
  QFile ini(dir.filePath(S("Tavrim.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray saved = ini.readAll();
  EXPECT_TRUE(saved.contains("\r\nRS232=1,0,0,0,0,0,3232235786,70000,0,0\r\n")) << saved.constData();
}

TEST_F(UdpLink, NextStationRunsThePathFromTheIdentifiedModem) {
  StationSim a;
  ASSERT_NO_FATAL_FAILURE(TypeNextStation(a, {{"EditLog", S("9")}, {"EditUni", S("70001")}}));
  ASSERT_EQ(ComboRows().size(), 2) << ComboRows().join(u'|').toStdString();
  EXPECT_TRUE(ComboRows()[0].contains(S("Connected:4194321")));
  EXPECT_EQ(ComboRows()[1], S("70001\tStation, SN=70001\t9"));
  EXPECT_EQ(network::StationTables.ModifikovanyObjekt, 2);
  const auto &s = core::Settings;
  EXPECT_EQ(QList<qint32>(s.UniCesta.begin(), s.UniCesta.begin() + s.PocUniCesta),
            (QList<qint32>{0x400011, 70001}));
}

// The serial number of the identified modem itself typed in "Next
// station": it is chosen, and no path names it twice.
TEST_F(UdpLink, NextStationOfTheIdentifiedModemSetsNoPath) {
  StationSim a;
  ASSERT_NO_FATAL_FAILURE(TypeNextStation(a, {{"EditUni", QString::number(0x400011)}}));
  ASSERT_EQ(ComboRows().size(), 1) << ComboRows().join(u'|').toStdString();
  EXPECT_EQ(network::StationTables.ModifikovanyObjekt, 1);
  const auto &s = core::Settings;
  EXPECT_EQ(QList<qint32>(s.UniCesta.begin(), s.UniCesta.begin() + s.PocUniCesta), QList<qint32>{});
}

// Two modems answer the broadcast: the one of the open network is its
// database station, the other a temporary one. A second identification
// keeps it temporary; once it is gone from the link, exactly it goes and
// every database row stays.
TEST_F(UdpLink, MixedModemListKeepsTheDatabaseRowsAndRemovesTheTemporaryStation) {
  StationSim known, unknown;
  Identity(known, 0x400031, 1);
  Identity(unknown, 0x400032, 9);
  known.config.Ip = QHostAddress(S("127.0.0.2"));
  unknown.config.Ip = QHostAddress(S("127.0.0.3"));
  ASSERT_TRUE(known.startUdp(0, QHostAddress(QHostAddress::AnyIPv4)));
  const quint16 port = known.udpPort();
  ASSERT_TRUE(unknown.startUdp(port, QHostAddress(QHostAddress::AnyIPv4)));

  const quint16 na = 0x2345;
  const QString net = dir.filePath(S("Mixed.DBR"));
  ASSERT_TRUE(testnet::WriteNetwork(
      net, {{S("A"), S("Alpha"), 0x400031, {{na, 1, 0}}, S("16.00.00"), S("49.00.00")},
            {S("B"), S("Beta"), 0x400040, {{na, 2, 0}}, S("16.10.00"), S("49.05.00")}}));
  // UDP to a broadcast address; the program's own end on a free port. The
  // loopback's broadcast address reaches both stations on any host, with or
  // without a route for 255.255.255.255.
  WriteSettings(S("AktuDBF=%1\nRS232=1,0,0,0,0,0,4294967295,0,0,0\n").arg(net));
  CreateWindows();
  const QStringList dbRows = ComboRows();
  ASSERT_EQ(dbRows.size(), 2);
  ASSERT_TRUE(qlink::fKomun->UDPSocket->Bound());
  qlink::fKomun->UDPSocket->SetRemoteHostIP(QHostAddress(S("127.255.255.255")).toIPv4Address());
  qlink::fKomun->UDPSocket->SetRemotePort(port);

  auto enrol = [&] {
    ASSERT_TRUE(qlink::ConnectionHooks.StationEnrol);
    qlink::ConnectionHooks.StationEnrol();
  };
  auto identified = [](int count) {
    return WaitUntil(
        [count] { return qlink::State().ConnectionState == 3 && qlink::State().ConnectedCount == count; },
        testsupport::kLinkUpMs);
  };
  enrol();
  ASSERT_TRUE(identified(2)) << int(qlink::State().ConnectedCount) << " stations; requests seen "
                             << known.requests.size() << ", " << unknown.requests.size();
  ASSERT_TRUE(WaitUntil([&] { return ComboRows().size() == 3; })) << ComboRows().join(u'|').toStdString();
  EXPECT_EQ(ComboRows().mid(0, 2), dbRows);
  EXPECT_TRUE(ComboRows()[2].contains(S("Connected:4194354"))) << ComboRows()[2].toStdString();

  enrol();  // the same two again: still one temporary station
  ASSERT_TRUE(identified(2));
  ASSERT_TRUE(WaitUntil([&] { return ComboRows().size() == 3; })) << ComboRows().join(u'|').toStdString();
  EXPECT_EQ(ComboRows().mid(0, 2), dbRows);

  unknown.stop();
  enrol();
  ASSERT_TRUE(identified(1));
  ASSERT_TRUE(WaitUntil([&] { return ComboRows() == dbRows; })) << ComboRows().join(u'|').toStdString();
  EXPECT_FALSE(qlink::SnPathMode);
}

}  // namespace

namespace {

// Modems the open network lacks are the link's temporary stations; a station
// typed by its interface address is the main window's own. Each path that
// takes the link's stations off the map and puts them back removes and
// restores exactly its own rows: afterwards the combo and the map hold the
// same stations, the typed station once and still the main window's, the
// modem on the link once, and the current station is still the one chosen.
class TemporaryStations : public UdpLink {
 protected:
  void SetUp() override {
    UdpLink::SetUp();
    Identity(first, 0x400051, 51);
    Identity(second, 0x400052, 52);
    // The network's own address: the link asks no alias, whose answer would
    // make the modem the current station at a moment of its own.
    const quint16 na = 0x8001;
    first.config.NA = second.config.NA = na;
    first.config.Ip = QHostAddress(S("127.0.0.2"));
    second.config.Ip = QHostAddress(S("127.0.0.3"));
    ASSERT_TRUE(first.startUdp(0, QHostAddress(QHostAddress::AnyIPv4)));
    port = first.udpPort();
    const QString net = dir.filePath(S("Temp.DBR"));
    ASSERT_TRUE(testnet::WriteNetwork(
        net, {{S("B"), S("Beta"), 0x400061, {{na, 2, 0}}, S("16.10.00"), S("49.05.00")},
              {S("A"), S("Alpha"), 0x400062, {{na, 1, 0}}, S("16.00.00"), S("49.00.00")}}));
    WriteSettings(S("AktuDBF=%1\nRS232=1,0,0,0,0,0,4294967295,0,0,0\nZobrazeniCar=1\n").arg(net));
    CreateWindows();
    main = qobject_cast<network::TKestun *>(windows->mainWindow());
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(ComboRows().size(), 2);
    ASSERT_TRUE(qlink::fKomun->UDPSocket->Bound());
    qlink::fKomun->UDPSocket->SetRemoteHostIP(QHostAddress(S("127.255.255.255")).toIPv4Address());
    qlink::fKomun->UDPSocket->SetRemotePort(port);
    ASSERT_TRUE(qlink::ConnectionHooks.StationEnrol);
    qlink::ConnectionHooks.StationEnrol();
    ASSERT_TRUE(WaitUntil([] { return IdentifiedAs(0x400051); })) << qlink::StatusPanel3().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Count(Modem(first)) == 1; })) << Text();
  }
  static QString Modem(const StationSim &sim) { return S("Connected:") + QString::number(sim.config.SN); }
  static int Count(const QString &part) { return int(ComboRows().filter(part).size()); }
  static std::string Text() { return ComboRows().join(u'|').toStdString(); }
  // The second modem announces itself while the first one's row is shown.
  void SecondModemAnnounces() {
    ASSERT_TRUE(second.startUdp(port, QHostAddress(QHostAddress::AnyIPv4)));
    second.setUdpPeer(QHostAddress(QHostAddress::LocalHost), qlink::fKomun->UDPSocket->BoundPort());
    second.sendServiceMessage(testsupport::SimTransport::Udp);
    ASSERT_TRUE(WaitUntil([&] { return Count(Modem(second)) == 1; })) << Text();
  }
  int Current() const { return network::StationTables.ModifikovanyObjekt.value_or(0); }
  // The map as the combo: every row a station with its icon shown, the typed
  // station once and the main window's, and each modem of Modems once,
  // carrying its serial number.
  void ExpectInStep(const QList<const StationSim *> &modems) {
    const QStringList rows = ComboRows();
    EXPECT_EQ(rows.size(), 3 + modems.size()) << Text();
    EXPECT_EQ(main->StationCount(), rows.size());
    EXPECT_EQ(main->findChild<QComboBox *>(S("ZaklPopis"))->count(), rows.size());
    for (int i = 0; i < main->StationCount(); ++i) EXPECT_TRUE(main->StationImageVisible(i)) << i;
    EXPECT_EQ(rows.filter(S("Station, IA=77")).size(), 1) << Text();
    const int typed = main->TempStationIndex();
    ASSERT_TRUE(typed >= 1 && typed <= rows.size()) << typed;
    EXPECT_TRUE(rows[typed - 1].contains(S("IA=77"))) << Text();
    EXPECT_EQ(rows.filter(S("Connected:")).size(), modems.size()) << Text();
    for (const StationSim *m : modems) {
      ASSERT_EQ(Count(Modem(*m)), 1) << Text();
      for (int row = 0; row < rows.size(); ++row)
        if (rows[row].contains(Modem(*m))) EXPECT_EQ(main->SerialOf(row), qint32(m->config.SN));
    }
    EXPECT_GE(Current(), 1);
    EXPECT_LE(Current(), rows.size());
  }
  // The interleaved rows: the first modem, the typed station, the second modem.
  void Interleave() {
    main->Interaction()->ZpracujStaniciLog(77);
    ASSERT_NO_FATAL_FAILURE(SecondModemAnnounces());
    ASSERT_EQ(ComboRows().size(), 5) << Text();
    ASSERT_TRUE(ComboRows()[2].contains(Modem(first))) << Text();
    ASSERT_TRUE(ComboRows()[3].contains(S("IA=77"))) << Text();
    ASSERT_TRUE(ComboRows()[4].contains(Modem(second))) << Text();
    ASSERT_EQ(main->TempStationIndex(), 4);
    // The announced modem became the current station; typed again, the
    // typed station is.
    main->Interaction()->ZpracujStaniciLog(77);
    ASSERT_EQ(ComboRows().size(), 5) << Text();
    ASSERT_EQ(Current(), 4);
  }

  StationSim first, second;
  quint16 port = 0;
  network::TKestun *main = nullptr;
};

// The FRET display switch, "Use station shift" and a new map grid in
// "&Properties" take the link's stations off the map, redraw it and put the
// modem on the link back.
TEST_F(TemporaryStations, InterleavedRowsSurviveTheFretSwitchStationShiftAndGrid) {
  ASSERT_NO_FATAL_FAILURE(Interleave());
  QTest::mouseClick(main->findChild<QToolButton *>(S("butRetr2")), Qt::LeftButton);
  ASSERT_EQ(core::Settings.ParObec.kSpojeRetrTab, 1);
  // The first modem is no longer the one on the link: it goes; the second
  // one (which announced itself) comes back.
  ExpectInStep({&second});
  EXPECT_EQ(Current(), main->TempStationIndex());

  Action("MPouzitPosuny")->trigger();
  ExpectInStep({&second});
  EXPECT_EQ(Current(), main->TempStationIndex());

  bool changed = false;
  testsupport::AnswerModal<core::TfNastav>([&](core::TfNastav *d) {
    auto *gridX = d->findChild<QLineEdit *>(S("eRastrX"));
    ASSERT_NE(gridX, nullptr);
    gridX->setText(QString::number(core::Settings.Rastr.x + 20));
    changed = true;
    QTest::mouseClick(d->findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
  });
  main->menuCinnostProgAction->trigger();
  ASSERT_TRUE(changed);
  ExpectInStep({&second});
  EXPECT_EQ(Current(), main->TempStationIndex());

  // The typed station is still the main window's: the next address typed
  // takes its row.
  main->Interaction()->ZpracujStaniciLog(78);
  EXPECT_EQ(Count(S("IA=78")), 1) << Text();
  EXPECT_EQ(Count(S("IA=77")), 0) << Text();
  EXPECT_EQ(ComboRows().size(), 4) << Text();
}

// Resizing the main window lays the database stations out again on the new
// canvas; the modem on the link and the typed station have no geographic
// position and stay at the free places they were given, apart.
TEST_F(TemporaryStations, WindowResizeLeavesTheTemporaryStationsWhereTheyWerePut) {
  main->Interaction()->ZpracujStaniciLog(77);
  const QStringList rows = ComboRows();
  ASSERT_EQ(rows.size(), 4) << Text();
  ASSERT_TRUE(rows[2].contains(Modem(first))) << Text();
  ASSERT_EQ(main->TempStationIndex(), 4);
  const QPoint modem = main->StationImage(2).center(), typed = main->StationImage(3).center();
  ASSERT_NE(modem, typed);

  main->resize(700, 500);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  for (const QSize size : {QSize(1000, 760), QSize(640, 480)}) {
    SCOPED_TRACE(size.width());
    const QPoint database = main->StationImage(0).center();
    main->resize(size);
    // The database stations moved with the canvas: the layout ran.
    ASSERT_TRUE(WaitUntil([&] { return main->StationImage(0).center() != database; }));
    EXPECT_EQ(main->StationImage(2).center(), modem);
    EXPECT_EQ(main->StationImage(3).center(), typed);
    EXPECT_TRUE(main->StationImageVisible(2));
    EXPECT_TRUE(main->StationImageVisible(3));
  }
  EXPECT_EQ(ComboRows(), rows);
}

// Build FRET's Ok stores the tables, redraws the map and puts the modem on
// the link back.
TEST_F(TemporaryStations, InterleavedRowsSurviveBuildFretOk) {
  ASSERT_NO_FATAL_FAILURE(Interleave());
  network::RelayLinkMatrix(1, 2) = network::RelayLinkMatrix(2, 1) = 1;
  network::RelayPathMatrix(1, 2) = network::RelayPathMatrix(2, 1) = 1;
  const bool built = RunBuildFret("butUlozit");
  if (core::fView) core::fView->close();
  ASSERT_TRUE(built) << dialogs.messages.size();
  ExpectInStep({&second});
}

// The sample network, a modem it lacks on the link and a station typed by
// its address, the current one. Build FRET's Save redraws the map, and so
// does each FRET switch after it: the typed station stays the current one,
// in the combo and in the number beside it, and the modem stays on the map.
TEST_F(UdpLink, BuildFretSaveAndTheFretSwitchAfterItKeepTheTypedStationCurrent) {
  StationSim modem;
  modem.config.SN = 50099;
  modem.config.NA = 0x1234;  // the sample's own: no alias is asked
  modem.config.IA = 21;
  modem.config.ModuleId = 24;
  ASSERT_TRUE(modem.startUdp(0, QHostAddress(S("127.0.0.2"))));
  const QString sample = dir.filePath(S("Sample.DBR"));
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), sample));
  WriteSettings(S("AktuDBF=%1\nZobrazeniCar=1\n").arg(sample));
  CreateWindows();
  auto *main = qobject_cast<network::TKestun *>(windows->mainWindow());
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(ComboRows().size(), 20);
  ChooseUdp("127.0.0.2", modem.udpPort());
  ASSERT_TRUE(WaitUntil([] { return IdentifiedAs(50099); })) << qlink::StatusPanel3().toStdString();
  ASSERT_TRUE(WaitUntil([] { return ComboRows().filter(S("Connected:50099")).size() == 1; }))
      << ComboRows().join(u'|').toStdString();
  main->Interaction()->ZpracujStaniciLog(77);

  auto *combo = main->findChild<QComboBox *>(S("ZaklPopis"));
  auto *number = main->findChild<controls::TNumEdit *>(S("ModifikovanyObjekt"));
  const auto typedIsCurrent = [&](const char *after) {
    SCOPED_TRACE(after);
    const QStringList rows = ComboRows();
    EXPECT_EQ(rows.size(), 22) << rows.join(u'|').toStdString();
    EXPECT_EQ(rows.filter(S("Connected:50099")).size(), 1) << rows.join(u'|').toStdString();
    const int typed = main->TempStationIndex();
    ASSERT_TRUE(typed > 20 && typed <= rows.size()) << typed;
    EXPECT_TRUE(rows[typed - 1].contains(S("IA=77"))) << rows[typed - 1].toStdString();
    EXPECT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), typed);
    EXPECT_EQ(combo->currentIndex(), typed - 1);
    EXPECT_EQ(combo->currentText(), S("77"));
    EXPECT_EQ(number->Value(), typed);
  };
  typedIsCurrent("typed");

  const bool saved = RunBuildFret("butUlozit");
  if (core::fView) core::fView->close();
  ASSERT_TRUE(saved) << dialogs.messages.size();
  typedIsCurrent("Build FRET saved");

  // The switch shows the other kind of links and back, each time redrawn.
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    const int kind = core::Settings.ParObec.kSpojeRetrTab;
    QToolButton *shown = main->findChild<QToolButton *>(S("ButRetr"));
    if (!shown->isVisibleTo(main)) shown = main->findChild<QToolButton *>(S("butRetr2"));
    ASSERT_TRUE(shown->isVisibleTo(main));
    QTest::mouseClick(shown, Qt::LeftButton);
    ASSERT_NE(core::Settings.ParObec.kSpojeRetrTab, kind);
    typedIsCurrent("FRET switch");
  }
}

class SortWithTemporaryStations : public TemporaryStations, public ::testing::WithParamInterface<bool> {};

// "Sort by" reads the sorted network again: the modem on the link and the
// typed station come back, whichever stood first, and the typed station
// stays the current one.
TEST_P(SortWithTemporaryStations, SortByKeepsTheModemAndTheTypedStation) {
  if (GetParam()) {
    // The typed station before the modem's row.
    qlink::RemoveTemporaryStations();
    main->Interaction()->ZpracujStaniciLog(77);
    qlink::AddConnectedStationsToMap();
  } else {
    main->Interaction()->ZpracujStaniciLog(77);
  }
  ASSERT_EQ(ComboRows().size(), 4) << Text();
  ASSERT_EQ(Current(), main->TempStationIndex());
  bool sorted = false;
  testsupport::AnswerModal<network::TfTrideni>([&](network::TfTrideni *d) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return d->AkceUkoncena; }));
    sorted = true;
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  Action("MSetridNazvy")->trigger();
  ASSERT_TRUE(sorted);
  const QStringList rows = ComboRows();
  ASSERT_GE(rows.size(), 2) << Text();
  EXPECT_TRUE(rows[0].startsWith(S("A\t"))) << Text();
  EXPECT_TRUE(rows[1].startsWith(S("B\t"))) << Text();
  ExpectInStep({&first});
  EXPECT_EQ(Current(), main->TempStationIndex());
}

INSTANTIATE_TEST_SUITE_P(BothOrders, SortWithTemporaryStations, ::testing::Bool());

}  // namespace
