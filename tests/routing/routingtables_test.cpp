/*
 * Checks how routing tables pass between the port tables of params::StationImage, the shared
 * params::RoutingTableList and section ST of a network database, and how table bytes decode into
 * sets of addresses. A stored record is a length byte, the port, the table bytes and a check byte
 * that brings the sum of the record to a multiple of 256. The image, the list and the station
 * tables are global state, so the fixture empties the list around each test.
 */
#include "routing/routingtables.h"

#include <gtest/gtest.h>

#include "core/conversions.h"
#include "core/obecunit.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/samplestation_test.h"
#include "params/stationimage.h"
#include "support/testutil.h"

using namespace routing;

namespace {

using testsupport::hex;

// Table bytes start at Data[1] and Delka holds their count, so a table can have at most 255 bytes.
void setPortTable(int port, const QByteArray &bytes) {
  params::TDataST1 &t = params::StationImage.RouteTables[size_t(port)];
  t.Delka = quint8(bytes.size());
  for (int i = 0; i < bytes.size(); ++i) t.Data[size_t(i + 1)] = quint8(bytes[i]);
}

// A QX-200E (two serial ports, one Ethernet port) being edited.
class RoutingRecords : public paramstest::SampleModules {
 protected:
  // The base set-up runs before the sample module is put in; db.Add() then gives SetPol and GetPol
  // a record to work on.
  void SetUp() override {
    SampleModules::SetUp();
    paramstest::SampleQx200E();
    params::RoutingTableList.clear();
    db.Add();
  }
  void TearDown() override {
    params::RoutingTableList.clear();
    network::StationTables.Clear();
    SampleModules::TearDown();
  }
  network::TDBXML db;
};

}  // namespace

TEST_F(RoutingRecords, ImageTablesGoToSectionStAndBack) {
  // The last table byte is the ID: the 03 after FF 90 is what FindPortRoutingRecord returns for
  // port 1 below.
  setPortTable(1, hex("04ff91051e1eff9221ff9003"));
  setPortTable(3, hex("01ff9000"));
  LoadRoutingTablesFromImage();
  ASSERT_EQ(params::RoutingTableList.size(), 3);                         // every port of the module
  EXPECT_EQ(params::RoutingTableList[1].toHex(), QByteArray("0002fe"));  // empty port 2
  // Length 04, port 03, table 01 FF 90 00: the sum is 407, or 151 modulo 256, so the check byte is
  // 105 (69 hex).
  EXPECT_EQ(params::RoutingTableList[2].toHex(), QByteArray("040301ff900069"));

  // A fixed old stamp makes a renewal visible without knowing the time the save writes.
  db.SetTimeStamp(QStringLiteral("2020-01-01 00:00:00"));
  SaveRoutingTablesToDb(db);
  EXPECT_EQ(db.GetPol("ST", "ST3"), u"040301FF900069");
  EXPECT_NE(db.GetTimeStamp(), u"2020-01-01 00:00:00");
  db.SetTimeStamp(QStringLiteral("2020-01-01 00:00:00"));
  SaveRoutingTablesToDb(db);  // unchanged: the stamp stays
  EXPECT_EQ(db.GetTimeStamp(), u"2020-01-01 00:00:00");

  LoadRoutingTablesFromDb(db);
  ASSERT_EQ(params::RoutingTableList.size(), 3);
  EXPECT_EQ(params::RoutingTableList[0], BuildRoutingRecord(1));
  QByteArray record;
  EXPECT_EQ(FindPortRoutingRecord(db, 1, record), 3);
  EXPECT_EQ(record, BuildRoutingRecord(1));
  // Takes a port and gives its index in the list: port 3 is at index 2, a port without a record
  // gives -1.
  EXPECT_EQ(FindRoutingRecordIndex(3), 2);
  EXPECT_EQ(FindRoutingRecordIndex(4), -1);
}

// A table taken away (a port the module no longer has) renews the record's
// time stamp as a changed one does, also when no table is left.
TEST_F(RoutingRecords, ATableTakenAwayIsStamped) {
  LoadRoutingTablesFromImage();
  // ST1 to ST3 are stored just as the list holds them, so ST4 is the only difference and its
  // removal alone has to renew the stamp.
  for (int i = 0; i < params::RoutingTableList.size(); ++i)
    db.SetPol("ST", "ST" + QByteArray::number(i + 1), core::BytesToHexText(params::RoutingTableList[i]));
  db.SetPol("ST", "ST4", "040401FF900068");
  db.SetTimeStamp(QStringLiteral("2020-01-01 00:00:00"));
  SaveRoutingTablesToDb(db);
  EXPECT_FALSE(db.PolExist("ST", "ST4"));
  EXPECT_NE(db.GetTimeStamp(), u"2020-01-01 00:00:00");

  db.SetTimeStamp(QStringLiteral("2020-01-01 00:00:00"));
  // WriteRoutingListToDb is called directly so that the emptied list itself is written; ST1 to ST3
  // must then go and the given stamp be set.
  params::RoutingTableList.clear();
  network::DbStampOnChange = true;
  WriteRoutingListToDb(db, "2021-02-03 04:05:06");
  QStringList names, values;
  db.VyberSeznam("ST", names, values);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_EQ(db.GetTimeStamp(), u"2021-02-03 04:05:06");
}

TEST_F(RoutingRecords, AFullTableIsStoredWholeAndReadsBack) {
  // N, FF 91 05, 248 addresses, FF 90, ID 7: 255 table bytes.
  QByteArray table = hex("04ff9105");
  // No address from 1 to 248 is FF, so none needs escaping and the size is 4 + 248 + 3 = 255, the
  // most the length byte can hold.
  for (int a = 1; a <= 248; ++a) table.append(char(a));
  table.append(hex("ff9007"));
  ASSERT_EQ(table.size(), 255);
  setPortTable(1, table);
  const QByteArray record = BuildRoutingRecord(1);
  ASSERT_EQ(record.size(), 258);
  EXPECT_EQ(record.mid(2, 255), table);
  // No load call comes first: the save has to pick up the image's table without one.
  SaveRoutingTablesToDb(db);
  QByteArray back;
  EXPECT_EQ(FindPortRoutingRecord(db, 1, back), 7);
  EXPECT_EQ(back, record);
}

TEST_F(RoutingRecords, PortRecordLookupSkipsHighIdsAndMissingSections) {
  QByteArray record;
  EXPECT_EQ(FindPortRoutingRecord(db, 1, record), 0);  // no section ST
  EXPECT_TRUE(record.isEmpty());
  QByteArray high = hex("040101ff9021");
  // Room for the check byte, which RefreshRecordChecksum fills in.
  high.append(char(0));
  RefreshRecordChecksum(high);
  db.SetPol("ST", "ST1", core::BytesToHexText(high));
  EXPECT_EQ(FindPortRoutingRecord(db, 1, record), 0);  // ID 33
}

TEST_F(RoutingRecords, TableByIdComesFromAnotherStationInDatabaseOrder) {
  network::TDBXML net;
  net.SetActive(true);
  auto add = [&](const char *recordHex) {
    net.Add();
    QByteArray r = hex(recordHex);
    r.append(char(0));
    RefreshRecordChecksum(r);
    net.SetPol("ST", "ST1", core::BytesToHexText(r));
  };
  add("040101ff9005");    // station 1: ID 5 (the selected one)
  // The ID is the last byte, 05, not the 07 right after FF 90. Reading 07 would pass over this
  // station and return station 3's table.
  add("050102ff900705");  // station 2: ID 5 as well
  add("040101ff9005");    // station 3
  net.First();
  net.Next();
  network::StationTables.ModifikovanyObjekt = 1;
  QByteArray table;
  ASSERT_TRUE(FindRoutingTableById(net, 5, table));
  EXPECT_EQ(table.toHex(), QByteArray("02ff900705"));
  EXPECT_EQ(net.StationIndex(), 1);  // position kept
  EXPECT_FALSE(FindRoutingTableById(net, 6, table));
}

TEST(RoutingSets, DecodesGroupsRangesAndEscapedAddresses) {
  // FF 91 05 opens the group of destination 5, 11 is the single address 17, and 1E FF 92 21 is the
  // range 30 to 33.
  const TRoutingSets sets = DecodeRoutingSets(hex("04ff91 05 11 1eff9221 ff90"));
  // 04 FF 91 05 11 1E FF 92 21 FF 90
  std::bitset<256> five;
  for (int a : {17, 30, 31, 32, 33}) five.set(size_t(a));
  EXPECT_EQ(sets[5], five);
  for (int d = 1; d <= 255; ++d)
    if (d != 5) {
      EXPECT_TRUE(sets[size_t(d)].none()) << d;
    }
  EXPECT_EQ(FindDestinationOfAddress(sets, 31), 5);
  // 0 means that no destination holds the address.
  EXPECT_EQ(FindDestinationOfAddress(sets, 34), 0);

  // 255 as a single address and as a range end.
  const TRoutingSets esc = DecodeRoutingSets(hex("01ff9109ffffff91 0afaff92ffffff90"));
  EXPECT_TRUE(esc[9].test(255));
  EXPECT_EQ(esc[9].count(), 1u);
  EXPECT_EQ(esc[10].count(), 6u);  // 250..255
  EXPECT_TRUE(esc[10].test(250) && esc[10].test(255));
  // An error keeps what was decoded before it.
  const TRoutingSets bad = DecodeRoutingSets(hex("04ff910501ff77"));
  EXPECT_TRUE(bad[5].test(1));
}

TEST(NetworkProtocol, OnlyProtocolsMarkedWithAStar) {
  // The rules are global, so they are put back at the end; the checks are EXPECT, which lets the
  // test run on to that point after a failure.
  const quint8 savedCount = core::ProtocolAddrRuleCount;
  const auto saved = core::ProtocolAddrRules;
  core::ProtocolAddrRuleCount = 2;
  core::ProtocolAddrRules[0].Id = 9;
  core::ProtocolAddrRules[0].VyzadujeSmertab = false;
  core::ProtocolAddrRules[1].Id = 0x20;
  core::ProtocolAddrRules[1].VyzadujeSmertab = true;
  EXPECT_TRUE(IsNetworkProtocol(0x20));
  EXPECT_FALSE(IsNetworkProtocol(9));
  EXPECT_FALSE(IsNetworkProtocol(0x21));
  core::ProtocolAddrRules = saved;
  core::ProtocolAddrRuleCount = savedCount;
}
