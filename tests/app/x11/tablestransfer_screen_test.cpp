// Relay tables into two stations (function 8) on a real X display with a
// window manager: the user's real click on "&Cancel" once the first
// station's "...OK" shows ends the run; neither the memo nor the program log
// says the tables were saved to all stations, the end-of-function sound
// stays silent, and the second station gets nothing.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>

#include "app/targetsfixture.h"
#include "core/eventsounds.h"
#include "link/programlog.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using namespace apptest;
using testsupport::WaitFor;

class TablesTransferOnScreen : public Targets {};

TEST_F(TablesTransferOnScreen, ARealCancelAfterTheFirstStationReportsNoSuccess) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox";
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  QString endSound;
  QStringList played;
  const auto silence = HearSounds(endSound, played);
  ASSERT_NO_FATAL_FAILURE(SelectAAndB());
  start_ = int(a.requests.size());
  const qsizetype logBefore = testsupport::ReadAll(qlink::LogFileName()).size();
  QString memo;
  bool cancelled = false;
  const QStringList came =
      Drive([this] { Action("hFce81")->trigger(); },
            {{"routing::TfUlozST", [&](QWidget *w) {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
                auto *log = w->findChild<QPlainTextEdit *>(S("Memo1"));
                auto *cancel = w->findChild<QPushButton *>(S("Button4"));
                // The user watches the memo and clicks Cancel once A's "...OK" is there.
                QTimer watch;
                QObject::connect(&watch, &QTimer::timeout, w, [&, log, cancel] {
                  if (cancelled || !log->toPlainText().contains(S("...OK"))) return;
                  cancelled = true;
                  testsupport::Screenshot("tables-transfer-before-cancel");
                  EXPECT_TRUE(testsupport::RealClick(cancel));
                });
                watch.start(10);
                ASSERT_TRUE(testsupport::RealClick(w->findChild<QPushButton *>(S("Button2"))));
                EXPECT_TRUE(WaitFor([&] { return cancelled && !w->isVisible(); }, 60000))
                    << log->toPlainText().toStdString();
                memo = log->toPlainText();
              }}});
  ASSERT_EQ(came, QStringList{S("routing::TfUlozST")});
  ASSERT_TRUE(WaitUntil([this] { return !core::FunctionRunning && main->ActiveFunction() == 0; }, 30000));
  ASSERT_TRUE(cancelled) << memo.toStdString();
  EXPECT_TRUE(memo.contains(S("...OK"))) << memo.toStdString();
  EXPECT_FALSE(memo.contains(S("saved to all stations"))) << memo.toStdString();
  ExpectNotSavedToAll(logBefore);
  EXPECT_FALSE(played.contains(QFileInfo(endSound).absoluteFilePath())) << played.join(u'|').toStdString();
  for (const SimRequest &r : Requests()) EXPECT_NE(r.frame.address.dest, IaB) << Addresses().toStdString();
}

}  // namespace
