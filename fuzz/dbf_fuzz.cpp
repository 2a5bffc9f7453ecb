// links: network core
// Old network tables over arbitrary bytes: the table reader, the frame and
// record parsers and the decoding of every record never crash, never read
// past a field, and a table read back from its own image is the same.
#include <cstdint>
#include <cstdlib>

// Compiled in here rather than taken from the library, so the fuzzer's
// coverage sees the reader's branches.
#include "network/dbfconvert.cpp"
#include "network/dbftable.cpp"

using namespace network;

namespace {
// Every module id stands for a type whose addressing, address count and
// ports follow from the id, so each addressing type's merge is reached.
struct AnyModule : OldParamsView {
  std::optional<TOldModule> FindModule(quint8 id) const override {
    TOldModule m;
    m.FirstId = id;
    m.typaddr = quint8(id % 6);
    m.numaddr = quint8(id % 21);
    m.com = quint8(id % 5);
    m.TypNet = quint8(id & 1);
    return m;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  TDbfTable table;
  if (TDbfTable::Parse(bytes, table) != TDbfParse::Complete) return 0;

  TDbfTable again;
  if (TDbfTable::Parse(table.Image(), again) != TDbfParse::Complete) std::abort();
  if (again.RecordCount() != table.RecordCount() || again.FieldCount() != table.FieldCount()) std::abort();

  for (int r = 0; r < table.RecordCount() && r < 64; ++r) {
    for (int f = 0; f < table.FieldCount(); ++f) {
      const QByteArray raw = table.Raw(r, f);
      if (raw.size() != table.Fields()[f].Width) std::abort();
      QByteArray block;
      if (CheckOldBlock(raw, &block) && block.size() + 3 > raw.size()) std::abort();
      for (const QByteArray &rec : ParseOldRelayRecords(raw))
        if (rec.size() < 5 || rec.size() > raw.size()) std::abort();
      for (const QByteArray &rec : ParseOldRoutingRecords(raw))
        if (rec.size() < 3 || rec.size() > raw.size()) std::abort();
      ParseOldAddrText(raw);
      quint8 freq[3];
      OldFrequencyBytes(raw, freq);
    }
    TOldBlocks blocks;
    DecodeOldStationBlocks(table, r, blocks, 0x8201);
    if (blocks.AddressCount > 20) std::abort();
    static AnyModule modules;
    SetOldParamsView(&modules);
    DecodeOldStationBlocks(table, r, blocks, 0x8201);
    SetOldParamsView(nullptr);
    if (blocks.AddressCount > 20) std::abort();
  }
  return 0;
}
