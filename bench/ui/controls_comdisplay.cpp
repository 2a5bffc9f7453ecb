// Traffic display under a full capture: appending traffic in 1 KB chunks
// and painting the visible rows after each one, and row jumps over the wrap
// index.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QRandomGenerator>
#include <QWindow>

#include "../benchsmoke.h"
#include "benchapp.h"
#include "controls/ui/tcomdisplay.h"

using controls::TComDisplay;

namespace {

using qxbench::EnsureApp;

// Counts the paint events that really reach the rows.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void ShowExposed(QWidget &w) {
  w.show();
  QElapsedTimer t;
  t.start();
  while ((!w.windowHandle() || !w.windowHandle()->isExposed()) && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QByteArray Traffic(int n, quint32 seed) {
  QRandomGenerator rng(seed);
  QByteArray b(n, '\0');
  for (auto &c : b) c = char(rng.bounded(256));
  return b;
}

// 1 MB in 1 KB chunks, the capture trimmed as the feeder does, the visible
// rows painted after every chunk. They are rendered into an image, so the
// figure is the display's own work and not the platform's window flush.
// Arg: 1 = the terminal window's two-level layout.
void BM_AppendMegabyteAndPaint(benchmark::State &state) {
  EnsureApp();
  const QByteArray chars = Traffic(1024, 1);
  QByteArray attrs(1024, '\0');
  for (int i = 0; i < attrs.size(); i += 3) attrs[i] = char(0x80);
  const int chunks = qxbench::SmokeOr(1024, 32);
  for (auto _ : state) {
    TComDisplay d;
    d.resize(700, 500);
    if (state.range(0) == 1) {
      d.SetMonitorPorts(controls::mpBoth);
      d.SetDisplayColumns(controls::dcAsciiHex);
      d.SetAutoSize(false);
      d.SetCharsOnRow(32);
      d.SetSection(120);
    }
    ShowExposed(d);
    PaintCounter counter;
    d.viewport()->installEventFilter(&counter);
    QImage canvas(d.viewport()->size(), QImage::Format_RGB32);
    for (int chunk = 0; chunk < chunks; ++chunk) {
      if (d.Count() > 500000) d.ClrParStreams(50000);
      d.AppendStreams(chars.constData(), attrs.constData(), nullptr, int(chars.size()));
      d.viewport()->render(&canvas);
    }
    benchmark::DoNotOptimize(d.Count());
    d.viewport()->removeEventFilter(&counter);
    if (counter.paints < chunks) state.SkipWithError("the rows were not painted");
  }
  state.SetBytesProcessed(state.iterations() * chunks * 1024);
}
BENCHMARK(BM_AppendMegabyteAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Jumps to random rows of a full 500,000-byte capture with a wrap character.
void BM_JumpToRowOfFullCapture(benchmark::State &state) {
  EnsureApp();
  TComDisplay d;
  d.resize(700, 500);
  d.SetWrapCharacter('\r');
  const QByteArray data = Traffic(500000, 2);
  d.AppendChars(data.constData(), int(data.size()));
  const int rows = d.RowsTotal();
  QRandomGenerator rng(3);
  for (auto _ : state) {
    const int row = int(rng.bounded(rows));
    benchmark::DoNotOptimize(d.Capture().LocateRow(row, 5));
    benchmark::DoNotOptimize(d.Capture().LocatePosition(int(rng.bounded(500000))));
  }
}
BENCHMARK(BM_JumpToRowOfFullCapture);

}  // namespace
