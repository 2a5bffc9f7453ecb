#include "diag/ui/monitorfunctions.h"

#include "diag/monitorfile.h"
#include "diag/ui/tfmon.h"
#include "diag/ui/tfviewmon.h"
#include "link/linkstate.h"
#include "link/moncom.h"
#include "link/stationtarget.h"
#include "network/ui/kestun.h"

namespace diag {

void InstallMonitorFunctions() {
  network::TKestun::SetFunctionRoutine(13, [] {
    if (!qlink::AddressCurrentStation()) return;
    fMon().MonitoringVF(false);
  });
  network::TKestun::SetMonitorFileName(&MonitorFileName);
  network::TKestun::SetMenuFileRoutine(QStringLiteral("Monitoring1"), &ShowMonitoringFile);
  // The terminal's "Monitoring termination": the station on the cable when
  // the last run was local, else the main window's current station, not
  // whatever station an earlier function addressed.
  qlink::TerminalHooks.SetMonitoringMode = [](int mode) {
    auto send = [mode] {
      if (qlink::State().FLinkou || qlink::AddressCurrentStation()) SetMonitoringMode(quint8(mode));
    };
    if (network::Kestun)
      network::Kestun->RunStationCommand(0, send);
    else
      send();
  };
}

}  // namespace diag
