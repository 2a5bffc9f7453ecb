// The map worked by hand on a real X display under a window manager: Space
// held past the keyboard's repeat and let go, a click on the station of the
// second modem on the link, and a station erased from a network whose file
// cannot be saved, with the program's own message boxes. Keys go to the main
// window once the window manager has made it the active one by its id.
// With QX_SCREENSHOT_DIR set, each test leaves a picture of the screen there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "controls/ui/tlinecontainer.h"
#include "core/ui/widgetdialoghost.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/mapinteraction.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using testsupport::S;
using testsupport::Screenshot;
using testsupport::WaitFor;

bool XdoTool(const QStringList &args) { return QProcess::execute(S("xdotool"), args) == 0; }

// The window manager makes W the active window, asked by W's id, once it
// has framed and placed it (so that the program knows where it is).
bool Activate(QWidget &w) {
  return testsupport::ShownAndSettled(w) &&
         XdoTool({S("windowactivate"), S("--sync"), QString::number(w.winId())}) &&
         QTest::qWaitForWindowActive(&w) && testsupport::ShownAndSettled(w);
}

// The screen point of map station N's icon.
QPoint StationOnScreen(network::TKestun &w, int n) {
  return w.Cont()->Content()->mapToGlobal(w.Interaction()->StationPixelNow(n));
}

class MapByHand : public kestuntest::NetworkWindowTest {
 protected:
  void SetUp() override {
    NetworkWindowTest::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    ASSERT_TRUE(wm.Start()) << "openbox";
  }
  void TearDown() override {
    w.reset();
    NetworkWindowTest::TearDown();
  }
  testsupport::WindowManager wm;
  std::unique_ptr<network::TKestun> w;
};

// Counts the Space presses the keyboard repeats.
class RepeatCounter : public QObject {
 public:
  int repeats = 0;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::KeyPress) {
      auto *key = static_cast<QKeyEvent *>(event);
      if (key->key() == Qt::Key_Space && key->isAutoRepeat()) ++repeats;
    }
    return false;
  }
};

}  // namespace

TEST_F(MapByHand, SpaceHeldShowsTheIasAndItsReleaseGivesTheLabelsBack) {
  ASSERT_NO_FATAL_FAILURE(WriteNetworkAndSettings(S("hand.DBR"), kestuntest::RadioAndCableNetwork()));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  ASSERT_TRUE(Activate(*w));
  w->findChild<QComboBox *>(S("ZaklPopis"))->setFocus();
  RepeatCounter counter;
  qApp->installEventFilter(&counter);
  ASSERT_TRUE(XdoTool({S("keydown"), S("space")}));
  EXPECT_TRUE(WaitFor([&] { return w->StationLabelText(0) == S("IA:1"); }));
  // Held past the keyboard's delay: the repeats come as releases and presses.
  const bool repeated = WaitFor([&] { return counter.repeats >= 3; });
  EXPECT_EQ(w->StationLabelText(0), S("IA:1"));
  EXPECT_EQ(w->StationLabelText(2), S("IA:3"));
  Screenshot("space-held");
  ASSERT_TRUE(XdoTool({S("keyup"), S("space")}));
  EXPECT_TRUE(WaitFor([&] { return w->StationLabelText(0) == S("A"); }));
  EXPECT_EQ(w->StationLabelText(2), S("C"));
  qApp->removeEventFilter(&counter);
  Screenshot("space-released");
  EXPECT_TRUE(repeated) << "the display repeated no key: only the press and the release were seen";
}

// Erase station on a network whose file cannot be saved (a folder stands
// where its backup goes): the question, then one box that says why.
TEST_F(MapByHand, ErasingAStationFromAFileThatCannotBeSavedShowsOneBox) {
  ASSERT_NO_FATAL_FAILURE(WriteNetworkAndSettings(S("erase.DBR"), kestuntest::RadioAndCableNetwork()));
  core::WidgetDialogHost host;
  core::DialogHost *previous = core::SetDialogHost(&host);
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  const QString backup = QFileInfo(net).path() + S("/erase.BAK");
  ASSERT_TRUE(QDir().mkpath(backup + S("/kept")));
  ASSERT_TRUE(Activate(*w));
  ASSERT_TRUE(testsupport::RealClick(StationOnScreen(*w, 3)));
  ASSERT_TRUE(WaitFor([] { return network::StationTables.ModifikovanyObjekt == 3; }));

  // Every box that comes is answered by a click: Yes to the question, Ok
  // to the rest.
  QStringList boxes;
  QPointer<QMessageBox> answered;
  QTimer answer;
  answer.setInterval(50);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || box == answered || !box->isVisible() || !box->isActiveWindow()) return;
    answered = box;
    boxes << box->text();
    if (box->icon() == QMessageBox::Critical) Screenshot("erase-failed-save");
    QAbstractButton *button =
        box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
    if (!button || !testsupport::RealClick(button)) box->reject();
  });
  answer.start();
  ASSERT_TRUE(XdoTool({S("key"), S("Delete")}));
  EXPECT_TRUE(WaitFor([&] { return boxes.size() >= 2 && !QApplication::activeModalWidget(); }, 30000));
  EXPECT_FALSE(WaitFor([&] { return boxes.size() > 2; }, 1500)) << "a further box came";
  answer.stop();
  ASSERT_EQ(boxes.size(), 2) << boxes.join(u'|').toStdString();
  EXPECT_EQ(boxes[0], S("Erase station C?"));
  EXPECT_TRUE(boxes[1].contains(S("cannot be saved")) && boxes[1].contains(backup)) << boxes[1].toStdString();
  EXPECT_EQ(network::Net().DbStationCount, 5) << "the file keeps the station";
  core::SetDialogHost(previous);
}

namespace {

class TwoModemsByHand : public kestuntest::TwoModemsWindowTest {
 protected:
  void beforeWindow() override {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    ASSERT_TRUE(wm.Start()) << "openbox";
  }
  testsupport::WindowManager wm;
};

}  // namespace

// The status bar follows a click on the second modem's station.
TEST_F(TwoModemsByHand, ClickOnTheSecondModemsStationShowsItInTheStatusBar) {
  const auto &state = qlink::State();
  const int first = int(state.ActiveStationIndex), second = 3 - first;
  ASSERT_TRUE(panel3()->text().contains(QString::number(simOf(first).config.SN)));
  ASSERT_TRUE(Activate(*window));
  ASSERT_TRUE(testsupport::RealClick(StationOnScreen(*window, stationOf(second))));
  const QString sn = QString::number(simOf(second).config.SN);
  EXPECT_TRUE(WaitFor([&] {
    return panel3()->text().contains(sn) && panel3()->text().contains(S("NA:1234"));
  })) << panel3()->text().toStdString();
  EXPECT_EQ(int(state.ActiveStationIndex), second);
  Screenshot("second-modem");
}
