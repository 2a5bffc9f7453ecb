/*
 * Holds one program-wide set of routing editor callbacks and runs the one that a parameter row
 * asks for. EditRoutingParam works out the port, saves the shared image state, calls the editor
 * and puts that state back before returning its result.
 */
#include "params/ui/routingeditors.h"

#include "params/stationimage.h"

namespace params {

namespace {
TRoutingEditors &editors() {
  // Built on first use, so installing editors does not depend on the initialization order of
  // globals.
  static TRoutingEditors e;
  return e;
}
}  // namespace

const TRoutingEditors &CurrentRoutingEditors() { return editors(); }
void SetRoutingEditors(TRoutingEditors e) { editors() = std::move(e); }

bool EditRoutingParam(const TEditPar &par, bool fromStation, bool &routingChanged) {
  routingChanged = false;
  const TRoutingEditors &e = editors();
  // The port of the page: a serial port page is its section, an Ethernet
  // page has set CurrentPort.
  int port = 0;
  if (ParamSection >= 1 && ParamSection <= 6)
    port = ParamSection;
  else if (ParamSection == 10)
    port = StationImage.CurrentPort;
  // Any other section leaves port 0 and ends here, before shared state is touched.
  if (port < 1 || port > PortConfigBlockCount) return false;

  const TConfigBlockBytes basic = BasicConfigBlock;
  const TConfigBlockBytes extended = ExtendedConfigBlock;
  const quint16 basicLength = StationImage.BasicLength;
  const quint16 extendedLength = StationImage.ExtendedLength;
  const quint8 currentPort = StationImage.CurrentPort;
  const quint8 section = ParamSection;
  StationImage.CurrentPort = quint8(port);
  bool result = false;
  if (par.Funkce == 1) {
    if (fromStation) {
      result = e.EditStationRoutingTable && e.EditStationRoutingTable(port);
    } else if (e.EditRoutingTable) {
      result = e.EditRoutingTable(port, routingChanged);
    }
  } else if (par.Funkce == 2 && e.EditRoutingTableId) {
    result = e.EditRoutingTableId(port, fromStation);
    // Must run before the restore below, while the blocks are still as the editor left them.
    if (result && e.StoreRoutingTables) e.StoreRoutingTables();
  }
  BasicConfigBlock = basic;
  ExtendedConfigBlock = extended;
  StationImage.BasicLength = basicLength;
  StationImage.ExtendedLength = extendedLength;
  StationImage.CurrentPort = currentPort;
  ParamSection = section;
  return result;
}

}  // namespace params
