#include "network/ui/kestunlink.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "controls/ui/tenhgauge.h"
#include "core/fcfg.h"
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
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using testsupport::S;

namespace {

class KestunLinkTest : public kestuntest::LinkedWindowTest {
 protected:
  void SetUp() override {
    // Temporary stations an earlier test's modem left behind (not part of
    // the link's resettable state).
    qlink::SnPathMode = false;
    qlink::FirstTempRow = 0;
    qlink::TempConnectedCount = 0;
    qlink::ReselectPending = false;
    LinkedWindowTest::SetUp();
  }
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
  EXPECT_TRUE(testsupport::WaitUntil([&] { return panel3()->text() == expected; }, 5000))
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
  EXPECT_TRUE(testsupport::WaitUntil([] { return network::StationTables.ModifikovanyObjekt == 2; }, 5000));
  EXPECT_EQ(window->findChild<QComboBox *>(S("ZaklPopis"))->currentIndex(), 1);
  network::ClearNetwork();
  network::StationTables.Clear();
}

TEST_F(KestunLinkTest, LinkDrivesTheTimeGauge) {
  auto *gauge = window->findChild<controls::TEnhGauge *>(S("BarGrafCasu"));
  ASSERT_NE(gauge, nullptr);
  qlink::ShowGaugeText(S("..."));
  EXPECT_EQ(gauge->Text(), S("..."));
  qlink::ConnectionHooks.SetTimeGaugeText(S("Wait"));
  EXPECT_EQ(gauge->Text(), S("Wait"));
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

}  // namespace
