// The main window's map: a full repaint and the update after one station is
// moved (its link lines follow), for 255 stations with about 1,000 radio
// links and for 1,000 stations (icons only: no link lines above 255).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include "controls/ui/tline.h"
#include "controls/ui/tlinecontainer.h"
#include "core/fcfg.h"
#include "core/settingsfile.h"
#include "network/linkmatrix.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"

namespace {

void EnsureApp() {
  static QApplication *app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "network_bench";
    static char *argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

struct Map {
  QTemporaryDir dir;
  std::unique_ptr<network::TKestun> window;
  QImage canvas;

  explicit Map(int stations) {
    EnsureApp();
    core::SetConfigFolder(dir.path());
    QList<testnet::Station> list;
    for (int i = 1; i <= stations; ++i) {
      testnet::Station s;
      s.shortcut = QStringLiteral("S%1").arg(i);
      s.name = s.shortcut;
      s.sn = i;
      s.addrs = {{0x1234, quint16(i), 0}};
      s.lon = QStringLiteral("16.%1.%2")
                  .arg(i % 50, 2, 10, QLatin1Char('0'))
                  .arg(i * 7 % 60, 2, 10, QLatin1Char('0'));
      s.lat = QStringLiteral("49.%1.%2")
                  .arg(i / 50 * 2, 2, 10, QLatin1Char('0'))
                  .arg(i * 13 % 60, 2, 10, QLatin1Char('0'));
      if (stations <= network::MaxLinkStations) {
        s.relay = testnet::Tok(network::tokPe);
        for (int k = 1; k <= 4; ++k) s.relay.append(char((i - 1 + k) % stations + 1));
        s.relayNa = 0x1234;
      }
      list.append(s);
    }
    const QString file = dir.filePath(QStringLiteral("Bench.DBR"));
    testnet::WriteNetwork(file, list);
    window = std::make_unique<network::TKestun>();
    core::Settings.StavCar = core::CaryRetrTab;
    core::Settings.ParObec.kSpojeRetrTab = 1;
    window->resize(1280, 900);
    network::Dbf1.SetActive(false);
    network::Dbf1.SetTableName(file);
    window->OpenNetwork();
    window->SetNetworkOpen(true);
    window->show();
    window->GenerateMapView();
    QApplication::processEvents();
    canvas = QImage(window->Cont()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  }
  ~Map() {
    window.reset();
    network::Dbf1.SetActive(false);
    network::ClearNetwork();
    core::SetConfigFolder(QString());
  }
  void Paint() {
    QPainter p(&canvas);
    window->Cont()->viewport()->render(&p);
  }
};

void BM_MapRepaint(benchmark::State &state) {
  Map map(int(state.range(0)));
  state.counters["lines"] = double(map.window->LinkLineNames.size());
  for (auto _ : state) map.Paint();
}

// The area a move makes dirty: the icon before and after, and every line
// that follows it.
QRect Dirty(network::TKestun &w, QLabel *icon) {
  QRect r = icon->geometry();
  for (controls::TLine *line : w.Cont()->Lines())
    if (line->ControlSrc() == icon || line->ControlDest() == icon)
      r |= QRect(line->P1(), line->P2()).normalized().adjusted(-4, -4, 4, 4);
  return r;
}

// The move, the lines following it, and the repaint of what it changed.
void BM_MapStationMoved(benchmark::State &state) {
  Map map(int(state.range(0)));
  QLabel *icon = map.window->StationIcon(1);
  QWidget *content = map.window->Cont()->Content();
  int step = 0;
  for (auto _ : state) {
    const QRect before = Dirty(*map.window, icon);
    icon->move(icon->pos() + QPoint(step % 2 ? -5 : 5, 3 * (step % 2 ? -1 : 1)));
    ++step;
    const QRect dirty = before | Dirty(*map.window, icon);
    QPainter p(&map.canvas);
    content->render(&p, dirty.topLeft(), QRegion(dirty));
  }
}

}  // namespace

BENCHMARK(BM_MapRepaint)->Arg(255)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapStationMoved)->Arg(255)->Arg(1000)->Unit(benchmark::kMillisecond);
