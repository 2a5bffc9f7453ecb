#include "network/stationtables.h"

#include <gtest/gtest.h>

#include "core/fcfg.h"
#include "core/obecunit.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"

using namespace network;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

class StationTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetConfigDefaults();
    StationTables.Clear();
    InstallStationTablesView();
    StationTables.ZaklPopis = {S("-------\tNorth\t"), S("A1\tPump house\t12,13"), S("B2\tTank\t40")};
    StationTables.DbStationCount = 3;
    StationTables.MapStationCount = 3;
    StationTables.StationSerial[2] = 1001;
    StationTables.StationSerial[3] = 1002;
    StationTables.ActiveNa = 0x1234;
    StationTables.ActiveNaIaList = {12, 13, 40};
  }
  void TearDown() override { StationTables.Clear(); }
  testsupport::ViewsRemovedAtEnd views;
};

TEST_F(StationTablesTest, CoreRoutinesReadAndWriteTheTables) {
  EXPECT_EQ(core::GetStationDisplayText(2), S("Pump house (A1, IA=12,13)"));
  core::SetStationName(3, S("Water tank"));
  EXPECT_EQ(StationTables.ZaklPopis[2], S("B2\tWater tank\t40"));

  quint16 row = 0;
  bool atEnd = false;
  core::NextStationRow(row, atEnd);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(core::CountStationRows(), 2);
  EXPECT_EQ(core::FindStationBySn(1002), 3);
  EXPECT_EQ(core::FindStationByIa(40), 3);
  EXPECT_EQ(core::FindIaInAddrList(3), 3);
  EXPECT_TRUE(core::UseLargeAddressing());

  StationTables.ZaklPopisItemIndex = 1;
  StationTables.ModifikovanyObjekt = 2;
  quint16 ia = 0;
  EXPECT_TRUE(core::GetTargetIa(ia));
  EXPECT_EQ(ia, 12);
}

TEST_F(StationTablesTest, ViewAnswersOutsideTheTablesWithNothing) {
  StationTablesView view(StationTables);
  EXPECT_EQ(view.StationComboItem(3), QString());
  EXPECT_EQ(view.StationComboItem(-1), QString());
  view.SetStationComboItem(7, S("x"));
  EXPECT_EQ(StationTables.ZaklPopis.size(), 3);
  EXPECT_EQ(view.StationSerial(4097), 0);
  EXPECT_EQ(view.StationSelected(4096), 0);
  EXPECT_EQ(view.ActiveNaIa(3), 0);
  EXPECT_EQ(view.NaIaCount(), 3);

  StationTables.Clear();
  EXPECT_EQ(view.DbStationCount(), 0);
  EXPECT_EQ(view.StationComboItemIndex(), -1);
  EXPECT_EQ(view.StationSerial(2), 0);
}

}  // namespace
