#include "params/ui/tfparam.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/settingsfile.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "params/configblocks.h"
#include "params/configread.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

using testsupport::S;

namespace {

// "Configuration" started from the main window's dispatcher on the station
// the simulator plays, connected over UDP.
class ConfigurationFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetConfigFolder(dir.path());
    link = std::make_unique<testsupport::LiveLink>();
    ASSERT_TRUE(link->startUdp());
    const core::FCFG linkSettings = core::Settings;
    window = std::make_unique<network::TKestun>();
    core::Settings = linkSettings;  // the window read its own settings file
    qlink::InstallLinkView();
    network::InstallStationTablesView();
    network::TStationRecord station;
    station.SetComboRow(S("SIM\tSimulated\t1"));
    station.Serial = qint32(link->sim.config.SN);
    network::Stations().SetAll({station});
    network::Net().DbStationCount = network::Net().MapStationCount = 1;
    network::StationTables.ModifikovanyObjekt = 1;
    network::StationTables.ZaklPopisItemIndex = 0;
    network::TKestun::SetFunctionRoutine(1, &params::OpenParamsFromStation);
  }
  void TearDown() override {
    network::TKestun::SetFunctionRoutine(1, {});
    window.reset();
    link.reset();
    network::ClearNetwork();
    network::StationTables.Clear();
    core::SetConfigFolder(QString());
  }
  QTemporaryDir dir;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<network::TKestun> window;
  testsupport::ScriptedDialogs dialogs;
  testsupport::ViewsRemovedAtEnd views;
};

TEST_F(ConfigurationFunctionTest, ReadsTheConnectedStationAndShowsItsBlocks) {
  QByteArray basic(60, '\0');
  basic[47] = 24;  // module id
  const QByteArray reply = QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) +
                           basic + QByteArray::fromHex("2104000901AA") + QByteArray::fromHex("A0");
  link->sim.setAnswer(1, 5, reply);

  QStringList rows;
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    auto *grid = f->findChild<QTableWidget *>(S("GridVF"));
    for (int r = 0; r < grid->rowCount(); ++r)
      rows << grid->item(r, 0)->text() + u'/' + grid->item(r, 1)->text();
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  window->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(0);
  window->CSeznamFunkciDblClick();

  EXPECT_EQ(rows, (QStringList{S("Basic/60"), S("Port1/4")}));
  const auto sent = link->requestsOf(5);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].frame.data.toHex(), QByteArray("0105107080"
                                                   "21ffff22ffff23ffff"
                                                   "400000"
                                                   "313233"));
  EXPECT_EQ(params::LastConfigRead.ModuleId, 24);
  EXPECT_EQ(params::PortConfigBlocks[0][0], 0x01);
  EXPECT_EQ(params::PortConfigBlocks[0][1], 0xAA);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_FALSE(core::FunctionRunning);
}

TEST(ConfigSections, ACutSectionEndsTheWalk) {
  const quint8 reply[] = {0, 1, 5, 0, 0, 0x70, 2, 9, 9, 0x10, 50, 1, 2};
  params::TConfigRead read;
  params::DecodeConfigSections(reply, int(sizeof reply) - 1, 5, read);
  EXPECT_EQ(read.ExtendedLength, 2);
  EXPECT_EQ(read.BasicLength, 0);
  EXPECT_EQ(read.Sections.size(), 1);
}

}  // namespace
