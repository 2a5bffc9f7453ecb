// The tests' own wait for what a real display delivers: it answers what it
// saw. A window manager that activates a window and then its modal child
// makes "the window is active" hold for a moment only.
#include <gtest/gtest.h>

#include "support/realpointer.h"

TEST(RealWait, AConditionSeenHoldingEndsTheWaitAsHeld) {
  int looks = 0;
  // Holds on its third look only.
  EXPECT_TRUE(testsupport::WaitFor([&] { return ++looks == 3; }));
  EXPECT_EQ(looks, 3);
  // One that never holds is given up after its own time.
  EXPECT_FALSE(testsupport::WaitFor([] { return false; }, 50));
}
