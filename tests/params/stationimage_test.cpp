// The station image's state: start values, snapshots and value positions.
#include "params/stationimage.h"

#include <gtest/gtest.h>

using namespace params;

namespace {

TEST(StationImage, SnapshotPutsBlocksAndRecordBack) {
  ResetImageState();
  EXPECT_EQ(StationImage.RelayCount, 1);
  BasicConfigBlock[47] = 24;
  PortConfigBlocks[14][299] = 7;
  StationImage.AddrCount = 3;
  StationImage.ParamTexts[2][500] = QStringLiteral("row");
  const TImageSnapshot saved = TakeImageSnapshot();

  // Everything the snapshot holds is overwritten with different values, so the checks after the
  // restore cannot pass on bytes left over from the setup.
  BasicConfigBlock.fill(0xEE);
  ExtendedConfigBlock.fill(0xEE);
  PortConfigBlocks[14][299] = 0;
  StationImage = TProm98{};
  // Restoring leaves this block alone, so the 5 has to survive it; the full reset further down is
  // what clears it.
  FeatureBlock[0] = 5;  // not part of a snapshot
  RestoreImageSnapshot(saved);
  EXPECT_EQ(BasicConfigBlock[47], 24);
  EXPECT_EQ(BasicConfigBlock[0], 0);
  EXPECT_EQ(ExtendedConfigBlock[0], 0);
  EXPECT_EQ(PortConfigBlocks[14][299], 7);
  EXPECT_EQ(StationImage.AddrCount, 3);
  EXPECT_EQ(StationImage.ParamTexts[2][500], QStringLiteral("row"));
  EXPECT_EQ(FeatureBlock[0], 5);

  ResetImageState();
  EXPECT_EQ(BasicConfigBlock[47], 0);
  EXPECT_EQ(FeatureBlock[0], 0);
  EXPECT_TRUE(BcInfo.DataBC.empty());
}

TEST(StationImage, ValuePositionsStayInsideTheirBlock) {
  ResetImageState();
  // Offsets count from 1, and a value must fit its block completely: offset 1000 takes one byte
  // but not two. Port blocks lie end to end, 300 bytes each, so 605 gives (605 - 1) / 300 = 2,
  // remainder 4, and 4501 is past the fifteenth port.
  const struct {
    TParPos pos;
    int len;
    quint8 *expected;
  } cases[] = {
      {{TConfigBlock::Basic, 1}, 4, BasicConfigBlock.data()},
      {{TConfigBlock::Basic, 1000}, 1, BasicConfigBlock.data() + 999},
      {{TConfigBlock::Basic, 1000}, 2, nullptr},
      {{TConfigBlock::Basic, 0}, 1, nullptr},
      {{TConfigBlock::Extended, 10}, 2, ExtendedConfigBlock.data() + 9},
      {{TConfigBlock::Port, 5}, 2, PortConfigBlocks[0].data() + 4},
      {{TConfigBlock::Port, 605}, 2, PortConfigBlocks[2].data() + 4},  // port 3
      {{TConfigBlock::Port, 300}, 2, nullptr},                         // across two ports
      {{TConfigBlock::Port, 4501}, 1, nullptr},
      {{TConfigBlock::DbPort, 301}, 1, DbPortConfigBlocks[1].data()},
      {{TConfigBlock::DbBasic, 48}, 1, DbBasicConfigBlock.data() + 47},
  };
  for (const auto &c : cases) EXPECT_EQ(ConfigBytes(c.pos, c.len), c.expected) << c.pos.Offset;
  // Two-digit years split between 89 and 90: up to here they belong to 20xx, from 90 on to 19xx.
  EXPECT_EQ(ClockYear(89), 2089);
  EXPECT_EQ(ClockYear(90), 1990);
}

}  // namespace
