// The built program started as a user starts it, with the 20-station sample
// network and with generated networks of 1,000, 2,000 and 4,000 stations:
// the time from its start to its message loop, as the program itself reports
// it ("message loop after N ms"), the median of several runs. `x_sample` is
// that median against the sample's in the same run (target: at most 2 at
// 4,000 stations); `wall_ms` adds the process's own start (loading the
// executable and its libraries), measured from outside.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "network_mapfixture.h"
#include "support/sourcedir.h"

namespace {

constexpr int kRuns = 5;
constexpr int kTimeoutMs = 60000;

void CopyTree(const QString &from, const QString &to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + u'/' + QDir(from).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy(file, target);
  }
}

// A program folder of its own: the executable, the sample configuration
// and pictures, the network and a settings file that opens it.
struct ProgramFolder {
  QTemporaryDir folder, runtime;
  QString exe;

  explicit ProgramFolder(int stations) {
    exe = folder.filePath(QStringLiteral("Quendrax"));
    // QX_BENCH_PROGRAM names another build of the program to compare with.
    QFile::copy(
        qEnvironmentVariable("QX_BENCH_PROGRAM", qxtest::BinaryDir() + QStringLiteral("/bin/Quendrax")), exe);
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CopyTree(qxtest::SourcePath("/data/config"), folder.filePath(QStringLiteral("KONFIG")));
    CopyTree(qxtest::SourcePath("/data/bmp"), folder.filePath(QStringLiteral("bmp")));
    benchnet::WriteNetwork(folder.path(), stations);
    QFile ini(folder.filePath(QStringLiteral("Tavrim.ini")));
    if (ini.open(QIODevice::WriteOnly))
      ini.write("AktuDBF=Bench.DBR\r\nZobrazeniCar=1\r\nConRetrTab=1\r\nGPRSAktiv=0\r\n");
  }

  // One start up to the message loop: the program's own figure and the
  // wall time from launching it; negative when it did not get there.
  std::pair<double, double> Run() {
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
    QRegularExpressionMatch m;
    while (!(m = loop.match(QString::fromLatin1(err))).hasMatch() && clock.elapsed() < kTimeoutMs &&
           program.state() != QProcess::NotRunning) {
      program.waitForReadyRead(20);
      err += program.readAllStandardError();
    }
    const double wall = double(clock.nsecsElapsed()) / 1e6;
    program.terminate();
    if (!program.waitForFinished(kTimeoutMs)) {
      program.kill();
      program.waitForFinished(kTimeoutMs);
    }
    if (!m.hasMatch()) return {-1, -1};
    return {m.captured(1).toDouble(), wall};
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
  ProgramFolder program(stations);
  std::vector<double> loop, wall;
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      const auto [ms, wallMs] = program.Run();
      if (ms < 0) {
        state.SkipWithError("the program did not reach its message loop");
        return;
      }
      loop.push_back(ms);
      wall.push_back(wallMs);
    }
  }
  const double median = Median(loop);
  state.counters["loop_ms"] = median;
  state.counters["wall_ms"] = Median(wall);
  if (stations == benchnet::SampleStations) SampleMedianMs() = median;
  if (SampleMedianMs() > 0) state.counters["x_sample"] = median / SampleMedianMs();
}

}  // namespace

BENCHMARK(BM_ProgramStart)
    ->Arg(20)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
