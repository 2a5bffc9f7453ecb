/*
 * Gives a station a starting map position and writes the fields of one known only by its address.
 * CornersOfStationMap turns a fitted layout into the TMapCorners that InitialMapPosition steps
 * inward from, and DmsText makes its result text. WriteAddressOnlyRecord stands apart and only
 * sets fields through SetPol.
 */
#include "params/stationrecords.h"

#include <algorithm>
#include <cmath>

#include "network/mapgeometry.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"

namespace params {

QString DmsText(qint64 thousandths) {
  // Rounding before the split lets a carry reach the degrees: 3599600 becomes 3600 s and gives
  // 01.00.00, not 00.59.60.
  const qint64 s = qint64(std::llround(double(thousandths) / 1000.0));
  const qint64 a = s < 0 ? -s : s;
  const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
  return (s < 0 ? QStringLiteral("-") : QString()) + two(a / 3600) + u'.' + two((a % 3600) / 60) + u'.' +
         two(a % 60);
}

void InitialMapPosition(const TMapCorners &map, QString &latitude, QString &longitude) {
  qint64 lon = map.Lon1;
  qint64 lat = map.Lat1;
  // Scales 13 pixels to map units: an extent of 2000 over 100 pixels moves the point by 260.
  if (map.Width > 0) lon += std::llround(13.0 * double(map.Lon2 - map.Lon1) / map.Width);
  if (map.Height > 0) lat -= std::llround(13.0 * double(map.Lat1 - map.Lat2) / map.Height);
  if (map.WithinStations) {
    // The map's margin is a tenth of the extent; a point in it would widen
    // the extent the map is fitted to and move every station drawn.
    lon = std::clamp(lon, map.MinLon, std::max(map.MinLon, map.MaxLon));
    // std::clamp is undefined with crossed bounds, hence the std::max.
    lat = std::clamp(lat, map.MinLat, std::max(map.MinLat, map.MaxLat));
  }
  // Divides only after the clamp, because MinLat and MaxLat are multiplied by Ratio too.
  if (map.Ratio != 0) lat = std::llround(double(lat) / map.Ratio);
  latitude = DmsText(lat);
  longitude = DmsText(lon);
}

TMapCorners CornersOfStationMap(const network::TMapLayout &layout) {
  TMapCorners m;
  if (layout.Count <= 0) return m;
  m.Lon1 = layout.Left;
  m.Lon2 = layout.Right;
  m.Lat1 = layout.Top;
  m.Lat2 = layout.Bottom;
  m.Width = layout.FittedWidth;
  m.Height = layout.FittedHeight;
  m.Ratio = network::LatLonRatio;
  m.WithinStations = true;
  m.MinLon = layout.MinX;
  m.MaxLon = layout.MaxX;
  m.MinLat = layout.MinY;
  m.MaxLat = layout.MaxY;
  return m;
}

void WriteAddressOnlyRecord(network::TDBXML &db, qint64 address, quint16 activeNa) {
  const QString text = QString::number(address);
  db.SetPol("ZM", "ZKRATKA", text);
  if (address > 65535) {
    db.SetPol("VF", "ADRUNI", text);
  } else {
    db.SetPol("VF", "ADR1", QStringLiteral("%1").arg(activeNa, 4, 16, QLatin1Char('0')).toUpper());
    db.SetPol("VF", "LADR1", text.rightJustified(5, u' '));
    db.SetPol("VF", "ROUTTAB1", QStringLiteral("0"));
  }
  db.SetPol("ZM", "NAZEV", text);
}

}  // namespace params
