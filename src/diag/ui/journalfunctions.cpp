#include "diag/ui/journalfunctions.h"

#include "diag/ui/tfkonsit.h"
#include "diag/ui/tfurovne.h"
#include "network/ui/kestun.h"

namespace diag {

void InstallJournalFunctions() {
  using network::TKestun;
  TKestun::SetFunctionRoutine(19, &CheckNetworkPaths);
  TKestun::SetMenuRoutine(QStringLiteral("MUrovneVSiti"), &ShowNetworkLevels);
}

}  // namespace diag
