/*
 * Fills the main window's routine tables with this group's entry points, one keyed by function
 * number and the others by menu item name.
 */
#include "diag/ui/journalfunctions.h"

#include "diag/ui/tfkonsit.h"
#include "diag/ui/tfpricwd.h"
#include "diag/ui/tfstavprip.h"
#include "diag/ui/tfurovne.h"
#include "diag/ui/tfviewlog.h"
#include "diag/ui/tfzurnal.h"
#include "network/ui/kestun.h"

namespace diag {

void InstallJournalFunctions() {
  using network::TKestun;
  TKestun::SetFunctionRoutine(19, &CheckNetworkPaths);
  // The menu has checked that the station is reachable and set TargetIa.
  TKestun::SetMenuRoutine(QStringLiteral("MZurnal"), [] { ShowJournal(true); });
  // Routines that need no argument are registered by address; ShowJournal takes one, so a lambda
  // binds it to true.
  TKestun::SetMenuRoutine(QStringLiteral("MZobrZurnal"), &ShowStoredJournal);
  TKestun::SetMenuRoutine(QStringLiteral("MUrovneVSiti"), &ShowNetworkLevels);
  TKestun::SetMenuRoutine(QStringLiteral("MPricinyWD"), &ShowWatchdogCauses);
  TKestun::SetMenuRoutine(QStringLiteral("MStavPripojGPRS"), &ShowGprsState);
  TKestun::SetMenuRoutine(QStringLiteral("LOG1"), &ShowProgramLog);
}

}  // namespace diag
