#include "core/waits.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "core/globprom.h"
#include "support/scripteddialogs.h"

using namespace core;

namespace {

// A counter the test moves by hand.
class HandClock : public DelayClock {
 public:
  HandClock() { SetDelayClock(this); }
  ~HandClock() override { SetDelayClock(nullptr); }
  quint16 DelayTimer() const override { return timer; }
  void ResetDelayTimer() override {
    timer = 0;
    ++resets;
  }
  bool ConnectEventSet() const override { return event; }
  quint16 timer = 0;
  int resets = 0;
  bool event = false;
};

class RecordingWindows : public WaitWindows {
 public:
  RecordingWindows() { SetWaitWindows(this); }
  ~RecordingWindows() override { SetWaitWindows(nullptr); }
  void ShowWait(const QString &t) override { calls << QStringLiteral("wait ") + t, shown = true; }
  void HideWait() override { calls << QStringLiteral("hide"), shown = false; }
  bool WaitShown() const override { return shown; }
  void ShowTimedMessageWindow(const QString &t) override { calls << QStringLiteral("timed ") + t; }
  void HideTimedMessageWindow() override { calls << QStringLiteral("timed end"); }
  QStringList calls;
  bool shown = false;
};

TEST(Waits, DelaysCountOnTheClockAndEnd) {
  HandClock clock;
  // Zero: one pass, then done.
  EXPECT_EQ(DelayMs(0), 0);
  EXPECT_EQ(clock.resets, 1);

  // The counter steps by 100 while the delay processes events.
  QTimer step;
  QObject::connect(&step, &QTimer::timeout, [&] { clock.timer = quint16(qMin(65500, clock.timer + 100)); });
  step.start(1);
  const quint16 end = DelayMs(300);
  EXPECT_GE(end, 300);
  EXPECT_LT(end, 1000);

  // Longer than the counter can count: clamped, so it still ends.
  clock.timer = 0;
  QTimer jump;
  QObject::connect(&jump, &QTimer::timeout, [&] { clock.timer = 65500; });
  step.stop();
  jump.start(5);
  EXPECT_EQ(DelayMs(65535), 65500);
}

TEST(Waits, AbortableDelayEndsOnAConnectEvent) {
  HandClock clock;
  QTimer::singleShot(20, [&] { clock.event = true; });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(DelayMsAbortable(60000), 0);
  EXPECT_LT(t.elapsed(), 5000);
  // The plain delay does not care.
  QTimer::singleShot(20, [&] { clock.timer = 200; });
  EXPECT_EQ(DelayMs(200), 200);
}

// A function's wait ends on its own stop, however long it was to be; a
// wait that ran its time says so.
TEST(Waits, DelayUntilEndsOnTheCallersCondition) {
  HandClock clock;
  bool stop = false;
  QTimer::singleShot(20, [&] { stop = true; });
  EXPECT_TRUE(DelayMsUntil(60000, [&] { return stop; }));
  EXPECT_EQ(clock.timer, 0);  // the counter never moved: the stop ended it
  QTimer::singleShot(20, [&] { clock.timer = 300; });
  EXPECT_FALSE(DelayMsUntil(300, [&] { return false; }));
}

TEST(Waits, OwnClockWithoutTheLink) {
  SetDelayClock(nullptr);
  QElapsedTimer t;
  t.start();
  EXPECT_GE(DelayMs(200), 200);
  EXPECT_GE(t.elapsed(), 200);
}

// A pause between two looks counts one look's worth at most; looks close
// together count whole.
TEST(Waits, WatchedTimeCountsThePausesOfTheProgramAsOneLook) {
  TWatchedTime watched;
  EXPECT_FALSE(watched.isValid());
  EXPECT_EQ(watched.elapsed(), 0);
  watched.start();
  QThread::msleep(300);
  EXPECT_EQ(watched.elapsed(), TWatchedTime::MaxLookMs);
  QElapsedTimer wall;
  wall.start();
  qint64 last = watched.elapsed();
  while (wall.elapsed() < 50) {
    QThread::msleep(5);
    const qint64 now = watched.elapsed();
    // Each short gap counts in full, so the watched time keeps up with the clock.
    EXPECT_GE(now, last + 5);
    last = now;
  }
  watched.start();
  EXPECT_LE(watched.elapsed(), TWatchedTime::MaxLookMs);

  // Looks that come faster than a millisecond apart (a wait that spins on
  // window messages) count too: the watched time still reaches 100 ms.
  watched.start();
  while (watched.elapsed() < 100) {
  }
}

TEST(Waits, TimedMessageShowsItsWindowForTheDelay) {
  HandClock clock;
  RecordingWindows windows;
  QTimer::singleShot(10, [&] {
    EXPECT_EQ(windows.calls, QStringList{QStringLiteral("timed Saved")});
    clock.timer = 1500;
  });
  ShowTimedMessage(QStringLiteral("Saved"), 1500);
  EXPECT_EQ(windows.calls, (QStringList{QStringLiteral("timed Saved"), QStringLiteral("timed end")}));

  ShowWait(QStringLiteral("Processing..."));
  EXPECT_TRUE(windows.shown);
  HideWait();
  EXPECT_FALSE(windows.shown);
}

TEST(Waits, QuestionsGoThroughTheDialogHost) {
  testsupport::ScriptedDialogs dialogs;
  dialogs.answerMessage(mbYes);
  dialogs.answerMessage(mbNo);
  EXPECT_TRUE(AskYesNo(QStringLiteral("Delete?")));
  EXPECT_FALSE(AskYesNo(QStringLiteral("Delete?")));
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Quendrax"));
  EXPECT_EQ(dialogs.messages[0].buttons, mbYes | mbNo);
  EXPECT_EQ(dialogs.messages[0].defaultButton, mbYes);

  const struct {
    int answer;
    bool result, cancelled;
  } cases[] = {{mbYes, true, false}, {mbNo, false, false}, {mbCancel, false, true}};
  for (const auto &c : cases) {
    dialogs.answerMessage(c.answer);
    bool cancelled = !c.cancelled;
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("Save?"), cancelled), c.result);
    EXPECT_EQ(cancelled, c.cancelled);
  }
  EXPECT_EQ(dialogs.messages.last().buttons, mbYes | mbNo | mbCancel);
}

}  // namespace
