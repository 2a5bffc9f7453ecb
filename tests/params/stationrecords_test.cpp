// A new record's place near the map's corner and the fields of a station
// added by its address alone.
#include "params/stationrecords.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "network/mapgeometry.h"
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

// A map drawn without a picture: the corners are those the layout fitted to
// the stations, 16°05'00"..16°15'00" E and 49°00'00"..49°06'00" N, with a
// tenth of the extent as margin. Latitudes times 1.585714: 279719949.6 and
// 280290806.64 give 279719950 and 280290807; the margin 57085: top 280347892,
// bottom 279662865 (685027 high); the margin 60000: left 57840000, right
// 58560000 (720000 wide).
TEST(InitialMapPosition, WithoutAPictureThirteenPixelsInButWithinTheStations) {
  network::TMapLayout layout;
  layout.Count = 3;
  layout.Left = 57840000, layout.Right = 58560000;
  layout.Top = 280347892, layout.Bottom = 279662865;
  layout.MinX = 57900000, layout.MaxX = 58500000;
  layout.MinY = 279719950, layout.MaxY = 280290807;
  struct Case {
    const char *what;
    int width, height;  // the fitted map
    const char *lat, *lon;
  } cases[] = {
      // 13 px = 65000 east: 16°05'05". 13 x 685027 / 137 = 65003 south:
      // 280282889 / 1.585714 = 176755006.9, 176755" = 49°05'55".
      {"small map: 13 px in lies among the stations", 144, 137, "49.05.55", "16.05.05"},
      // 13 px = 13000 east (16°04'13") and 13000 south (49°06'28") lie in
      // the margin: the westmost and northmost stations' 16°05'00", 49°06'00".
      {"large map: 13 px in lies in the margin", 720, 685, "49.06.00", "16.05.00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    layout.FittedWidth = c.width;
    layout.FittedHeight = c.height;
    QString lat, lon;
    InitialMapPosition(CornersOfStationMap(layout), lat, lon);
    EXPECT_EQ(lat.toStdString(), c.lat);
    EXPECT_EQ(lon.toStdString(), c.lon);
  }
  // No station to place by: no position.
  QString lat, lon;
  InitialMapPosition(CornersOfStationMap(network::TMapLayout{}), lat, lon);
  EXPECT_EQ(lat, QStringLiteral("00.00.00"));
  EXPECT_EQ(lon, QStringLiteral("00.00.00"));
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
