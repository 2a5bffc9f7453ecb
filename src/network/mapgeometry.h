#pragma once
// Where the stations of the open network stand on the map picture, and
// which link lines the map draws between them.

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <vector>

namespace network {

struct TMapLayoutInput {
  QSize Container;         // size of the map canvas before fitting
  bool MapShown = false;   // a valid map picture that is shown
  QSize IconSize{26, 32};  // the template shape's size
};

struct TMapLayout {
  QSize Container;  // the canvas after fitting (changes only with a map)
  QSize Image;      // the map picture's size
  int FittedWidth = 0, FittedHeight = 0;
  qint64 Left = 0, Top = 0, Right = 0, Bottom = 0;  // corners used
  // The database stations laid out and their extent (latitudes scaled as
  // the corners); all 0 without stations.
  int Count = 0;
  qint64 MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  int WestStation = 0, SouthStation = 0, EastStation = 0, NorthStation = 0;
  std::vector<QPoint> Pixel;    // station n at n - 1
  std::vector<bool> Unshifted;  // station n at n - 1
};

// The database stations' pixels on the map picture from the network model,
// the map corners and the grid and shift settings.
TMapLayout ComputeStationPositions(const TMapLayoutInput &in);

enum class TLinkKind { Radio, Cable, OneWay, SnPathLeg };

struct TLinkLineSpec {
  QString Name;  // "spoj"/"uni" + hex4 of the source + hex4 of the destination
  int From = 0;  // station at ControlSrc
  int To = 0;    // station at ControlDest
  TLinkKind Kind = TLinkKind::Radio;
  int Thick = 1;           // 1 radio, 3 cable; a one-way line's solid half
  int Tag = 1;             // 1 two-way, 128 one-way, 2 serial-number path
  bool SolidAtSrc = true;  // a one-way line: the source has the entry
};

QString LinkLineName(const char *prefix, int from, int to);

// The lines of the relay-table links of the active matrix for the map
// stations 1..count (none above 255 stations, none for a full mesh).
std::vector<TLinkLineSpec> PlanLinkLines(int count);
// The legs of the configured serial-number path between map stations.
std::vector<TLinkLineSpec> PlanSnPathLines();

}  // namespace network
