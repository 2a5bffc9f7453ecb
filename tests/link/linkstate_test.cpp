#include "link/linkstate.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qlink;

namespace {
class LinkStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLinkState(); }
  void TearDown() override { ResetLinkState(); }
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) StepCounters100ms();
  }
};
}  // namespace

TEST_F(LinkStateTest, StartValues) {
  EXPECT_TRUE(RequestPending);
  EXPECT_TRUE(CheckMessageNumber);
  EXPECT_EQ(ActiveStationIndex, 1u);
  EXPECT_EQ(ConnectedCount, 0);
  // Before any connection requests take IA and IP of the cleared entry 1.
  EXPECT_EQ(ActiveConnectedStation().IA, 0);
  EXPECT_EQ(ActiveConnectedStation().IP, 0u);
  EXPECT_FALSE(ActiveConnectedStation().Valid);

  // A reset undoes what a run left behind.
  ReplyBuffer[4000] = 9;
  ConnectedStations[254].Valid = true;
  ActiveStationIndex = 7;
  RequestPending = false;
  ResetLinkState();
  EXPECT_EQ(ReplyBuffer[4000], 0);
  EXPECT_FALSE(ConnectedStations[254].Valid);
  EXPECT_EQ(ActiveStationIndex, 1u);
  EXPECT_TRUE(RequestPending);
}

TEST_F(LinkStateTest, ActiveEntryOutOfRangeIsTheClearedOne) {
  ConnectedStations[1].IA = 5;
  for (quint32 index : {0u, 255u, 0xFFFFFFFFu}) {
    ActiveStationIndex = index;
    EXPECT_EQ(ActiveConnectedStation().IA, 0) << index;
  }
  ActiveStationIndex = 1;
  EXPECT_EQ(ActiveConnectedStation().IA, 5);
}

TEST_F(LinkStateTest, SaturatingCountersStopAt65500) {
  Steps(654);
  EXPECT_EQ(IdleWaitTimer, 65400);
  Steps(1);
  for (quint16 c : {IdleWaitTimer, AddressQueryTimer, MonitorTimer, KeepAliveTimer, DelayTimer})
    EXPECT_EQ(c, 65500);
  Steps(100);
  EXPECT_EQ(IdleWaitTimer, 65500);
  EXPECT_EQ(DelayTimer, 65500);
  // Reset by its user, it counts again.
  IdleWaitTimer = 0;
  Steps(3);
  EXPECT_EQ(IdleWaitTimer, 300);
}

TEST_F(LinkStateTest, LinkStateTimerWrapsToZeroReplyTimerHasNoBound) {
  Steps(655);
  EXPECT_EQ(LinkStateTimer, 65500);
  Steps(1);
  EXPECT_EQ(LinkStateTimer, 0);
  EXPECT_EQ(ReplyTimer, 65600);
  Steps(1);
  EXPECT_EQ(LinkStateTimer, 100);

  TickCount100 = 65535;
  Steps(1);
  EXPECT_EQ(TickCount100, 0);

  // Held at the top instead of overflowing.
  ReplyTimer = std::numeric_limits<qint32>::max() - 50;
  Steps(1);
  EXPECT_EQ(ReplyTimer, std::numeric_limits<qint32>::max() - 50);
}
