// The map's whole-network ARET view of 255 stations where every station
// hears every other directly (32,385 drawn lines, an ARET text of 255
// blocks of 254 entries): one redraw as the map does it (the text file
// loaded into the link matrix, read again and turned into lines with their
// hints) once the hints of that file exist, and building those hints the
// first time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "core/conversions.h"
#include "core/fcfg.h"
#include "core/networkview.h"
#include "network/networkmodel.h"
#include "routing/aretdownload.h"
#include "routing/aretfile.h"
#include "routing/arettrace.h"

using namespace routing;

namespace {

constexpr int kStations = 255;

// Station s: shortcut "S<s>" with IA s, all on the map.
class MeshView : public core::NetworkView {
 public:
  int StationComboCount() const override { return kStations; }
  QString StationComboItem(int index) const override {
    return QStringLiteral("S%1\tStation\t%1").arg(index + 1);
  }
  void SetStationComboItem(int, const QString &) override {}
  int StationComboItemIndex() const override { return -1; }
  quint16 DbStationCount() const override { return kStations; }
  quint16 MapStationCount() const override { return kStations; }
  qint32 StationSerial(int n) const override { return n; }
  quint8 StationSelected(int) const override { return 0; }
  int NaIaCount() const override { return kStations; }
  quint16 ActiveNaIa(int i) const override { return quint16(i + 1); }
  quint16 ActiveNa() const override { return 1; }
  std::optional<qint32> ModifikovanyObjekt() const override { return std::nullopt; }
  qint32 LogAdrBuf() const override { return 0; }
  bool TypedAddressActive() const override { return false; }
};

// The ARET text of a whole-network run: each station's own entry and a
// direct entry for every other, entry lines of at least 50 characters.
QByteArray FullMeshText() {
  QByteArray text = "TRACE ALL\r\n";
  for (int s = 1; s <= kStations; ++s) {
    text += "LOG " + QByteArray::number(s) + ",Unknown=0,Changes=0,Age=1\r\n";
    QByteArray line;
    for (int d = 1; d <= kStations; ++d) {
      const QByteArray entry = core::IntToPadded(d, 3).toLatin1() + ':' + QByteArray::number(d == s ? 0 : d) +
                               ':' + QByteArray::number(d == s ? 0 : d % 4) + ':' +
                               QByteArray::number(d == s ? 0 : 50 + d % 40);
      line += (line.isEmpty() ? "" : ",") + entry;
      if (line.size() >= 50) {
        text += line + "\r\n";
        line.clear();
      }
    }
    if (!line.isEmpty()) text += line + "\r\n";
  }
  return text;
}

struct Mesh {
  QTemporaryDir dir;
  MeshView view;
  QString cop;

  Mesh() {
    static int argc = 1;
    static char name[] = "routing_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    core::SetConfigDefaults();
    core::SetNetworkView(&view);
    network::ClearNetwork();
    network::Net().DbStationCount = network::Net().MapStationCount = kStations;
    network::Net().ActiveNa = 1;
    cop = dir.filePath(QStringLiteral("Mesh.COP"));
    QFile f(cop);
    if (!f.open(QIODevice::WriteOnly) || f.write(FullMeshText()) < 0) std::abort();
  }
  ~Mesh() { core::SetNetworkView(nullptr); }

  // What the map runs on every redraw in ARET mode.
  size_t Redraw() const {
    if (!LoadAretLinks(cop)) std::abort();
    QStringList lines;
    if (!ReadAretLines(cop, lines)) std::abort();
    return AretViewLines(lines).size();
  }
};

void BM_AretWholeNetworkRedraw(benchmark::State &state) {
  Mesh mesh;
  const size_t drawn = mesh.Redraw();  // the hints of this file built once
  for (auto _ : state) benchmark::DoNotOptimize(mesh.Redraw());
  state.counters["stations"] = kStations;
  state.counters["lines"] = double(drawn);
}
BENCHMARK(BM_AretWholeNetworkRedraw)->Unit(benchmark::kMillisecond);

void BM_AretWholeNetworkHintsFirstBuild(benchmark::State &state) {
  Mesh mesh;
  if (!LoadAretLinks(mesh.cop)) std::abort();
  QStringList lines;
  if (!ReadAretLines(mesh.cop, lines)) std::abort();
  std::vector<QPair<int, int>> pairs;
  for (const TAretLine &l : PlanAretLines(kStations, kStations)) pairs.push_back({l.From, l.To});
  for (auto _ : state) benchmark::DoNotOptimize(TAretHints(lines).LineHints(pairs, kStations).size());
  state.counters["stations"] = kStations;
  state.counters["lines"] = double(pairs.size());
}
BENCHMARK(BM_AretWholeNetworkHintsFirstBuild)->Unit(benchmark::kMillisecond);

}  // namespace
