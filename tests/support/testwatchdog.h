#pragma once
// A time limit for every test, kept by the test main. Past the limit the
// running test fails, its modal windows are closed and the waits of the
// program are told to stop, so that it ends as one failing test and the
// tests after it still run. A test that does not end even then ends the
// process, naming it, rather than holding its shard until the shard's own
// time-out.

#include <functional>

namespace testsupport {

// Seconds a test may run, and the grace after which the process ends. A
// guard against a hang, not a wait: far above what the heaviest test takes on
// a loaded machine, where a test that computes for a minute alone gets a
// fraction of a core.
inline constexpr int TestTimeLimitSeconds = 900;
inline constexpr int TestGraceSeconds = 60;

// Installs the watchdog as a listener of GoogleTest, before RUN_ALL_TESTS.
// `closeWindows` closes whatever modal window is open (the windows library
// is the test main's); `testEnded` runs at the end of every test, while it
// may still fail it.
void InstallTestWatchdog(std::function<void()> closeWindows, std::function<void()> testEnded);

// Another limit for the running test (seconds; the grace as given), for the
// watchdog's own tests.
void SetTestTimeLimit(int seconds, int graceSeconds);

// While a test waits for what another test holds (the central registry's
// lock, which has a time-out of its own), its clock stands still.
class WatchdogPause {
 public:
  WatchdogPause();
  ~WatchdogPause();
  WatchdogPause(const WatchdogPause &) = delete;
  WatchdogPause &operator=(const WatchdogPause &) = delete;
};

}  // namespace testsupport
