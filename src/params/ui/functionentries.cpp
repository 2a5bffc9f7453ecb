#include "params/ui/functionentries.h"

#include "core/obecunit.h"
#include "link/linkstate.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/networkfiles.h"
#include "params/ui/tfparam.h"

namespace params {

namespace {

// The editor on database record `record` (from 1) of the open network.
void OpenRecord(int record) {
  if (record < 1 || record > network::Dbf1.Count()) return;
  network::Dbf1.First();
  network::Dbf1.MoveBy(record - 1);
  OpenParamsFromDatabase(network::Dbf1, network::Kestun);
}

}  // namespace

void InstallMainWindowFunctions() {
  // 1 "Configuration": the station to address, then the read and the editor.
  network::TKestun::SetFunctionRoutine(1, [] {
    quint16 ia = 0;
    if (!core::GetTargetIa(ia)) return;  // it told the user why
    qlink::State().TargetIa = ia;
    OpenParamsFromStation();
  });
  // 2 "Edit database": the record of the station combo's row.
  network::TKestun::SetFunctionRoutine(2, [] {
    const int record = network::StationTables.ZaklPopisItemIndex + 1;
    if (record >= 1 && record <= network::Net().DbStationCount) OpenRecord(record);
  });
  // A network just created opens its first record.
  network::TNetworkFiles::SetOpenParamsFromDatabase([](int record, bool) { OpenRecord(record); });
}

}  // namespace params
