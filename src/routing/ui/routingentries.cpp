#include "routing/ui/routingentries.h"

#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "params/dbstore.h"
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

void InstallRoutingEntries() {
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
