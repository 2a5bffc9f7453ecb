#include "core/ui/mainwindowlock.h"

#include <gtest/gtest.h>

#include <QWidget>

// Locks taken one inside the other, released in either order: the functions
// stay held and the controls disabled until the last lock goes, and each
// control then has the state it had before the first.
TEST(MainWindowLock, TheLastLockReleasedGivesBackWhatTheFirstFound) {
  for (const bool innerFirst : {true, false}) {
    core::ResetState();
    QWidget main, list, map, off;
    list.setParent(&main);
    map.setParent(&main);
    off.setParent(&main);
    off.setEnabled(false);  // disabled by the program before any lock
    auto outer = std::make_unique<core::TMainWindowLock>();
    auto inner = std::make_unique<core::TMainWindowLock>();
    outer->Take({&list, &off});
    inner->Take({&list, &map});
    EXPECT_TRUE(core::FunctionRunning);
    (innerFirst ? inner : outer).reset();
    EXPECT_TRUE(core::FunctionRunning) << innerFirst;
    EXPECT_FALSE(list.isEnabled()) << innerFirst;
    EXPECT_EQ(map.isEnabled(), innerFirst) << innerFirst;
    (innerFirst ? outer : inner).reset();
    EXPECT_FALSE(core::FunctionRunning) << innerFirst;
    EXPECT_TRUE(list.isEnabled()) << innerFirst;
    EXPECT_TRUE(map.isEnabled()) << innerFirst;
    EXPECT_FALSE(off.isEnabled()) << innerFirst;
  }
  core::ResetState();
}
