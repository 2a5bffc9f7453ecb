// The editor's running station clock.
#include "params/stationclock.h"

#include <gtest/gtest.h>

#include "params/stationimage.h"

using namespace params;

namespace {

TEST(StationClock, TakenFromTheBcdBytesWithoutTheDayOfWeek) {
  ResetImageState();
  const quint8 bytes[] = {0x26, 0x12, 0x31, 0x05, 0x23, 0x59, 0x58};
  // Positions count from 1, so array index 89 is position 90, the one passed below.
  std::copy(std::begin(bytes), std::end(bytes), BasicConfigBlock.begin() + 89);
  // The block's weekday byte is 0x05, so this 9 survives only if the fill skips that field; the
  // others decode as BCD, 0x59 to 59.
  StationImage.StationClock[3] = 9;
  FillStationClockFromBlock(90);
  EXPECT_EQ(StationImage.StationClock, (std::array<quint8, 7>{26, 12, 31, 9, 23, 59, 58}));
  FillStationClockFromBlock(0);  // no clock parameter: nothing
  EXPECT_EQ(StationImage.StationClock[6], 58);
  ResetImageState();
}

TEST(StationClock, OneSecondOnWrapsTheTimeButNeverTheDate) {
  struct Case {
    std::array<quint8, 7> before, after;
  } cases[] = {
      {{26, 12, 31, 4, 23, 59, 59}, {26, 12, 31, 4, 0, 0, 0}},
      {{26, 1, 2, 4, 10, 59, 59}, {26, 1, 2, 4, 11, 0, 0}},
      {{26, 1, 2, 4, 10, 5, 7}, {26, 1, 2, 4, 10, 5, 8}},
  };
  for (const Case &c : cases) {
    StationImage.StationClock = c.before;
    // In the first case 23:59:59 becomes 0:00:00 while 26, 12, 31 and weekday 4 stay, so the carry
    // out of the hours is dropped.
    AdvanceStationClock();
    EXPECT_EQ(StationImage.StationClock, c.after);
  }
  ResetImageState();
}

}  // namespace
