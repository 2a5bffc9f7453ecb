// A new record's place near the map's corner and the fields of a station
// added by its address alone.
#include "params/stationrecords.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "network/tdbxml.h"

using namespace params;

namespace {

TEST(InitialMapPosition, ThirteenPixelsFromTheUpperLeftCorner) {
  TMapCorners map;
  // 50°00'00" .. 1300" further east over 1300 px; the latitudes scaled.
  map.Lon1 = 50 * 3600 * 1000;
  map.Lon2 = map.Lon1 + 1300 * 1000;
  map.Width = 1300;
  map.Ratio = 2.0;
  map.Lat1 = 2 * (49 * 3600 + 10 * 60) * 1000;  // 49°10'00" times the ratio
  map.Lat2 = map.Lat1 - 2 * 2600 * 1000;        // 2600" further south over 1300 px
  map.Height = 1300;
  QString lat, lon;
  InitialMapPosition(map, lat, lon);
  EXPECT_EQ(lon, QStringLiteral("50.00.13"));  // 13" east
  EXPECT_EQ(lat, QStringLiteral("49.09.34"));  // 26" south of 49°10'00"
  EXPECT_EQ(DmsText((50 * 3600 + 5 * 60 + 7) * 1000), QStringLiteral("50.05.07"));
  // A picture without a size: the corner itself.
  map.Width = map.Height = 0;
  InitialMapPosition(map, lat, lon);
  EXPECT_EQ(lon, QStringLiteral("50.00.00"));
  EXPECT_EQ(lat, QStringLiteral("49.10.00"));
}

TEST(AddressOnlyRecord, AnInterfaceAddressOrASerialNumber) {
  QTemporaryDir dir;
  network::TDBXML db;
  db.SetTableName(dir.filePath(QStringLiteral("a.DBR")));
  db.SetActive(true);
  db.Add();
  WriteAddressOnlyRecord(db, 37, 0x0102);
  EXPECT_EQ(db.GetPol("VF", "ADR1"), QStringLiteral("0102"));
  EXPECT_EQ(db.GetPol("VF", "LADR1"), QStringLiteral("   37"));
  EXPECT_EQ(db.GetPol("VF", "ROUTTAB1"), QStringLiteral("0"));
  EXPECT_EQ(db.GetPol("ZM", "ZKRATKA"), QStringLiteral("37"));
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), QStringLiteral("37"));
  EXPECT_FALSE(db.PolExist("VF", "ADRUNI"));
  db.Add();
  WriteAddressOnlyRecord(db, 120345, 0x0102);
  EXPECT_EQ(db.GetPol("VF", "ADRUNI"), QStringLiteral("120345"));
  EXPECT_FALSE(db.PolExist("VF", "ADR1"));
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), QStringLiteral("120345"));
}

}  // namespace
