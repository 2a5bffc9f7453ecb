/*
 * Computes the shapes and distances needed to draw a link line, hit it with the pointer and attach
 * its ends to controls. DistanceSquared is the common base: Hit compares it with the squared
 * proximity, and Band settles the ends of its pixel rows by it, so a band built with the same
 * squared radius covers the pixels that Hit accepts. All functions work from their arguments
 * alone.
 */
#include "controls/linegeometry.h"

#include <algorithm>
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
  // Coinciding ends would otherwise divide by zero; with dx and dy 0 the head then shrinks to a
  // point.
  if (len < 1) len = 1;
  double a = length / len;
  double o = offset / len;
  // Both values are fractions of the segment. The offset gives way first, then the length: on a
  // line of 100, offset 30 and length 40 become 0.1 and 0.4; on a line of 60, length 40 becomes
  // 0.5 with no offset.
  if (o + a > 0.5) {
    o = 0.5 - a;
    if (o < 0) o = 0;
  }
  if (a > 0.5) a = 0.5;
  if (!showSrc && !showDest) return h;
  // Dividing by 360 gives half the opening angle in radians, as each side is turned by that half
  // from the line.
  const double theta = angle * std::numbers::pi / 360.0;
  const double c = std::cos(theta), s = std::sin(theta);
  const double vx = a * dx, vy = a * dy;
  const double r1x = c * vx - s * vy, r1y = s * vx + c * vy;
  const double r2x = c * vx + s * vy, r2y = -s * vx + c * vy;
  if (showSrc) {
    const double tx = p1.x() + o * dx, ty = p1.y() + o * dy;
    // The back centre lies at cos(theta) of the side length, midway between the two back corners.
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
  // t is the projection onto the segment scaled by len2, which avoids a division. The len2 test
  // also covers a segment of no length, which must not reach the division below.
  if (t < 0 || len2 == 0) return qx * qx + qy * qy;
  if (t >= len2) {
    const double ex = q.x() - p2.x(), ey = q.y() - p2.y();
    return ex * ex + ey * ey;
  }
  // For (0,0)-(10,0) and point (3,4), t is 30 of 100 and cross is -40, so the result is 1600 / 100
  // = 16.
  const double cross = qx * dy - qy * dx;
  return cross * cross / len2;
}

double LineGeometry::Distance(QPoint p1, QPoint p2, QPoint q) {
  return std::sqrt(DistanceSquared(p1, p2, q));
}

bool LineGeometry::Hit(QPoint p1, QPoint p2, QPoint q, int proximity) {
  return DistanceSquared(p1, p2, q) <= double(proximity) * proximity;
}

QVector<QRect> LineGeometry::Band(QPoint p1, QPoint p2, double r2) {
  QVector<QRect> rows;
  if (r2 < 0) return rows;
  const double r = std::sqrt(r2);
  const double ax = p1.x(), ay = p1.y();
  const double dx = p2.x() - ax, dy = p2.y() - ay;
  const double len2 = dx * dx + dy * dy, len = std::sqrt(len2);
  const int reach = int(std::ceil(r));
  const int top = std::min(p1.y(), p2.y()) - reach, bottom = std::max(p1.y(), p2.y()) + reach;
  auto hits = [&](int x, int y) { return DistanceSquared(p1, p2, {x, y}) <= r2; };
  for (int y = top; y <= bottom; ++y) {
    // The row meets the two end discs and the strip along the segment;
    // together they are one span (the band is convex).
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    // Joins spans by their outer ends, which is valid only because the band has no gaps within a
    // row; an empty span (a > b) is ignored.
    auto add = [&](double a, double b) {
      if (a > b) return;
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    };
    for (QPoint e : {p1, p2}) {
      // Half the disc's chord on this row, squared: with r2 25 and a row 3 away from the end, h is
      // 16 and the span reaches 4 to each side.
      const double h = r2 - double(y - e.y()) * (y - e.y());
      if (h >= 0) add(e.x() - std::sqrt(h), e.x() + std::sqrt(h));
    }
    if (len2 > 0) {
      const double qy = y - ay;
      double a = -HUGE_VAL, b = HUGE_VAL;
      auto within = [&](double k, double c, double from, double to) {
        // from <= k * x + c <= to, with x relative to p1
        if (k == 0) {
          // Marks the span as empty. k is 0 in at most one of the two calls, so the other one
          // makes b finite and add() drops the span.
          if (c < from || c > to) a = HUGE_VAL;
          return;
        }
        double u = (from - c) / k, v = (to - c) / k;
        // Dividing by a negative k reverses the bounds.
        if (u > v) std::swap(u, v);
        a = std::max(a, u);
        b = std::min(b, v);
      };
      within(dx, dy * qy, 0, len2);             // projection inside the segment
      within(dy, -dx * qy, -r * len, r * len);  // across the segment
      add(ax + a, ax + b);
    }
    if (lo > hi) continue;
    // Whole pixels, checked against the hit test itself at both ends.
    int x0 = int(std::ceil(lo - 1e-9)), x1 = int(std::floor(hi + 1e-9));
    while (x0 <= x1 && !hits(x0, y)) ++x0;
    while (x1 >= x0 && !hits(x1, y)) --x1;
    if (x0 > x1) continue;
    while (hits(x0 - 1, y)) --x0;
    while (hits(x1 + 1, y)) ++x1;
    // Merging needs adjacent rows with equal ends. A vertical segment from y 0 to 10 with r2 1
    // gives three rectangles: one pixel above, a block three wide, and one pixel below.
    if (!rows.isEmpty()) {
      QRect &last = rows.last();
      if (last.bottom() == y - 1 && last.left() == x0 && last.right() == x1) {
        last.setBottom(y);
        continue;
      }
    }
    rows.append(QRect(QPoint(x0, y), QPoint(x1, y)));
  }
  return rows;
}

QPoint LineGeometry::Attach(const QRect &r, TStickMode mode, QPoint other) {
  const int l = r.left(), t = r.top(), w = r.width(), hgt = r.height();
  if (mode == smCenter) return {l + w / 2, t + hgt / 2};
  enum { Top, Bottom, Left, Right } side = Top;
  // Each value tells how far the other end lies beyond that side, negative when it does not. For a
  // 100 by 50 control at (0,0) and a point (200,60), bottom scores 11 and right 101, so the end
  // sits at (99,25). Strict comparisons keep the earlier side on ties.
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
