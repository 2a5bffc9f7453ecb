// links: extconf core
// PLCNET variable files from outside: any text reads without a crash; a
// file that is taken holds at most 255 variables in at most 10 areas, each
// variable of known type inside its area and the read request it makes;
// every value, also far outside a type's range, gives the type's bytes.
#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "extconf/plcnet.h"

using namespace extconf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 65536) return 0;
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  QList<TParam> params;
  QString error, warning;
  if (!ParseSbxText(bytes, params, &error, &warning)) {
    if (error.isEmpty()) std::abort();
    return 0;
  }
  if (params.size() > MaxPlcnetParams) std::abort();
  for (const TParam &p : params) {
    if (p.Typ == TTypProm::pNeznam) continue;
    if (int(p.Offset) + TypPromSize(p.Typ) > 0x10000 || p.CisBitu > 7) std::abort();
  }
  const QList<TPlcnetArea> areas = PlcnetAreas(params);
  if (areas.size() > MaxPlcnetAreas) std::abort();
  for (const TParam &p : params) {
    if (p.Typ == TTypProm::pNeznam) continue;
    bool covered = false;
    for (const TPlcnetArea &a : areas)
      covered = covered || (a.Oblast == p.Oblast && p.Offset >= a.MinOffset &&
                            int(p.Offset) + TypPromSize(p.Typ) <= a.MinOffset + a.PocetByte);
    if (!covered) std::abort();
  }
  if (PlcnetTotalBytes(areas) <= MaxPlcnetBytes && !areas.isEmpty()) {
    const QByteArray frame = PlcnetReadFrame(1, PlcnetSourceAddress, areas);
    if (!IsPlcnetFrame(frame)) std::abort();
    // An answer made of the input's own bytes.
    DecodePlcnetRead(bytes, areas, params);
  }

  // The input's first bytes as a value of each type.
  double value = 0;
  if (size >= sizeof value) std::memcpy(&value, data, sizeof value);
  for (const TParam &p : params.mid(0, 8)) {
    const QByteArray v = PlcnetValueBytes(p, value, size ? data[0] : 0);
    if (p.Typ != TTypProm::pNeznam && v.size() != TypPromSize(p.Typ)) std::abort();
  }
  for (TTypProm t : {TTypProm::pByte, TTypProm::pWord, TTypProm::pInt, TTypProm::pDINT, TTypProm::pFloat}) {
    TParam p;
    p.Typ = t;
    if (PlcnetValueBytes(p, value, 0).size() != TypPromSize(t)) std::abort();
  }
  return 0;
}
