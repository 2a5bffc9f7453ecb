// Tables written into stations: the program's link against the station
// simulator over UDP, byte-exact requests and the run's bookkeeping.
#include "routing/tabletransfer.h"

#include <gtest/gtest.h>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"
#include "support/simconfig.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using namespace routing;

namespace {

using testsupport::H;

// A record's hex text with its check byte (computed here on its own).
QByteArray withCheck(const QByteArray &bytes) {
  int sum = 0;
  for (char c : bytes) sum += quint8(c);
  return (bytes + char((256 - sum % 256) % 256)).toHex().toUpper();
}

class TableTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    link = std::make_unique<testsupport::LiveLink>();
    core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    params::ClearModuleTable();
    params::TVlastnostiPar state;
    ASSERT_TRUE(params::LoadModuleTable(state));
    params::ResetImageState();
    ASSERT_TRUE(link->startUdp());
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    net.setRows({u"A1\tOne\t5"_qs, u"B2\tTwo\t6"_qs}, {0x400101, 0x400102});
    net.naIa = {5, 6};
    net.activeNa = 0x8001;
    net.itemIndex = 0;
    network::Net().ActiveNa = 0x8001;
    network::Dbf1.Clear();
    network::Dbf1.SetActive(true);
    for (int i = 0; i < 2; ++i) {
      network::Dbf1.Add();
      network::Dbf1.SetPol("VF", "MODUL", "6");  // QX-200E: two serial ports, one Ethernet port
    }
    link->sim.setStatusReplies(1, 6, {0});
    cfg.stamp = H("5aa5");
    cfg.basic = QByteArray(120, '\0');
    cfg.basic[params::ModuleTypeIdByte - 1] = 1;  // QX-100
  }
  void TearDown() override {
    network::Dbf1.Clear();
    network::ClearNetwork();
    params::RelayTableList.clear();
    params::RoutingTableList.clear();
    params::ResetImageState();
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    params::ClearModuleTable();
    link.reset();
  }

  TTransferView view() {
    TTransferView v;
    v.AddLine = [this](const QString &l) { memo << l; };
    v.AppendToLastLine = [this](const QString &t) { memo.last() += t; };
    v.SetFunctionState = [this](int p) { functionState = p; };
    v.SetSaved = [this](int p) { saved = p; };
    v.SetCurrentRow = [this](int row) { net.itemIndex = row - 1; };
    return v;
  }
  QList<QByteArray> writes() const {
    QList<QByteArray> out;
    for (const testsupport::SimRequest &r : link->requestsOf(6)) out << r.frame.data;
    return out;
  }

  std::unique_ptr<testsupport::LiveLink> link;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  testsupport::SimConfig cfg;
  QStringList memo;
  int functionState = -1, saved = -1;
};

}  // namespace

TEST_F(TableTransfer, RoutingTablesGoOnlyToThePortsTheStationReported) {
  network::Dbf1.First();
  network::Dbf1.SetPol("ST", "ST1", withCheck(H("08 01 04ff910511ff9001")));
  network::Dbf1.SetPol("ST", "ST2", withCheck(H("04 02 01ff9002")));
  cfg.routes[1] = H("01ff9000");
  cfg.routes[3] = H("01ff9000");  // port 2 is not reported
  cfg.attach(link->sim);

  TTableTransfer run(network::Dbf1, view());
  run.UlozVseSmerTabSt(false);
  ASSERT_EQ(link->requestsOf(5).size(), 1);
  EXPECT_EQ(link->requestsOf(5)[0].frame.data, H("0105313233"));
  ASSERT_EQ(writes().size(), 1);
  // The database's table of port 1, the empty table for port 3 (none stored).
  EXPECT_EQ(writes()[0], H("01065aa5 3108 04ff910511ff9001 3304 01ff9000"));
  EXPECT_EQ(memo, (QStringList{u"Station configuration One (A1, IA=5)...Done"_qs,
                               u"Transfer to station One (A1, IA=5)...OK"_qs}));
  EXPECT_TRUE(run.Failures.isEmpty());
  EXPECT_EQ(saved, 100);
  EXPECT_TRUE(link->log().contains("Routing table has been stored"));

  // The station now holds the same tables: nothing is written, still served.
  cfg.routes[1] = H("04ff910511ff9001");
  cfg.routes[2] = H("01ff9002");
  link->sim.requests.clear();
  memo.clear();
  TTableTransfer again(network::Dbf1, view());
  again.UlozVseSmerTabSt(false);
  EXPECT_TRUE(writes().isEmpty());
  EXPECT_EQ(memo, (QStringList{u"Station configuration One (A1, IA=5)...Done"_qs,
                               u"Transfer to station One (A1, IA=5)"_qs}));
  EXPECT_TRUE(again.Failures.isEmpty());
}

TEST_F(TableTransfer, SilentStationIsTriedThreeTimesAndNamedInTheSummary) {
  cfg.attach(link->sim);
  link->sim.behaviour.silent = true;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("400");  // the time-out is the event now
  TTableTransfer run(network::Dbf1, view());
  run.UlozVseSmerTabSt(false);
  EXPECT_EQ(link->requestsOf(5).size(), 3);
  EXPECT_TRUE(writes().isEmpty());
  EXPECT_EQ(run.Failures, QList<int>{1});
  EXPECT_EQ(memo, (QStringList{u"Station configuration One (A1, IA=5)...Error"_qs,
                               u"Routing tables have not been stored to:"_qs, u"One (A1, IA=5)"_qs}));
  EXPECT_EQ(functionState, 100);
  EXPECT_TRUE(link->log().contains("Routing tables have not been stored to: A1 (IA=5)"));
}

TEST_F(TableTransfer, UnconfirmedWriteIsToldAndTriedThreeTimes) {
  network::Dbf1.First();
  network::Dbf1.SetPol("ST", "ST1", withCheck(H("08 01 04ff910511ff9001")));
  cfg.routes[1] = H("01ff9000");
  cfg.attach(link->sim);
  // The station answers the read and keeps silent on every write.
  link->sim.setHandler(1, 6, [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  // The writes' time-out is the event: it is set once the read has gone out,
  // whose own wait was fixed as it was sent.
  link->sim.setFrameHook([](const testsupport::SimRequest &r, QByteArray &) {
    if (r.cls() == 1 && r.code() == 5) core::Settings.ParObec.TimeOutPrijem = QStringLiteral("2000");
    return false;
  });
  TTableTransfer run(network::Dbf1, view());
  run.UlozVseSmerTabSt(false);
  EXPECT_EQ(writes().size(), 3);
  EXPECT_EQ(run.Failures, QList<int>{1});
  ASSERT_GE(memo.size(), 2);
  EXPECT_EQ(memo[1], u"Transfer to station One (A1, IA=5)...error"_qs);
  QStringList told;
  for (const core::MessageRequest &m : std::as_const(dialogs.messages)) told << m.text;
  EXPECT_EQ(told.count(u"No writing confirmation."_qs), 3) << told.join(u'|').toStdString();
  EXPECT_TRUE(link->log().contains("Comm. error."));
}

TEST_F(TableTransfer, RelayTablesToEverySelectedStation) {
  network::Dbf1.First();
  network::Dbf1.SetPol("RT", "RT1", withCheck(H("05 13 8001 ff8306ff80")));
  cfg.attach(link->sim);
  net.selected[0] = net.selected[1] = 1;
  TTableTransfer run(network::Dbf1, view());
  run.DataRetrTab = true;
  run.UlozVseSmerTabSt(true);
  const QList<QByteArray> w = writes();
  ASSERT_EQ(w.size(), 2);
  // Station 1: its record of the active NA, only the automatic bit of its
  // flags; station 2 has none: the default table with flags 0.
  EXPECT_EQ(w[0], H("01065aa5 40 0a 8001 10 8001 ff8306ff80"));
  EXPECT_EQ(w[1], H("01065aa5 40 09 8001 00 8001 ff86ff80"));
  EXPECT_EQ(params::StationImage.RelayTables[1].Flags, 0);
  EXPECT_EQ(params::StationImage.RelayTables[1].Count, 4);
  EXPECT_TRUE(run.Failures.isEmpty());
  EXPECT_EQ(memo.last(), u"Relay tables have been saved to all stations");
  EXPECT_EQ(net.itemIndex, 0);  // the combo back where it was

  // Serial-number addressing cannot serve two stations.
  core::Settings.DruhAdresovani = core::Uni;
  link->sim.requests.clear();
  TTableTransfer sna(network::Dbf1, view());
  sna.DataRetrTab = true;
  sna.UlozVseSmerTabSt(true);
  EXPECT_TRUE(link->sim.requests.isEmpty());
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, u"Function can not be completed using SNA.");
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
}

// A selected station with no address in the active network (its IA
// belongs to another network) is not served through the station on the
// cable: nothing is asked for it and the summary names it.
TEST_F(TableTransfer, StationOutsideTheActiveNetworkIsNotServedThroughTheCableStation) {
  cfg.attach(link->sim);
  net.naIa = {5};
  net.selected[0] = net.selected[1] = 1;
  for (bool relay : {true, false}) {
    SCOPED_TRACE(relay ? "relay tables" : "routing tables");
    link->sim.requests.clear();
    memo.clear();
    TTableTransfer run(network::Dbf1, view());
    run.DataRetrTab = relay;
    run.UlozVseSmerTabSt(true);
    for (const testsupport::SimRequest &r : std::as_const(link->sim.requests))
      EXPECT_EQ(r.frame.address.dest, 5) << r.frame.data.toHex().toStdString();
    EXPECT_EQ(run.Failures, QList<int>{2});
    EXPECT_TRUE(memo.contains(u"Station configuration Two (B2, IA=6)...Error"_qs))
        << memo.join(u'|').toStdString();
    EXPECT_EQ(memo.last(), u"Two (B2, IA=6)"_qs);
  }
}

TEST(TableRequests, RelayTableTooLongForItsSectionIsRefused) {
  core::Pole2048 r{};
  EXPECT_EQ(BuildRelayWriteRequest(r, 0, 1, QByteArray(251, 1)), 0);
  EXPECT_EQ(BuildRelayWriteRequest(r, 0x1F, 0x0102, QByteArray(250, 1)), 261);
  EXPECT_EQ(r[6], 255);
  EXPECT_EQ(r[9], 0x10);
}
