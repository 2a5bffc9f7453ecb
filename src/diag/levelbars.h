#pragma once
// The ping window's level bars: the last level of each end as a bar of up
// to three colours over a 240 pixel scale, limited by the four graph
// limits of Settings.BarGrafPing (in -dBm), and the best level mark.

#include <QtGlobal>

namespace diag {

constexpr int LevelBarWidth = 240;

struct TGraphLimits {
  int M1 = 0, M2 = 0, M3 = 0, M4 = 0;
  // Pixels per dB; 0 when the first and last limits are equal.
  int K() const;
};
// The limits as the settings hold them now.
TGraphLimits CurrentGraphLimits();

struct TLevelBar {
  bool Grey = false;  // the level is weaker than the scale: all grey
  int Red = 0;
  bool YellowVisible = false;
  int Yellow = 0;  // placed right after red
  bool GreenVisible = false;
  int Green = 0;  // right after yellow
};
TLevelBar LevelBarFor(int level, const TGraphLimits &m);

// The best-level mark: when Level is better than Best, the mark's offset
// from the bar's left edge and Best become the new ones; a level above M1
// moves nothing. Returns whether the mark moved.
bool MoveBestMark(int level, quint16 &best, int &markOffset, const TGraphLimits &m);

}  // namespace diag
