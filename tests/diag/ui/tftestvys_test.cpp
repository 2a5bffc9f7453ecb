#include "diag/ui/tftestvys.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "link/livelink.h"
#include "support/modalanswer.h"

namespace {

using testsupport::S;

class TestTransmissionWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startPty());
    qlink::State().TargetIa = 0;
  }
  static QPushButton *button(QWidget *w, const char *name) {
    return w->findChild<QPushButton *>(QString::fromLatin1(name));
  }
  static QList<bool> enabled(QWidget *w) {
    return {button(w, "tlacBezModulace")->isEnabled(), button(w, "tlacSModulaci")->isEnabled(),
            button(w, "tlacStop")->isEnabled()};
  }
  static QString status(QWidget *w) { return w->findChild<QLabel *>(S("Label1"))->text(); }

  testsupport::LiveLink link;
};

TEST_F(TestTransmissionWindow, StartsAndStopsOnAcknowledgedRequests) {
  bool shown = false;
  testsupport::AnswerModal<diag::TfTestVys>([&](diag::TfTestVys *w) {
    shown = true;
    EXPECT_TRUE(status(w).isEmpty());
    EXPECT_EQ(enabled(w), (QList<bool>{true, true, false}));
    QTest::mouseClick(button(w, "tlacSModulaci"), Qt::LeftButton);
    EXPECT_EQ(status(w), S("Message for transmission with modulation sent."));
    EXPECT_EQ(enabled(w), (QList<bool>{false, false, true}));
    QTest::mouseClick(button(w, "tlacStop"), Qt::LeftButton);
    EXPECT_EQ(status(w), S("Message for switch of transmission sent."));
    EXPECT_EQ(enabled(w), (QList<bool>{true, true, false}));
    QTest::mouseClick(button(w, "tlacBezModulace"), Qt::LeftButton);
    EXPECT_EQ(status(w), S("Message for transmission without modulation sent."));
    EXPECT_EQ(enabled(w), (QList<bool>{false, false, true}));
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ShowTestTransmission();
  EXPECT_TRUE(shown);
  QList<QByteArray> sent;
  for (const auto &r : link.sim.requests) sent << r.frame.data;
  EXPECT_EQ(sent, (QList<QByteArray>{QByteArray::fromHex("0115"), QByteArray::fromHex("0116"),
                                     QByteArray::fromHex("0114")}));
}

TEST_F(TestTransmissionWindow, UnacknowledgedRequests) {
  testsupport::AnswerModal<diag::TfTestVys>(
      [&](diag::TfTestVys *w) {
        link.sim.behaviour.acknowledge = false;
        link.sim.behaviour.silent = true;
        QTest::mouseClick(button(w, "tlacBezModulace"), Qt::LeftButton);
        EXPECT_EQ(status(w), S("Message for transmission without modulation did not confirmaet"));
        EXPECT_EQ(enabled(w), (QList<bool>{true, true, false}));
        QTest::mouseClick(button(w, "tlacSModulaci"), Qt::LeftButton);
        EXPECT_EQ(status(w), S("Message for transmission with modulation does not confirmed."));
        EXPECT_EQ(enabled(w), (QList<bool>{true, true, false}));
        // Started, then a stop that is not acknowledged can be repeated.
        link.sim.behaviour = {};
        QTest::mouseClick(button(w, "tlacSModulaci"), Qt::LeftButton);
        link.sim.behaviour.silent = true;
        QTest::mouseClick(button(w, "tlacStop"), Qt::LeftButton);
        EXPECT_EQ(status(w), S("Message for swith off transmission did not confirmed"));
        EXPECT_EQ(enabled(w), (QList<bool>{false, false, true}));
        w->reject();
      },
      15000);
  diag::ShowTestTransmission();
}

}  // namespace
