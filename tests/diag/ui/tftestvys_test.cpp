#include "diag/ui/tftestvys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "link/livelink.h"
#include "support/chosenstation.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

namespace {

using testsupport::S;

// The window against the simulated station on the serial line and over UDP.
class TestTransmissionWindow : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetParam() ? link.startUdp() : link.startPty());
    // A1, the station on the link.
    ASSERT_TRUE(testsupport::ChooseAlpha(net));
  }
  static QPushButton *button(QWidget *w, const char *name) {
    return w->findChild<QPushButton *>(QString::fromLatin1(name));
  }
  static QList<bool> enabled(QWidget *w) {
    return {button(w, "tlacBezModulace")->isEnabled(), button(w, "tlacSModulaci")->isEnabled(),
            button(w, "tlacStop")->isEnabled()};
  }
  static QString status(QWidget *w) { return w->findChild<QLabel *>(S("Label1"))->text(); }
  QList<QByteArray> sent() const {
    QList<QByteArray> out;
    for (const auto &r : link.sim.requests)
      if (r.cls() == 1 && r.code() >= 0x14 && r.code() <= 0x16) out << r.frame.data;
    return out;
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
};

TEST_P(TestTransmissionWindow, StartsAndStopsOnAcknowledgedRequests) {
  bool shown = false;
  dialogs.answerMessage(core::mbYes);  // stop the transmitter on closing
  testsupport::AnswerModal<diag::TfTestVys>([&](diag::TfTestVys *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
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
  EXPECT_EQ(sent(), (QList<QByteArray>{QByteArray::fromHex("0115"), QByteArray::fromHex("0116"),
                                       QByteArray::fromHex("0114"), QByteArray::fromHex("0116")}));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("The transmitter may still be on. Stop the transmission?"));
  // Every request asks for the acknowledge, on UDP too.
  for (const auto &r : link.sim.requests)
    if (r.cls() == 1 && r.code() >= 0x14 && r.code() <= 0x16) {
      EXPECT_TRUE(r.frame.header & testsupport::simcodec::Confirm) << int(r.code());
    }
}

// Enter while an answer waits (the three buttons disabled meanwhile) acts
// on no button, Quit included: the focus stays on the window and goes back
// to the clicked button, or to the one the answer left enabled.
TEST_P(TestTransmissionWindow, EnterWhileTheAnswerWaitsLeavesTheWindowOpen) {
  dialogs.answerMessage(core::mbYes);  // stop the transmitter on closing
  testsupport::AnswerModal<diag::TfTestVys>([&](diag::TfTestVys *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    link.sim.behaviour.delayMs = 300;
    const std::pair<const char *, const char *> steps[] = {
        {"tlacSModulaci", "tlacStop"}, {"tlacStop", "tlacBezModulace"}, {"tlacBezModulace", "tlacStop"}};
    for (const auto &[click, after] : steps) {
      SCOPED_TRACE(click);
      const qsizetype before = sent().size();
      QWidget *during = nullptr;
      QTimer::singleShot(0, w, [&] {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return sent().size() > before; }));
        during = w->focusWidget();
        QTest::keyClick(during ? during : w, Qt::Key_Return);
      });
      QTest::mouseClick(button(w, click), Qt::LeftButton);
      EXPECT_EQ(during, w);
      EXPECT_TRUE(w->isVisible());
      EXPECT_EQ(w->focusWidget(), button(w, after));
      testsupport::Pump(100);
      EXPECT_TRUE(w->isVisible());
      EXPECT_EQ(sent().size(), before + 1);
    }
    w->reject();
  });
  diag::ShowTestTransmission();
}

TEST_P(TestTransmissionWindow, UnacknowledgedRequestsKeepStop) {
  dialogs.answerMessage(core::mbNo);
  testsupport::AnswerModal<diag::TfTestVys>([&](diag::TfTestVys *w) {
    link.sim.behaviour.acknowledge = false;
    link.sim.behaviour.silent = true;
    QTest::mouseClick(button(w, "tlacBezModulace"), Qt::LeftButton);
    EXPECT_EQ(status(w), S("Message for transmission without modulation did not confirmaet"));
    // The request may have keyed the transmitter all the same.
    EXPECT_EQ(enabled(w), (QList<bool>{true, true, true}));
    QTest::mouseClick(button(w, "tlacSModulaci"), Qt::LeftButton);
    EXPECT_EQ(status(w), S("Message for transmission with modulation does not confirmed."));
    EXPECT_EQ(enabled(w), (QList<bool>{true, true, true}));
    // Started, then a stop that is not acknowledged can be repeated.
    link.sim.behaviour = {};
    QTest::mouseClick(button(w, "tlacSModulaci"), Qt::LeftButton);
    link.sim.behaviour.silent = true;
    QTest::mouseClick(button(w, "tlacStop"), Qt::LeftButton);
    EXPECT_EQ(status(w), S("Message for swith off transmission did not confirmed"));
    EXPECT_EQ(enabled(w), (QList<bool>{false, false, true}));
    w->reject();
  });
  diag::ShowTestTransmission();
  // Asked on closing; "No" sends nothing more.
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(sent().size(), 4);
}

// While an answer waits nothing more is sent; Esc then closes the window
// once the answer is in, asking about a transmitter that may be on.
TEST_P(TestTransmissionWindow, NothingMoreIsSentWhileAnAnswerWaits) {
  link.sim.behaviour.delayMs = 300;
  testsupport::AnswerModal<diag::TfTestVys>([&](diag::TfTestVys *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    QTest::mouseClick(button(w, "tlacSModulaci"), Qt::LeftButton);
    QTimer::singleShot(0, w, [&] {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return sent().size() == 2; }));
      EXPECT_EQ(enabled(w), (QList<bool>{false, false, false}));
      QTest::mouseClick(button(w, "tlacStop"), Qt::LeftButton);
    });
    QTest::mouseClick(button(w, "tlacStop"), Qt::LeftButton);
    EXPECT_EQ(enabled(w), (QList<bool>{true, true, false}));
    w->reject();
  });
  diag::ShowTestTransmission();
  EXPECT_EQ(sent(), (QList<QByteArray>{QByteArray::fromHex("0115"), QByteArray::fromHex("0116")}));

  dialogs.answerMessage(core::mbYes);
  testsupport::AnswerModal<diag::TfTestVys>([&](diag::TfTestVys *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    QTimer::singleShot(0, w, [&] {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return sent().size() == 3; }));
      QTest::keyClick(w, Qt::Key_Escape);
      EXPECT_TRUE(w->isVisible());
    });
    QTest::mouseClick(button(w, "tlacBezModulace"), Qt::LeftButton);
  });
  diag::ShowTestTransmission();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("The transmitter may still be on. Stop the transmission?"));
  EXPECT_EQ(sent().mid(2), (QList<QByteArray>{QByteArray::fromHex("0114"), QByteArray::fromHex("0116")}));
}

TEST_P(TestTransmissionWindow, ClosingWithoutAStartAsksNothing) {
  testsupport::AnswerModal<diag::TfTestVys>(
      [&](diag::TfTestVys *w) { QTest::mouseClick(button(w, "Button1"), Qt::LeftButton); });
  diag::ShowTestTransmission();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
  EXPECT_TRUE(sent().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Transports, TestTransmissionWindow, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Udp" : "Pty"; });

}  // namespace
