#include "params/stationrecords.h"

#include <cmath>

#include "network/tdbxml.h"

namespace params {

QString DmsText(qint64 thousandths) {
  const qint64 s = qint64(std::llround(double(thousandths) / 1000.0));
  const qint64 a = s < 0 ? -s : s;
  const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
  return (s < 0 ? QStringLiteral("-") : QString()) + two(a / 3600) + u'.' + two((a % 3600) / 60) + u'.' +
         two(a % 60);
}

void InitialMapPosition(const TMapCorners &map, QString &latitude, QString &longitude) {
  qint64 lon = map.Lon1;
  qint64 lat = map.Lat1;
  if (map.Width > 0) lon += std::llround(13.0 * double(map.Lon2 - map.Lon1) / map.Width);
  if (map.Height > 0) lat -= std::llround(13.0 * double(map.Lat1 - map.Lat2) / map.Height);
  if (map.Ratio != 0) lat = std::llround(double(lat) / map.Ratio);
  latitude = DmsText(lat);
  longitude = DmsText(lon);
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
