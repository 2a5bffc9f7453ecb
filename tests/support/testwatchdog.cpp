#include "testwatchdog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "core/globprom.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

struct WatchState {
  std::mutex mutex;
  std::condition_variable wake;
  std::string test;  // the running test; empty between tests
  Clock::time_point start, pauseStart;
  Clock::duration paused{};
  int pauseDepth = 0;
  int limit = TestTimeLimitSeconds, grace = TestGraceSeconds;
  bool expired = false;  // the limit was met and the test failed
};

// Never destroyed: the thread that ends a stuck process reads it to the
// last.
WatchState &Watch() {
  static WatchState *state = new WatchState;
  return *state;
}

// Seconds the running test has counted; the caller holds the mutex.
double Counted(const WatchState &s, Clock::time_point now) {
  Clock::duration d = now - s.start - s.paused;
  if (s.pauseDepth > 0) d -= now - s.pauseStart;
  return std::chrono::duration<double>(d).count();
}

class WatchdogListener : public ::testing::EmptyTestEventListener {
 public:
  WatchdogListener(std::function<void()> closeWindows, std::function<void()> testEnded)
      : closeWindows_(std::move(closeWindows)), testEnded_(std::move(testEnded)) {
    // On the event loop: a test that hangs waits in one (a modal window, a
    // wait that processes messages), so this still runs.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(500);
    QObject::connect(timer, &QTimer::timeout, timer, [this] { check(); });
    timer->start();
    // Off the event loop: the last resort, for a test stuck outside one.
    std::thread([] { lastResort(); }).detach();
  }

  void OnTestStart(const ::testing::TestInfo &info) override {
    WatchState &s = Watch();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.test = std::string(info.test_suite_name()) + "." + info.name();
    s.start = Clock::now();
    s.paused = {};
    s.pauseDepth = 0;
    s.limit = TestTimeLimitSeconds;
    s.grace = TestGraceSeconds;
    s.expired = false;
  }

  void OnTestEnd(const ::testing::TestInfo &) override {
    // Still inside the test: what this reports fails it.
    if (testEnded_) testEnded_();
    bool expired = false;
    {
      WatchState &s = Watch();
      std::lock_guard<std::mutex> lock(s.mutex);
      s.test.clear();
      expired = s.expired;
    }
    if (expired) {
      // The flags were raised for this test only.
      core::StopRequest = false;
      core::WaitAborted = false;
    }
  }

 private:
  void check() {
    std::string test;
    int limit = 0;
    bool first = false;
    {
      WatchState &s = Watch();
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.test.empty() || Counted(s, Clock::now()) < s.limit) return;
      first = !s.expired;
      s.expired = true;
      test = s.test;
      limit = s.limit;
    }
    if (first)
      ADD_FAILURE() << test << " ran longer than " << limit
                    << " s: the watchdog failed it, closes its windows and stops its waits";
    core::StopRequest = true;
    core::WaitAborted = true;
    if (closeWindows_) closeWindows_();
  }

  [[noreturn]] static void lastResort() {
    WatchState &s = Watch();
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
      s.wake.wait_for(lock, std::chrono::seconds(1));
      if (s.test.empty() || Counted(s, Clock::now()) < s.limit + s.grace) continue;
      std::fflush(stdout);
      std::fprintf(stderr, "\n[ WATCHDOG ] %s did not end within %d s; the process ends here.\n",
                   s.test.c_str(), s.limit + s.grace);
      std::fflush(stderr);
      std::_Exit(3);
    }
  }

  std::function<void()> closeWindows_, testEnded_;
};

}  // namespace

void InstallTestWatchdog(std::function<void()> closeWindows, std::function<void()> testEnded) {
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new WatchdogListener(std::move(closeWindows), std::move(testEnded)));
}

void SetTestTimeLimit(int seconds, int graceSeconds) {
  WatchState &s = Watch();
  std::lock_guard<std::mutex> lock(s.mutex);
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (s.test.empty() && info) {
    // A death test's child hears of no test start: the clock starts here.
    s.test = std::string(info->test_suite_name()) + "." + info->name();
    s.start = Clock::now();
  }
  s.limit = seconds;
  s.grace = graceSeconds;
}

WatchdogPause::WatchdogPause() {
  WatchState &s = Watch();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.pauseDepth++ == 0) s.pauseStart = Clock::now();
}

WatchdogPause::~WatchdogPause() {
  WatchState &s = Watch();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.pauseDepth > 0 && --s.pauseDepth == 0) s.paused += Clock::now() - s.pauseStart;
}

}  // namespace testsupport
