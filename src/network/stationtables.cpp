#include "network/stationtables.h"

namespace network {

TStationTables StationTables;
TDBXML Dbf1;

void TStationTables::Clear() { *this = TStationTables(); }

QString StationTablesView::StationComboItem(int index) const {
  return index >= 0 && index < t_.ZaklPopis.size() ? t_.ZaklPopis[index] : QString();
}

void StationTablesView::SetStationComboItem(int index, const QString &text) {
  if (index >= 0 && index < t_.ZaklPopis.size()) t_.ZaklPopis[index] = text;
}

qint32 StationTablesView::StationSerial(int n) const {
  return n >= 0 && n <= StationSerialLast ? t_.StationSerial[n] : 0;
}

quint8 StationTablesView::StationSelected(int i) const {
  return i >= 0 && i < StationSelectedCount ? t_.StationSelected[i] : 0;
}

quint16 StationTablesView::ActiveNaIa(int i) const {
  return i >= 0 && i < t_.ActiveNaIaList.size() ? t_.ActiveNaIaList[i] : 0;
}

void InstallStationTablesView() {
  static StationTablesView view(StationTables);
  core::SetNetworkView(&view);
}

}  // namespace network
