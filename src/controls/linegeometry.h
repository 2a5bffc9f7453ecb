#pragma once
// Geometry of a map link line: arrow heads, the distance of a point from
// the segment (the hit test) and where an end sits on the control it is
// attached to.

#include <QPoint>
#include <QRect>
#include <QVector>
#include <array>

namespace controls {

enum TArrowStyle { asClosed, asFilled };
enum TStickMode { smCenter, smEdge };

// Tip, the two back corners and the back centre of an arrow head.
using TArrowHead = std::array<QPoint, 4>;

struct TArrowHeads {
  TArrowHead Src{};
  TArrowHead Dest{};
};

class LineGeometry {
 public:
  // Arrow heads of the segment P1-P2. Offset and Length are in pixels, Angle
  // the full opening angle in degrees. A head never reaches past the middle.
  static TArrowHeads Arrows(QPoint p1, QPoint p2, int offset, int length, int angle, bool showSrc,
                            bool showDest);

  // Distance from Q to the segment P1-P2 (to the nearer end beyond the ends).
  static double Distance(QPoint p1, QPoint p2, QPoint q);
  // Squared distance, exact in integers: the hit test compares it with the
  // squared proximity.
  static double DistanceSquared(QPoint p1, QPoint p2, QPoint q);
  static bool Hit(QPoint p1, QPoint p2, QPoint q, int proximity);

  // Every pixel whose squared distance from the segment is at most R2, as
  // one rectangle per run of rows with the same span, top to bottom: the
  // form a region is built from without tracing a polygon.
  static QVector<QRect> Band(QPoint p1, QPoint p2, double r2);

  // Where an end attached to a control with bounds R sits, the other end
  // being Other. In edge mode it is the middle of the side facing Other; on
  // equal distances the earlier of top, bottom, left, right wins.
  static QPoint Attach(const QRect &r, TStickMode mode, QPoint other);
};

}  // namespace controls
