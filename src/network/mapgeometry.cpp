/*
 * Computes the pixel of each database station on the map canvas and decides which lines join the
 * stations. ComputeStationPositions takes the geographic extent, then the corners, then the fitted
 * size and last the pixels with their shifts, each step resting on the one before. PlanLinkLines
 * classifies station pairs by their two entries in the active link matrix, so the matrices must be
 * built beforehand; PlanSnPathLines needs only settings and serial numbers. Both return line
 * descriptions and draw nothing.
 */
#include "network/mapgeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/fcfg.h"
#include "network/linkmatrix.h"
#include "network/networkmodel.h"

namespace network {

namespace {
// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) { return int(std::nearbyint(v)); }
}  // namespace

TMapLayout ComputeStationPositions(const TMapLayoutInput &in) {
  const TNetworkState &net = Net();
  const auto &rows = Stations().Rows();
  // Only the database's stations have a position; the temporary ones behind
  // them are placed by whoever adds them.
  const int count = std::min({int(net.DbStationCount), int(net.MapStationCount), int(rows.size())});
  TMapLayout out;
  out.Container = in.Container;
  out.Pixel.assign(size_t(count), QPoint());
  out.Unshifted.assign(size_t(count), true);

  std::vector<qint64> xs(static_cast<size_t>(count)), ys(static_cast<size_t>(count));
  // The comparisons are strict, so the first station keeps an extreme on a tie. The maxima start
  // at 0, so EastStation or NorthStation stays 0 when no value exceeds 0.
  qint64 minX = INT_MAX, maxX = 0, minY = INT_MAX, maxY = 0;
  for (int i = 0; i < count; ++i) {
    xs[size_t(i)] = rows[size_t(i)].Lon.Value();
    // Scaled before the extent is taken, so the extent and the margins derived from it are in the
    // same measure as the corners.
    ys[size_t(i)] = std::llround(std::nearbyint(double(rows[size_t(i)].Lat.Value()) * LatLonRatio));
    const int n = i + 1;
    if (xs[size_t(i)] < minX) minX = xs[size_t(i)], out.WestStation = n;
    if (xs[size_t(i)] > maxX) maxX = xs[size_t(i)], out.EastStation = n;
    if (ys[size_t(i)] < minY) minY = ys[size_t(i)], out.SouthStation = n;
    if (ys[size_t(i)] > maxY) maxY = ys[size_t(i)], out.NorthStation = n;
  }
  // Without this the start value INT_MAX would remain as the extent of an empty network.
  if (count == 0) minX = maxX = minY = maxY = 0;
  out.Count = count;
  out.MinX = minX, out.MaxX = maxX, out.MinY = minY, out.MaxY = maxY;

  qint64 left = net.MapCornerLon1, top = net.MapCornerLat1, right = net.MapCornerLon2,
         bottom = net.MapCornerLat2;
  const bool mapPlacement = in.MapShown && !net.MapZeroCorner;
  // Without usable map corners the extent itself is the frame, widened by a tenth on each side: a
  // span of 5000 gets 500 left and right, 6000 in all.
  if (!mapPlacement) {
    // One station, or all on one meridian: a margin as for one latitude,
    // else the station sits on the map's left edge, half cut off.
    const qint64 dx = maxX == minX ? 100 : (maxX - minX) / 10;
    const qint64 dy = maxY == minY ? 100 : (maxY - minY) / 10;
    left = minX - dx;
    right = maxX + dx;
    top = maxY + dy;
    bottom = minY - dy;
  }
  // Both spans are divisors further down, so neither may be 0.
  if (top == bottom) top += 10;
  if (left == right) right += 10;

  // Shrinks one side until the area has the proportions g of the geographic frame. A canvas of 800
  // x 600 keeps its height and gets width 600 for g = 1; for g = 2 it keeps its width and gets
  // height 400.
  int w = in.Container.width(), h = std::max(1, in.Container.height());
  const double r = double(w) / double(h);
  const double g = double(right - left) / double(top - bottom);
  if (r >= g)
    w = RoundEven(h * g);
  else
    h = RoundEven(w / g);
  out.FittedWidth = w;
  out.FittedHeight = h;
  // Without a map the canvas keeps its size, and the stations spread over only the fitted w x h of
  // it.
  if (mapPlacement) out.Container = QSize(w, h);
  out.Image = out.Container;
  out.Left = left, out.Top = top, out.Right = right, out.Bottom = bottom;

  const core::TRastr &grid = core::Settings.Rastr;
  const bool gridForced = grid.Povolen & 0x80;
  if (mapPlacement) {
    // Pixel rows count downwards while latitude grows upwards, hence top minus the station's
    // value.
    for (int i = 0; i < count; ++i)
      out.Pixel[size_t(i)] =
          QPoint(RoundEven(double(xs[size_t(i)] - left) * out.Image.width() / double(right - left)),
                 RoundEven(double(top - ys[size_t(i)]) * out.Image.height() / double(top - bottom)));
  } else if ((net.AnyStationPositioned || grid.Povolen == 0) && !gridForced) {
    for (int i = 0; i < count; ++i)
      out.Pixel[size_t(i)] = QPoint(RoundEven(double(xs[size_t(i)] - left) * w / double(right - left)),
                                    RoundEven(double(top - ys[size_t(i)]) * h / double(top - bottom)));
  } else {
    // The grid serves when bit 0x80 forces it, or when it is enabled and no station has a
    // position. The first row starts at the third column, later ones at the first: with gx 50 and
    // width 300, row one holds x = 150, 200 and 250, the next rows 50 to 250.
    const int gx = std::max<int>(1, grid.x), gy = std::max<int>(1, grid.y);
    int x = 3 * gx, y = gy;
    for (int i = 0; i < count; ++i) {
      out.Pixel[size_t(i)] = QPoint(x, y);
      x += gx;
      if (x > out.Image.width() - gx) {
        x = gx;
        y += gy;
      }
    }
  }

  for (int i = 0; i < count; ++i) {
    const TStationRecord &s = rows[size_t(i)];
    out.Unshifted[size_t(i)] = s.ShiftX == 0 && s.ShiftY == 0;
    // Skipping the shift also skips the edge limits below; Unshifted is already set by then.
    if (gridForced || !core::Settings.kUseShift) continue;
    QPoint &p = out.Pixel[size_t(i)];
    // Shifts are thousandths of the picture: 250 on a width of 800 moves the icon 200 pixels.
    p.rx() += RoundEven(double(out.Image.width()) * s.ShiftX / 1000.0);
    p.ry() += RoundEven(double(h) * s.ShiftY / 1000.0);
    // An icon is kept clear of the edge. On a map picture one west or north
    // of it stays off it, hidden and counted as one east or south of it is,
    // not drawn on the edge where it does not lie.
    if (!mapPlacement || p.x() >= 0) p.rx() = std::max(p.x(), in.IconSize.width() / 2);
    if (!mapPlacement || p.y() >= 0) p.ry() = std::max(p.y(), in.IconSize.height() / 2);
  }
  return out;
}

// Upper case applies to the numbers only: spoj with 1 and 26 gives spoj0001001A.
QString LinkLineName(const char *prefix, int from, int to) {
  return QString::fromLatin1(prefix) +
         QStringLiteral("%1%2").arg(from, 4, 16, QLatin1Char('0')).arg(to, 4, 16, QLatin1Char('0')).toUpper();
}

std::vector<TLinkLineSpec> PlanLinkLines(int count) {
  std::vector<TLinkLineSpec> lines;
  if (Net().MapStationCount > MaxLinkStations) return lines;
  count = std::min({count, Stations().Count(), MaxLinkStations});
  if (AllStationsLinked()) return lines;
  const TLinkMatrix &m = ActiveLinkMatrix();
  // Comparing addresses tells which matrix is active, because a 1 against a cable entry is classed
  // differently in the two.
  const bool pathMatrix = &m == &RelayPathMatrix;
  std::vector<int> withIa;
  for (int n = 1; n <= count; ++n)
    if (Stations().Station(n).HasActiveIa()) withIa.push_back(n);
  for (size_t a = 0; a < withIa.size(); ++a) {
    const int j = withIa[a];
    for (size_t b = a + 1; b < withIa.size(); ++b) {
      const int k = withIa[b];
      const quint8 e = m(j, k), r = m(k, j);
      if (e == 0 && r == 0) continue;
      TLinkLineSpec s;
      s.Name = LinkLineName("spoj", j, k);
      if (e == 1 && r == 1) {
        s.From = j, s.To = k, s.Kind = TLinkKind::Radio, s.Thick = 1;
      } else if (IsCableEntry(e) && IsCableEntry(r)) {
        s.From = j, s.To = k, s.Kind = TLinkKind::Cable, s.Thick = 3;
      } else if (pathMatrix ? ((e == 1 && r == 0) || (e == 0 && r == 1)) : ((e == 1) != (r == 1))) {
        // The path matrix gets here with 1 against 0, the link matrix with 1 against anything
        // else. So 1 against 0x32 is a thin line here for the link matrix, but a thick one in the
        // next branch for the path matrix.
        s.Kind = TLinkKind::OneWay, s.Thick = 1, s.Tag = 128;
        s.From = j, s.To = k, s.SolidAtSrc = e == 1;
      } else if (IsCableEntry(e) != IsCableEntry(r)) {
        s.Kind = TLinkKind::OneWay, s.Thick = 3, s.Tag = 128;
        s.From = j, s.To = k, s.SolidAtSrc = IsCableEntry(e);
      } else {
        // Reached by pairs such as 0x10 against 0, where neither entry is radio or cable.
        continue;
      }
      lines.push_back(s);
    }
  }
  return lines;
}

std::vector<TLinkLineSpec> PlanSnPathLines() {
  std::vector<TLinkLineSpec> lines;
  if (Net().MapStationCount > MaxLinkStations) return lines;
  auto stationOf = [](qint32 sn) {
    const auto &rows = Stations().Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].Serial == sn) return int(i) + 1;
    return 0;
  };
  const auto &s = core::Settings;
  for (int i = 0; i + 1 < s.PocUniCesta && i + 1 < int(s.UniCesta.size()); ++i) {
    const int a = stationOf(s.UniCesta[size_t(i)]), b = stationOf(s.UniCesta[size_t(i + 1)]);
    // A leg with an unknown serial number at either end is dropped, not bridged: if B is missing
    // from A, B, C, no line is left.
    if (!a || !b) continue;
    lines.push_back({LinkLineName("uni", a, b), a, b, TLinkKind::SnPathLeg, 1, 2});
  }
  return lines;
}

}  // namespace network
