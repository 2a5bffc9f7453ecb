// The central database windows against a server that takes the connection
// and never answers: each window's way out ends the wait for it at once,
// gives the program back and reports nothing for the wait it left.
#include "maintenance/ui/stalledserver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/ui/tfnastav.h"
#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "maintenance/tmydb.h"
#include "maintenance/ui/tfevidservis.h"
#include "maintenance/ui/tflogsql.h"
#include "maintenance/ui/tfzaradsim.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace maintenance;
using namespace Qt::StringLiterals;

namespace {

enum class WayOut { Esc, CloseBox };

class StalledServerWindows : public ::testing::TestWithParam<WayOut> {
 protected:
  void SetUp() override {
    core::ResetState();
    ASSERT_TRUE(LoadMySqlLibrary());
  }
  void TearDown() override { core::ResetState(); }
  // Esc, or the close box (a close event, as the window manager sends it).
  static void TakeWayOut(QWidget *w, WayOut way) {
    if (way == WayOut::Esc)
      QTest::keyClick(w, Qt::Key_Escape);
    else
      w->close();
  }

  testsupport::StalledServer stalled;
  testsupport::ScriptedDialogs dialogs;
};

}  // namespace

TEST_P(StalledServerWindows, TheSqlLoginIsLeftWhileItReadsThePersons) {
  core::Settings.ParQelEvid.kLoginSqlHostname = stalled.Host();
  core::Settings.ParQelEvid.kQelEvidJmenoSQLDB = u"qelevid"_s;
  bool waited = false;
  testsupport::AnswerModal<TfLogSql>([&](TfLogSql *d) {
    waited = testsupport::WaitUntil([&] { return stalled.Connected(); }, testsupport::kBackFromStallMs);
    EXPECT_FALSE(d->findChild<QPushButton *>(u"butOk"_s)->isEnabled());
    TakeWayOut(d, GetParam());
  });
  QElapsedTimer t;
  t.start();
  QString name = u"kept"_s;
  EXPECT_FALSE(ShowSqlLogin(name));
  EXPECT_LT(t.elapsed(), testsupport::kBackFromStallMs);
  EXPECT_TRUE(waited);
  EXPECT_EQ(name, u"kept"_s);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_FALSE(core::WaitLeft());
}

TEST_P(StalledServerWindows, TheServiceRecordsFindIsLeftAndTheWindowReleased) {
  core::Settings.ParEvidServis.kEvSvsHostname = stalled.Host();
  QPointer<TfEvidServis> w = new TfEvidServis;
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->PrepareCheckOut(false);
  w->show();
  QTimer watch;
  watch.setInterval(10);
  watch.setSingleShot(false);
  bool left = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!left && stalled.Connected() && w) {
      left = true;
      TakeWayOut(w, GetParam());
    }
  });
  watch.start();
  QElapsedTimer t;
  t.start();
  QTest::mouseClick(w->findChild<QPushButton *>(u"butHledat"_s), Qt::LeftButton);
  EXPECT_LT(t.elapsed(), testsupport::kBackFromStallMs);
  watch.stop();
  EXPECT_TRUE(left);
  // Released once the click has unwound, not under it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_FALSE(core::ServiceRecordMode);
}

TEST_P(StalledServerWindows, TheOptionsApnListIsLeftWhileItReadsTheRegister) {
  InstallCentralDb();
  core::Settings.ParZaradSim.kJmenoHostname = stalled.Host();
  core::TfNastav d;
  d.NaplnOvlPrvky();
  d.show();
  d.findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(1);
  QTimer watch;
  watch.setInterval(10);
  bool left = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (left || !stalled.Connected()) return;
    left = true;
    TakeWayOut(&d, GetParam());
  });
  watch.start();
  QElapsedTimer t;
  t.start();
  QTest::mouseClick(d.findChild<QPushButton *>(u"butVyberAPN"_s), Qt::LeftButton);
  EXPECT_LT(t.elapsed(), testsupport::kBackFromStallMs);
  watch.stop();
  core::SetCentralDbFactory({});
  EXPECT_TRUE(left);
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(d.findChild<QListWidget *>(u"ListAPN"_s)->isVisible());
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(WaysOut, StalledServerWindows, ::testing::Values(WayOut::Esc, WayOut::CloseBox),
                         [](const auto &info) { return info.param == WayOut::Esc ? "Esc" : "CloseBox"; });

namespace {

// The ways out of the wait window "Processing" shown while the server is
// waited for.
enum class WaitWayOut { Enter, Esc, CloseBox };

class StalledServerWaitWindow : public ::testing::TestWithParam<WaitWayOut> {
 protected:
  void SetUp() override {
    core::ResetState();
    ASSERT_TRUE(LoadMySqlLibrary());
    core::InstallWaitWindows();
  }
  void TearDown() override {
    core::SetWaitWindows(nullptr);
    core::ResetState();
  }
  // Ends the wait window once the server holds the connection; true once
  // it has.
  bool EndWaitOnceConnected() {
    core::TfWait *wait = core::CurrentWaitWindow();
    if (ended_ || !stalled.Connected() || !wait || !wait->isVisible()) return ended_;
    ended_ = true;
    if (GetParam() == WaitWayOut::CloseBox)
      wait->close();
    else
      QTest::keyClick(wait, GetParam() == WaitWayOut::Enter ? Qt::Key_Return : Qt::Key_Escape);
    return true;
  }

  testsupport::StalledServer stalled;
  testsupport::ScriptedDialogs dialogs;
  bool ended_ = false;
};

}  // namespace

TEST_P(StalledServerWaitWindow, TheSimLineUpIsNotOpenedOnceItsWaitIsEnded) {
  core::Settings.ParZaradSim.kJmenoHostname = stalled.Host();
  // Notes a line-up window that opened after all and closes it.
  bool opened = false;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto *w = qobject_cast<TfZaradSIM *>(QApplication::activeModalWidget())) {
      opened = true;
      w->close();
    }
    EndWaitOnceConnected();
  });
  watch.start();
  QElapsedTimer t;
  t.start();
  ShowSimLineUp();
  EXPECT_LT(t.elapsed(), testsupport::kBackFromStallMs);  // old (Enter): the client's 30 s
  watch.stop();
  EXPECT_TRUE(ended_);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(dialogs.messages.isEmpty());  // old (Enter): "No connection to SQL"
  EXPECT_FALSE(core::WaitAborted);
  EXPECT_FALSE(core::WaitEndedByUser);
}

// "Range" of the options dialog, opened as the menu opens it: its wait for
// the APN list ends on the wait window's way out, says nothing, and leaves
// the dialog open with its list closed.
TEST_P(StalledServerWaitWindow, TheOptionsApnListWaitEndsAndTheDialogStays) {
  InstallCentralDb();
  core::Settings.ParZaradSim.kJmenoHostname = stalled.Host();
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] { EndWaitOnceConnected(); });
  qint64 took = -1;
  bool stayed = false, listShown = true;
  testsupport::AnswerModal<core::TfNastav>([&](core::TfNastav *d) {
    QTabBar *tabs = d->findChild<QTabWidget *>(u"PageControl1"_s)->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    watch.start();
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(d->findChild<QPushButton *>(u"butVyberAPN"_s), Qt::LeftButton);
    took = t.elapsed();
    watch.stop();
    stayed = d->isVisible();
    listShown = d->findChild<QListWidget *>(u"ListAPN"_s)->isVisible();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  core::OptionsDialog()->DialogCinnostProgramu();
  core::DestroyOptionsDialog();
  core::SetCentralDbFactory({});
  EXPECT_TRUE(ended_);
  EXPECT_LT(took, testsupport::kBackFromStallMs);  // old (Enter): the client's 30 s
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(listShown);
  EXPECT_TRUE(dialogs.messages.isEmpty());  // old (Enter): the client's "Can't connect" text
  const core::TfWait *wait = core::CurrentWaitWindow();
  EXPECT_TRUE(!wait || !wait->isVisible());
  EXPECT_FALSE(core::WaitAborted);
  EXPECT_FALSE(core::WaitEndedByUser);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, StalledServerWaitWindow,
                         ::testing::Values(WaitWayOut::Enter, WaitWayOut::Esc, WaitWayOut::CloseBox),
                         [](const auto &info) {
                           return info.param == WaitWayOut::Enter ? "Enter"
                                  : info.param == WaitWayOut::Esc ? "Esc"
                                                                  : "CloseBox";
                         });
