/*
 * Offers the protocols that fit a port and puts a chosen one into the station image. Names and ids
 * come from the LISTCOM.PAR table, loaded when first needed; the image is reached through the
 * position that GetPortProtocolPos gives. ApplyPortProtocol writes the id, then fills the new
 * defaults, and afterwards brings the port's length, route and block configurations into line with
 * them.
 */
#include "params/protocolchoice.h"

#include "core/dialoghost.h"
#include "core/translate.h"
#include "params/configread.h"
#include "params/paramwindowfill.h"
#include "params/parfile.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"

namespace params {

namespace {

TSeznamParametru *protocolTable(bool showMissing) {
  int index = 0;
  if (FindOrLoadParFile(ParConfigPath(QStringLiteral("LISTCOM.PAR")), ListComParFile, index))
    return ParamFile(index);
  if (showMissing)
    TellParFileMissing(QStringLiteral("LISTCOM.PAR"), core::TranslateText(QStringLiteral("File not found ")) +
                                                          ParConfigPath(QStringLiteral("LISTCOM.PAR")) +
                                                          u'.');
  return nullptr;
}

// Points at the high byte of the port's id inside the image, so a write through it changes the
// station's block at once. Positions count from 1: position 99 is index 98, with the low byte
// right after it. Null when the two bytes do not lie within the block.
quint8 *protocolBytes(int port) {
  bool extended = false;
  const int pos = GetPortProtocolPos(port, extended);
  if (pos < 1 || pos + 1 > BasicConfigBlockSize) return nullptr;
  return (extended ? ExtendedConfigBlock : BasicConfigBlock).data() + pos - 1;
}

}  // namespace

bool SuitableProtocols(int port, QList<TProtocolChoice> &out) {
  out.clear();
  TSeznamParametru *table = protocolTable(true);
  if (!table) return false;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  const quint8 module = BasicConfigBlock[ModuleTypeIdByte - 1] & 31;
  for (const TEditPar &p : std::as_const(table->Par)) {
    if (!p.Vyber || p.TypProt != (port <= com ? protSerLine : protEth)) continue;
    if (p.PocModemuProt > 0) {
      bool suits = false;
      // The smaller of the stated count and the list's size bounds the walk, so a count beyond the
      // list reads nothing past its end. An entry that names no ports suits the module on
      // whichever port is asked for.
      for (int i = 0; i < qMin<int>(p.PocModemuProt, int(p.SeznamModemuProt.size())); ++i) {
        const TModemProt &m = p.SeznamModemuProt[i];
        if (m.Modul == module && (m.Porty.none() || (port < 256 && m.Porty[size_t(port)]))) suits = true;
      }
      if (!suits) continue;
    }
    if (out.size() < 100) out << TProtocolChoice{p.ProtJmeno, p.ProtID};
  }
  return true;
}

int ProtocolUsedOnPorts(const QString &name) {
  TSeznamParametru *table = protocolTable(false);
  if (!table) return 0;
  for (const TEditPar &p : std::as_const(table->Par)) {
    if (p.ProtJmeno != name) continue;
    int com = 0, eth = 0;
    EditedModulePorts(com, eth);
    for (int port = 1; port <= qMin(com + eth, PortConfigBlockCount); ++port)
      if (StationImage.PortLength[size_t(port)] != 0 && GetPortProtocolId(port) == p.ProtID) return port;
    return 0;
  }
  return 0;
}

bool IsNetworkProtocol(const QString &name) { return name.contains(u'*'); }

QString ProtocolName(quint16 id) {
  if (TSeznamParametru *table = protocolTable(false))
    for (const TEditPar &p : std::as_const(table->Par))
      if (p.ProtID == id) return p.ProtJmeno;
  return {};
}

int ApplyPortProtocol(int port, quint16 id, TParamPages *pages) {
  quint8 *b = protocolBytes(port);
  if (!b) return -1;
  const quint8 old1 = b[0], old2 = b[1];
  const QString oldName = ProtocolName(quint16(old1 << 8 | old2));
  b[0] = quint8(id >> 8);
  b[1] = quint8(id);
  const int result = b[0] << 8 | b[1];
  if (b[0] == old1 && b[1] == old2) return result;

  int last = 0;
  // Without the new protocol's defaults the port would keep the old one's
  // bytes under the new id: the port stays as it was.
  if (!FillPortProtocolDefaults(port, last, true)) {
    b[0] = old1;
    b[1] = old2;
    return old1 << 8 | old2;
  }
  if (port >= 1 && port <= PortConfigBlockCount) StationImage.PortLength[size_t(port)] = quint16(last);
  const bool newNet = IsNetworkProtocol(ProtocolName(id));
  TDataST1 &route = StationImage.RouteTables[size_t(qBound(1, port, PortConfigBlockCount))];
  // The route is kept when one network protocol replaces another. In the other cases it starts
  // again with four bytes from index 1, the last of them 1 for a network protocol and 0 otherwise.
  if (!newNet || !IsNetworkProtocol(oldName)) {
    const quint8 table[] = {0x01, 0xFF, 0x90, quint8(newNet ? 0x01 : 0x00)};
    std::copy(std::begin(table), std::end(table), route.Data.begin() + 1);
    route.Delka = 4;
  }
  // Walking downwards keeps the indexes still to be visited valid while entries are erased. DataBC
  // and IdxRam run in parallel, so both lose the same index.
  for (int i = int(BcInfo.DataBC.size()) - 1; i >= 0; --i)
    if (BcInfo.DataBC[size_t(i)].BcSubsId() == port) {
      BcInfo.DataBC.erase(BcInfo.DataBC.begin() + i);
      BcInfo.IdxRam.erase(BcInfo.IdxRam.begin() + i);
    }
  BcInfo.CelkemBCKonfiguraci = int(BcInfo.DataBC.size());
  bool added = false;
  CollectBcItems(port, port, BcInfo, false, added);
  if (pages) FillComPortPage(*pages, port, false);
  return result;
}

}  // namespace params
