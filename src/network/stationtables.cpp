/*
 * Answers the core's questions about the network from the open network and the main window's
 * selections. Combo rows and selection flags are asked for from 0 while stations count from 1, so
 * the view adds one.
 */
#include "network/stationtables.h"

namespace network {

TStationTables StationTables;
TDBXML Dbf1;

void TStationTables::Clear() { *this = TStationTables(); }

QString StationTablesView::StationComboItem(int index) const {
  return index >= 0 && index < Stations().Count() ? Stations().Station(index + 1).ComboRow() : QString();
}

void StationTablesView::SetStationComboItem(int index, const QString &text) {
  Stations().Update(index + 1, [&](TStationRecord &r) { r.SetComboRow(text); });
}

// Station n from 1 (0 and numbers past the stations read 0).
qint32 StationTablesView::StationSerial(int n) const { return Stations().Station(n).Serial; }

// Index i from 0 is station i + 1.
quint8 StationTablesView::StationSelected(int i) const { return Stations().Station(i + 1).Selected; }

quint16 StationTablesView::ActiveNaIa(int i) const {
  const auto &list = Net().ActiveNaIaList;
  return i >= 0 && i < list.size() ? list[i] : 0;
}

void InstallStationTablesView() {
  // The view is static, so the pointer handed to the core outlives this call.
  static StationTablesView view(StationTables);
  core::SetNetworkView(&view);
}

}  // namespace network
