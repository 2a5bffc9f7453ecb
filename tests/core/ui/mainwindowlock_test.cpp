#include "core/ui/mainwindowlock.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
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

// What the program sets while a control is locked (a network opened under a
// function enables the map button) is what the last release gives back; the
// control stays disabled as long as any lock holds it.
TEST(MainWindowLock, TheOwnStateSetWhileLockedIsWhatTheLastReleaseGivesBack) {
  core::ResetState();
  QWidget main, map, list;
  map.setParent(&main);
  list.setParent(&main);
  core::SetOwnEnabled(&map, false);  // no map picture yet
  {
    core::TMainWindowLock function, journal;
    function.Take({&map, &list});
    journal.Take({&map, &list});
    core::SetOwnEnabled(&map, true);  // a network with a map opened
    core::SetOwnEnabled(&list, false);
    EXPECT_FALSE(map.isEnabled());
    function.Release();
    EXPECT_FALSE(map.isEnabled()) << "the journal still holds it";
    EXPECT_EQ(core::LocksOn(&map), 1);
  }
  EXPECT_TRUE(map.isEnabled());
  EXPECT_FALSE(list.isEnabled());
  EXPECT_EQ(core::LocksOn(&map), 0);
  core::SetOwnEnabled(&list, true);  // unlocked: at once
  EXPECT_TRUE(list.isEnabled());
}

// A lock may give up its function hold before it goes (the firmware upload
// before it enrols the station again): FunctionRunning clears, the controls
// stay locked. A lock without a hold (a station move) never sets it. The
// listeners hear each change of FunctionRunning once.
TEST(MainWindowLock, FunctionHoldsAndTheirSignal) {
  core::ResetState();
  QList<bool> heard;
  QObject context;
  QObject::connect(&core::FunctionHolds(), &core::TFunctionHolds::RunningChanged, &context,
                   [&heard](bool running) { heard << running; });
  QWidget main, list;
  list.setParent(&main);
  core::TMainWindowLock move, upload, journal;
  move.Take({&list}, nullptr, false);
  EXPECT_FALSE(core::FunctionRunning);
  upload.Take({&list});
  journal.Take({});
  upload.ReleaseFunctions();
  EXPECT_TRUE(core::FunctionRunning) << "the journal holds too";
  journal.Release();
  EXPECT_FALSE(core::FunctionRunning);
  EXPECT_FALSE(list.isEnabled());
  upload.Release();
  EXPECT_FALSE(list.isEnabled()) << "the move's lock";
  move.Release();
  EXPECT_TRUE(list.isEnabled());
  EXPECT_EQ(heard, QList<bool>({true, false}));
}

// Menu items held by a function's lock while the journal's lock restricts
// the whole menu, released in either order: an item stays disabled while
// either holds it, a state the program sets meanwhile (by SetOwnEnabled or
// straight on the item) is kept, and the last release gives it back.
TEST(MainWindowLock, HeldItemsUnderTheMenuLock) {
  for (const bool functionFirst : {true, false}) {
    SCOPED_TRACE(functionFirst);
    core::ResetState();
    QMenuBar bar;
    QMenu *network = bar.addMenu(QStringLiteral("Network"));
    QAction *close = network->addAction(QStringLiteral("Close"));
    QAction *open = network->addAction(QStringLiteral("Open"));
    QAction *recent = network->addAction(QStringLiteral("0 North.DBR"));
    QAction *quit = network->addAction(QStringLiteral("Quit"));
    core::SetOwnEnabled(close, false);  // no network yet
    recent->setVisible(false);          // no recent network yet
    auto function = std::make_unique<core::TMainWindowLock>();
    auto journal = std::make_unique<core::TMainWindowLock>();
    function->Take({}, nullptr, true, -1, {close, open, recent});
    EXPECT_FALSE(open->isEnabled());
    EXPECT_TRUE(quit->isEnabled());
    journal->Take({}, &bar);
    EXPECT_FALSE(quit->isEnabled());
    core::SetOwnEnabled(close, true);  // a network opened meanwhile
    open->setEnabled(true);            // set past the locks
    recent->setVisible(true);
    for (QAction *a : {close, open, recent, quit}) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    (functionFirst ? function : journal).reset();
    for (QAction *a : {close, open, recent}) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(quit->isEnabled(), !functionFirst);
    (functionFirst ? journal : function).reset();
    for (QAction *a : {close, open, recent, quit}) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(core::LocksOn(open), 0);
  }
  core::ResetState();
}
