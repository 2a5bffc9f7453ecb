#include "routing/aretcheck.h"

#include <QString>

#include "link/linkstate.h"

namespace routing {

qint64 AretFirmwareDate(const qlink::TConnectedStation &station) {
  // Bit 7 of the day byte marks "(u)" firmware and is no digit.
  const QString text = QStringLiteral("%1%2%3")
                           .arg(station.FwVersion, 4, 16, QLatin1Char('0'))
                           .arg(station.FwBuild, 2, 16, QLatin1Char('0'))
                           .arg(station.FwFlags & 0x7F, 2, 16, QLatin1Char('0'));
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, 10);
  return ok ? value : 0;
}

bool AretFirmwareCompatible(const qlink::TConnectedStation &station) {
  return !station.Valid || AretFirmwareDate(station) > LastOldAretFirmware;
}

}  // namespace routing
