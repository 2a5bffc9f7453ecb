#include "controls/linegeometry.h"

#include <gtest/gtest.h>

using namespace controls;

TEST(LineGeometry, ArrowHeadsStopAtTheMiddle) {
  // Length 30: a = 1/3, offset 10 gives o = 1/3, cut to 1/6 so the head ends mid-way.
  TArrowHeads h = LineGeometry::Arrows({0, 0}, {30, 0}, 10, 10, 60, true, true);
  EXPECT_EQ(h.Src[0], QPoint(5, 0));
  EXPECT_EQ(h.Src[1], QPoint(14, 5));
  EXPECT_EQ(h.Src[2], QPoint(14, -5));
  EXPECT_EQ(h.Src[3], QPoint(14, 0));
  EXPECT_EQ(h.Dest[0], QPoint(25, 0));
  EXPECT_EQ(h.Dest[1], QPoint(16, -5));
  EXPECT_EQ(h.Dest[2], QPoint(16, 5));
  EXPECT_EQ(h.Dest[3], QPoint(16, 0));
  // Length 15: a limited to 0.5, o to 0.
  h = LineGeometry::Arrows({0, 0}, {0, 15}, 10, 10, 60, true, false);
  EXPECT_EQ(h.Src[0], QPoint(0, 0));
  EXPECT_EQ(h.Src[3], QPoint(0, 6));   // 7.5 * cos 30 = 6.5: half to even
  EXPECT_EQ(h.Dest[0], QPoint(0, 0));  // not shown: untouched
  // Length 0 counts as 1: every point stays on the end point.
  h = LineGeometry::Arrows({5, 5}, {5, 5}, 0, 10, 60, true, true);
  for (const QPoint &p : h.Src) EXPECT_EQ(p, QPoint(5, 5));
}

TEST(LineGeometry, HitTestMeasuresToTheSegmentOrItsEnds) {
  const QPoint a(10, 20), b(110, 20);
  struct Case {
    QPoint q;
    bool hit;
  } cases[] = {
      {{60, 23}, true},   {{60, 17}, true},  {{60, 24}, false}, {{113, 20}, true},
      {{114, 20}, false}, {{112, 22}, true}, {{7, 20}, true},   {{6, 20}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(LineGeometry::Hit(a, b, c.q, 3), c.hit) << c.q.x() << "," << c.q.y();
  EXPECT_DOUBLE_EQ(LineGeometry::Distance(a, b, {60, 24}), 4.0);
  EXPECT_DOUBLE_EQ(LineGeometry::Distance({0, 0}, {30, 40}, {30, 40}), 0.0);
  EXPECT_DOUBLE_EQ(LineGeometry::Distance({5, 5}, {5, 5}, {8, 9}), 5.0);  // a point-long line
  EXPECT_NEAR(LineGeometry::Distance({0, 0}, {10, 10}, {0, 10}), std::sqrt(50.0), 1e-9);
}

TEST(LineGeometry, AttachedEndSitsOnTheSideFacingTheOtherEnd) {
  const QRect r(100, 100, 40, 20);  // x 100..139, y 100..119
  struct Case {
    QPoint other;
    QPoint end;
  } cases[] = {
      {{0, 110}, {100, 110}},    // left
      {{300, 110}, {139, 110}},  // right
      {{120, 0}, {120, 100}},    // top
      {{120, 300}, {120, 119}},  // bottom
      {{50, 50}, {120, 100}},    // diagonal, equal distances: top wins
      {{189, 169}, {120, 119}},  // diagonal below right, equal: bottom before right
  };
  for (const Case &c : cases)
    EXPECT_EQ(LineGeometry::Attach(r, smEdge, c.other), c.end) << c.other.x() << "," << c.other.y();
  EXPECT_EQ(LineGeometry::Attach(r, smCenter, {0, 0}), QPoint(120, 110));
}

TEST(LineGeometry, BandHoldsExactlyThePixelsWithinTheRadius) {
  struct Case {
    QPoint a, b;
    double r2;
  } cases[] = {
      {{10, 20}, {110, 20}, 12.25},  // horizontal: one rectangle per row run
      {{0, 0}, {0, 50}, 9.0},        // vertical
      {{0, 0}, {37, 91}, 12.25},     // steep
      {{5, 80}, {140, 61}, 16.0},    // shallow, rising
      {{7, 7}, {7, 7}, 6.25},        // a point: a disc
      {{0, 0}, {3, 1}, 0.0},         // no width: the pixels on the segment
  };
  for (const Case &c : cases) {
    const QVector<QRect> rows = LineGeometry::Band(c.a, c.b, c.r2);
    for (int i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i].top(), rows[i - 1].bottom());
    const QRect box = QRect(c.a, c.b).normalized().adjusted(-8, -8, 8, 8);
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        bool in = false;
        for (const QRect &r : rows) in = in || r.contains(x, y);
        ASSERT_EQ(in, LineGeometry::DistanceSquared(c.a, c.b, {x, y}) <= c.r2)
            << c.b.x() << "," << c.b.y() << " at " << x << "," << y;
      }
  }
  // Rows 17..23 in five runs: 17, 18, 19-21, 22, 23.
  EXPECT_EQ(LineGeometry::Band({10, 20}, {110, 20}, 12.25).size(), 5);
}
