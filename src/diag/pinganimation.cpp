/*
 * Moves a dot on the map from the pinging station to the target and back, in time with the ping.
 * StepPingAnimation takes the sent and answered flags that StepPing sets and clears them as it
 * uses them; between those events AdvanceMapDot carries the dot along the segment prepared by
 * SetupAnimationSegment. The way back uses the same code on a reversed route, so each turn must be
 * undone before the next ping starts.
 */
#include "diag/pinganimation.h"

#include <algorithm>
#include <cmath>

#include "diag/diagstate.h"
#include "link/linkstate.h"

namespace diag {

namespace {

bool ConnectedStationValid() {
  const auto &st = qlink::State();
  const quint32 a = st.ActiveStationIndex;
  return a >= 1 && a < st.ConnectedStations.size() && st.ConnectedStations[a].Valid;
}

// Nearest whole number, a half to the even neighbour.
int RoundEven(double v) { return int(std::nearbyint(v)); }

}  // namespace

// The dot shrinks from 20 to 3 at step 10 and grows back to 20 at step 20; steps outside the table
// use its ends.
int MapDotDiameter(int step) {
  static constexpr int kDiameter[21] = {20, 20, 18, 16, 14, 12, 10, 8,  6,  4, 3,
                                        5,  7,  8,  10, 12, 14, 16, 17, 18, 20};
  return kDiameter[std::clamp(step, 0, 20)];
}

TDotColour MapDotColour(int step) { return step <= 10 ? TDotColour::Red : TDotColour::Blue; }

// Stations are numbered from index 1, and two of them make the single segment 1.
void TMapDotAnimation::SetRoute(quint16 from, quint16 to) {
  MapDotRoute = {};
  MapDotRoute[1] = from;
  MapDotRoute[2] = to;
  RouteCount = 2;
  Segment = 1;
}

void TMapDotAnimation::SetupAnimationSegment(const TMapDotView &view) {
  if (Segment == 0 || Segment + 1 > 255) return;
  const int a = MapDotRoute[Segment], b = MapDotRoute[Segment + 1];
  const int count = view.MapStationCount();
  if (a == 0 || b == 0 || a > count || b > count) return;
  Step = 0;
  const QPoint p0 = view.StationCentre(a), p1 = view.StationCentre(b);
  X0 = p0.x();
  Y0 = p0.y();
  X1 = p1.x();
  Y1 = p1.y();
  X = X0;
  if (X1 != X0) {
    Slope = double(Y1 - Y0) / double(X1 - X0);
    Intercept = Y0 - X0 * Slope;
    Vertical = false;
    // Whole-number division: from x = 100 to 155 the step is 5 and takes 11 moves. A distance
    // under 10 gives 0, which would never arrive, so the code goes on to stepping along y.
    Step = (X1 - X0) / 10;
    if (Step != 0) return;
  }
  // Too steep to step along x (or straight up and down): along y.
  Vertical = true;
  Step = (Y1 - Y0) / 10;
  Y = Y0;
}

void TMapDotAnimation::ReverseAnimationRoute() {
  std::reverse(MapDotRoute.begin() + 1, MapDotRoute.begin() + 1 + RouteCount);
}

void TMapDotAnimation::PlaceMapDot(TMapDotView &view, int x, int y) const {
  const QSize before = view.DotSize();
  view.SetDot(MapDotDiameter(MapDotStep), MapDotColour(MapDotStep),
              QPoint(x - before.width() / 2, y - before.height() / 2));
}

// Compares by direction and accepts overshoot, since the step need not divide the distance evenly.
// When both ends coincide the end counts as reached at once.
bool TMapDotAnimation::endReached() const {
  if (!Vertical) return X0 < X1 ? X >= X1 : X <= X1;
  return Y0 < Y1 ? Y >= Y1 : Y <= Y1;
}

void TMapDotAnimation::AdvanceMapDot(TMapDotView &view, quint8 endState) {
  if (!ConnectedStationValid()) return;
  if (!Vertical) {
    X += Step;
    Y = RoundEven(X * Slope + Intercept);
  } else {
    X = X0;
    Y += Step;
  }
  if (endReached()) {
    // At the end of a segment the next one is set up; after the last, Segment returns to 1 for the
    // next trip and the state changes to endState.
    ++Segment;
    if (Segment < RouteCount) {
      SetupAnimationSegment(view);
      PlaceMapDot(view, X0, Y0);
    } else {
      Segment = 1;
      MapDotState = endState;
      if (!Vertical && MapDotStep > 11) PlaceMapDot(view, X1, Y1);
    }
    return;
  }
  PlaceMapDot(view, X, Y);
  if (MapDotStep < 20) ++MapDotStep;
}

void TMapDotAnimation::StepPingAnimation(TMapDotView &view) {
  if (!ConnectedStationValid()) return;
  TDiagState &ds = State();
  auto start = [&] {
    SetupAnimationSegment(view);
    PlaceMapDot(view, X0, Y0);
  };
  switch (MapDotState) {
    case DotIdle:
      if (ds.PingSentFlag) {
        MapDotStep = 0;
        ds.PingSentFlag = false;
        start();
        MapDotState = DotGoingOut;
      }
      break;
    case DotGoingOut:
      if (ds.PingAnsweredFlag) {
        // An answer may come before the dot has arrived; it then jumps to the target and starts
        // back from there. MapDotStep is kept, so size and colour go on from the outward trip.
        ReverseAnimationRoute();
        start();
        MapDotState = DotComingBack;
        ds.PingAnsweredFlag = false;
      } else {
        AdvanceMapDot(view, DotAtTarget);
      }
      break;
    case DotComingBack:
      if (ds.PingSentFlag) {
        MapDotStep = 0;
        ds.PingSentFlag = false;
        // The route still points homeward here, so it is turned outward again before the new ping
        // starts.
        ReverseAnimationRoute();
        start();
        MapDotState = DotGoingOut;
        ds.PingAnsweredFlag = false;
      } else {
        AdvanceMapDot(view, DotBackHome);
      }
      break;
    case DotAtTarget:
      // No answer has turned the route yet, so a new ping starts outward without reversing it.
      if (ds.PingSentFlag) {
        ds.PingSentFlag = false;
        MapDotStep = 0;
        start();
        MapDotState = DotGoingOut;
        ds.PingAnsweredFlag = false;
      } else if (ds.PingAnsweredFlag) {
        ReverseAnimationRoute();
        start();
        MapDotState = DotComingBack;
        ds.PingAnsweredFlag = false;
      }
      break;
    case DotBackHome:
      // Restores the outward direction that DotIdle expects when the next ping is sent.
      ReverseAnimationRoute();
      MapDotState = DotIdle;
      break;
    default:
      break;
  }
}

}  // namespace diag
