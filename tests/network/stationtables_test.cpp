/*
 * Checks that the core and link routines reach the station and network tables once
 * InstallStationTablesView has connected them. The fixture starts each test with configuration
 * defaults, empty tables and a small network of three rows, and clears the tables afterwards
 * because they are shared state that outlives a test. One test goes through the core and link
 * functions, the other asks a StationTablesView directly for rows outside the tables.
 */
#include "network/stationtables.h"

#include <gtest/gtest.h>

#include "core/fcfg.h"
#include "core/obecunit.h"
#include "link/linkstate.h"
#include "link/stationtarget.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace network;

namespace {

using testsupport::S;

class StationTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetConfigDefaults();
    StationTables.Clear();
    InstallStationTablesView();
    ClearNetwork();
    std::vector<TStationRecord> rows(3);
    rows[0].SetComboRow(S("-------\tNorth\t"));
    // A row is short name, name and addresses, parted by tabs, which the core routines take apart:
    // this one is shown as "Pump house (A1, IA=12,13)".
    rows[1].SetComboRow(S("A1\tPump house\t12,13"));
    rows[2].SetComboRow(S("B2\tTank\t40"));
    rows[1].Serial = 1001;
    rows[2].Serial = 1002;
    Stations().SetAll(rows);
    Net().DbStationCount = 3;
    Net().MapStationCount = 3;
    Net().ActiveNa = 0x1234;
    Net().ActiveNaIaList = {12, 13, 40};
  }
  void TearDown() override {
    StationTables.Clear();
    ClearNetwork();
  }
  testsupport::ViewsRemovedAtEnd views;
};

TEST_F(StationTablesTest, CoreRoutinesReadAndWriteTheTables) {
  EXPECT_EQ(core::GetStationDisplayText(2), S("Pump house (A1, IA=12,13)"));
  core::SetStationName(3, S("Water tank"));
  EXPECT_EQ(Stations().Station(3).ComboRow(), S("B2\tWater tank\t40"));

  quint16 row = 0;
  bool atEnd = false;
  core::NextStationRow(row, atEnd);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(core::CountStationRows(), 2);
  // Rows count from one here: serial 1002 was put in rows[2], so the answer is 3.
  EXPECT_EQ(core::FindStationBySn(1002), 3);
  EXPECT_EQ(core::FindStationByIa(40), 3);
  EXPECT_EQ(core::FindIaInAddrList(3), 3);
  EXPECT_TRUE(core::UseLargeAddressing());

  StationTables.ZaklPopisItemIndex = 1;
  StationTables.ModifikovanyObjekt = 2;
  qlink::State().TargetIa = 77;  // left by an earlier function on purpose: it is replaced
  EXPECT_TRUE(qlink::AddressCurrentStation());
  EXPECT_EQ(qlink::State().TargetIa, 12);
  qlink::ResetState();
}

TEST_F(StationTablesTest, ViewAnswersOutsideTheTablesWithNothing) {
  StationTablesView view(StationTables);
  // The view's combo items count from zero, so with three rows index 3 is already past the end.
  EXPECT_EQ(view.StationComboItem(3), QString());
  EXPECT_EQ(view.StationComboItem(-1), QString());
  view.SetStationComboItem(7, S("x"));
  EXPECT_EQ(Stations().Count(), 3);
  EXPECT_EQ(view.StationSerial(4097), 0);
  EXPECT_EQ(view.StationSelected(4096), 0);
  EXPECT_EQ(view.ActiveNaIa(3), 0);
  EXPECT_EQ(view.NaIaCount(), 3);

  StationTables.Clear();
  ClearNetwork();
  EXPECT_EQ(view.DbStationCount(), 0);
  EXPECT_EQ(view.StationComboItemIndex(), -1);
  EXPECT_EQ(view.StationSerial(2), 0);
}

}  // namespace
