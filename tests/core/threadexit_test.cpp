// The wait before the exit-time leak check: it lasts as long as a named
// thread is still ending, and only so long.
#include "core/threadexit.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A thread that runs until released, named or keeping the process's name.
class HeldThread {
 public:
  explicit HeldThread(const char *name) {
    thread_ = std::thread([this, name] {
      if (name) pthread_setname_np(pthread_self(), name);
      {
        std::unique_lock lock(m_);
        started_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return released_; });
      }
      // Still running for a while after it was let go, as Qt's threads do
      // after their owner's wait has returned.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ended_ = true;
    });
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return started_; });
  }
  ~HeldThread() {
    release();
    thread_.join();
  }
  void release() {
    std::lock_guard lock(m_);
    released_ = true;
    cv_.notify_all();
  }
  bool ended() const { return ended_; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool started_ = false, released_ = false;
  std::atomic<bool> ended_ = false;
  std::thread thread_;
};

// In a child of its own, started anew, so that no thread of another test
// is in the count. A child forked from a process with threads could hang in
// a lock another thread held as it forked (the sanitizer's allocator).
TEST(ThreadExitDeathTest, WaitsForANamedThreadThatIsEndingAndNotForAnUnnamedOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Ends with the test process, whatever holds it: left behind, it
        // would keep the test run's output open.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        HeldThread unnamed(nullptr);
        {
          // Never ends while the wait runs: the wait gives up and says so.
          HeldThread stuck("StuckWorker");
          if (core::WaitForNamedThreadsToEnd(50)) std::_Exit(1);
        }
        // Let go just before the wait: it returns once the thread is gone.
        auto *ending = new HeldThread("EndingWorker");
        ending->release();
        if (!core::WaitForNamedThreadsToEnd(20000)) std::_Exit(2);
        if (!ending->ended()) std::_Exit(3);
        delete ending;
        // The unnamed thread, still held, was not waited for.
        if (unnamed.ended()) std::_Exit(4);
        unnamed.release();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "Thread \"StuckWorker\" still running as the process ends");
}

}  // namespace
