#pragma once
// The ping's dot on the main window's map: the map side of
// diag::TMapDotAnimation. Without a main window nothing is drawn.

#include "diag/pinganimation.h"

namespace diag {

class TKestunMapDot : public TMapDotView {
 public:
  int MapStationCount() const override;
  QPoint StationCentre(int n) const override;
  QSize DotSize() const override;
  void SetDot(int diameter, TDotColour colour, QPoint topLeft) override;
};

// The dot becomes a hidden circle of 40 x 40 pixels.
void InitMapDot();
// Shows it in front of the map, or hides it.
void ShowMapDot(bool visible);
// One animation step on the main window's map.
void StepPingAnimation();

}  // namespace diag
