#pragma once
// The identity of a station's serial number.

#include <QtGlobal>

namespace core {

// Two serial numbers name the same station when their low 21 bits agree:
// a record may hold the form the station sends (50001) and a reply the
// form shown to the user (0x40C351). 0 is no serial number: it matches
// only itself.
inline bool SameSerial(qint64 a, qint64 b) {
  return a == b || (a != 0 && b != 0 && ((a ^ b) & 0x1FFFFF) == 0);
}

}  // namespace core
