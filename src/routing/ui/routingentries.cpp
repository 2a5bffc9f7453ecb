#include "routing/ui/routingentries.h"

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/translate.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/stationimage.h"
#include "params/ui/routingeditors.h"
#include "params/ui/tfadrvse.h"
#include "params/ui/tfparam.h"
#include "routing/relaytables.h"
#include "routing/routingtables.h"
#include "routing/ui/tfeditret.h"
#include "routing/ui/tfidsmertab.h"
#include "routing/ui/tfmatpret.h"
#include "routing/ui/tfpret.h"
#include "routing/ui/tfsmertab.h"
#include "routing/ui/tfststanice.h"
#include "routing/ui/tftabsou.h"
#include "routing/ui/tfulozst.h"

namespace routing {

namespace {

// "Set to ARET" / "Set to FRET": the relay table of every database station
// becomes automatic or fixed; the network file is saved once at the end.
void SetRelayKindOfAllStations(bool automatic) {
  network::TDBXML &db = network::Dbf1;
  if (network::Net().DbStationCount == 0 || db.Count() == 0) return;
  const quint16 na = network::Net().ActiveNa;
  for (db.First(); !db.Eof(); db.Next()) {
    LoadRelayTablesFromDb(db);
    // Each record starts from its own table: one without a relay record gets
    // the default, never the table of the record before it.
    params::StationImage.RelayTables[1] = {};
    params::LoadRelayTableToImage(na);
    quint8 &flags = params::StationImage.RelayTables[1].Flags;
    flags = automatic ? quint8(flags | 0x10) : quint8(flags & ~0x10);
    db.Edit();
    SaveRelayTablesToDb(true, db);
  }
  if (!db.Save()) return;  // shown by the database
  if (network::TKestun *w = network::Kestun) {
    w->RefreshMap();
    w->GenerateConnections(false);
    if (core::Settings.DruhAdresovani == core::Uni) w->GenerateConnections(true);
  }
  core::ShowInfo(core::TranslateText(automatic ? QStringLiteral("Setting Automatic Relay Tables")
                                               : QStringLiteral("Setting Fixed Relay Tables")));
}

}  // namespace

void InstallRoutingEntries() {
  network::TKestun::SetMenuRoutine(QStringLiteral("NastavARETDBF"), [] { SetRelayKindOfAllStations(true); });
  network::TKestun::SetMenuRoutine(QStringLiteral("NastavPRETDBF"), [] { SetRelayKindOfAllStations(false); });
  network::TKestun::SetRelayTableTextSource(&GetStationRelayTableText);
  params::SetRelayTableEditor(&EditRelayTable);
  params::TRoutingEditors editors;
  editors.EditRoutingTable = &EditRoutingTable;
  editors.EditStationRoutingTable = &EditStationRoutingTable;
  editors.EditRoutingTableId = &EditRoutingTableId;
  editors.StoreRoutingTables = [] {
    LoadRoutingTablesFromImage();
    SaveRoutingTablesToDb();
  };
  params::SetRoutingEditors(std::move(editors));
  // A save to the station sends the routing tables as edited; a store into
  // the record rewrites its relay and routing tables.
  params::SetReloadRoutingTables(&LoadRoutingTablesFromImage);
  params::SetTableStores({[](network::TDBXML &db) { SaveRelayTablesToDb(true, db); },
                          [](network::TDBXML &db) { SaveRoutingTablesToDb(db); }});
  InstallTableTransferFunctions();
  network::TMapInteraction::SetBuildFretRoutine(&BuildFret);
  // Neighbour tables, the link matrices, the link errors and the service
  // view.
  using network::TKestun;
  TKestun::SetMenuRoutine(QStringLiteral("MSousedi"), &ShowNeighbourTables);
  TKestun::SetMenuRoutine(QStringLiteral("MTabulkaSouseduVybrane"), &ShowNeighbourTablesOfSelected);
  TKestun::SetMenuFileRoutine(QStringLiteral("MZobrazSousedi"), &ShowNeighbourTableFile);
  TKestun::SetMenuRoutine(QStringLiteral("MTestUnixTime"), [] { ShowFretMatrix(1); });
  TKestun::SetMenuRoutine(QStringLiteral("MRetrTab2"), [] { ShowFretMatrix(2); });
  TKestun::SetMenuRoutine(QStringLiteral("smertab1"), &ShowServiceView);
  TKestun::SetMenuRoutine(QStringLiteral("butChyby"), &ShowLinkErrors);
}

}  // namespace routing
