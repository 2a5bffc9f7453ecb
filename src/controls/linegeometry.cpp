#include "controls/linegeometry.h"

#include <cmath>
#include <numbers>

namespace controls {

namespace {

// Nearest integer, halves to even.
int RoundEven(double v) { return int(std::nearbyint(v)); }

QPoint At(double x, double y) { return {RoundEven(x), RoundEven(y)}; }

}  // namespace

TArrowHeads LineGeometry::Arrows(QPoint p1, QPoint p2, int offset, int length, int angle, bool showSrc,
                                 bool showDest) {
  TArrowHeads h;
  const double dx = p2.x() - p1.x(), dy = p2.y() - p1.y();
  double len = std::hypot(dx, dy);
  if (len < 1) len = 1;
  double a = length / len;
  double o = offset / len;
  if (o + a > 0.5) {
    o = 0.5 - a;
    if (o < 0) o = 0;
  }
  if (a > 0.5) a = 0.5;
  if (!showSrc && !showDest) return h;
  const double theta = angle * std::numbers::pi / 360.0;
  const double c = std::cos(theta), s = std::sin(theta);
  const double vx = a * dx, vy = a * dy;
  const double r1x = c * vx - s * vy, r1y = s * vx + c * vy;
  const double r2x = c * vx + s * vy, r2y = -s * vx + c * vy;
  if (showSrc) {
    const double tx = p1.x() + o * dx, ty = p1.y() + o * dy;
    h.Src = {At(tx, ty), At(tx + r1x, ty + r1y), At(tx + r2x, ty + r2y), At(tx + c * vx, ty + c * vy)};
  }
  if (showDest) {
    const double tx = p2.x() - o * dx, ty = p2.y() - o * dy;
    h.Dest = {At(tx, ty), At(tx - r1x, ty - r1y), At(tx - r2x, ty - r2y), At(tx - c * vx, ty - c * vy)};
  }
  return h;
}

double LineGeometry::DistanceSquared(QPoint p1, QPoint p2, QPoint q) {
  const double dx = p2.x() - p1.x(), dy = p2.y() - p1.y();
  const double qx = q.x() - p1.x(), qy = q.y() - p1.y();
  const double t = dx * qx + dy * qy;
  const double len2 = dx * dx + dy * dy;
  if (t < 0 || len2 == 0) return qx * qx + qy * qy;
  if (t >= len2) {
    const double ex = q.x() - p2.x(), ey = q.y() - p2.y();
    return ex * ex + ey * ey;
  }
  const double cross = qx * dy - qy * dx;
  return cross * cross / len2;
}

double LineGeometry::Distance(QPoint p1, QPoint p2, QPoint q) {
  return std::sqrt(DistanceSquared(p1, p2, q));
}

bool LineGeometry::Hit(QPoint p1, QPoint p2, QPoint q, int proximity) {
  return DistanceSquared(p1, p2, q) <= double(proximity) * proximity;
}

QPoint LineGeometry::Attach(const QRect &r, TStickMode mode, QPoint other) {
  const int l = r.left(), t = r.top(), w = r.width(), hgt = r.height();
  if (mode == smCenter) return {l + w / 2, t + hgt / 2};
  enum { Top, Bottom, Left, Right } side = Top;
  int best = t - other.y();
  if (other.y() - (t + hgt - 1) > best) {
    best = other.y() - (t + hgt - 1);
    side = Bottom;
  }
  if (l - other.x() > best) {
    best = l - other.x();
    side = Left;
  }
  if (other.x() - (l + w - 1) > best) side = Right;
  switch (side) {
    case Top:
      return {l + w / 2, t};
    case Bottom:
      return {l + w / 2, t + hgt - 1};
    case Left:
      return {l, t + hgt / 2};
    case Right:
      break;
  }
  return {l + w - 1, t + hgt / 2};
}

}  // namespace controls
