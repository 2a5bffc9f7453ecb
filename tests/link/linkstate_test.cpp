/*
 * Checks the shared link state: its start values, the lookup of the active station and the 100 ms
 * counters. The tests write fields through one reference, advance time by calling the step
 * function directly, and read the fields back. No timer runs, so the results do not depend on the
 * clock. The state is global and is therefore reset before and after each test.
 */
#include "link/linkstate.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qlink;

namespace {
// Stays good across ResetState, which clears this same object in place.
TLinkState &st = State();
}

namespace {
class LinkStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetState(); }
  void TearDown() override { ResetState(); }
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) StepCounters100ms();
  }
};
}  // namespace

TEST_F(LinkStateTest, StartValues) {
  EXPECT_TRUE(st.RequestPending);
  EXPECT_TRUE(st.CheckMessageNumber);
  EXPECT_EQ(st.ActiveStationIndex, 1u);
  EXPECT_EQ(st.ConnectedCount, 0);
  // Before any connection requests take IA and IP of the cleared entry 1.
  EXPECT_EQ(ActiveConnectedStation().IA, 0);
  EXPECT_EQ(ActiveConnectedStation().IP, 0u);
  EXPECT_FALSE(ActiveConnectedStation().Valid);

  // A reset undoes what a run left behind.
  st.ReplyBuffer[4000] = 9;
  st.ConnectedStations[254].Valid = true;
  st.ActiveStationIndex = 7;
  st.RequestPending = false;
  ResetState();
  EXPECT_EQ(st.ReplyBuffer[4000], 0);
  EXPECT_FALSE(st.ConnectedStations[254].Valid);
  EXPECT_EQ(st.ActiveStationIndex, 1u);
  EXPECT_TRUE(st.RequestPending);
}

TEST_F(LinkStateTest, ActiveEntryOutOfRangeIsTheClearedOne) {
  st.ConnectedStations[1].IA = 5;
  // Entries run from 1 to 254. Entry 1 holds IA 5, so falling back to it instead of to a cleared
  // entry would show.
  for (quint32 index : {0u, 255u, 0xFFFFFFFFu}) {
    st.ActiveStationIndex = index;
    EXPECT_EQ(ActiveConnectedStation().IA, 0) << index;
  }
  st.ActiveStationIndex = 1;
  EXPECT_EQ(ActiveConnectedStation().IA, 5);
}

TEST_F(LinkStateTest, SaturatingCountersStopAt65500) {
  // 654 steps of 100 give 65400. One more reaches 65500, and another would not fit into 16 bits.
  Steps(654);
  EXPECT_EQ(st.IdleWaitTimer, 65400);
  Steps(1);
  for (quint16 c :
       {st.IdleWaitTimer, st.AddressQueryTimer, st.MonitorTimer, st.KeepAliveTimer, st.DelayTimer})
    EXPECT_EQ(c, 65500);
  Steps(100);
  EXPECT_EQ(st.IdleWaitTimer, 65500);
  EXPECT_EQ(st.DelayTimer, 65500);
  // Reset by its user, it counts again.
  st.IdleWaitTimer = 0;
  Steps(3);
  EXPECT_EQ(st.IdleWaitTimer, 300);
}

TEST_F(LinkStateTest, LinkStateTimerWrapsToZeroReplyTimerHasNoBound) {
  Steps(655);
  EXPECT_EQ(st.LinkStateTimer, 65500);
  Steps(1);
  // Set to 0 on purpose: plain 16-bit overflow of 65600 would leave 64.
  EXPECT_EQ(st.LinkStateTimer, 0);
  EXPECT_EQ(st.ReplyTimer, 65600);
  Steps(1);
  EXPECT_EQ(st.LinkStateTimer, 100);

  st.TickCount100 = 65535;
  Steps(1);
  EXPECT_EQ(st.TickCount100, 0);

  // Held at the top instead of overflowing.
  st.ReplyTimer = std::numeric_limits<qint32>::max() - 50;
  Steps(1);
  EXPECT_EQ(st.ReplyTimer, std::numeric_limits<qint32>::max() - 50);
}
