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
  qlink::TerminalHooks.SetMonitoringMode = [](int mode) { SetMonitoringMode(quint8(mode)); };
}

}  // namespace diag
