// The main window's place under a window manager that frames it: kept from
// one run to the next, and brought back onto the screen.
#include <gtest/gtest.h>

#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include "core/settingsfile.h"
#include "network/ui/kestunfixture.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using testsupport::ScreenFrame;

class MainWindowPlace : public kestuntest::NetworkWindowTest {
 protected:
  void SetUp() override {
    NetworkWindowTest::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    ASSERT_TRUE(wm.Start()) << "openbox";
    area = QGuiApplication::primaryScreen()->availableGeometry();
  }
  // One run of the program's main window: started, shown and framed.
  void Start() {
    w = std::make_unique<network::TKestun>();
    delete network::VybSitFormCreate();
    w->show();
    ASSERT_TRUE(testsupport::ShownAndSettled(*w)) << "not framed, or still moving";
  }
  // A normal end: closed, then destroyed, which keeps the place.
  void Quit() {
    w->close();
    w.reset();
  }
  QString SavedPlace() const {
    QFile f(dir.filePath(QStringLiteral("Tavrim.ini")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray &line : f.readAll().split('\n'))
      if (line.startsWith("MainWinPos=")) return QString::fromLatin1(line.mid(11).trimmed());
    return {};
  }

  testsupport::WindowManager wm;
  QRect area;
  std::unique_ptr<network::TKestun> w;
};

}  // namespace

// Three runs with a normal end: the window and the kept place stay where
// the first run put them, the menu bar on the screen.
TEST_F(MainWindowPlace, StaysWhereItWasFromRunToRun) {
  ASSERT_NO_FATAL_FAILURE(
      WriteNetworkAndSettings(QStringLiteral("run.DBR"), kestuntest::RadioAndCableNetwork()));
  ASSERT_NO_FATAL_FAILURE(Start());
  const QRect first = ScreenFrame(*w);
  EXPECT_TRUE(area.contains(first)) << "the work area, frame and all";
  QString kept;
  for (int run = 2; run <= 3; ++run) {
    SCOPED_TRACE(run);
    Quit();
    const QString saved = SavedPlace();
    if (!kept.isEmpty()) EXPECT_EQ(saved, kept);
    kept = saved;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(ScreenFrame(*w), first);
  }
  const QStringList parts = kept.split(u',');
  ASSERT_EQ(parts.size(), 4) << kept.toStdString();
  EXPECT_GE(parts[0].toInt(), area.left());
  EXPECT_GE(parts[1].toInt(), area.top());
  EXPECT_GE(w->menuBar()->mapToGlobal(QPoint(0, 0)).y(), area.top());

  // Moved by the user, the window comes back there.
  ASSERT_TRUE(testsupport::MovedByWindowManager(*w, area.topLeft() + QPoint(120, 70), QSize(700, 500)));
  const QRect moved = ScreenFrame(*w);
  Quit();
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(ScreenFrame(*w), moved);
}

// Kept places off the screen, partly or wholly: the window comes up whole
// on the screen.
TEST_F(MainWindowPlace, AKeptPlaceOffTheScreenIsBroughtBack) {
  const struct {
    const char *place;
  } cases[] = {{"-1,-20,800,600"},
               {"-300,-200,800,600"},
               {"5000,4000,800,600"},
               {"1000,900,800,600"},
               {"-50,30,9000,9000"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.place);
    ASSERT_NO_FATAL_FAILURE(
        WriteNetworkAndSettings(QStringLiteral("off.DBR"), kestuntest::RadioAndCableNetwork(),
                                QStringLiteral("MainWinPos=%1\n").arg(QLatin1String(c.place))));
    ASSERT_NO_FATAL_FAILURE(Start());
    const QRect frame = ScreenFrame(*w);
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    Quit();
  }
}
