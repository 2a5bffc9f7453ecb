// The journal and LOG windows on a real X display under a window manager
// that frames them: where they open and what of their text shows. With
// QX_SCREENSHOT_DIR set, each test leaves a picture of the screen there.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/fcfg.h"
#include "diag/ber.h"
#include "diag/ui/tfatmer.h"
#include "diag/ui/tfmerchyb.h"
#include "diag/ui/tfstavprip.h"
#include "diag/ui/tfviewlog.h"
#include "diag/ui/tfzurnal.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "link/programlog.h"
#include "support/realpointer.h"
#include "support/scripteddialogs.h"
#include "support/windowmanager.h"

namespace {

using testsupport::ScreenFrame;
using testsupport::Screenshot;
using testsupport::ShownAndSettled;
using testsupport::WaitFor;

class DiagWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    ASSERT_TRUE(wm.Start()) << "openbox";
    area = QGuiApplication::primaryScreen()->availableGeometry();
  }
  void TearDown() override { core::Settings = core::FCFG{}; }
  // A stand-in for the main window, framed, away from the screen's corner.
  void ShowOwner(QWidget &owner) {
    owner.setWindowTitle(QStringLiteral("Quendrax"));
    owner.resize(900, 640);
    owner.move(area.topLeft() + QPoint(250, 180));
    owner.show();
    ASSERT_TRUE(ShownAndSettled(owner));
  }
  testsupport::WindowManager wm;
  QRect area;
};

}  // namespace

// Opened, moved by the user and closed three times: each opening comes up
// where the last one was left, and a place off the screen comes back on it.
TEST_F(DiagWindows, JournalReopensWhereItWasLeft) {
  QWidget owner;
  ASSERT_NO_FATAL_FAILURE(ShowOwner(owner));
  core::Settings.ParPosZurnal = {0, 0, 0, 0};
  QRect left;
  for (int opening = 1; opening <= 3; ++opening) {
    SCOPED_TRACE(opening);
    diag::TfZurnal journal;
    journal.show();
    ASSERT_TRUE(ShownAndSettled(journal));
    if (opening == 1) {
      ASSERT_TRUE(testsupport::MovedByWindowManager(journal, area.topLeft() + QPoint(300, 200)));
      left = ScreenFrame(journal);
    } else {
      EXPECT_EQ(ScreenFrame(journal), left);
    }
    journal.close();
  }
  Screenshot("journal");

  for (const QRect &kept :
       {QRect(-1, -20, 600, 400), QRect(-400, 3000, 600, 400), QRect(40, 30, 5000, 4000)}) {
    SCOPED_TRACE(kept.x());
    core::Settings.ParPosZurnal = {kept.x(), kept.y(), kept.width(), kept.height()};
    diag::TfZurnal journal;
    journal.show();
    ASSERT_TRUE(ShownAndSettled(journal));
    const QRect frame = ScreenFrame(journal);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
    journal.close();
  }
}

// The LOG window opens over its owner, the main window, and later where the
// user left it; its lines are whole.
TEST_F(DiagWindows, LogOpensOverTheMainWindowWithItsLinesWhole) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("TAVRIM.LOG"));
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "02.03.2026 10:11:12 Identification acknowledge received from station 12 (SN 50001), module 24\r\n"
      "02.03.2026 10:11:13 Quit program\r\n");
  f.close();
  qlink::SetLogFileName(name);
  qlink::TfKomun komun;
  QWidget owner;
  ASSERT_NO_FATAL_FAILURE(ShowOwner(owner));
  diag::TfViewLog log(&owner);
  diag::ShowProgramLog();
  ASSERT_TRUE(ShownAndSettled(log));
  const QPoint off = ScreenFrame(log).center() - ScreenFrame(owner).center();
  EXPECT_LE(off.manhattanLength(), 2) << "centred over the main window";
  EXPECT_TRUE(area.contains(ScreenFrame(log)));

  // Every line of the log shows whole.
  const QFontMetrics fm(log.Grid->font());
  const QAbstractItemModel *m = log.Grid->model();
  for (int r = 0; r < 2; ++r) {
    const QString text = m->index(r, 0).data().toString();
    const QRect cell = log.Grid->visualRect(m->index(r, 0));
    EXPECT_LE(fm.horizontalAdvance(text) + 6, log.Grid->columnWidth(0)) << text.toStdString();
    EXPECT_GE(cell.width(), log.Grid->viewport()->width()) << "the lines use the window's width";
  }
  // The longest line is wider than the window: it can be scrolled to.
  QScrollBar *across = log.Grid->horizontalScrollBar();
  EXPECT_TRUE(WaitFor([&] { return across->isVisible() && across->maximum() > 0; }));
  across->setValue(across->maximum());
  const QRect end = log.Grid->visualRect(m->index(0, 0));
  EXPECT_LE(end.right(), log.Grid->viewport()->width() + 1) << "the line's end in the window";
  Screenshot("log");

  // Moved and closed, it opens there again.
  ASSERT_TRUE(testsupport::MovedByWindowManager(log, area.topLeft() + QPoint(40, 60)));
  const QRect left = ScreenFrame(log);
  log.close();
  diag::ShowProgramLog();
  ASSERT_TRUE(ShownAndSettled(log));
  EXPECT_EQ(ScreenFrame(log), left);
  qlink::ResetState();
}

// "GPRS state" opened three times: its frame comes up at the same place each
// time, the first time too, before the window manager has ever framed it.
TEST_F(DiagWindows, GprsStateOpensAtTheSamePlaceEveryTime) {
  QWidget owner;
  ASSERT_NO_FATAL_FAILURE(ShowOwner(owner));
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("400");
  core::Settings.ParObec.ProdlevaZprav = QStringLiteral("100");
  core::Settings.Adresare.STA = link.dir.path();
  link.sim.setHandler(0x81, 0x04,
                      [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  delete diag::StavPripWindow();  // a window never shown yet
  diag::TfStavPrip *w = diag::StavPripWindow();
  QList<QRect> frames, insides;
  for (int opening = 1; opening <= 3; ++opening) {
    QTimer::singleShot(0, w, [&] {
      if (ShownAndSettled(*w)) {
        frames << ScreenFrame(*w);
        insides << w->geometry();
      }
      w->close();
    });
    diag::ShowGprsState();
    ASSERT_FALSE(w->isVisible());
  }
  delete w;
  ASSERT_EQ(frames.size(), 3);
  for (int i = 1; i < 3; ++i)
    EXPECT_EQ(frames[i], frames[0]) << "opening " << i + 1 << " at " << frames[i].x() << "," << frames[i].y()
                                    << ", the first at " << frames[0].x() << "," << frames[0].y();
  // Its inside in the middle of the screen.
  const QPoint off = insides[0].center() - area.center();
  EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
}

// The GPRS signal window is shown while it waits and, after a request that
// got no answer, shown again modally: it comes back where it was.
TEST_F(DiagWindows, GprsSignalWindowIsShownAgainWhereItWas) {
  QWidget owner;
  ASSERT_NO_FATAL_FAILURE(ShowOwner(owner));
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  testsupport::ScriptedDialogs dialogs;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("400");
  link.sim.setHandler(1, 0x1F, [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  diag::TfATMer form(&owner);
  form.show();
  ASSERT_TRUE(ShownAndSettled(form));
  const QRect before = ScreenFrame(form);
  QRect after;
  QTimer modal;
  modal.setInterval(20);
  QObject::connect(&modal, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != &form) return;
    modal.stop();
    if (ShownAndSettled(form)) after = ScreenFrame(form);
    form.reject();
  });
  modal.start();
  form.RunAtMeasurement(true);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Comm. error."));
  EXPECT_EQ(after, before) << after.x() << "," << after.y() << " was " << before.x() << "," << before.y();
}

// The bit error rate window is left for the main window while its answer
// waits, also when it is shown again after a measurement the user ended:
// the wait ends with "Comm. error", never runs on under another function.
TEST_F(DiagWindows, LeavingTheBerWindowEndsItsWaitEachTime) {
  QMainWindow owner;  // the dialogs' owner
  // Started from a menu of the main window, as the station popup does.
  auto *measure = new QPushButton(QStringLiteral("Station"), &owner);
  measure->move(20, 20);
  auto *menu = new QMenu(measure);
  QAction *item = menu->addAction(QStringLiteral("Bit error rate - TX"));
  QObject::connect(item, &QAction::triggered, [] { diag::MeasureBitErrorRate(2, 1); });
  QObject::connect(measure, &QPushButton::clicked,
                   [&] { menu->popup(measure->mapToGlobal(QPoint(0, measure->height()))); });
  const auto pick = [&] {
    if (!testsupport::RealClick(measure) || !WaitFor([&] { return menu->isVisible(); })) return false;
    if (!QTest::qWaitForWindowExposed(menu)) return false;  // mapped: it takes the click
    return testsupport::RealClick(menu->mapToGlobal(menu->actionGeometry(item).center()));
  };
  ASSERT_NO_FATAL_FAILURE(ShowOwner(owner));
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  link.sim.setHandler(1, 0x1B, [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  diag::TfMerChyb *w = diag::MerChybWindow();
  auto *result = w->findChild<QLabel *>(QStringLiteral("Label3"));
  auto *button = w->findChild<QPushButton *>(QStringLiteral("Button1"));
  // Acts once the measurement waits with its window up.
  std::function<void()> act;
  QTimer waiting;
  waiting.setInterval(20);
  QObject::connect(&waiting, &QTimer::timeout, [&] {
    if (!diag::IsBerMeasuring() || !w->isVisible()) return;
    waiting.stop();
    act();
  });
  // First run: ended with its own Cancel, which hides the window.
  act = [&] {
    EXPECT_TRUE(ShownAndSettled(*w));
    EXPECT_TRUE(testsupport::RealClick(button));
  };
  waiting.start();
  ASSERT_TRUE(pick());
  ASSERT_TRUE(WaitFor([&] { return !waiting.isActive() && !diag::IsBerMeasuring() && !w->isVisible(); }));
  // Second run: a click on the main window beside it.
  bool ended = true;
  QTimer giveUp;  // so that the test does not wait out the 400 s
  giveUp.setSingleShot(true);
  giveUp.setInterval(10000);
  QObject::connect(&giveUp, &QTimer::timeout, [&] {
    if (!diag::IsBerMeasuring()) return;
    ended = false;
    button->click();
  });
  act = [&] {
    EXPECT_TRUE(ShownAndSettled(*w));
    EXPECT_TRUE(testsupport::RealClick(owner.mapToGlobal(QPoint(owner.width() - 20, owner.height() - 20))));
    giveUp.start();
  };
  waiting.start();
  ASSERT_TRUE(pick());
  ASSERT_TRUE(WaitFor([&] { return !waiting.isActive() && !diag::IsBerMeasuring(); }));
  EXPECT_TRUE(ended) << "the wait went on after the window was left";
  EXPECT_EQ(result->text(), QStringLiteral("Comm. error"));
  delete w;
}
