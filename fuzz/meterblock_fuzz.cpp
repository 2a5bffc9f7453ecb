// links: extconf core
// Protocol 61 meter blocks from outside: any bytes decode without a crash;
// what decoded whole is written back byte for byte as it was read, and an
// edited meter keeps its record's length.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "extconf/meters.h"

using namespace extconf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 8192) return 0;
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  quint16 count = 0;
  QList<TMeterRecord> meters;
  const bool whole = DecodeMeterBlock(bytes, count, meters);
  if (meters.size() > count) std::abort();
  QByteArray again;
  if (!EncodeMeterBlock(meters, again)) std::abort();  // unedited records are their own bytes
  qsizetype records = 3;
  for (const TMeterRecord &m : meters) records += m.Raw.size();
  if (again.size() != records) std::abort();
  if (whole && bytes.size() >= 3 && again.mid(3) != bytes.mid(3, again.size() - 3)) std::abort();

  // Each meter moved to another address: the same record lengths.
  for (TMeterRecord &m : meters) m.Address = quint16(m.Address + 1);
  QByteArray edited;
  if (EncodeMeterBlock(meters, edited) && edited.size() != again.size()) std::abort();
  quint16 count2 = 0;
  QList<TMeterRecord> back;
  if (!meters.isEmpty() && edited.size() == again.size() && !DecodeMeterBlock(edited, count2, back))
    std::abort();
  return 0;
}
