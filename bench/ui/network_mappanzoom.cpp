// Panning and zooming the main window's map: one scale step of the scale
// combo (100% <-> 300%) or one 50-pixel pan at 300%, each with the repaint of
// the view, for the 20-station sample, 255 stations with about 1,000 radio
// links, and 1,000, 2,000 and 4,000 stations. Each step must stay under 8 ms
// at 4,000 stations.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>

#include "../benchsmoke.h"
#include "network/ui/mapinteraction.h"
#include "network_mapfixture.h"

namespace {

// The same networks as the map's repaint benchmark.
struct ZoomMap : benchnet::Map {
  QComboBox *scale = window->findChild<QComboBox *>(QStringLiteral("Velikost"));

  explicit ZoomMap(int stations) : Map(stations) {}
};

void BM_MapZoomStep(benchmark::State &state) {
  ZoomMap map(int(state.range(0)));
  // The two directions cost differently (at 100% every icon is painted), so
  // each is reported on its own besides the mean.
  int step = 0;
  double spent[2] = {0, 0};
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const int out = step++ % 2;
    map.scale->setCurrentIndex(out ? network::ScaleItem100 : 7);  // 300%
    map.Paint();
    spent[out] += double(t.nsecsElapsed());
  }
  const double half = std::max(1, step / 2) * 1e6;
  state.counters["in_ms"] = spent[0] / half;
  state.counters["out_ms"] = spent[1] / half;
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

BENCHMARK(BM_MapZoomStep)->Apply(qxbench::Sizes<20, 255, 1000, 2000, 4000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPanStep)->Apply(qxbench::Sizes<20, 255, 1000, 2000, 4000>)->Unit(benchmark::kMillisecond);
