#include "network/cableconnections.h"

#include <map>

#include "network/linkmatrix.h"
#include "network/moduleaddrs.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"

namespace network {

bool CablePortsOfStation(TDBXML &dbf, int record, quint16 na, QList<TCablePort> &ports) {
  ports.clear();
  if (record < 1 || record > dbf.Count()) return true;
  dbf.First();
  dbf.MoveBy(record - 1);
  const int module = dbf.GetByte("VF", "MODUL");
  quint8 mask = 0;
  if (!ModuleInfo().RouteMask(module, mask)) return false;
  std::map<int, QStringList> ias;
  for (int e = 1; e <= MaxStationAddrs; ++e) {
    // Read as the network was read when it opened: the ports offer the IAs
    // the map knows the station by.
    quint16 entryNa = 0, ia = 0;
    quint8 route = 0;
    if (!ReadOpenedAddrEntry(dbf, e, entryNa, ia, route) || entryNa != na) continue;
    const int port = (route & mask) + 1;
    // Port 16 (mask 15, route 15) has no place among the cable ports.
    if (port > 15) continue;
    ias[port].append(QString::number(ia));
  }
  for (const auto &[port, list] : ias)
    ports.append(
        {port, QStringLiteral("COM") + QString::number(port) + QStringLiteral(" : ") + list.join(u',')});
  return true;
}

int CablePortOfEntry(quint8 entry) {
  const int port = entry >> 4;
  return IsCableEntry(entry) && port >= 1 && port <= 15 ? port : 0;
}

void StoreCable(int a, int b, int portA, int portB) {
  if (a < 1 || b < 1 || a > MaxLinkStations || b > MaxLinkStations) return;
  for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix}) {
    (*m)(a, b) = quint8(0x02 + 16 * portA);
    (*m)(b, a) = quint8(0x02 + 16 * portB);
  }
}

}  // namespace network
