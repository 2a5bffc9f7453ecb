// Loading the description files: the whole delivered configuration set as
// the program reads it (expected well under 50 ms), and one generated file
// of growing size, whose time should grow linearly with its length.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"
#include "support/sourcedir.h"

namespace {

// data/config of the source tree, wherever the build folder lies, unless
// QX_CONFIG_DIR names another.
QString sampleFolder() {
  // An empty variable counts the same as an unset one.
  const QString env = qEnvironmentVariable("QX_CONFIG_DIR");
  return env.isEmpty() ? qxtest::SourcePath("/data/config") : env;
}

// The configuration folder is resolved against the program folder.
void ensureApplication() {
  static int argc = 1;
  static char name[] = "params_bench";
  static char *argv[] = {name, nullptr};
  // An application that already exists is used as it is; otherwise one is created and never
  // deleted, so it outlives every benchmark.
  static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  Q_UNUSED(app);
}

// Empties the global store, count and list together, so that the next load starts with no
// description file in memory.
void forget() {
  params::ParamFileCount = 0;
  params::ParamFiles.clear();
}

// Follows the dependencies between the files: the module table names the module files, and
// LISTCOM.PAR names the protocol files, so each must be loaded before its loop.
void LoadSampleSet(benchmark::State &state) {
  ensureApplication();
  core::SetConfigDefaults();
  // Must follow SetConfigDefaults, which could otherwise replace the folder.
  core::Settings.Adresare.KONFIG = sampleFolder();
  qint64 descriptions = 0;
  for (auto _ : state) {
    forget();
    params::TVlastnostiPar st;
    if (!params::LoadModuleTable(st)) {
      state.SkipWithError("ListMod.PAR did not load");
      return;
    }
    int index = 0;
    for (int m = 0; m < params::ModuleCount; ++m)
      params::FindOrLoadParFile(params::ParConfigPath(params::ModuleTable[m].RfFile + QStringLiteral(".PAR")),
                                params::ModuleParFile, index);
    params::FindOrLoadParFile(params::ParConfigPath(QStringLiteral("LISTCOM.PAR")), params::ListComParFile,
                              index);
    // A copy, because the loop below loads more files into the store this list belongs to.
    const QList<params::TEditPar> protocols = params::ParamFile(index)->Par;
    for (const params::TEditPar &p : protocols)
      params::FindOrLoadParFile(params::ParConfigPath(p.ProtFile), params::ProtoParFile, index);
    params::FindOrLoadParFile(params::ParConfigPath(QStringLiteral("Neznamy.par")), params::ProtoParFile,
                              index);
    // Reset in each pass, so the counter describes one pass and not their sum.
    descriptions = 0;
    // Files are numbered from 1, so the last index is ParamFileCount itself.
    for (int i = 1; i <= params::ParamFileCount; ++i) descriptions += params::ParamFile(i)->PocetParam();
  }
  // Read before the final forget, which sets the count to zero.
  state.counters["files"] = params::ParamFileCount;
  state.counters["descriptions"] = double(descriptions);
  forget();
}
BENCHMARK(LoadSampleSet)->Unit(benchmark::kMillisecond);

void LoadGeneratedFile(benchmark::State &state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("gen.par"));
  QByteArray text;
  // Each description has a list broken across two lines, so continuation is parsed too; the first
  // is P0 with POZICE=1.
  for (int i = 0; i < state.range(0); ++i)
    text +=
        "PARAMETR P" + QByteArray::number(i) +
        ";\r\n  TEXT=Parametr; TEXT_E=Parameter; POZICE=" + QByteArray::number(1 + i % 900) +
        "; DELKA=2; FORMAT=DEC;\r\n  FORMAT_E=LISTING[Off(0), On(1),\r\n  Auto(2)]; EDIT=LIST;\r\nEND\r\n";
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  // Closing flushes the buffered text, so the loader finds the whole file.
  f.close();
  for (auto _ : state) {
    forget();
    params::LoadParFile(params::ModuleParFile, path);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetComplexityN(state.range(0));
  forget();
}
// Range keeps both ends and adds the powers of two between them: 50, 64, 128, 256 and 400
// descriptions.
BENCHMARK(LoadGeneratedFile)->RangeMultiplier(2)->Range(50, 400)->Complexity(benchmark::oN);

}  // namespace
