/*
 * Does the arithmetic behind mouse work on the map and edits the links picked there. The zoom,
 * scroll and shift helpers turn pixels into scales and offsets, and ComputeMapCorners uses the
 * text helpers to place a picture from two known points. FindLinksNearPoint reads the active link
 * matrix. The functions that add or delete links write both matrices and then call
 * CheckAsymmetricLinks, which keeps the error list in step.
 */
#include "network/mapinteraction.h"

#include <algorithm>
#include <cmath>

#include "core/translate.h"
#include "network/linkmatrix.h"
#include "network/networkmodel.h"

namespace network {

namespace {
using core::Tr;
// Pads but does not cut: 7 gives 07, 123 stays 123.
QString Two(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

int RoundHalfEven(double v) { return int(std::nearbyint(v)); }

// The longer side decides: a 200 x 100 rectangle on an 800 x 600 image gives 800 / 200 = 4, then
// capped by maxScale. A click without a drag gives 1.0 instead of a division by zero.
double ZoomRectScale(QPoint a, QPoint b, QSize image, double maxScale) {
  const int w = std::abs(b.x() - a.x()), h = std::abs(b.y() - a.y());
  double s;
  if (h < w)
    s = w < 1 ? 1.0 : double(image.width()) / w;
  else
    s = h < 1 ? 1.0 : double(image.height()) / h;
  return std::min(s, maxScale);
}

// Moves the rectangle's upper left corner, measured at oldScale, to the scroll origin: 100 at
// scale 1 becomes 400 at scale 4. oldScale must not be 0.
QPoint ZoomRectScroll(QPoint a, QPoint b, double oldScale, double newScale) {
  const double r = newScale / oldScale;
  return {RoundHalfEven(std::min(a.x(), b.x()) * r), RoundHalfEven(std::min(a.y(), b.y()) * r)};
}

// Scales the point in the middle of the view and steps back half a view: width 400, scroll 100 and
// r = 2 give 300 x 2 - 200 = 400. The result is not limited; scroll 0 with r = 0.5 gives -100.
QPoint KeepCentreScroll(QSize client, QPoint scroll, double r) {
  return {RoundHalfEven((client.width() / 2 + scroll.x()) * r - client.width() / 2),
          RoundHalfEven((client.height() / 2 + scroll.y()) * r - client.height() / 2)};
}

// The reverse of the shift step in ComputeStationPositions: a drag of 200 pixels on a width of 800
// is 250 thousandths. An empty image gives no shift.
QPoint ShiftDelta(QPoint start, QPoint end, QSize image) {
  if (image.width() < 1 || image.height() < 1) return {};
  return {RoundHalfEven(1000.0 / image.width() * (end.x() - start.x())),
          RoundHalfEven(1000.0 / image.height() * (end.y() - start.y()))};
}

int ClampShift(int v) { return std::clamp(v, MinShift, MaxShift); }

// Each number fills exactly four characters, so the slash keeps its place.
QString FormatShift(int x, int y) {
  auto one = [](int v) { return QString::number(ClampShift(v)).rightJustified(4, u' ', true); };
  return one(x) + u'/' + one(y);
}

// 3661 gives 01.01.01.
QString SecondsToDmsText(qint64 s) {
  return (Two(s / 3600) + u'.' + Two((s % 3600) / 60) + u'.' + Two(s % 60)).left(10);
}

// Reads two characters each at positions 0, 3 and 6 whatever separates them, so degrees must take
// two digits. A blank or unreadable field counts as 0.
qint64 DmsTextToSeconds(const QString &t) {
  auto part = [&](int from) { return t.mid(from, 2).trimmed().toLongLong(); };
  return part(0) * 3600 + part(3) * 60 + part(6);
}

bool ComputeMapCorners(const TMapRefPoint &p1, const TMapRefPoint &p2, QSize image,
                       std::array<QString, 4> &corners, QString *error) {
  const qint64 lon1 = DmsTextToSeconds(p1.Lon), lat1 = DmsTextToSeconds(p1.Lat);
  const qint64 lon2 = DmsTextToSeconds(p2.Lon), lat2 = DmsTextToSeconds(p2.Lat);
  const int x1 = p1.Pixel.x(), y1 = p1.Pixel.y(), x2 = p2.Pixel.x(), y2 = p2.Pixel.y();
  // Points on one column or row give no scale on that axis.
  bool ok = x1 != x2 && y1 != y2;
  // The points must fit a picture with north at the top: further right means a greater longitude,
  // further down a smaller latitude.
  ok = ok && (x1 > x2 ? lon1 > lon2 : lon1 < lon2);
  ok = ok && (y1 > y2 ? lat1 < lat2 : lat1 > lat2);
  if (!ok) {
    if (error) *error = Tr("Invalid coordinates");
    return false;
  }
  // Seconds per pixel. Points at x = 100 with 3600 s and x = 300 with 4000 s give kx = 2; from the
  // right-hand point, left is 4000 - 600 = 3400, and a width of 500 puts right at 4400.
  const double kx = double(std::abs(lon1 - lon2)) / std::abs(x1 - x2);
  const double ky = double(std::abs(lat1 - lat2)) / std::abs(y1 - y2);
  const bool r1 = x1 > x2, d1 = y1 > y2;
  const qint64 lonR = r1 ? lon1 : lon2, xR = r1 ? x1 : x2;
  const qint64 latD = d1 ? lat1 : lat2, yD = d1 ? y1 : y2;
  const qint64 left = lonR - RoundHalfEven(xR * kx);
  const qint64 top = latD + RoundHalfEven(yD * ky);
  const qint64 right = left + RoundHalfEven(image.width() * kx);
  const qint64 bottom = top - RoundHalfEven(image.height() * ky);
  // Left and bottom are the smaller value of each axis, so testing these two covers all four. On
  // failure corners is left untouched.
  if (left < 0 || bottom < 0) {
    if (error) *error = Tr("Invalid coordinates");
    return false;
  }
  corners = {SecondsToDmsText(left), SecondsToDmsText(top), SecondsToDmsText(right),
             SecondsToDmsText(bottom)};
  return true;
}

QString MousePositionText(QPoint p, QSize image) {
  const TNetworkState &n = Net();
  if (n.MapStationCount <= 1 || image.width() < 1 || image.height() < 1) return {};
  const qint64 lon = n.MapCornerLon1 +
                     RoundHalfEven(double(n.MapCornerLon2 - n.MapCornerLon1) * p.x() * 1.0 / image.width());
  // The division by LatLonRatio undoes the scaling that the latitude corners carry.
  const qint64 lat =
      RoundHalfEven((n.MapCornerLat1 - RoundHalfEven(double(n.MapCornerLat1 - n.MapCornerLat2) * p.y() * 1.0 /
                                                     image.height())) /
                    LatLonRatio);
  auto dms = [](qint64 thousandths) {
    const qint64 s = RoundHalfEven(double(thousandths) / 1000.0);
    return Two(quint8(s / 3600)) + QStringLiteral("°") + Two(quint8((s % 3600) / 60)) + u'\'' +
           Two(quint8(s % 60)) + QStringLiteral("''");
  };
  return dms(lat) + Tr("lat ") + dms(lon) + Tr("lon ");
}

std::vector<TNearLink> FindLinksNearPoint(QPoint p, const std::vector<QPoint> &pixels, bool cablesOnly) {
  std::vector<TNearLink> found;
  const int count = std::min<int>(int(pixels.size()), MaxLinkStations);
  if (count < 2) return found;
  const TLinkMatrix &m = ActiveLinkMatrix();
  auto dist = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
  for (int i = 1; i <= count && found.size() < 255; ++i) {
    for (int j = i + 1; j <= count && found.size() < 255; ++j) {
      const quint8 e = m(i, j), r = m(j, i);
      if (cablesOnly ? !(IsCableEntry(e) || IsCableEntry(r)) : (e == 0 && r == 0)) continue;
      const QPointF a = pixels[size_t(i - 1)], b = pixels[size_t(j - 1)];
      double d;
      if (a.x() == b.x()) {
        // A vertical line has no slope, so the general formula would divide by zero.
        d = std::abs(p.x() - a.x());
      } else {
        // Distance from the line y = k x + q.
        const double k = (b.y() - a.y()) / (b.x() - a.x());
        const double q = a.y() - k * a.x();
        d = std::abs(k * p.x() - p.y() + q) / std::sqrt(k * k + 1);
      }
      const double span = dist(a, b);
      // d is measured to the endless line; the other two tests keep the point between the
      // stations, since beyond one end it is further from the other than the span. Stations on the
      // same pixel have span 0 and never match.
      if (d < 10 && dist(p, a) < span && dist(p, b) < span) found.push_back({RoundHalfEven(d), i, j});
    }
  }
  // Sorts by rounded distance; the stable sort keeps equal ones in station order.
  std::stable_sort(found.begin(), found.end(),
                   [](const TNearLink &x, const TNearLink &y) { return x.Distance < y.Distance; });
  return found;
}

namespace {
// Station numbers start at 1, and a number above the limit would index outside the matrix.
bool InLinkRange(int n) { return n >= 1 && n <= MaxLinkStations; }
}  // namespace

bool AddRadioLink(int a, int b) {
  if (a == b || !InLinkRange(a) || !InLinkRange(b)) return false;
  // A full mesh is drawn without lines, so the first added link starts from an empty active
  // matrix. Clearing after the entries would remove the new link as well.
  if (AllStationsLinked()) ClearActiveLinks();
  for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix}) {
    (*m)(a, b) = 1;
    (*m)(b, a) = 1;
  }
  CheckAsymmetricLinks();
  return true;
}

void DeleteLink(int a, int b) {
  if (!InLinkRange(a) || !InLinkRange(b)) return;
  // Both matrices are cleared so that the link does not reappear when the setting selects the
  // other one.
  for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix}) {
    (*m)(a, b) = 0;
    (*m)(b, a) = 0;
  }
  CheckAsymmetricLinks();
}

std::vector<std::pair<int, int>> DeleteAsymmetricLinks(int count) {
  std::vector<std::pair<int, int>> removed;
  count = std::min(count, MaxLinkStations);
  for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix}) {
    for (int i = 1; i <= count; ++i)
      for (int j = 1; j <= count; ++j) {
        if (i == j) continue;
        const quint8 e = (*m)(i, j), r = (*m)(j, i);
        // The pair is met from its set side.
        if (e == 1 && r == 0) {
          removed.emplace_back(std::min(i, j), std::max(i, j));
          (*m)(i, j) = 0;
        }
      }
  }
  CheckAsymmetricLinks();
  return removed;
}

}  // namespace network
