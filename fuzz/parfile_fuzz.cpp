// links: params core
// The .PAR reader over arbitrary bytes: a main file and, after the first
// zero byte, the file it may include. Loading never crashes, never keeps
// more than 500 descriptions, and every position stays inside its block.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/fcfg.h"
#include "params/seznamparametru.h"

// Compiled in here rather than taken from the library, so the fuzzer's
// coverage sees the reader's branches.
#include "params/parfile.cpp"
#include "params/seznamparametru.cpp"

using namespace params;

namespace {
// Kept for the whole run.
QCoreApplication *application = nullptr;
QTemporaryDir *folder = nullptr;

void writeFile(const QString &name, const char *data, size_t size) {
  QFile f(folder->filePath(name));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  f.write(data, qint64(size));
}

int blockSize(const TParPos &p) {
  switch (p.Block) {
    case TConfigBlock::Port:
    case TConfigBlock::DbPort:
      return PortConfigBlockSize;
    case TConfigBlock::Extended:
    case TConfigBlock::DbExtended:
      return ExtendedConfigBlockSize;
    default:
      return BasicConfigBlockSize;
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  application = new QCoreApplication(*argc, *argv);
  folder = new QTemporaryDir;
  core::SetConfigDefaults();
  core::Settings.Adresare.KONFIG = folder->path();
  ParSyntaxErrors.emplace();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  const void *zero = std::memchr(bytes, 0, size);
  const size_t mainSize = zero ? size_t(static_cast<const char *>(zero) - bytes) : size;
  writeFile(QStringLiteral("main.par"), bytes, mainSize);
  writeFile(QStringLiteral("ListMod.PAR"), bytes, mainSize);
  writeFile(QStringLiteral("A.INC"), bytes + mainSize, size - mainSize);
  ParamFileCount = 0;
  ParamFiles.clear();
  ParSyntaxErrors->clear();
  for (TParFileType type : {ModuleParFile, ListModParFile}) {
    TVlastnostiPar state;
    const QString name = type == ListModParFile ? QStringLiteral("ListMod.PAR") : QStringLiteral("main.par");
    if (!LoadParFile(type, folder->filePath(name), &state)) std::abort();
    const TSeznamParametru &f = *ParamFile(ParamFileCount);
    if (f.PocetParam() > MaxParamsPerFile) std::abort();
    for (const TEditPar &p : f.Par) {
      if (p.PPozice.Offset < 1 || p.PPozice.Offset > blockSize(p.PPozice)) std::abort();
      if (!p.IsBlockConfig() && p.PPozice.Offset + qMax<int>(p.Delka, 1) - 1 > blockSize(p.PPozice))
        std::abort();
      if (p.ParVycetZobr.size() > MaxEnumItems || p.JmenoPar.size() > 30) std::abort();
    }
  }
  return 0;
}
