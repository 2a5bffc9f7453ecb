// The map on a real X display: the station and line hints come up where the
// real pointer rests on a station or a line the canvas draws, and a large
// network is drawn whole. With QX_SCREENSHOT_DIR set, each test leaves a
// picture of the screen there.
#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include "controls/ui/tlinecontainer.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/linklayer.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/stationlayer.h"
#include "support/realpointer.h"

namespace {

using testsupport::PointerTo;
using testsupport::Screenshot;
using testsupport::WaitFor;

// Shared by the map tests: StartWindow fills w, and the window then lives until the teardown, so a
// test that stops early at an ASSERT still gets it destroyed.
class MapOnDisplay : public kestuntest::NetworkWindowTest {
 protected:
  // QToolTip holds one hint for the whole process, so it is hidden here; left up, it could satisfy
  // or spoil the next test's visibility check. The window goes before the base teardown because,
  // as a member of this class, it would otherwise live on until the fixture itself is destroyed.
  void TearDown() override {
    QToolTip::hideText();
    w.reset();
    NetworkWindowTest::TearDown();
  }
  std::unique_ptr<network::TKestun> w;
};

}  // namespace

TEST_F(MapOnDisplay, HintComesUpOverAStationOfTheCanvas) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  // A fatal failure inside a helper returns only from that helper; the wrapper ends the test as
  // well, so nothing below runs on a half-made setup.
  ASSERT_NO_FATAL_FAILURE(
      WriteNetworkAndSettings(QStringLiteral("hint.DBR"), kestuntest::RadioAndCableNetwork()));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  // Qt by default shows tooltips only for widgets of an active window, so without this wait a
  // resting pointer could bring up nothing.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  QWidget *content = w->Cont()->Content();
  PointerTo(content->mapToGlobal(QPoint(2, 2)));
  // The empty spot is tried before the station, while no hint has been up yet. When the test
  // passes, this wait runs its full length.
  EXPECT_FALSE(WaitFor([] { return QToolTip::isVisible(); }, 1500)) << "no station there";
  PointerTo(content->mapToGlobal(w->Interaction()->StationPixelNow(3)));
  ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), u"Gamma (C,SN=13)"_qs);
  Screenshot("map-hint");
}

TEST_F(MapOnDisplay, FourThousandStationsAreDrawnWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  QList<testnet::Station> list;
  for (int i = 1; i <= 4000; ++i) {
    testnet::Station s;
    s.shortcut = QStringLiteral("S%1").arg(i);
    s.name = s.shortcut;
    s.sn = 100000 + i;
    s.addrs = {{0x1234, quint16(i), 0}};
    // Lays the stations out row by row, 78 to a row: station 1 is at column 0, row 0, and station
    // 4000 at column 21, row 51, the last of 52 rows.
    const int c = (i - 1) % 78, r = (i - 1) / 78;
    // Integer division squeezes 78 columns into the values 0 to 59, so columns 0 and 1 both give
    // 00 and the last part, i % 60, tells neighbours apart. Station 4000 gets 16.16.40, and below,
    // by the same scheme, 49.39.40.
    s.lon = QStringLiteral("16.%1.%2")
                .arg(c * 60 / 78, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0'));
    s.lat = QStringLiteral("49.%1.%2")
                .arg(r * 40 / 52, 2, 10, QLatin1Char('0'))
                .arg(i * 7 % 60, 2, 10, QLatin1Char('0'));
    list.append(s);
  }
  ASSERT_NO_FATAL_FAILURE(WriteNetworkAndSettings(QStringLiteral("big.DBR"), list));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  network::TStationLayer *layer = w->StationLayer();
  ASSERT_EQ(layer->Count(), 4000);
  int shown = 0;
  for (int n = 1; n <= 4000; ++n) shown += layer->Station(n).IconVisible ? 1 : 0;
  EXPECT_EQ(shown, 4000);
  EXPECT_LT(w->Cont()->Content()->findChildren<QWidget *>().size(), 50) << "no widget per station";
  // The last station, drawn over all the others, is on the screen where
  // the canvas put it, once the paint has reached the server.
  const QRect icon = layer->Station(4000).Icon;
  const QPoint at = w->Cont()->Content()->mapToGlobal(icon.center());
  // Grabs the screen anew at each call, so the wait below can see a paint that arrives late. It
  // counts the strongly coloured pixels in a 13 by 13 square around the icon's centre; greys have
  // no saturation and drop out.
  const auto coloured = [&] {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    int n = 0;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx) {
        const QColor c = screen.pixelColor(at + QPoint(dx, dy));
        if (c != QColor(Qt::white) && c.saturation() > 60) ++n;
      }
    return n;
  };
  EXPECT_TRUE(WaitFor([&] { return coloured() > 0; })) << "an icon picture at the last station";
  Screenshot("map-4000");
}

TEST_F(MapOnDisplay, HintComesUpOverALinkLineOfTheCanvas) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  ASSERT_NO_FATAL_FAILURE(
      WriteNetworkAndSettings(QStringLiteral("line.DBR"), kestuntest::RadioAndCableNetwork()));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  // A traced route from A to C with its hint.
  const QString cop = dir.filePath(QStringLiteral("line.COP"));
  QFile f(cop);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("TRACE\r\n");
  f.close();
  // Stands in for the real source of traces: the path of the file just written, a step that
  // reports success, and a single route from station 1 to station 3.
  network::TKestun::SetAretLinkSource({[cop] { return cop; }, [](const QString &, QString *) { return true; },
                                       [] {
                                         network::TKestun::TRouteLine l;
                                         l.From = 1, l.To = 3, l.ArrowDest = true;
                                         l.Hint = QStringLiteral("A - C level 7");
                                         return std::vector<network::TKestun::TRouteLine>{l};
                                       }});
  w->findChild<QAction *>(QStringLiteral("MZobrAuto"))->trigger();
  // The source is static and would outlast this window. trigger() has already run the action by
  // now, and clearing comes before the next ASSERT, so a failure there cannot leak the source into
  // another test.
  network::TKestun::SetAretLinkSource({});
  // The line's name carries both ends as four digits each: 0001 and 0003 for the route given
  // above.
  const network::TMapLine *line = w->LinkLine(QStringLiteral("spoj00010003"));
  ASSERT_NE(line, nullptr);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  QWidget *content = w->Cont()->Content();
  // Rests the pointer two fifths of the way along the line: from (0,0) to (100,50) that would be
  // (40,20).
  PointerTo(content->mapToGlobal(line->P1 + (line->P2 - line->P1) * 0.4));
  ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), u"A - C level 7"_qs);
  Screenshot("map-line-hint");
}
