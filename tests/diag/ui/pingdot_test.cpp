// The ping's dot on the main window's map, driven by the ping window's run
// against the simulated station.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "diag/diagstate.h"
#include "diag/ui/tfping.h"
#include "network/tdbxml.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/stationlayer.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/sourcedir.h"

namespace {

using testsupport::S;

class PlaceWatch : public QObject {
 public:
  explicit PlaceWatch(std::function<void()> seen) : seen_(std::move(seen)) {}

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize) seen_();
    return false;
  }

 private:
  std::function<void()> seen_;
};

class PingDot : public kestuntest::LinkedWindowTest {
 protected:
  void SetUp() override {
    LinkedWindowTest::SetUp();
    diag::ResetState();
    net = std::make_unique<testsupport::FakeNetwork>();
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    core::Settings.ParObec.TimeOutInst = S("20000");
    core::Settings.ParObec.ProdlevaZprav = S("600000");  // one ping only
    core::Settings.PocBytePing = S("10");
    core::Settings.Adresare.STA = link->dir.path();
    net->setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {0x400101, 0x400102});
    net->naIa = {1, 2};
    ASSERT_TRUE(testsupport::ChooseStation(*net, 2));
    link->sim.config.PingFarSn = 0x400102;
    link->sim.config.PingFarIa = 2;
    // The reply is late, so the dot reaches the pinged station first, even
    // when a loaded machine lets the animation's ticks run late.
    link->sim.behaviour.delayMs = 3000;
    window->resize(700, 500);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    network::TStationLayer *layer = window->StationLayer();
    layer->SetCount(2);
    layer->SetIconRect(1, QRect(window->MapOrigin() + QPoint(30, 30), QSize(20, 20)));
    layer->SetIconRect(2, QRect(window->MapOrigin() + QPoint(330, 230), QSize(20, 20)));
    layer->SetIconVisible(1, true);
    layer->SetIconVisible(2, true);
  }
  void TearDown() override {
    net.reset();
    diag::ResetState();
    LinkedWindowTest::TearDown();
  }

  std::unique_ptr<testsupport::FakeNetwork> net;
  testsupport::ViewsRemovedAtEnd views;
};

TEST_F(PingDot, TravelsToThePingedStationAndBackThenRests) {
  QLabel *dot = window->MapDot();
  const QPoint home(40, 40), target(340, 240);  // the icons' centres in the map
  QList<QPoint> seen;                           // the dot's centre at each placement while shown
  QList<int> states;                            // the animation's state after each tick
  // Every placement moves or resizes the dot at once while it is shown.
  PlaceWatch watch([&] {
    // The animation's dots are at most 20 pixels wide; the 40 of the
    // prepared dot is its place before the first send.
    if (dot->isHidden() || dot->width() > 20) return;
    const QPoint c = dot->geometry().center() - window->MapOrigin();
    if (seen.isEmpty() || seen.last() != c) seen << c;
  });
  dot->installEventFilter(&watch);
  bool answered = false;
  testsupport::AnswerModal<diag::TfPing>(
      [&](diag::TfPing *w) {
        answered = true;
        EXPECT_FALSE(dot->isHidden());
        // Runs after the ping window's own step on every tick.
        QObject::connect(link->komun->Timer1, &QTimer::timeout, w, [&] {
          const int s = diag::State().MapDot.MapDotState;
          if (states.isEmpty() || states.last() != s) states << s;
        });
        ASSERT_TRUE(testsupport::WaitUntil([&] { return w->Ping().PocPrij >= 1; }));
        // Back at the start, then resting until the next ping.
        ASSERT_TRUE(
            testsupport::WaitUntil([&] { return diag::State().MapDot.MapDotState == diag::DotIdle; }));
        const int placed = int(seen.size());
        testsupport::Pump(300);
        EXPECT_EQ(seen.size(), placed);
        QTest::mouseClick(w->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
      },
      30000);
  diag::ShowPing(2);
  ASSERT_TRUE(answered);
  EXPECT_TRUE(dot->isHidden());

  // Out to the target, turned there, and home again to rest.
  const QList<int> order{diag::DotGoingOut, diag::DotAtTarget, diag::DotComingBack, diag::DotBackHome,
                         diag::DotIdle};
  int next = 0;
  for (int st : states)
    if (next < order.size() && st == order[next]) ++next;
  EXPECT_EQ(next, order.size());
  ASSERT_GE(seen.size(), 10);
  auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 24; };
  EXPECT_TRUE(near(seen.first(), home)) << seen.first().x() << "," << seen.first().y();
  int atTarget = -1;
  for (int i = 0; i < seen.size(); ++i) {
    // Every place lies on the route between the two stations (y = 40 + (x - 40) * 2 / 3).
    const QPoint c = seen[i];
    EXPECT_LE(std::abs(c.y() - (40 + (c.x() - 40) * 2 / 3)), 12) << c.x() << "," << c.y();
    if (atTarget < 0 && near(c, target)) atTarget = i;
  }
  ASSERT_GT(atTarget, 3);
  for (int i = 1; i <= atTarget; ++i) EXPECT_GT(seen[i].x(), seen[i - 1].x());
  for (int i = atTarget + 1; i < seen.size(); ++i) EXPECT_LT(seen[i].x(), seen[i - 1].x());
  EXPECT_LT(seen.last().x(), 100);
}

// A network whose map picture leaves a station beyond its east edge, opened
// over the link with the picture shown.
class PingDotOffMap : public kestuntest::LinkedWindowTest {
 protected:
  void SetUp() override {
    LinkedWindowTest::SetUp();
    if (HasFatalFailure()) return;
    diag::ResetState();
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    core::Settings.ParObec.TimeOutInst = S("20000");
    core::Settings.ParObec.ProdlevaZprav = S("600000");
    core::Settings.PocBytePing = S("10");
    core::Settings.Adresare.STA = dir.path();
    core::Settings.ParObec.ZobrazitMapu = 1;
    qlink::InstallLinkView();
    network::InstallStationTablesView();
    // The picture spans 15.50.00 to 16.15.00 east: Gamma (16.20.00) and
    // Epsilon lie beyond it.
    const QString net = dir.filePath(S("net.DBR"));
    ASSERT_TRUE(testnet::WriteNetwork(net, kestuntest::RadioAndCableNetwork()));
    {
      network::TDBXML db;
      db.SetTableName(net);
      db.SetActive(true);
      db.ZapisGlobPar("MAPA", "Jmeno", qxtest::SourcePath("/data/bmp/Bitmap3.bmp"));
      const std::pair<const char *, const char *> corners[] = {
          {"Mapa1", "15.50.00"}, {"Mapa2", "49.15.00"}, {"Mapa3", "16.15.00"}, {"Mapa4", "48.45.00"}};
      for (const auto &[key, value] : corners) db.ZapisGlobPar("MAPA", key, S(value));
      ASSERT_TRUE(db.Save());
    }
    link->sim.config.NA = 0x1234;
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    openNetworkAndWaitForAddress(net, 0x1234);
    link->sim.behaviour.delayMs = 3000;  // the dot reaches the target first
  }
  void TearDown() override {
    network::Dbf1.Clear();
    diag::ResetState();
    LinkedWindowTest::TearDown();
    network::ClearNetwork();
    network::StationTables.Clear();
  }
};

TEST_F(PingDotOffMap, HeadsEastForAStationBeyondThePicture) {
  ASSERT_TRUE(window->StationOffMap(2)) << "Gamma";
  ASSERT_FALSE(window->StationOffMap(0)) << "Alpha";
  const int pictureWidth = window->MapLayout().Image.width();
  QLabel *dot = window->MapDot();
  QPoint atTarget;
  // Gamma chosen in the station combo.
  auto *combo = window->findChild<QComboBox *>(S("ZaklPopis"));
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < 2; ++i) QTest::keyClick(combo, Qt::Key_Down);
  ASSERT_EQ(network::StationTables.ModifikovanyObjekt, 3);
  ASSERT_TRUE(qlink::AddressCurrentStation());
  ASSERT_EQ(qlink::State().TargetIa, 3);
  testsupport::AnswerModal<diag::TfPing>(
      [&](diag::TfPing *w) {
        EXPECT_TRUE(
            testsupport::WaitUntil([] { return diag::State().MapDot.MapDotState == diag::DotAtTarget; }));
        atTarget = dot->geometry().center() - window->MapOrigin();
        QTest::mouseClick(w->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
      },
      30000);
  diag::ShowPing(3);
  // Alpha lies on the picture's middle line, Gamma level with it and a
  // fifth of the picture's width beyond its east edge.
  const QPoint alpha = window->StationLayer()->IconCentre(1) - window->MapOrigin();
  EXPECT_GT(atTarget.x(), pictureWidth) << atTarget.x() << "," << atTarget.y();
  EXPECT_LE(std::abs(atTarget.y() - alpha.y()), 12) << atTarget.x() << "," << atTarget.y();
}

}  // namespace
