#include "diag/pinganimation.h"

#include <gtest/gtest.h>

#include <QList>

#include "diag/diagstate.h"
#include "link/linkstate.h"

namespace {

// A map of stations at fixed centres; every placement of the dot is kept.
class FakeMap : public diag::TMapDotView {
 public:
  QList<QPoint> centres;  // station n at [n - 1]
  QSize size{40, 40};
  struct Dot {
    int diameter;
    diag::TDotColour colour;
    QPoint topLeft;
    QPoint centre;  // the point asked for: top left plus half the size before
  };
  QList<Dot> dots;

  int MapStationCount() const override { return int(centres.size()); }
  QPoint StationCentre(int n) const override { return centres.at(n - 1); }
  QSize DotSize() const override { return size; }
  void SetDot(int diameter, diag::TDotColour colour, QPoint topLeft) override {
    dots.append({diameter, colour, topLeft, topLeft + QPoint(size.width() / 2, size.height() / 2)});
    size = QSize(diameter, diameter);
  }
};

class MapDot : public ::testing::Test {
 protected:
  void SetUp() override {
    diag::ResetState();
    qlink::ResetState();
    auto &st = qlink::State();
    st.ActiveStationIndex = 1;
    st.ConnectedStations[1].Valid = true;
  }
  void TearDown() override {
    diag::ResetState();
    qlink::ResetState();
  }
  diag::TMapDotAnimation &anim = diag::State().MapDot;
  FakeMap map;
};

TEST_F(MapDot, SegmentsStepAlongXOrAlongYWhenSteep) {
  struct Case {
    QPoint from, to;
    bool vertical;
    int step;
  };
  const Case cases[] = {
      {{10, 10}, {105, 310}, false, 9},    // 95 wide: 9 px in x per tick
      {{10, 10}, {15, 310}, true, 30},     // 5 wide: steep, 30 px in y
      {{200, 50}, {200, 10}, true, -4},    // straight up
      {{300, 20}, {100, 20}, false, -20},  // to the left
  };
  for (const Case &c : cases) {
    map.centres = {c.from, c.to};
    anim.SetRoute(1, 2);
    anim.SetupAnimationSegment(map);
    EXPECT_EQ(anim.Vertical, c.vertical);
    EXPECT_EQ(anim.Step, c.step);
  }
  // Along the line y = slope * x + intercept, rounded half to even.
  map.centres = {{10, 10}, {105, 310}};
  anim.SetRoute(1, 2);
  anim.SetupAnimationSegment(map);
  anim.MapDotState = diag::DotGoingOut;
  anim.AdvanceMapDot(map, diag::DotAtTarget);
  EXPECT_EQ(anim.X, 19);
  EXPECT_EQ(anim.Y, 10 + qRound(9 * 300.0 / 95));  // 38.42 -> 38
}

TEST_F(MapDot, GoesOutArrivesComesBackAndRests) {
  map.centres = {{20, 20}, {220, 120}};
  anim.SetRoute(1, 2);
  auto &ds = diag::State();
  ds.PingSentFlag = true;
  anim.StepPingAnimation(map);
  EXPECT_EQ(anim.MapDotState, diag::DotGoingOut);
  EXPECT_FALSE(ds.PingSentFlag);
  // Placed at the start with the old 40 x 40 size's half taken off.
  EXPECT_EQ(map.dots.last().topLeft, QPoint(0, 0));
  EXPECT_EQ(map.dots.last().centre, QPoint(20, 20));
  EXPECT_EQ(map.dots.last().diameter, 20);
  int ticks = 0;
  while (anim.MapDotState == diag::DotGoingOut && ticks < 50) {
    anim.StepPingAnimation(map);
    ++ticks;
  }
  EXPECT_EQ(anim.MapDotState, diag::DotAtTarget);
  EXPECT_EQ(ticks, 10);  // 200 px at 20 px a tick
  // Every dot lay on the line between the two stations, going out.
  int lastX = 0;
  for (const auto &d : map.dots) {
    EXPECT_EQ(d.centre.y(), 20 + (d.centre.x() - 20) / 2);
    EXPECT_GT(d.centre.x(), lastX);
    lastX = d.centre.x();
  }
  EXPECT_EQ(lastX, 200);  // the step before the end
  // The dot shrinks and turns blue on its way (steps 0..20).
  EXPECT_EQ(map.dots.last().colour, diag::TDotColour::Red);
  EXPECT_EQ(diag::MapDotDiameter(10), 3);
  EXPECT_EQ(diag::MapDotColour(11), diag::TDotColour::Blue);

  // The reply: back from the target to the start.
  ds.PingAnsweredFlag = true;
  anim.StepPingAnimation(map);
  EXPECT_EQ(anim.MapDotState, diag::DotComingBack);
  EXPECT_EQ(anim.X0, 220);
  EXPECT_EQ(anim.X1, 20);
  ticks = 0;
  while (anim.MapDotState == diag::DotComingBack && ticks < 50) {
    anim.StepPingAnimation(map);
    ++ticks;
  }
  EXPECT_EQ(anim.MapDotState, diag::DotBackHome);
  // Home: the route turns round for the next ping and the dot rests.
  anim.StepPingAnimation(map);
  EXPECT_EQ(anim.MapDotState, diag::DotIdle);
  EXPECT_EQ(anim.MapDotRoute[1], 1);
  const int placed = int(map.dots.size());
  for (int i = 0; i < 5; ++i) anim.StepPingAnimation(map);
  EXPECT_EQ(map.dots.size(), placed);
}

TEST_F(MapDot, AReplyWhileGoingOutTurnsItBackAtOnce) {
  map.centres = {{0, 0}, {400, 0}};
  anim.SetRoute(1, 2);
  diag::State().PingSentFlag = true;
  anim.StepPingAnimation(map);
  anim.StepPingAnimation(map);
  anim.StepPingAnimation(map);
  EXPECT_EQ(anim.X, 80);
  diag::State().PingAnsweredFlag = true;
  anim.StepPingAnimation(map);
  EXPECT_EQ(anim.MapDotState, diag::DotComingBack);
  EXPECT_EQ(map.dots.last().centre, QPoint(400, 0));
  anim.StepPingAnimation(map);
  EXPECT_EQ(anim.X, 360);
}

TEST_F(MapDot, StandsStillWithoutAConnectedStationOrOnAStationOffTheMap) {
  map.centres = {{0, 0}, {400, 0}};
  anim.SetRoute(1, 2);
  diag::State().PingSentFlag = true;
  qlink::State().ConnectedStations[1].Valid = false;
  anim.StepPingAnimation(map);
  EXPECT_EQ(anim.MapDotState, diag::DotIdle);
  EXPECT_TRUE(map.dots.isEmpty());
  // A route point beyond the map's stations sets up nothing.
  qlink::State().ConnectedStations[1].Valid = true;
  anim.SetRoute(1, 3);
  anim.X0 = anim.X1 = -1;
  anim.SetupAnimationSegment(map);
  EXPECT_EQ(anim.X1, -1);
}

}  // namespace
