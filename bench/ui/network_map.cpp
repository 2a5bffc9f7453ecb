// The main window's map: a full repaint and the update after one station is
// moved (its link lines follow), for 255 stations with about 1,000 radio
// links and for 1,000 stations (icons only: no link lines above 255).
#include <benchmark/benchmark.h>

#include <QLabel>

#include "controls/ui/tline.h"
#include "network_mapfixture.h"

namespace {

using benchnet::Map;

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
