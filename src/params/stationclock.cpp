/*
 * Decodes packed BCD from the basic block into StationImage.StationClock and ticks that same array
 * in place.
 */
#include "params/stationclock.h"

#include "params/stationimage.h"

namespace params {

void FillStationClockFromBlock(quint16 pos) {
  // Position 994 is the last accepted: its seconds byte is element 999.
  if (pos == 0 || pos + 6 > BasicConfigBlockSize) return;
  const auto bcd = [](quint8 b) { return quint8((b >> 4) * 10 + (b & 0x0F)); };
  auto &c = StationImage.StationClock;
  for (int i : {0, 1, 2, 4, 5, 6}) c[size_t(i)] = bcd(BasicConfigBlock[size_t(pos - 1 + i)]);
}

void AdvanceStationClock() {
  auto &c = StationImage.StationClock;
  if (++c[6] < 60) return;
  c[6] = 0;
  if (++c[5] < 60) return;
  c[5] = 0;
  if (++c[4] >= 24) c[4] = 0;
}

}  // namespace params
