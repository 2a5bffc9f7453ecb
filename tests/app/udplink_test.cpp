// The program's link to simulated stations over real UDP, through what the
// start sequence wires: the main window's port dialog, the connection
// machine and the stations it finds on the main window's map.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/startfixture.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "core/fcfg.h"
#include "core/ui/windowtable.h"
#include "link/connectedstations.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/tudpsock.h"
#include "link/ui/tfnascom.h"
#include "network/networkfixture.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/smalldialogs.h"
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
  QAction *Action(const char *name) {
    return windows->mainWindow()->findChild<QAction *>(QString::fromLatin1(name));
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
  // "&Communication port" of the main window: UDP to the address, Ok.
  void ChooseUdp(const char *ip, quint16 port) {
    const quint32 address = QHostAddress(QString::fromLatin1(ip)).toIPv4Address();
    testsupport::AnswerModal<qlink::TfNasCom>([address, port](qlink::TfNasCom *d) {
      QTest::mouseClick(d->findChild<QRadioButton *>(S("rTypPortu1")), Qt::LeftButton);
      d->findChild<controls::TIPEdit *>(S("eUDPIP"))->setLong(address);
      auto *edit = d->findChild<controls::TNumEdit *>(S("eUDPPort"));
      edit->selectAll();
      QTest::keyClicks(edit, QString::number(port));
      QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    });
    Action("Com1")->trigger();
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
  ASSERT_TRUE(WaitUntil([] { return IdentifiedAs(0x400011); }, 10000)) << qlink::StatusPanel3().toStdString();
  EXPECT_EQ(qlink::fKomun->UDPSocket->BoundPort(), a.udpPort());
  EXPECT_TRUE(WaitUntil([] { return qlink::StatusPanel3().contains(QString::number(0x400011)); }, 5000))
      << qlink::StatusPanel3().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return ComboRows().join(u'|').contains(S("Connected:4194321")); }, 5000))
      << ComboRows().join(u'|').toStdString();

  ChooseUdp("127.0.0.3", b.udpPort());
  ASSERT_TRUE(WaitUntil([] { return IdentifiedAs(0x400022); }, 10000)) << qlink::StatusPanel3().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return ComboRows().join(u'|').contains(S("Connected:4194338")); }, 5000))
      << ComboRows().join(u'|').toStdString();
  EXPECT_FALSE(ComboRows().join(u'|').contains(S("Connected:4194321")));
  EXPECT_EQ(ComboRows().size(), 1);
}

// "Next station" in serial-number addressing while the identified modem is
// a temporary station: the station typed by its serial number joins it on
// the map, and the path runs from the modem to it.
TEST_F(UdpLink, NextStationRunsThePathFromTheIdentifiedModem) {
  StationSim a;
  Identity(a, 0x400011, 11);
  ASSERT_TRUE(a.startUdp(0, QHostAddress(S("127.0.0.2"))));
  WriteSettings();
  CreateWindows();
  ChooseUdp("127.0.0.2", a.udpPort());
  ASSERT_TRUE(WaitUntil([] { return IdentifiedAs(0x400011); }, 10000)) << qlink::StatusPanel3().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return ComboRows().size() == 1; }, 5000));
  ASSERT_TRUE(qlink::SnPathMode);

  auto *main = qobject_cast<network::TKestun *>(windows->mainWindow());
  ASSERT_NE(main, nullptr);
  QTest::mouseDClick(main->findChild<QComboBox *>(S("CDruhAdr")), Qt::LeftButton);
  ASSERT_EQ(core::Settings.DruhAdresovani, core::Uni);
  main->Interaction()->PopupAt({10, 10});
  main->Interaction()->MenuPlocha()->hide();
  ASSERT_TRUE(Action("ZadStan1")->isEnabled());
  testsupport::AnswerModal<network::TfZadStan>([](network::TfZadStan *d) {
    for (auto [name, text] : {std::pair{"EditLog", "9"}, std::pair{"EditUni", "70001"}}) {
      auto *edit = d->findChild<QLineEdit *>(QString::fromLatin1(name));
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Backspace);
      QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  Action("ZadStan1")->trigger();
  ASSERT_EQ(ComboRows().size(), 2) << ComboRows().join(u'|').toStdString();
  EXPECT_TRUE(ComboRows()[0].contains(S("Connected:4194321")));
  EXPECT_EQ(ComboRows()[1], S("70001\tStation, SN=70001\t9"));
  EXPECT_EQ(network::StationTables.ModifikovanyObjekt, 2);
  const auto &s = core::Settings;
  EXPECT_EQ(QList<qint32>(s.UniCesta.begin(), s.UniCesta.begin() + s.PocUniCesta),
            (QList<qint32>{0x400011, 70001}));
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
        10000);
  };
  enrol();
  ASSERT_TRUE(identified(2)) << int(qlink::State().ConnectedCount) << " stations; requests seen "
                             << known.requests.size() << ", " << unknown.requests.size();
  ASSERT_TRUE(WaitUntil([&] { return ComboRows().size() == 3; }, 5000))
      << ComboRows().join(u'|').toStdString();
  EXPECT_EQ(ComboRows().mid(0, 2), dbRows);
  EXPECT_TRUE(ComboRows()[2].contains(S("Connected:4194354"))) << ComboRows()[2].toStdString();

  enrol();  // the same two again: still one temporary station
  ASSERT_TRUE(identified(2));
  ASSERT_TRUE(WaitUntil([&] { return ComboRows().size() == 3; }, 5000))
      << ComboRows().join(u'|').toStdString();
  EXPECT_EQ(ComboRows().mid(0, 2), dbRows);

  unknown.stop();
  enrol();
  ASSERT_TRUE(identified(1));
  ASSERT_TRUE(WaitUntil([&] { return ComboRows() == dbRows; }, 5000)) << ComboRows().join(u'|').toStdString();
  EXPECT_FALSE(qlink::SnPathMode);
}

}  // namespace
