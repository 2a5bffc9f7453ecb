/*
 * Drives the station reset dialog against a simulated station on a UDP link, and checks both what
 * the window shows and which 0x0B requests went out. Each test queues its answer with AnswerModal
 * first, because ShowResetDialog returns only once the window has closed; the queued code then
 * clicks, reads the widgets and copies what it saw into locals of the test. With no station
 * selected the current one is reset; with several selected the run takes them in turn, pausing in
 * between. Time-outs, pause and selection are shared state that must be set before the dialog
 * opens.
 */
#include "params/ui/tfprocres.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/ui/tnumedit.h"
#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "link/livelink.h"
#include "support/fakeviews.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/waitkeys.h"

using namespace params;

namespace {

// SetUp sets both time-outs again before each test, so a test may change them freely. It does not
// set TimeDelayReset, so a test whose result depends on the pause has to set it itself.
class ResetDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Long enough that a slow machine does not turn an answered reset into a time-out.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    net.setRows(
        {QStringLiteral("A1\tAlpha\t1"), QStringLiteral("B2\tBravo\t2"), QStringLiteral("C3\tCharlie\t3")},
        {0x400101, 0x400102, 0x400103});
    // The requests carry these as their destination: row 0 is station 1, row 2 is station 3.
    net.naIa = {1, 2, 3};
    // Makes Alpha the current station, the one reset when no row is selected.
    net.itemIndex = 0;
  }
  QList<QByteArray> resets() const {
    QList<QByteArray> out;
    // Requests pile up in the link over a whole test, so a test that opens the dialog repeatedly
    // must clear them or compare counts.
    for (const auto &r : link.requestsOf(0x0B)) out << r.frame.data;
    return out;
  }

  // Members are destroyed in reverse order, so views goes last, after dialogs, net and link.
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(ResetDialogTest, OneStationClosesOnOkAndReportsTheAnswer) {
  bool listHidden = false;
  QString caption;
  testsupport::AnswerModal<TfProcRes>([&](TfProcRes *d) {
    caption = d->windowTitle();
    listHidden = !d->findChild<QListWidget *>(QStringLiteral("List"))->isVisibleTo(d);
    d->findChild<QCheckBox *>(QStringLiteral("b3"))->setChecked(true);  // clear statistics
    d->findChild<QCheckBox *>(QStringLiteral("b7"))->setChecked(true);  // defaults, refused below
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  // The No goes to the first question, the one about defaults. It is queued now because the test
  // gets no turn of its own while the dialog is open.
  dialogs.answerMessage(core::mbNo);
  ShowResetDialog();
  EXPECT_EQ(caption, QStringLiteral("Reset stanice Alpha"));
  EXPECT_TRUE(listHidden);
  // With no box ticked the last byte is 0x7F, as the test of selected stations shows. Ticking b3
  // takes away 0x08, which gives 0x77; the refused b7 leaves no trace.
  EXPECT_EQ(resets(), QList<QByteArray>{QByteArray::fromHex("010B77")});
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[0].text,
            QStringLiteral("Are you sure to set station configuration to default?"));
  EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("Message for RESET sent"));

  // A station that does not answer is reported as such.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("300");  // the time-out is the event now
  core::Settings.ParObec.TimeOutInst = QStringLiteral("300");
  link.sim.behaviour.silent = true;
  testsupport::AnswerModal<TfProcRes>([&](TfProcRes *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  ShowResetDialog();
  // The messages of the first dialog are still in the list, so the new one is the third, at index
  // 2.
  ASSERT_EQ(dialogs.messages.size(), 3);
  EXPECT_EQ(dialogs.messages[2].kind, core::MsgKind::Error);
  EXPECT_EQ(dialogs.messages[2].text,
            QStringLiteral("Message for RESET was not confirmed: The station did not answer."));
}

// Esc or Enter in the wait window ends the wait for a silent station: the
// user ended it, so no box says the station did not confirm.
TEST_F(ResetDialogTest, AWaitTheUserEndsIsNotReportedAsUnconfirmed) {
  // Far longer than the test should take, so that the key and not the time-out ends the wait.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("60000");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("60000");
  link.sim.behaviour.silent = true;
  core::InstallWaitWindows();
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Enter");
    // The condition for the key below looks for any reset sent. One left over from the Esc pass
    // would satisfy it before the Enter pass had sent its own.
    link.sim.requests.clear();
    dialogs.messages.clear();
    // The key is held back until the reset has gone out, so that it lands in the wait for the
    // answer and not in the reset dialog.
    testsupport::KeyInTheWait press(key, [&] { return !resets().isEmpty(); });
    testsupport::AnswerModal<TfProcRes>([&](TfProcRes *d) {
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    ShowResetDialog();
    EXPECT_TRUE(press.Pressed());
    EXPECT_EQ(resets().size(), 1);
    // No message is expected at all; one that does come fails the test with its own text.
    for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  }
  // The wait windows are installed globally, so they are taken out again for the tests that
  // follow.
  core::HideWait();
  core::SetWaitWindows(nullptr);
}

TEST_F(ResetDialogTest, SelectedStationsOneAfterAnotherWithoutPauseAfterTheLast) {
  // Bravo, between the two, stays unselected and must be passed over.
  net.selected[0] = net.selected[2] = 1;
  core::Settings.ParObec.TimeDelayReset = 400;
  QStringList list;
  QString quit, percent;
  qint64 elapsed = 0;
  testsupport::AnswerModal<TfProcRes>([&](TfProcRes *d) {
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    // The click returns only when the whole run is over, so this time includes the pause.
    elapsed = t.elapsed();
    auto *l = d->findChild<QListWidget *>(QStringLiteral("List"));
    for (int i = 0; i < l->count(); ++i) list << l->item(i)->text();
    quit = d->findChild<QPushButton *>(QStringLiteral("butStorno"))->text();
    percent = d->findChild<QLabel *>(QStringLiteral("procHromadne"))->text();
    // After a run over several stations the window stays open; without this key ShowResetDialog
    // would not return.
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowResetDialog();
  EXPECT_EQ(list, QStringList({QStringLiteral("Message sent to station : A1"), QStringLiteral("Delay..."),
                               QStringLiteral("Message sent to station : C3"), QStringLiteral("Done")}));
  EXPECT_EQ(quit, QStringLiteral("&Quit"));
  EXPECT_EQ(percent, QStringLiteral("   100 %"));
  // A lower bound only. That no second pause follows the last station is shown by the list, which
  // has a single "Delay...".
  EXPECT_GE(elapsed, 400);  // the one pause, as the list says
  const auto sent = link.requestsOf(0x0B);
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].frame.address.dest, 1);
  EXPECT_EQ(sent[1].frame.address.dest, 3);
  EXPECT_EQ(sent[1].frame.data, QByteArray::fromHex("010B7F"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The window restored from the task bar after a run keeps the run's list
// and its percentage.
TEST_F(ResetDialogTest, MinimisedAndRestoredWindowKeepsTheRunsList) {
  net.selected[0] = net.selected[2] = 1;
  core::Settings.ParObec.TimeDelayReset = 0;
  auto texts = [](TfProcRes *d) {
    QStringList out;
    auto *l = d->findChild<QListWidget *>(QStringLiteral("List"));
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out << d->findChild<QLabel *>(QStringLiteral("procHromadne"))->text();
  };
  QStringList before, after;
  testsupport::AnswerModal<TfProcRes>([&](TfProcRes *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    before = texts(d);
    ASSERT_TRUE(testsupport::MinimiseAndRestore(d));
    after = texts(d);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowResetDialog();
  // Guards the comparison below: two empty lists would be equal as well.
  EXPECT_TRUE(before.contains(QStringLiteral("Done"))) << before.join(u'/').toStdString();
  EXPECT_EQ(after, before);
}

// Cancel, Esc or the close box during the pause between two stations: the
// window closes, the pause ends and no further station is sent the reset.
TEST_F(ResetDialogTest, StopDuringThePauseSendsToNoFurtherStation) {
  net.selected[0] = net.selected[1] = net.selected[2] = 1;
  core::Settings.ParObec.TimeDelayReset = 30000;  // a pause that would run long
  const std::function<void(TfProcRes *)> ways[] = {
      [](TfProcRes *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butStorno")), Qt::LeftButton);
      },
      [](TfProcRes *d) { QTest::keyClick(d, Qt::Key_Escape); },
      [](TfProcRes *d) { d->close(); },
  };
  for (const auto &stop : ways) {
    // Requests add up over the three ways of stopping, so each pass counts only its own.
    const qsizetype before = resets().size();
    bool closed = false;
    testsupport::AnswerModal<TfProcRes>([&](TfProcRes *d) {
      // The stop comes while the run waits, as the user's key does.
      auto *watch = new QTimer(d);
      // The click on Button1 does not return until the run ends, so the stop has to come from a
      // timer that fires during the pause. It polls the list until its last line is "Delay...".
      QObject::connect(watch, &QTimer::timeout, d, [&, d, watch] {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("List"));
        if (list->count() == 0 || list->item(list->count() - 1)->text() != QStringLiteral("Delay...")) return;
        // Stopped first, so that it cannot fire a second time while the window is closing.
        watch->stop();
        stop(d);
        closed = !d->isVisible();
      });
      watch->start(10);
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
      delete watch;
    });
    ShowResetDialog();
    EXPECT_TRUE(closed);
    // The one reset is the first station's, sent before the pause began.
    EXPECT_EQ(resets().size() - before, 1) << "stations sent the reset";
    // The global stop flag must be down again, or it would still stand when the next run starts.
    EXPECT_FALSE(core::StopRequest);
  }
}

// The pause emptied by the user is no pause of 0 ms: Ok names the field,
// keeps the window open with the focus on it and resets no station.
TEST_F(ResetDialogTest, AnEmptiedPauseIsRefusedAndNoStationIsReset) {
  net.selected[0] = net.selected[2] = 1;
  core::Settings.ParObec.TimeDelayReset = 400;
  bool open = false, focused = false;
  // Starts at -1 so that the 0 expected below can only come from the list itself.
  int listed = -1;
  testsupport::AnswerModal<TfProcRes>([&](TfProcRes *d) {
    auto *pause = d->findChild<controls::TNumEdit *>(QStringLiteral("eProdleva"));
    QTest::mouseClick(pause, Qt::LeftButton);
    QTest::keyClick(pause, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pause, Qt::Key_Backspace);
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    open = d->isVisible();
    // focusWidget() gives the window's own focus child, even if the window is not the active one
    // on the desktop.
    focused = d->focusWidget() == pause;
    listed = d->findChild<QListWidget *>(QStringLiteral("List"))->count();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowResetDialog();
  EXPECT_TRUE(open);
  EXPECT_TRUE(focused);
  EXPECT_EQ(listed, 0);
  EXPECT_TRUE(resets().isEmpty());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].kind, core::MsgKind::Error);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Message pause [ms] is empty."));
}

}  // namespace
