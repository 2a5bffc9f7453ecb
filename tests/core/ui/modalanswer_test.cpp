#include "support/modalanswer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/globprom.h"
#include "support/testwatchdog.h"

namespace {

// Processes events for at least `ms`.
void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A window that the answer leaves open is rejected when the time runs out,
// and the test is told; nothing waits forever.
TEST(AnswerModal, WindowLeftOpenIsRejectedAfterTheTimeOut) {
  QDialog dialog;
  bool answered = false;
  int result = -1;
  EXPECT_NONFATAL_FAILURE(
      {
        testsupport::AnswerModal<QDialog>([&answered](QDialog *) { answered = true; }, 200);
        result = dialog.exec();
      },
      "did not close");
  EXPECT_TRUE(answered);
  EXPECT_EQ(result, QDialog::Rejected);
}

// The answer stays armed after its time ran out: a window that comes later
// is closed unanswered instead of waiting forever.
TEST(AnswerModal, AWindowThatComesAfterTheTimeOutIsClosedUnanswered) {
  bool answered = false;
  EXPECT_NONFATAL_FAILURE(
      {
        testsupport::AnswerModal<QDialog>([&answered](QDialog *) { answered = true; }, 100);
        RunEventsFor(400);
      },
      "appeared within 100 ms");
  QDialog dialog;
  int result = -1;
  EXPECT_NONFATAL_FAILURE(result = dialog.exec(), "closed unanswered");
  EXPECT_FALSE(answered);
  EXPECT_EQ(result, QDialog::Rejected);
}

TEST(AnswerModal, AnAnswerWhoseWindowNeverCameFailsItsTestAtTheEnd) {
  testsupport::AnswerModal<QDialog>([](QDialog *) {});
  EXPECT_NONFATAL_FAILURE(testsupport::EndModalAnswers(), "appeared before the test ended");
}

// A test past its limit fails, its modal window is closed and the waits
// are told to stop; the flags are down again for the next test.
TEST(TestWatchdog, AStuckTestFailsAndItsModalWindowIsClosed) {
  testsupport::SetTestTimeLimit(1, 600);
  QDialog dialog;
  int result = -1;
  EXPECT_NONFATAL_FAILURE(result = dialog.exec(), "ran longer than 1 s");
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_TRUE(core::StopRequest);
  EXPECT_TRUE(core::WaitAborted);
}

TEST(TestWatchdog, TheFlagsItRaisedAreDownForTheNextTest) {
  EXPECT_FALSE(core::StopRequest);
  EXPECT_FALSE(core::WaitAborted);
}

// Stuck outside the event loop, where nothing can close it: the process
// ends after the grace, naming the test, instead of holding its shard.
TEST(TestWatchdogDeathTest, ATestStuckOutsideTheEventLoopEndsTheProcessNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testsupport::SetTestTimeLimit(1, 1);
        std::this_thread::sleep_for(std::chrono::seconds(120));
        std::exit(0);
      },
      ::testing::ExitedWithCode(3),
      "TestWatchdogDeathTest.ATestStuckOutsideTheEventLoopEndsTheProcessNamingIt did not end within 2 s");
}

}  // namespace
