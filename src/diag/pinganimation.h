#pragma once
// The ping's dot on the main window's map: it travels from the station the
// PC is connected to towards the pinged station when a ping goes out and
// back when the reply arrives, one step per tick of the communication
// window's 55 ms timer. The map is reached through TMapDotView, so the
// stepping is plain logic; the main window's map implements the view.

#include <QPoint>
#include <QSize>
#include <QtGlobal>
#include <array>

namespace diag {

// Red for the first ten steps after a send, blue from the eleventh.
enum class TDotColour { Red, Blue };

class TMapDotView {
 public:
  virtual ~TMapDotView() = default;
  virtual int MapStationCount() const = 0;
  // The centre of map station n (from 1) in the map picture's pixels.
  virtual QPoint StationCentre(int n) const = 0;
  virtual QSize DotSize() const = 0;
  // A circle of this diameter and colour with its top left corner at this
  // point of the map picture.
  virtual void SetDot(int diameter, TDotColour colour, QPoint topLeft) = 0;
};

// Idle, going out, coming back, arrived at the target, back at the start.
enum : quint8 { DotIdle = 0, DotGoingOut = 1, DotComingBack = 2, DotAtTarget = 10, DotBackHome = 11 };

struct TMapDotAnimation {
  std::array<quint16, 256> MapDotRoute{};  // [1..RouteCount]: map station indexes
  quint8 RouteCount = 0;
  quint8 Segment = 0;  // from route point Segment to Segment + 1
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  int X = 0, Y = 0;
  int Step = 0;
  bool Vertical = false;
  double Slope = 0, Intercept = 0;
  quint8 MapDotStep = 0;  // 0..20: size and colour of the dot
  quint8 MapDotState = DotIdle;

  // The ping's route: from the connected station's map row to the pinged one.
  void SetRoute(quint16 from, quint16 to);
  void SetupAnimationSegment(const TMapDotView &view);
  void ReverseAnimationRoute();
  void PlaceMapDot(TMapDotView &view, int x, int y) const;
  void AdvanceMapDot(TMapDotView &view, quint8 endState);
  // One step, driven by the ping's sent and answered flags (diag::State()).
  void StepPingAnimation(TMapDotView &view);

 private:
  bool endReached() const;
};

// Diameter of the dot at an animation step (0..20), and its colour.
int MapDotDiameter(int step);
TDotColour MapDotColour(int step);

}  // namespace diag
