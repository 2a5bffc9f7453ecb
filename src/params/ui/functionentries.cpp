#include "params/ui/functionentries.h"

#include "core/obecunit.h"
#include "link/linkstate.h"
#include "network/ui/kestun.h"
#include "params/ui/tfparam.h"

namespace params {

void InstallMainWindowFunctions() {
  // 1 "Configuration": the station to address, then the read and the editor.
  network::TKestun::SetFunctionRoutine(1, [] {
    quint16 ia = 0;
    if (!core::GetTargetIa(ia)) return;  // it told the user why
    qlink::State().TargetIa = ia;
    OpenParamsFromStation();
  });
}

}  // namespace params
