#include "support/modalanswer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>

namespace {

// A window that the answer leaves open is rejected when the time runs out,
// and the test is told; nothing waits forever.
TEST(AnswerModal, WindowLeftOpenIsRejectedAfterTheTimeOut) {
  QDialog dialog;
  bool answered = false;
  int result = -1;
  QElapsedTimer clock;
  clock.start();
  EXPECT_NONFATAL_FAILURE(
      {
        testsupport::AnswerModal<QDialog>([&answered](QDialog *) { answered = true; }, 200);
        result = dialog.exec();
      },
      "did not close");
  EXPECT_TRUE(answered);
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_LT(clock.elapsed(), 5000);
}

}  // namespace
