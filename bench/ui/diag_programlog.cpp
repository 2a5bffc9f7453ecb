// Opening the LOG window again over a long program log: the whole file goes into
// the grid, so the time should grow with the lines, not with their square.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include "../benchsmoke.h"
#include "benchapp.h"
#include "diag/ui/tfviewlog.h"
#include "link/programlog.h"

namespace {

using qxbench::EnsureApp;

void BM_OpenLogWindowOverALongLog(benchmark::State &state) {
  EnsureApp();
  const int lines = int(state.range(0));
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("TAVRIM.LOG"));
  QFile f(name);
  if (!f.open(QIODevice::WriteOnly)) {
    state.SkipWithError("log not written");
    return;
  }
  for (int i = 0; i < lines; ++i)
    f.write(QByteArray("13:00:00 Message not received, TimeOut=3000,Fce=Ping,Log=") + QByteArray::number(i) +
            "\r\n");
  f.close();
  qlink::SetLogFileName(name);
  // Opened once before, as a user who looked at the log earlier.
  diag::TfViewLog window;
  window.show();
  QCoreApplication::processEvents();
  window.hide();
  for (auto _ : state) {
    window.ShowProgramLog();
    QCoreApplication::processEvents();
    if (window.Grid->model()->rowCount() != qMax(lines, 5))
      state.SkipWithError("lines missing from the grid");
  }
  state.counters["lines_per_s"] =
      benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenLogWindowOverALongLog)
    ->Apply(qxbench::Sizes<1000, 10000, 40000>)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
