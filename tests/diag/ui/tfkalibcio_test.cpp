/*
 * Runs the calibration window modally against a simulated station and checks the request it sends,
 * the text it shows and the link state it leaves behind. The fixture first chooses another station
 * as target, so each test starts with a target the calibration must not use. A scripted callback
 * presses the window's buttons while the modal call runs, and Esc ends it so that the closing
 * checks can follow.
 */
#include "diag/ui/tfkalibcio.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "link/livelink.h"
#include "link/requestengine.h"
#include "support/chosenstation.h"
#include "support/modalanswer.h"
#include "support/testutil.h"

namespace {

using testsupport::S;

class CioCalibrationWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // E5 was the target of an earlier function; the calibration goes to
    // the station on the link all the same.
    net.setRows({S("E5\tEcho\t5")}, {0x400105});
    net.naIa = {5};
    ASSERT_TRUE(testsupport::ChooseStation(net, 1));
    ASSERT_EQ(qlink::State().TargetIa, 5);
  }
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
};

TEST_F(CioCalibrationWindow, CalibratesTheStationOnTheLink) {
  // The handler runs while the request is pending, so the reply time-out is read during
  // calibration. The answer repeats 01 0f, then carries the constant high byte first: 0x0123 is 1
  // * 256 + 35 = 291.
  link.sim.setHandler(1, 0x0F, [](const testsupport::SimRequest &) {
    EXPECT_EQ(qlink::GetReplyTimeout(0, 0), 10000);
    return std::optional<QByteArray>(QByteArray::fromHex("010f0123"));
  });
  bool shown = false;
  testsupport::AnswerModal<diag::TfKalibCio>([&](diag::TfKalibCio *w) {
    shown = true;
    auto *l1 = w->findChild<QLabel *>(S("Label1"));
    auto *l2 = w->findChild<QLabel *>(S("Label2"));
    EXPECT_TRUE(l1->text().startsWith(S("Zkontrolujte")));
    // The labels are checked right after the click with no wait, so the click has to return only
    // once the answer is handled.
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    EXPECT_EQ(l1->text(), S("Calibration done. "));
    EXPECT_TRUE(l2->text().endsWith(S("Calibration constant : 291")));
    // A short answer and an error reply are both communication errors.
    link.sim.setAnswer(1, 0x0F, QByteArray::fromHex("010f01"));
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    EXPECT_EQ(l1->text(), S("Comm. error."));
    EXPECT_TRUE(l2->text().isEmpty());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ShowCioCalibration();
  EXPECT_TRUE(shown);
  ASSERT_FALSE(link.sim.requests.isEmpty());
  EXPECT_EQ(link.sim.requests[0].frame.data, QByteArray::fromHex("010f"));
  EXPECT_FALSE(qlink::State().CioCalibrationActive);
  // SetUp left 5 here; the window must have cleared it.
  EXPECT_EQ(qlink::State().TargetIa, 0);
}

TEST_F(CioCalibrationWindow, StartSendsNothingMoreWhileTheAnswerWaits) {
  link.sim.setAnswer(1, 0x0F, QByteArray::fromHex("010f0123"));
  // The delay holds the request open long enough for the second click and Enter to land during the
  // wait.
  link.sim.behaviour.delayMs = 400;
  testsupport::AnswerModal<diag::TfKalibCio>([&](diag::TfKalibCio *w) {
    auto *start = w->findChild<QPushButton *>(S("Button1"));
    // Queued before the click below, because that click blocks until the answer and only its event
    // loop can run this.
    QTimer::singleShot(0, w, [&] {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return link.requestsOf(0x0F).size() == 1; }));
      EXPECT_FALSE(start->isEnabled());
      QTest::mouseClick(start, Qt::LeftButton);
      QTest::keyClick(w, Qt::Key_Return);  // Start is the default button
    });
    QTest::mouseClick(start, Qt::LeftButton);
    // Enter quit nothing either: the window is still there with the result.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->findChild<QLabel *>(S("Label1"))->text(), S("Calibration done. "));
    EXPECT_TRUE(start->isEnabled());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ShowCioCalibration();
  EXPECT_EQ(link.requestsOf(0x0F).size(), 1);
}

}  // namespace
