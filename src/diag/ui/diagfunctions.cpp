/*
 * Registers four diagnostic functions with the main window's class as lambdas that address the
 * current station, where one is needed, and then open the function's window.
 */
#include "diag/ui/diagfunctions.h"

#include "core/networkview.h"
#include "core/obecunit.h"
#include "diag/ui/tfcyklping.h"
#include "diag/ui/tfping.h"
#include "diag/ui/tfstat.h"
#include "diag/ui/tfstport.h"
#include "link/linkstate.h"
#include "link/stationtarget.h"
#include "network/ui/kestun.h"

namespace diag {

namespace {

// The target of the function in TargetIa; False after the message.
bool TakeTarget() { return qlink::AddressCurrentStation(); }

}  // namespace

void InstallDiagFunctions() {
  network::TKestun::SetFunctionRoutine(3, [] {
    // With two or more stations selected the cyclic ping opens without addressing the current one.
    if (core::CountSelectedStations() > 1) {
      ShowCyclicPing();
      return;
    }
    if (!TakeTarget()) return;
    // The combo index counts from 0 and goes to ShowPing plus one: item 0 is passed as 1.
    ShowPing(core::CurrentNetworkView().StationComboItemIndex() + 1);
  });
  network::TKestun::SetFunctionRoutine(4, [] {
    if (TakeTarget()) Statistika(0);
  });
  network::TKestun::SetFunctionRoutine(5, [] {
    if (TakeTarget()) Statistika(4);
  });
  network::TKestun::SetFunctionRoutine(6, [] {
    if (TakeTarget()) StatistikaPort();
  });
}

}  // namespace diag
