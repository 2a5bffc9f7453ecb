// Panning and zooming the main window's map: one scale step of the scale
// combo (100% <-> 300%) or one 50-pixel pan at 300%, each with the repaint of
// the view, for 255 stations with about 1,000 radio links and for 1,000
// stations. Each step must stay under 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include "controls/ui/tlinecontainer.h"
#include "core/fcfg.h"
#include "core/settingsfile.h"
#include "network/linkmatrix.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"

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

// The same networks as the map's repaint benchmark: stations spread over a
// degree, each linked to its next four below 256 stations.
struct ZoomMap {
  QTemporaryDir dir;
  std::unique_ptr<network::TKestun> window;
  QImage canvas;
  QComboBox *scale = nullptr;

  explicit ZoomMap(int stations) {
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
    core::Settings.AktuDbf = file;
    window = std::make_unique<network::TKestun>();
    core::Settings.AktuDbf = file;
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
    scale = window->findChild<QComboBox *>(QStringLiteral("Velikost"));
    canvas = QImage(window->Cont()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  }
  ~ZoomMap() {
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

void BM_MapZoomStep(benchmark::State &state) {
  ZoomMap map(int(state.range(0)));
  int step = 0;
  for (auto _ : state) {
    map.scale->setCurrentIndex(step++ % 2 ? network::ScaleItem100 : 7);  // 300%
    map.Paint();
  }
  state.counters["scale"] = map.window->Interaction()->MapScale;
}

void BM_MapPanStep(benchmark::State &state) {
  ZoomMap map(int(state.range(0)));
  map.scale->setCurrentIndex(7);
  QScrollBar *h = map.window->Cont()->horizontalScrollBar();
  QScrollBar *v = map.window->Cont()->verticalScrollBar();
  h->setValue(h->maximum() / 2);
  v->setValue(v->maximum() / 2);
  int step = 0;
  for (auto _ : state) {
    const int d = step++ % 2 ? -50 : 50;
    h->setValue(h->value() + d);
    v->setValue(v->value() + d);
    map.Paint();
  }
}

}  // namespace

BENCHMARK(BM_MapZoomStep)->Arg(255)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPanStep)->Arg(255)->Arg(1000)->Unit(benchmark::kMillisecond);
