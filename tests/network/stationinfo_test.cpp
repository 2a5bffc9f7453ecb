#include "network/stationinfo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "network/tdbxml.h"
#include "networkfixture.h"

using namespace network;
using namespace Qt::StringLiterals;

TEST(StationInfo, AddressesOfTheActiveNetworkFromEveryEntryUpToFortyCharacters) {
  QTemporaryDir dir;
  const QString file = dir.filePath(u"Info.dbr"_s);
  QList<testnet::Addr> many;
  for (int i = 0; i < 12; ++i) many.append({0x10, quint16(10000 + i), 0});  // "10000," six characters each
  ASSERT_TRUE(testnet::WriteNetwork(
      file,
      {{u"A"_s, u"Alpha"_s, 1, many}, {u"B"_s, u"Beta"_s, 2, {{0x10, 1, 0}, {0x20, 2, 0}, {0x10, 3, 0}}}}));
  TDBXML db;
  db.SetTableName(file);
  db.SetActive(true);
  db.First();
  TStationInfo info = ReadStationInfo(db, 0x10);
  EXPECT_EQ(info.Adresy, u"10000,10001,10002,10003,10004,10005,1000"_s);
  EXPECT_EQ(info.Posun, u"X=0 Y=0"_s);  // no shift stored
  db.Next();
  EXPECT_EQ(ReadStationInfo(db, 0x10).Adresy, u"1,3"_s);
  EXPECT_EQ(ReadStationInfo(db, 0x20).Adresy, u"2"_s);
  db.SetSevatAddr(5, 0x10, 5, 0);  // after a missing fourth entry: read all the same
  db.DelParam("VF", "ADR1");       // emptied: skipped
  EXPECT_EQ(ReadStationInfo(db, 0x10).Adresy, u"3,5"_s);
  EXPECT_TRUE(ReadStationInfo(db, 0x99).Adresy.isEmpty());

  // The IAs the map holds: an IA past 16 bits is none (70000 is not IA
  // 4464), an NA written with five digits is read by its first four.
  db.SetPol("VF", "LADR3", "70000");
  db.SetPol("VF", "ADR6", "00105H");
  db.SetPol("VF", "LADR6", "6");
  db.SetPol("VF", "ROUTTAB6", "0");
  EXPECT_EQ(ReadStationInfo(db, 0x10).Adresy, u"5,6"_s);
}
