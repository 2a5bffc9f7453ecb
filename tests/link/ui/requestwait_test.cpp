// The wait window's keys end a reply wait, and the password dialogs.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "controls/ui/tpasswordedit.h"
#include "core/globprom.h"
#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "link/accesscode.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "link/programlog.h"
#include "link/requestengine.h"
#include "link/ui/tfheslosit.h"
#include "link/ui/tfheslost.h"
#include "support/modalanswer.h"
#include "support/recordinggauge.h"
#include "support/scripteddialogs.h"

using namespace qlink;

namespace {

class RequestWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link = std::make_unique<testsupport::LiveLink>();
    core::InstallWaitWindows();
  }
  void TearDown() override {
    core::HideWait();
    core::SetWaitWindows(nullptr);
    link.reset();
  }
  quint8 send() {
    core::Pole2048 d{};
    d[1] = 1;
    d[2] = 5;
    return SendRequest(true, 0, 1, d, 2, CtrlServiceRequest);
  }
  // The key goes to the wait window as soon as it shows, that is inside the
  // wait that shows it. The flag says it was pressed.
  std::shared_ptr<bool> pressInWaitWindow(Qt::Key key) {
    auto pressed = std::make_shared<bool>(false);
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, key, pressed] {
      if (!core::CurrentWaitWindow()) return;
      poll->stop();
      poll->deleteLater();
      *pressed = true;
      QTest::keyClick(core::CurrentWaitWindow(), key);
    });
    poll->start();
    return pressed;
  }
  std::unique_ptr<testsupport::LiveLink> link;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(RequestWaitTest, EscAndEnterEndTheWait) {
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  ASSERT_TRUE(link->startUdp());
  link->sim.behaviour.silent = true;
  core::ShowWait(QStringLiteral("Reading"));

  QElapsedTimer t;
  t.start();
  pressInWaitWindow(Qt::Key_Escape);
  State().RequestClass = 1;
  EXPECT_FALSE(WaitForReply(20000, core::WaitAborted));
  EXPECT_TRUE(core::WaitAborted);
  EXPECT_FALSE(link->log().contains("Message not received"));  // an abort is not logged

  pressInWaitWindow(Qt::Key_Escape);
  EXPECT_EQ(send(), NoReply);
  EXPECT_FALSE(core::WaitAborted);  // the request clears it after the wait

  pressInWaitWindow(Qt::Key_Return);
  EXPECT_EQ(send(), NoReply);
  EXPECT_TRUE(core::WaitEndedByUser);
  EXPECT_FALSE(link->log().contains("Message not received"));  // nor is the user's Enter
  EXPECT_LT(t.elapsed(), 10000);

  // Enter after the reply is complete does not undo it.
  link->sim.behaviour.silent = false;
  link->sim.setStatusReplies(1, 5, {0});
  EXPECT_EQ(send(), 0);
}

// Esc or Enter in the wait window ends the wait: the main window's gauge
// is cleared, as after a Stop, not left on the count-down it stopped at.
TEST_F(RequestWaitTest, AWaitTheUserEndsLeavesNoCountDownInTheGauge) {
  testsupport::RecordingGauge gauge;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  ASSERT_TRUE(link->startUdp());
  link->sim.behaviour.silent = true;
  core::ShowWait(QStringLiteral("Reading"));
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Enter");
    gauge.captions.clear();
    gauge.progress.clear();
    pressInWaitWindow(key);
    EXPECT_EQ(send(), NoReply);
    ASSERT_FALSE(gauge.captions.isEmpty());
    // It did count down (from 20 s, or 19 when the link's tick came first).
    EXPECT_TRUE(std::any_of(gauge.captions.begin(), gauge.captions.end(),
                            [](const QString &c) { return c.startsWith(u"TimeOut:"); }));
    EXPECT_EQ(gauge.captions.last(), QStringLiteral(" "));
    ASSERT_FALSE(gauge.progress.isEmpty());
    EXPECT_EQ(gauge.progress.last(), 0);
  }
}

TEST_F(RequestWaitTest, StationPasswordWaitIgnoresEsc) {
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("700");
  ASSERT_TRUE(link->startUdp());
  link->sim.behaviour.silent = true;
  // Esc in the wait window must not end this wait: it runs its full time.
  const std::shared_ptr<bool> esc = pressInWaitWindow(Qt::Key_Escape);
  testsupport::AnswerModal<TfHesloST>([](TfHesloST *d) {
    auto *h1 = d->findChild<controls::TPasswordEdit *>(QStringLiteral("Heslo1"));
    auto *h2 = d->findChild<controls::TPasswordEdit *>(QStringLiteral("Heslo2"));
    QTest::keyClicks(h1, QStringLiteral("abc"));
    QTest::keyClicks(h2, QStringLiteral("abd"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bSave")), Qt::LeftButton);
    h2->clear();
    QTest::keyClicks(h2, QStringLiteral("abc"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bSave")), Qt::LeftButton);
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bQuit")), Qt::LeftButton);
  });
  ShowStationPasswordDialog();
  EXPECT_TRUE(*esc);
  // Run to its time-out, which is logged; an Esc taken would have ended it unlogged.
  EXPECT_TRUE(link->log().contains("Message not received, TimeOut=700"));
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Password must be same on both entry."));
  EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("Comm. error."));
  ASSERT_EQ(link->requestsOf(45).size(), 1);
  EXPECT_EQ(link->requestsOf(45)[0].frame.data.mid(10, 8).toHex().toUpper(), QByteArray("ACD2977C90774F9E"));
  EXPECT_TRUE(link->log().contains("Password-store to station"));
}

// Enter in the wait window ends the wait: the user's choice, not the
// station's silence, so no "Comm. error." is shown or logged.
TEST_F(RequestWaitTest, StationPasswordWaitEndedByEnterIsNoCommError) {
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  ASSERT_TRUE(link->startUdp());
  link->sim.behaviour.silent = true;
  const std::shared_ptr<bool> enter = pressInWaitWindow(Qt::Key_Return);
  testsupport::AnswerModal<TfHesloST>([](TfHesloST *d) {
    QTest::keyClicks(d->findChild<controls::TPasswordEdit *>(QStringLiteral("Heslo1")),
                     QStringLiteral("abc"));
    QTest::keyClicks(d->findChild<controls::TPasswordEdit *>(QStringLiteral("Heslo2")),
                     QStringLiteral("abc"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bSave")), Qt::LeftButton);
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bQuit")), Qt::LeftButton);
  });
  ShowStationPasswordDialog();
  EXPECT_TRUE(*enter);
  EXPECT_EQ(link->requestsOf(45).size(), 1);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_FALSE(link->log().contains("Comm. error."));
}

// While the station's answer is awaited a second Save sends nothing, and
// Quit gives the wait up at once: no time-out is logged and no "Comm.
// error." comes after the dialog has gone.
TEST_F(RequestWaitTest, StationPasswordWaitTakesNoSecondSaveAndEndsWithQuit) {
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("5000");
  ASSERT_TRUE(link->startUdp());
  link->sim.behaviour.silent = true;
  QPointer<TfHesloST> dialog;
  auto *poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    if (!core::CurrentWaitWindow() || !dialog) return;
    poll->stop();
    poll->deleteLater();
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("bSave")), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("bQuit")), Qt::LeftButton);
  });
  poll->start();
  testsupport::AnswerModal<TfHesloST>([&](TfHesloST *d) {
    dialog = d;
    QTest::keyClicks(d->findChild<controls::TPasswordEdit *>(QStringLiteral("Heslo1")),
                     QStringLiteral("abc"));
    QTest::keyClicks(d->findChild<controls::TPasswordEdit *>(QStringLiteral("Heslo2")),
                     QStringLiteral("abc"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bSave")), Qt::LeftButton);
  });
  ShowStationPasswordDialog();
  EXPECT_EQ(link->requestsOf(45).size(), 1);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_FALSE(link->log().contains("Message not received"));
  EXPECT_FALSE(link->log().contains("Comm. error."));
  EXPECT_FALSE(core::CurrentWaitWindow());
}

class PasswordDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetState(); }
  void TearDown() override { ResetState(); }
  void enter(const QString &text) {
    testsupport::AnswerModal<TfHesloSit>([text](TfHesloSit *d) {
      auto *e = d->findChild<controls::TPasswordEdit *>(QStringLiteral("Heslo1"));
      EXPECT_EQ(e->echoMode(), QLineEdit::Password);
      QTest::keyClicks(e, text);
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bOk")), Qt::LeftButton);
      if (d->isVisible()) QTest::keyClick(d, Qt::Key_Escape);
    });
    ShowNetworkPasswordDialog();
  }
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(PasswordDialogTest, NetworkPasswordIsPaddedScrambledOrRefused) {
  core::Settings.NetPasswordScramble = QStringLiteral("Kp4RfM%t");
  enter(QStringLiteral("abc"));
  EXPECT_EQ(State().NetworkPassword.toHex().toUpper(), QByteArray("ACD2977C90774F9E"));
  enter(QStringLiteral("secret12"));
  EXPECT_EQ(State().NetworkPassword.toHex().toUpper(), QByteArray("BED597C4CBC156A6"));
  EXPECT_TRUE(dialogs.messages.isEmpty());

  enter(QStringLiteral("longer123"));  // refused, the dialog stays until Esc
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Password has to have 8 chars."));
  EXPECT_EQ(State().NetworkPassword.toHex().toUpper(), QByteArray("BED597C4CBC156A6"));
}

}  // namespace
