#pragma once
// The routing table editors of the parameter editor's special rows
// (function ROUTETAB and IDROUTETAB), installed by the routing tables'
// windows at start-up; without them the rows open nothing.

#include <functional>

#include "params/editpar.h"

namespace params {

struct TRoutingEditors {
  // The routing table of a port of a database configuration; Changed when
  // a table changed.
  std::function<bool(int port, bool &changed)> EditRoutingTable;
  // The routing table of a port of a configuration read from a station.
  std::function<bool(int port)> EditStationRoutingTable;
  std::function<bool(int port, bool fromStation)> EditRoutingTableId;
  // The image's routing tables into the current database record.
  std::function<void()> StoreRoutingTables;
};
void SetRoutingEditors(TRoutingEditors editors);
const TRoutingEditors &CurrentRoutingEditors();

// A ROUTETAB or IDROUTETAB row of the port of the page shown: the blocks,
// lengths, port and module are kept and put back around the editor. True
// when the editor changed the image.
bool EditRoutingParam(const TEditPar &par, bool fromStation, bool &routingChanged);

}  // namespace params
