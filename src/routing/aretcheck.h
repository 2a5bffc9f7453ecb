#pragma once
// Firmware dated up to 15 May 2006 reports its ARET in the old format; the
// user decides how such tables are shown.

#include <QtGlobal>

namespace qlink {
struct TConnectedStation;
}

namespace routing {

constexpr qint64 LastOldAretFirmware = 20060515;

// The firmware date yyyymmdd of a connected station (its version word and
// build byte and the day byte without the "(u)" flag, read as packed
// decimal digits); 0 when the digits are not a number.
qint64 AretFirmwareDate(const qlink::TConnectedStation &station);
// True when no question is needed: the record is not in use or the
// firmware is newer than the old format.
bool AretFirmwareCompatible(const qlink::TConnectedStation &station);

}  // namespace routing
