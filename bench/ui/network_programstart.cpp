// The built program started as a user starts it, with the 20-station sample
// network and with generated networks of 1,000, 2,000 and 4,000 stations, the
// last also with full station records (each as large as the sample's first):
// the time from its start until its map is painted, as the program itself
// reports it ("map painted after N ms"), the median of several runs.
// `x_sample` is that median against the sample's in the same run (target: at
// most 2 at 4,000 stations, full records included); `loop_ms` is the
// program's figure for its message loop, which comes before the map's first
// paint; `wall_ms` adds the process's own start (loading the executable and
// its libraries), measured from outside.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "../benchsmoke.h"
#include "network_mapfixture.h"
#include "support/sourcedir.h"

namespace {

constexpr int kRuns = 5;
constexpr int kTimeoutMs = 60000;

// A program folder of its own: the executable, the sample configuration
// and pictures, the network and a settings file that opens it.
struct ProgramFolder {
  QTemporaryDir folder, runtime;
  QString exe;

  ProgramFolder(int stations, bool fullRecords) {
    exe = folder.filePath(QStringLiteral("Quendrax"));
    // QX_BENCH_PROGRAM names another build of the program to compare with.
    QFile::copy(
        qEnvironmentVariable("QX_BENCH_PROGRAM", qxtest::BinaryDir() + QStringLiteral("/bin/Quendrax")), exe);
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qxtest::CopySourceTree("/data/config", folder.filePath(QStringLiteral("KONFIG")));
    qxtest::CopySourceTree("/data/bmp", folder.filePath(QStringLiteral("bmp")));
    benchnet::WriteNetwork(folder.path(), stations, fullRecords);
    QFile ini(folder.filePath(QStringLiteral("Tavrim.ini")));
    if (ini.open(QIODevice::WriteOnly))
      ini.write("AktuDBF=Bench.DBR\r\nZobrazeniCar=1\r\nConRetrTab=1\r\nGPRSAktiv=0\r\n");
  }

  // One start up to the map painted: the program's own figures for its
  // message loop and for the map, and the wall time from launching it;
  // negative when it did not get there.
  struct Figures {
    double loop = -1, painted = -1, wall = -1;
  };
  Figures Run() {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QX_AUTOANSWER_DIALOGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("QX_REPORT_STARTUP"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    QElapsedTimer clock;
    clock.start();
    program.start(exe, {});
    QByteArray err;
    static const QRegularExpression loop(QStringLiteral("message loop after (\\d+) ms"));
    static const QRegularExpression painted(QStringLiteral("map painted after (\\d+) ms"));
    QRegularExpressionMatch m;
    while (!(m = painted.match(QString::fromLatin1(err))).hasMatch() && clock.elapsed() < kTimeoutMs &&
           program.state() != QProcess::NotRunning) {
      program.waitForReadyRead(20);
      err += program.readAllStandardError();
    }
    Figures f;
    f.wall = double(clock.nsecsElapsed()) / 1e6;
    program.terminate();
    if (!program.waitForFinished(kTimeoutMs)) {
      program.kill();
      program.waitForFinished(kTimeoutMs);
    }
    if (!m.hasMatch()) return {};
    f.painted = m.captured(1).toDouble();
    const QRegularExpressionMatch l = loop.match(QString::fromLatin1(err));
    f.loop = l.hasMatch() ? l.captured(1).toDouble() : -1;
    return f;
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double &SampleMedianMs() {
  static double ms = 0;
  return ms;
}

void BM_ProgramStart(benchmark::State &state) {
  benchnet::EnsureApp();
  const int stations = int(state.range(0));
  ProgramFolder program(stations, state.range(1) != 0);
  std::vector<double> loop, painted, wall;
  for (auto _ : state) {
    for (int i = 0; i < qxbench::SmokeOr(kRuns, 1); ++i) {
      const ProgramFolder::Figures f = program.Run();
      if (f.painted < 0) {
        state.SkipWithError("the program did not paint its map");
        return;
      }
      loop.push_back(f.loop);
      painted.push_back(f.painted);
      wall.push_back(f.wall);
    }
  }
  const double median = Median(painted);
  state.counters["painted_ms"] = median;
  state.counters["loop_ms"] = Median(loop);
  state.counters["wall_ms"] = Median(wall);
  if (stations == benchnet::SampleStations) SampleMedianMs() = median;
  if (SampleMedianMs() > 0) state.counters["x_sample"] = median / SampleMedianMs();
}

}  // namespace

// Stations, full records; a smoke run starts the sample and the largest.
BENCHMARK(BM_ProgramStart)
    ->Apply([](benchmark::internal::Benchmark *b) {
      b->Args({20, 0});
      if (!qxbench::Smoke()) b->Args({1000, 0})->Args({2000, 0})->Args({4000, 0});
      b->Args({4000, 1});
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
