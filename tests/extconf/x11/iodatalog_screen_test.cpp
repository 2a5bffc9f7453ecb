// "DA4" on a real X display with a window manager, against a simulated
// EX-IOB log of 23 records: paged with real clicks on "&Next 10", the last
// page lists every record read, each line with its own record's time, and
// no line more; the last line shows its own record.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "core/fcfg.h"
#include "core/textformats.h"
#include "extconf/ui/tfdatalog.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "support/chosenstation.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"
#include "support/windowmanager.h"

using namespace Qt::StringLiterals;

namespace {

using testsupport::WaitFor;

constexpr int kLog = 23;
quint32 TimeOf(int n) { return 1765000000u + quint32(n) * 3600u; }

// Record N of the log as the board lays it out (big-endian); its CNT1
// state is 1000 + N.
QByteArray LogRecord(int n) {
  QByteArray r;
  const auto put = [&r](quint32 v, int bytes) {
    for (int s = (bytes - 1) * 8; s >= 0; s -= 8) r.append(char(v >> s));
  };
  put(quint32(n), 4);
  put(TimeOf(n), 4);
  put(0, 2);
  put(1200, 2);
  put(0, 2);
  put(0, 2);
  put(0, 2);
  put(quint32(1000 + n), 4);
  for (int i = 0; i < 4; ++i) put(0, 2);
  put(0, 4);
  for (int i = 0; i < 4; ++i) put(0, 2);
  put(23000, 2);
  put(200, 2);
  for (int i = 0; i < 5; ++i) put(0, 2);
  return r;
}

TEST(IoDataLogOnScreen, TheLastPageListsEveryRecordRead) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox";
  testsupport::ScriptedDialogs dialogs;
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  core::Settings.ParObec.TimeOutPrijem = u"20000"_s;
  qlink::TMonCom terminal;
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  ASSERT_TRUE(testsupport::ChooseOnlyStation(net, link.sim.config.IA, qint32(link.sim.config.SN)));
  link.sim.setHandler(1, 0x38, [](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    const QByteArray d = r.frame.data;
    const int first = quint8(d[2]) << 8 | quint8(d[3]), count = quint8(d[4]) << 8 | quint8(d[5]);
    QByteArray reply = testsupport::H("01380000");
    QByteArray records;
    int n = 0;
    for (int i = first + 1; i <= qMin(first + count, kLog); ++i, ++n) records += LogRecord(i);
    reply.append(char(n >> 8)).append(char(n)).append(char(0)).append(char(56));
    return reply + records + testsupport::H("0000000100000002");
  });
  testsupport::AnswerModal<extconf::TfDataLog>(
      [](extconf::TfDataLog *w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        auto *first = w->findChild<QPushButton *>(u"butPrvnich10"_s);
        auto *next = w->findChild<QPushButton *>(u"butDalsich10"_s);
        auto *hist = w->findChild<QListWidget *>(u"Hist"_s);
        auto *counter = w->findChild<QLineEdit *>(u"eStavCnt0"_s);
        ASSERT_TRUE(testsupport::RealClick(first));
        ASSERT_TRUE(WaitFor([&] { return w->Zaznam.size() == 10 && next->isEnabled(); }));
        ASSERT_TRUE(testsupport::RealClick(next));
        ASSERT_TRUE(WaitFor([&] { return w->Zaznam.size() == 20 && w->Stav == 0; }));
        ASSERT_TRUE(testsupport::RealClick(next));
        ASSERT_TRUE(WaitFor([&] { return w->Zaznam.size() == kLog && w->Stav == 0; }));
        EXPECT_FALSE(next->isEnabled());
        ASSERT_EQ(hist->count(), kLog);
        for (int n = 1; n <= kLog; ++n)
          EXPECT_EQ(hist->item(n - 1)->text(), core::UnixTimeToText(qint32(TimeOf(n)))) << n;
        EXPECT_EQ(counter->text(), QString::number(1000 + kLog));
        // The user's click on the first line of the last page.
        hist->scrollToItem(hist->item(20));
        const QRect line = hist->visualItemRect(hist->item(20));
        ASSERT_TRUE(testsupport::RealClick(hist->viewport()->mapToGlobal(line.center())));
        EXPECT_TRUE(WaitFor([&] { return counter->text() == QString::number(1021); }));
        testsupport::Screenshot("da4-last-page");
        w->reject();
      },
      60000);
  extconf::ShowIoDataWindow();
  EXPECT_EQ(link.requestsOf(0x38).size(), 3);
}

}  // namespace
