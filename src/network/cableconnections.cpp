#include "network/cableconnections.h"

#include <map>

#include "core/textformats.h"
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
    // Read as the network was read when it opened: the ports offered hold
    // the IAs the map knows the station by. An IA beyond 16 bits is none of
    // them, not its low bits.
    const QByteArray adr = "ADR" + QByteArray::number(e);
    if (!dbf.PolExist("VF", adr)) continue;
    if (core::Hex4ToWord(dbf.GetPol("VF", adr)) != na) continue;
    const qint32 ia = core::HexSuffixToInt(dbf.GetPol("VF", "LADR" + QByteArray::number(e)));
    if (ia < 0 || ia > 0xFFFF) continue;
    const quint8 route = quint8(core::HexSuffixToInt(dbf.GetPol("VF", "ROUTTAB" + QByteArray::number(e))));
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
