/*
 * Converts a signal level into coloured bar widths and a best-level mark. Levels are -dBm without
 * the sign, so a larger number is weaker, and the limits are expected to fall from M1 to M4.
 */
#include "diag/levelbars.h"

#include <algorithm>
#include <cmath>

#include "core/conversions.h"
#include "core/fcfg.h"

namespace diag {

namespace {
int clampWidth(int w) { return std::clamp(w, 0, LevelBarWidth); }
}  // namespace

int TGraphLimits::K() const {
  if (M1 == M4) return 0;
  return int(std::nearbyint(double(LevelBarWidth) / double(M1 - M4)));
}

TGraphLimits CurrentGraphLimits() {
  const auto &b = core::Settings.BarGrafPing;
  return {core::TextToInt(b.Mez1.str()), core::TextToInt(b.Mez2.str()), core::TextToInt(b.Mez3.str()),
          core::TextToInt(b.Mez4.str())};
}

// With limits 120, 100, 80 and 60, K is 4 and level 70 gives red 80, yellow 80 and green 40.
TLevelBar LevelBarFor(int u, const TGraphLimits &m) {
  const int k = m.K();
  TLevelBar bar;
  if (u > m.M1) {
    bar.Grey = true;
    bar.Red = LevelBarWidth;
    return bar;
  }
  if (u > m.M2) {
    bar.Red = clampWidth((m.M1 - u) * k);
    return bar;
  }
  bar.Red = clampWidth((m.M1 - m.M2) * k);
  bar.YellowVisible = true;
  if (u > m.M3) {
    bar.Yellow = clampWidth((m.M2 - u) * k);
    return bar;
  }
  bar.Yellow = clampWidth((m.M2 - m.M3) * k);
  bar.GreenVisible = true;
  // K is rounded, so below M4 green takes the remaining width instead of a product that could miss
  // 240.
  bar.Green = u >= m.M4 ? (m.M3 - u) * k : LevelBarWidth - bar.Red - bar.Yellow;
  bar.Green = std::clamp(bar.Green, 0, LevelBarWidth - std::min(LevelBarWidth, bar.Red + bar.Yellow));
  return bar;
}

bool MoveBestMark(int u, quint16 &best, int &markOffset, const TGraphLimits &m) {
  if (u >= best) return false;
  if (m.M4 <= u && u <= m.M1) {
    markOffset = clampWidth((m.M1 - u) * m.K());
  } else if (u < m.M4) {
    markOffset = LevelBarWidth;
  } else {
    return false;
  }
  best = quint16(u);
  return true;
}

}  // namespace diag
