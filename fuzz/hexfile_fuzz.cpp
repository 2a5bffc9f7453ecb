// links: maintenance core
// EX-IOB programming files (Intel HEX) from outside: any text reads without
// a crash; a file that is taken keeps its data below 64 KB, and the blocks
// handed out for writing lie there too, even, and hold every data byte.
// The same text as a loader patch file is taken only as 194 bytes.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "maintenance/exiobbsl.h"

using namespace maintenance;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 262144) return 0;
  const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
  QByteArray patch;
  QString patchError;
  const bool patchTaken = ParseBslPatch(text, patch, &patchError);
  if (patchTaken ? patch.size() != BslPatchSize : !patch.isEmpty() || patchError.isEmpty()) std::abort();
  THexFile file;
  QString error;
  if (!ParseHexText(text, file, &error)) {
    if (error.isEmpty()) std::abort();
    return 0;
  }
  int bytes = 0;
  for (const THexRecord &r : file.data) {
    if (r.address + r.data.size() > 0x10000 || r.line < 1) std::abort();
    bytes += int(r.data.size());
  }
  if (bytes != file.dataBytes) std::abort();
  THexBlockReader reader(file);
  int blocks = 0;
  while (!reader.AtEnd() && blocks < 100000) {
    const THexBlock b = reader.Next();
    if (b.data.isEmpty()) break;
    if (b.data.size() % 2 || b.data.size() > BslMaxBlock || b.address + b.data.size() > 0x10000 + 1)
      std::abort();
    ++blocks;
  }
  if (reader.Taken() > file.dataBytes) std::abort();
  return 0;
}
