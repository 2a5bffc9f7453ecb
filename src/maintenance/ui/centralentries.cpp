/*
 * Registers three service-record handlers under menu item names, through a static call on the main
 * window's class, so no window object is needed here.
 */
#include "maintenance/ui/centralentries.h"

#include "maintenance/ui/tfevidservis.h"
#include "network/ui/kestun.h"

namespace maintenance {

void InstallCentralEntries() {
  using network::TKestun;
  TKestun::SetMenuRoutine(QStringLiteral("MPrijDoSevisu"), &CheckInServicedStation);
  TKestun::SetMenuRoutine(QStringLiteral("MNacistZeServisu"), &CheckOutServicedStation);
  TKestun::SetMenuRoutine(QStringLiteral("MPresunDatServis"), &TransferOfflineServiceData);
}

}  // namespace maintenance
