#include "network/mapinteraction.h"

#include <gtest/gtest.h>

#include "core/fcfg.h"
#include "network/linkmatrix.h"
#include "network/networkmodel.h"

using namespace network;

TEST(MapZoom, RectangleScaleFollowsTheLargerExtentAndStopsAtTheMaximum) {
  struct Case {
    QPoint a, b;
    double max, expected;
  } cases[] = {
      {{100, 100}, {300, 150}, 8.0, 1000.0 / 200},                               // wider than high: width
      {{300, 150}, {100, 100}, 8.0, 1000.0 / 200},                               // corners in any order
      {{100, 100}, {150, 300}, 8.0, 800.0 / 200},                                // higher than wide: height
      {{100, 100}, {100, 100}, 8.0, 1.0},                                        // no extent
      {{100, 100}, {100, 100}, 0.7, 0.7},          {{0, 0}, {20, 5}, 8.0, 8.0},  // would be 50
  };
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(ZoomRectScale(c.a, c.b, {1000, 800}, c.max), c.expected);
  EXPECT_EQ(ZoomRectScroll({300, 150}, {100, 100}, 1.0, 5.0), QPoint(500, 500));
}

TEST(MapZoom, ScaleChangeKeepsTheViewCentre) {
  // Centre at 200 + 100 = 300 map pixels; doubled it is 600, 100 from the
  // view's left edge.
  EXPECT_EQ(KeepCentreScroll({200, 100}, {200, 50}, 2.0), QPoint(500, 150));
  EXPECT_EQ(KeepCentreScroll({200, 100}, {0, 0}, 1.0), QPoint(0, 0));
}

TEST(StationShift, MoveGivesThousandthsAndStoresInFourCharacters) {
  EXPECT_EQ(ShiftDelta({100, 100}, {350, 100}, {1000, 600}), QPoint(250, 0));
  EXPECT_EQ(ShiftDelta({100, 100}, {100, 40}, {1000, 600}), QPoint(0, -100));
  EXPECT_EQ(ShiftDelta({0, 0}, {5, 5}, {0, 0}), QPoint(0, 0));  // no picture, no division
  struct Case {
    int x, y;
    const char *text;
  } cases[] = {{250, 0, " 250/   0"},
               {0, 0, "   0/   0"},
               {-999, 9999, "-999/9999"},
               {-5000, 12345, "-999/9999"},
               {-12, 7, " -12/   7"}};
  for (const Case &c : cases) EXPECT_EQ(FormatShift(c.x, c.y), QString::fromLatin1(c.text)) << c.x;
}

TEST(MapReferencePoints, CornersFromTwoPoints) {
  // One second per pixel on both axes; point 1 top-left at 10,20.
  TMapRefPoint p1{{10, 20}, QStringLiteral("14.00.10"), QStringLiteral("50.00.00")};
  TMapRefPoint p2{{110, 120}, QStringLiteral("14.01.50"), QStringLiteral("49.58.20")};
  std::array<QString, 4> c;
  ASSERT_TRUE(ComputeMapCorners(p1, p2, {1000, 500}, c));
  EXPECT_EQ(c[0], QStringLiteral("14.00.00"));  // left
  EXPECT_EQ(c[1], QStringLiteral("50.00.20"));  // top
  EXPECT_EQ(c[2], QStringLiteral("14.16.40"));  // right = left + 1000 s
  EXPECT_EQ(c[3], QStringLiteral("49.52.00"));  // bottom = top - 500 s
  // Either order of the points gives the same corners.
  std::array<QString, 4> swapped;
  ASSERT_TRUE(ComputeMapCorners(p2, p1, {1000, 500}, swapped));
  EXPECT_EQ(swapped, c);
}

TEST(MapReferencePoints, ContradictingOrDegeneratePointsAreRefused) {
  const TMapRefPoint a{{10, 20}, QStringLiteral("14.00.10"), QStringLiteral("50.00.00")};
  const TMapRefPoint cases[] = {
      {{110, 120}, QStringLiteral("13.59.00"), QStringLiteral("49.58.20")},  // east point lies west
      {{110, 120}, QStringLiteral("14.01.50"), QStringLiteral("50.01.00")},  // lower point lies north
      {{10, 120}, QStringLiteral("14.01.50"), QStringLiteral("49.58.20")},   // same column
      {{110, 20}, QStringLiteral("14.01.50"), QStringLiteral("49.58.20")},   // same row
  };
  for (const TMapRefPoint &b : cases) {
    std::array<QString, 4> c;
    QString error;
    EXPECT_FALSE(ComputeMapCorners(a, b, {1000, 500}, c, &error));
    EXPECT_EQ(error, QStringLiteral("Invalid coordinates"));
  }
}

TEST(MapMousePosition, ShownOnlyWithTwoOrMoreStations) {
  Net().MapCornerLon1 = 14 * 3600000;
  Net().MapCornerLon2 = 15 * 3600000;
  Net().MapCornerLat1 = int(51 * 3600000 * LatLonRatio);
  Net().MapCornerLat2 = int(50 * 3600000 * LatLonRatio);
  Net().MapStationCount = 1;
  EXPECT_TRUE(MousePositionText({500, 500}, {1000, 1000}).isEmpty());
  Net().MapStationCount = 2;
  EXPECT_EQ(MousePositionText({500, 500}, {1000, 1000}), QStringLiteral("50°30'00''lat 14°30'00''lon "));
  ClearNetwork();
}

class MapLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    // No network: an earlier test's stations, all linked, would make the
    // next link drawn start the matrix anew.
    ClearNetwork();
    RelayLinkMatrix.Clear();
    RelayPathMatrix.Clear();
    core::Settings.ParObec.kSpojeRetrTab = 1;
  }
  void TearDown() override {
    RelayLinkMatrix.Clear();
    RelayPathMatrix.Clear();
    ClearNetwork();
  }
};

TEST_F(MapLinks, LinksNearAPointComeNearestFirst) {
  // 1-2 horizontal at y 100, 3-4 vertical at x 205; the point 200,103 is
  // 3 from the first and 5 from the second.
  const std::vector<QPoint> px{{100, 100}, {300, 100}, {205, 0}, {205, 200}, {600, 600}};
  AddRadioLink(1, 2);
  AddRadioLink(3, 4);
  AddRadioLink(1, 5);  // passes far from the point
  auto found = FindLinksNearPoint({200, 103}, px);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].A, 1);
  EXPECT_EQ(found[0].B, 2);
  EXPECT_EQ(found[0].Distance, 3);
  EXPECT_EQ(found[1].A, 3);
  EXPECT_EQ(found[1].Distance, 5);
  EXPECT_TRUE(FindLinksNearPoint({200, 111}, {px[0], px[1]}).empty());  // 11 away
  EXPECT_TRUE(FindLinksNearPoint({350, 100}, {px[0], px[1]}).empty());  // on the line, past station 2
}

TEST_F(MapLinks, FirstLinkInAnAllToAllMatrixClearsIt) {
  std::vector<TStationRecord> rows(3);
  for (auto &r : rows) r.Shortcut = QStringLiteral("S");
  Stations().SetAll(rows);
  Net().DbStationCount = Net().MapStationCount = 3;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (i != j) RelayLinkMatrix(i, j) = RelayPathMatrix(i, j) = 1;
  ASSERT_TRUE(AllStationsLinked());
  ASSERT_TRUE(AddRadioLink(1, 2));
  EXPECT_EQ(RelayLinkMatrix(1, 3), 0);
  EXPECT_EQ(RelayLinkMatrix(2, 3), 0);
  for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix}) {
    EXPECT_EQ((*m)(1, 2), 1);
    EXPECT_EQ((*m)(2, 1), 1);
  }
  EXPECT_FALSE(AddRadioLink(2, 2));
  EXPECT_FALSE(AddRadioLink(1, 256));
}

TEST_F(MapLinks, DeletingAsymmetricLinksLeavesOnlyTwoWayOnes) {
  RelayLinkMatrix(1, 2) = RelayLinkMatrix(2, 1) = 1;  // two-way: stays
  RelayLinkMatrix(1, 3) = 1;                          // one-way
  RelayPathMatrix(4, 2) = 1;                          // one-way, other matrix
  RelayLinkMatrix(3, 4) = 0x12;                       // cable entries are not radio links
  RelayLinkMatrix(4, 3) = 0x22;
  const auto removed = DeleteAsymmetricLinks(4);
  EXPECT_EQ(removed.size(), 2u);
  EXPECT_EQ(RelayLinkMatrix(1, 3), 0);
  EXPECT_EQ(RelayPathMatrix(4, 2), 0);
  EXPECT_EQ(RelayLinkMatrix(1, 2), 1);
  EXPECT_EQ(RelayLinkMatrix(3, 4), 0x12);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix})
        EXPECT_FALSE(((*m)(i, j) == 1) != ((*m)(j, i) == 1)) << i << "," << j;
}
