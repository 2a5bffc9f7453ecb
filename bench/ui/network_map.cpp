// The main window's map for the 20-station sample network and for generated
// networks of 1,000, 2,000 and 4,000 stations:
// - the start: the main window made, the network loaded and drawn, the
//   window shown and painted, up to the message loop; `x_sample` is the time
//   against the sample's in the same run (target: at most 2 at 4,000);
// - a full repaint of the view and one station moved with the mouse (the
//   icon, its label and its lines follow, and what changed is painted);
//   target for each: at most 8 ms at 4,000 stations.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QMouseEvent>

#include "../benchsmoke.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/stationlayer.h"
#include "network_mapfixture.h"

namespace {

using benchnet::Map;

double &SampleStartNs() {
  static double ns = 0;
  return ns;
}

// Only the window's part of the start, in a warm process: not the measure of
// the program's start (BM_ProgramStart, network_programstart.cpp).
void BM_MapStart(benchmark::State &state) {
  const int stations = int(state.range(0));
  Map map(stations, false);
  double spent = 0;
  int runs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const bool opened = map.Start();
    spent += double(t.nsecsElapsed());
    ++runs;
    state.PauseTiming();
    map.Stop();
    state.ResumeTiming();
    if (!opened) {
      state.SkipWithError("the map does not hold every station");
      break;
    }
  }
  const double mean = spent / std::max(runs, 1);
  if (stations == benchnet::SampleStations) SampleStartNs() = mean;
  if (SampleStartNs() > 0) state.counters["x_sample"] = mean / SampleStartNs();
}

void BM_MapRepaint(benchmark::State &state) {
  Map map(int(state.range(0)));
  state.counters["lines"] = double(map.window->LinkLineNames().size());
  for (auto _ : state) map.Paint();
}

// The station under the move follows the mouse; the window paints what
// changed, as its next repaint would.
void BM_MapStationMoved(benchmark::State &state) {
  Map map(int(state.range(0)));
  network::TKestun &w = *map.window;
  QWidget *content = w.Cont()->Content();
  network::StationTables.ModifikovanyObjekt = 1;
  w.Interaction()->StartStationMove();
  const QPoint start = w.Interaction()->StationPixelNow(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  int step = 0;
  for (auto _ : state) {
    const QPoint to = start + QPoint(step % 2 ? -5 : 5, step % 2 ? -3 : 3);
    ++step;
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(content->mapToGlobal(to)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &move);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
  w.Interaction()->CancelStationMove();
}

}  // namespace

BENCHMARK(BM_MapStart)->Apply(qxbench::Sizes<20, 1000, 2000, 4000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRepaint)->Apply(qxbench::Sizes<20, 255, 1000, 2000, 4000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapStationMoved)
    ->Apply(qxbench::Sizes<20, 255, 1000, 2000, 4000>)
    ->Unit(benchmark::kMillisecond);
