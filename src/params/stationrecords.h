#pragma once
// What a new station record starts with: its place on the map near the
// picture's upper-left corner, and the address fields of a station that is
// added by its address alone.

#include <QString>
#include <QtGlobal>

namespace network {
class TDBXML;
struct TMapLayout;
}  // namespace network

namespace params {

// Map corners in thousandths of an arc second (latitudes multiplied by
// Ratio) and the picture size in pixels.
struct TMapCorners {
  qint64 Lon1 = 0, Lon2 = 0, Lat1 = 0, Lat2 = 0;
  int Width = 0, Height = 0;
  double Ratio = 1.0;
  // A map fitted to its stations: the point is kept within their extent
  // (latitudes multiplied by Ratio as well).
  bool WithinStations = false;
  qint64 MinLon = 0, MaxLon = 0, MinLat = 0, MaxLat = 0;
};

// The point 13 pixels right of and below the upper-left corner as
// "dd.mm.ss" texts (degrees, minutes, seconds). A picture without a size
// gives the corner itself.
void InitialMapPosition(const TMapCorners &map, QString &latitude, QString &longitude);

// The corners of a map drawn without a picture to place it: those the
// layout fitted to the stations and its drawn size. Without stations there
// is nothing to place by: all 0, the position of a station that has none.
TMapCorners CornersOfStationMap(const network::TMapLayout &layout);

// "dd.mm.ss" of an angle in thousandths of an arc second.
QString DmsText(qint64 thousandths);

// The address fields of a station known only by its address in the current
// record: a serial number (above 65535) as ADRUNI, an IA as ADR1 (the
// network address, four hex digits), LADR1 (right-aligned in five) and
// ROUTTAB1 0; the shortcut and the name are the address.
void WriteAddressOnlyRecord(network::TDBXML &db, qint64 address, quint16 activeNa);

}  // namespace params
