// The routing table generator over a whole network database of 64, 128 and
// 255 stations (module QX-200E, one address each on port 2, tables shared
// by eight IDs, each station listing two addresses behind it): building
// the rows and the grid as the window opens, and "&Ok" recomposing every
// ID and rewriting section "ST" of every station; complexity fitted over
// the three sizes.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>

#include "core/conversions.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/stationimage.h"
#include "routing/routinggenerator.h"
#include "samplemodules.h"
#include "support/sourcedir.h"

using namespace routing;

namespace {

constexpr int kIds = 8;
constexpr int kPort = 2;

// Station s: NA 1234 with IA s (the 255th, whose IA would be above 254,
// in NA 1235 with IA 1). Its stored table of ID (s - 1) mod 8 + 1 holds
// the groups of every station of that ID.
struct Network {
  int n = 0;
  network::TDBXML db;

  static int Ia(int s) { return s <= 254 ? s : 1; }
  static quint16 Na(int s) { return s <= 254 ? 0x1234 : 0x1235; }
  static int Id(int s) { return (s - 1) % kIds + 1; }

  explicit Network(int count) : n(count) {
    qxbench::LoadSampleModules();
    network::ClearNetwork();
    auto &net = network::Net();
    db.SetActive(true);
    std::vector<QByteArray> data(kIds + 1);
    for (int id = 1; id <= kIds; ++id) data[size_t(id)] = QByteArray(1, char(1));  // N = 1
    for (int s = 1; s <= n; ++s) {
      const int a = (2 * s) % 250 + 1;
      QByteArray &d = data[size_t(Id(s))];
      d += char(0xFF);
      d += char(0x91);
      d += char(Ia(s));
      d += char(a);
      d += char(a + 1);
    }
    for (int id = 1; id <= kIds; ++id) data[size_t(id)] += QByteArray("\xFF\x90", 2);
    for (int s = 1; s <= n; ++s) {
      db.Append();
      db.SetPol("VF", "MODUL", QStringLiteral("6"));
      db.SetPol("VF", "ADR1", QStringLiteral("%1").arg(Na(s), 4, 16, QLatin1Char('0')).toUpper());
      db.SetPol("VF", "LADR1", QString::number(Ia(s)));
      db.SetPol("VF", "ROUTTAB1", QString::number(kPort - 1));
      db.SetPol("VF", "SOFTFUNKCECOM2", QStringLiteral("1"));
      db.SetPol("ST", "ST1", core::BytesToHexText(BuildGeneratorRecord(kPort, Id(s), data[size_t(Id(s))])));
      net.AddressEntryIa << quint16(Ia(s));
      net.AddressEntryNa << Na(s);
      net.AddressEntryStation << quint16(s);
      net.AddressEntryPort << quint8(kPort);
    }
  }
  ~Network() {
    network::ClearNetwork();
    params::ClearModuleTable();
  }

  // The editor's station 1: its table of the port is the one shown first.
  void Open(TRoutingGenerator &g) {
    db.First();
    const QByteArray record = core::HexTextToBytes(db.GetPol("ST", "ST1").toLatin1());
    params::TDataST1 edited{};
    edited.Delka = quint8(record.size() - 3);
    for (int i = 0; i < edited.Delka; ++i) edited.Data[size_t(i + 1)] = quint8(record[i + 2]);
    g.BuildRows(db, kPort, edited, {});
    g.Refresh();
  }
};

void BM_RoutingGeneratorOpen(benchmark::State &state) {
  Network net(int(state.range(0)));
  size_t rows = 0;
  for (auto _ : state) {
    TRoutingGenerator g;
    net.Open(g);
    rows = g.Radek.size();
    benchmark::DoNotOptimize(g.Grid);
  }
  state.counters["rows"] = double(rows);
  state.SetComplexityN(state.range(0));
}

void BM_RoutingGeneratorOk(benchmark::State &state) {
  Network net(int(state.range(0)));
  bool ok = false;
  for (auto _ : state) {
    state.PauseTiming();
    TRoutingGenerator g;
    net.Open(g);
    params::TSmerTab image{};
    state.ResumeTiming();
    ok = g.GenerateAll(net.db, 1, &image, {});
    benchmark::DoNotOptimize(image);
  }
  if (!ok) state.SkipWithError("generation refused");
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_RoutingGeneratorOpen)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RoutingGeneratorOk)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
