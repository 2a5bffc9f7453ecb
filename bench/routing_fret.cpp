// Fixed relay tables of whole networks (what "Build FRET" computes: every
// station's first hops and table) for trees, grids and random meshes of
// mean degree 4 with 64, 128 and 255 stations, with the complexity fitted
// over the three sizes; the whole Build FRET run of a 255-station mesh with
// its messages and files; and storing a downloaded ARET of 100 stations with
// 100 entries each into the ARET text and download files.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <random>
#include <set>

#include "core/fcfg.h"
#include "network/tdbxml.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "routing/aretdownload.h"
#include "routing/aretfile.h"
#include "routing/fretbuild.h"
#include "routing/fretgenerator.h"
#include "samplemodules.h"
#include "support/sourcedir.h"

using namespace routing;

namespace {

enum Shape { Tree, Grid, Mesh };

// Two-way links of n stations.
std::vector<std::pair<int, int>> Links(Shape shape, int n) {
  std::vector<std::pair<int, int>> out;
  std::mt19937 rng(4242 + n);
  switch (shape) {
    case Tree:  // each station hangs on a random earlier one
      for (int s = 2; s <= n; ++s) out.push_back({int(rng() % unsigned(s - 1)) + 1, s});
      break;
    case Grid: {
      const int w = 16;
      for (int s = 1; s <= n; ++s) {
        if (s % w != 0 && s + 1 <= n) out.push_back({s, s + 1});
        if (s + w <= n) out.push_back({s, s + w});
      }
      break;
    }
    case Mesh: {
      // A random tree keeps the mesh connected; random pairs bring the
      // mean degree to 4.
      std::set<std::pair<int, int>> seen;
      for (int s = 2; s <= n; ++s) {
        const int p = int(rng() % unsigned(s - 1)) + 1;
        seen.insert({p, s});
        out.push_back({p, s});
      }
      while (int(out.size()) < 2 * n) {
        int a = int(rng() % unsigned(n)) + 1, b = int(rng() % unsigned(n)) + 1;
        if (a == b) continue;
        if (a > b) std::swap(a, b);
        if (seen.insert({a, b}).second) out.push_back({a, b});
      }
      break;
    }
  }
  return out;
}

void BuildAll(benchmark::State &state, Shape shape) {
  const int n = int(state.range(0));
  const auto links = Links(shape, n);
  int tables = 0, ambiguous = 0;
  for (auto _ : state) {
    TFretGenerator g;
    g.RetrGenInit(n);
    for (const auto &[a, b] : links) {
      g.RetrGenAddLink(a, b, 1);
      g.RetrGenAddLink(b, a, 1);
    }
    for (int s = 1; s <= n; ++s) g.RetrGenAddStation(s, {quint8(s)}, {1}, 1);
    g.RetrGenPrepare();
    tables = ambiguous = 0;
    QString text;
    QByteArray bytes;
    for (int k = 1; k <= n; ++k) (g.RetrGenRoute(k, {}, text, bytes) == 0 ? tables : ambiguous) += 1;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["tables"] = tables;
  state.counters["ambiguous"] = ambiguous;
  state.SetComplexityN(n);
}

// Grids and meshes have ambiguous first hops, where a station's table
// ends early; every pair searched (as the network check does) is the
// whole work.
void AllPairs(benchmark::State &state, Shape shape) {
  const int n = int(state.range(0));
  network::TLinkMatrix m;
  for (const auto &[a, b] : Links(shape, n)) m(a, b) = m(b, a) = 1;
  long long candidates = 0;
  for (auto _ : state) {
    TFirstHopSearch search(m, n);
    candidates = 0;
    TFirstHops hops;
    for (int a = 1; a <= n; ++a)
      for (int b = 1; b <= n; ++b)
        if (a != b && search.Search(a, b, hops)) candidates += hops.Candidates.size();
    benchmark::DoNotOptimize(candidates);
  }
  state.counters["candidates"] = double(candidates);
  state.SetComplexityN(n);
}

void BM_FretTree(benchmark::State &state) { BuildAll(state, Tree); }
void BM_FretGrid(benchmark::State &state) { BuildAll(state, Grid); }
void BM_FretMesh(benchmark::State &state) { BuildAll(state, Mesh); }
BENCHMARK(BM_FretTree)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FretGrid)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FretMesh)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond)->Complexity();

void BM_FirstHopsAllPairsGrid(benchmark::State &state) { AllPairs(state, Grid); }
void BM_FirstHopsAllPairsMesh(benchmark::State &state) { AllPairs(state, Mesh); }
BENCHMARK(BM_FirstHopsAllPairsGrid)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FirstHopsAllPairsMesh)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond)->Complexity();

// What "Build FRET" runs over a network database of a 255-station random
// mesh (QX-200E, one address each on port 2): the input collected from the
// database, every station's table or its error message (most stations of a
// mesh have two equally short ways somewhere, so most get a message naming
// the neighbours of those ways), and both files written.
void BM_FretBuildRunMesh255(benchmark::State &state) {
  qxbench::LoadSampleModules();
  const int n = 255;
  network::TDBXML db;
  db.SetActive(true);
  for (int s = 1; s <= n; ++s) {
    db.Append();
    db.SetPol("VF", "MODUL", QStringLiteral("6"));
    db.SetPol("VF", "ADR1", QStringLiteral("8001H"));
    db.SetPol("VF", "LADR1", QString::number((s - 1) % 254 + 1));
    db.SetPol("VF", "ROUTTAB1", QStringLiteral("1"));
  }
  network::TLinkMatrix m;
  for (const auto &[a, b] : Links(Mesh, n)) m(a, b) = m(b, a) = 1;
  QTemporaryDir dir;
  QStringList messages;
  TFretBuild build;
  build.Shortcut = [](int s) { return QStringLiteral("M%1").arg(s); };
  build.Message = [&messages](const QString &text) { messages << text; };
  for (auto _ : state) {
    messages.clear();
    QString error;
    if (!build.Run(db, m, n, 0x8001, dir.path(), &error)) state.SkipWithError("build failed");
  }
  state.counters["tables"] = double(build.FretRecordStation.size());
  state.counters["messages"] = double(messages.size());
  params::ClearModuleTable();
}
BENCHMARK(BM_FretBuildRunMesh255)->Unit(benchmark::kMillisecond);

// 100 stations, IAs 1..100, each answering with 100 entries (itself and
// 99 others): the text file grows to 100 blocks, the download file to 100
// records.
void BM_AretStore100x100(benchmark::State &state) {
  // The file code asks the application for its folder.
  static int argc = 1;
  static char name[] = "routing_bench";
  static char *argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  core::Settings.Adresare.ARET = dir.path() + QStringLiteral("/ARET/");
  core::Settings.AktuDbf = dir.filePath(QStringLiteral("Bench.DBR"));
  QDir().mkpath(dir.filePath(QStringLiteral("ARET")));
  std::vector<QByteArray> replies;
  for (int lc = 1; lc <= 100; ++lc) {
    QByteArray r("\x01\x07\x00\x00", 4);
    r += char(100);
    r += char(0);
    for (int k = 1; k <= 100; ++k) r += char(k == lc ? 0 : (k % 7) + 1);         // via
    for (int k = 1; k <= 100; ++k) r += char(k == lc ? 0 : 1 + (k + lc) % 3);    // state
    for (int k = 1; k <= 100; ++k) r += char(k == lc ? 0 : 40 + (k * lc) % 50);  // level
    replies.push_back(r);
  }
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(GetCopFileName());
    QFile::remove(GetDtaFileName());
    TAretDownload d;
    d.StartAretText(12, 0, 0);
    state.ResumeTiming();
    for (const QByteArray &r : replies) {
      d.TakeAretReply(r);
      d.DecodeAretReply(false);
    }
  }
  state.counters["copBytes"] = double(QFileInfo(GetCopFileName()).size());
  core::Settings = core::FCFG{};
}
BENCHMARK(BM_AretStore100x100)->Unit(benchmark::kMillisecond);

}  // namespace
