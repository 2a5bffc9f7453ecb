#include "params/ui/functionentries.h"

#include <QComboBox>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/stationtarget.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/networkfiles.h"
#include "params/stationimage.h"
#include "params/ui/tfparam.h"

namespace params {

namespace {

// The editor on database record `record` (from 1) of the open network.
void OpenRecord(int record, bool newStation = false) {
  // A closed network file is opened again; records held in memory stay.
  if (!network::Dbf1.Active() && network::Dbf1.Count() == 0 && !network::Dbf1.TableName().isEmpty())
    network::Dbf1.SetActive(true);
  if (record < 1 || record > network::Dbf1.Count()) return;
  network::Dbf1.First();
  network::Dbf1.MoveBy(record - 1);
  OpenParamsFromDatabase(network::Dbf1, network::Kestun, newStation);
}

// The record of the station combo's row (from 1).
int comboRecord() {
  if (network::StationTables.ZaklPopisItemIndex >= 0) return network::StationTables.ZaklPopisItemIndex + 1;
  if (network::Kestun)
    if (auto *combo = network::Kestun->findChild<QComboBox *>(QStringLiteral("ZaklPopis")))
      return combo->currentIndex() + 1;
  return 0;
}

// Function 2 on a network without stations: the first station is made.
void InsertFirstStation() {
  if (!core::AskYesNo(core::TranslateText(QStringLiteral("File is empty. Do you want insert stations?"))))
    return;
  network::TDBXML &db = network::Dbf1;
  if (!db.Active()) db.SetActive(true);
  BasicConfigBlock[ModuleTypeIdByte - 1] = 0;
  if (!InsertNewStationRecord(nullptr, db)) return;  // it told why; nothing was made
  if (!db.Post()) return;                            // shown by the database
  ReloadNetworkView(1);
  AddRecordOnActivate = false;
  OpenRecord(1, true);
}

}  // namespace

void InstallMainWindowFunctions() {
  // 1 "Configuration": the station to address, then the read and the editor.
  network::TKestun::SetFunctionRoutine(1, [] {
    if (!qlink::AddressCurrentStation()) return;  // it told the user why
    OpenParamsFromStation();
  });
  // 2 "Edit database": the record of the station combo's row; on an empty
  // network the first station; without a network the file dialog first.
  network::TKestun::SetFunctionRoutine(2, [] {
    network::TKestun *main = network::Kestun;
    if (!main) return;
    if (!main->NetworkOpen() && network::Dbf1.Count() == 0 && network::Net().DbStationCount == 0) {
      bool created = false;
      if (!main->Files() || !main->Files()->OpenNetworkDialog(created) || created) return;
      network::SetCurrentStation(1);
    }
    const int count = network::Net().DbStationCount;
    const int current = network::StationTables.ModifikovanyObjekt.value_or(0);
    if (count > 0 && current > count) {
      core::ShowError(core::TranslateText(QStringLiteral("No station selected from database.")));
      return;
    }
    if (count == 0) {
      InsertFirstStation();
      return;
    }
    AddRecordOnActivate = false;
    OpenRecord(comboRecord());
  });
  // A network just created opens its first record as a new station.
  network::TNetworkFiles::SetOpenParamsFromDatabase(
      [](int record, bool newStation) { OpenRecord(record, newStation); });
  // The station popup's "Add a database item": the editor on the current
  // station appends the new record when it shows.
  network::TKestun::SetMenuRoutine(QStringLiteral("MPridejStanici"), [] {
    const int record = comboRecord();
    if (record < 1 || record > network::Net().DbStationCount) return;
    AddRecordOnActivate = true;
    OpenRecord(record);
    AddRecordOnActivate = false;
  });
  // "Insert to database": the station on the link into the open network.
  network::TKestun::SetAddStationToDb(&AddStationToDb);
}

}  // namespace params
