// Load and save of a full settings file: every key, every history full.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "core/settingsfile.h"

using namespace core;

namespace {

// Fills one FCFG to its capacities and uses it as the load for three measurements: formatting to
// bytes in memory, parsing those bytes back, and a save and load through real files. The first two
// work on local objects, while the last goes through the global Settings and a temporary
// configuration folder.
FCFG fullConfig() {
  FCFG c;
  SetConfigDefaults(c);
  c.ParObec.kTypSite = 1;
  for (int i = 0; i < DbHistoryCapacity; ++i)
    c.Hist[i] = QStringLiteral("/home/user/sítě/network-%1.xml").arg(i);
  for (int i = 0; i < HistoryCapacity; ++i) {
    const QString line = QStringLiteral("AT+COMMAND=%1,\"příliš dlouhý text\"").arg(i).repeated(4);
    c.HistAT[i] = c.HistTelod[i] = c.HistObecZpr[i] = c.HistATCmd[i] = line;
    // The number is padded to three digits, so entry 7 ends in "007".
    c.HistTelCis[i] = QStringLiteral("+420 777 000 %1").arg(i, 3, 10, QLatin1Char('0'));
  }
  // Writing the slots directly leaves the counts alone, so they are set here to match the filled
  // lists.
  c.PocetHistAT = c.PocetHistTelod = c.PocetHistObecZpr = c.PocetHistATCmd = c.PocetHistTelCis =
      HistoryCapacity;
  return c;
}

void BM_FormatIniFile(benchmark::State &state) {
  const FCFG c = fullConfig();
  for (auto _ : state) benchmark::DoNotOptimize(FormatIniFile(c));
}
BENCHMARK(BM_FormatIniFile);

void BM_ParseIniFile(benchmark::State &state) {
  // Formatted before the loop, so that only the parsing is timed.
  const QByteArray bytes = FormatIniFile(fullConfig());
  for (auto _ : state) {
    // A fresh object per pass keeps one parse from building on the last; its construction is part
    // of the measured time.
    FCFG c;
    ParseIniFile(c, bytes);
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseIniFile);

// The real save (flushed to disk, with its backup) and the real load.
void BM_SaveAndLoadIniConfig(benchmark::State &state) {
  QTemporaryDir dir;
  SetConfigFolder(dir.path());
  // The save and load calls take no arguments, so the full configuration has to be in the global
  // before the loop.
  Settings = fullConfig();
  for (auto _ : state) {
    SaveIniConfig();
    LoadIniConfig();
  }
  SetConfigFolder(QString());
}
BENCHMARK(BM_SaveAndLoadIniConfig)->Unit(benchmark::kMicrosecond);

}  // namespace
