/*
 * Keeps the address table of the module described by BasicConfigBlock, whose type byte decides the
 * valid ranges, the number of entries and their byte layout. Entries are edited in StationImage
 * under indexes from 1, and 0x8200 as NA marks an empty one. EncodeAddrTable carries them into
 * BasicConfigBlock, so it has to run after a change for the block to follow. Beside the table runs
 * a working list of taken IAs, which InitWorkList must fill from the network before free addresses
 * are sought.
 */
#include "params/addrtable.h"

#include <QFileInfo>
#include <algorithm>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"

namespace params {

namespace {
using core::Tr;
quint8 addressModuleId() { return BasicConfigBlock[ModuleTypeIdByte - 1]; }
// An unknown module gives 0, for which IsValidNa accepts any NA. FindModuleIndex counts from 1,
// hence the e - 1.
int addrType() {
  const int e = FindModuleIndex(addressModuleId());
  return e >= 1 ? ModuleTable[size_t(e - 1)].typaddr : 0;
}
// Writes the high byte first: 0x8201 in two bytes becomes 82 01. With n = 1 only the low byte is
// kept.
void putBytes(quint8 *b, quint32 v, int n) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) b[i] = quint8(v);
}
}  // namespace

bool IsValidNa(quint16 na) {
  switch (addrType()) {
    case 1:
    case 5:
      return na >= 0x8001 && na <= 0xFFFE && na != 0x8200;
    case 2:
      return na >= 0x0001 && na <= 0xFFFE && na != 0x8200;
    default:
      return true;
  }
}

// The top bit of the NA picks the range: under 0x8001 an IA of 300 is refused, under 0x0001 it is
// accepted.
bool IsValidIa(quint16 ia, quint16 na) {
  return (na & 0x8000) ? ia >= 1 && ia <= 254 : ia >= 1 && ia <= 65534;
}

QString NaRangeText() {
  const int t = addrType();
  return t == 1 || t == 5 ? QStringLiteral("8001..81FF,8201..FFFE")
                          : QStringLiteral("0001..7FFF,8001..81FF,8201..FFFE");
}

QString IaRangeText(quint16 na) {
  return (na & 0x8000) ? QStringLiteral("1..254") : QStringLiteral("1..65534");
}

// Takes one to four hex digits after trimming, so " 82a0 " gives 0x82A0. Since bad text also
// returns 0, only ok tells it from a typed "0".
quint16 HexTextToWord(const QString &text, bool *ok) {
  const QString t = text.trimmed();
  const bool hex = !t.isEmpty() && t.size() <= 4 && std::all_of(t.cbegin(), t.cend(), [](QChar c) {
    const char16_t u = c.toUpper().unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F');
  });
  if (ok) *ok = hex;
  return hex ? quint16(t.toUInt(nullptr, 16)) : 0;
}

QList<quint16> &AddrWorkList() {
  static QList<quint16> list;
  return list;
}

void InitWorkList() { AddrWorkList() = network::Net().ActiveNaIaList; }

bool IsIaFree(quint16 ia) { return !AddrWorkList().contains(ia); }

// Stops at 0xFFFF when 1 to 65534 are all taken, a value IsValidIa refuses for any NA.
void FirstFreeIa(quint16 &ia) {
  ia = 1;
  while (ia < 0xFFFF && !IsIaFree(ia)) ++ia;
}

void PridejLogAdresuDoPracSeznamu(quint16 ia) { AddrWorkList() << ia; }

void NahradLogAdresuVPracSeznamu(quint16 oldIa, quint16 newIa) {
  const qsizetype i = AddrWorkList().indexOf(oldIa);
  if (i >= 0) AddrWorkList()[i] = newIa;
}

QString IaInUseMessage(const QList<quint16> &used, quint16 na, quint16 ia, quint16 own) {
  if (na != network::Net().ActiveNa || ia == own || !used.contains(ia)) return QString();
  return Tr("Interface address ") + QString::number(ia) + Tr(" exist yet.");
}

// Takes out the first match only; an IA listed twice still counts as taken afterwards.
void OdeberLogAdresuZPracSeznamu(quint16 ia) {
  const qsizetype i = AddrWorkList().indexOf(ia);
  if (i >= 0) AddrWorkList().removeAt(i);
}

// The cap keeps loops over the entries within MaxAddrEntries, and 0 for an unknown module makes
// them do nothing.
int ModuleAddrCount() {
  const int e = FindModuleIndex(addressModuleId());
  return e >= 1 ? qMin<int>(ModuleTable[size_t(e - 1)].numaddr, MaxAddrEntries) : 0;
}

bool IsEntryUsed(int i) {
  const quint16 na = StationImage.AddrNa[size_t(i)];
  if (na == 0xFFFF || na == 0 || na == 0x8200) return false;
  // IA 255 counts as used only where the NA's top bit is clear, matching the range up to 254 in
  // IsValidIa.
  if (StationImage.AddrIa[size_t(i)] == 255) return (na & 0x8000) == 0;
  return true;
}

bool FindFreeEntry(int &i) {
  for (i = 1; i <= ModuleAddrCount(); ++i)
    if (!IsEntryUsed(i)) return true;
  i = 0;
  return false;
}

void CompactAddrTable() {
  TProm98 &im = StationImage;
  const int n = ModuleAddrCount();
  int to = 1;
  for (int i = 1; i <= n; ++i) {
    // Only 0x8200 entries are dropped; those with NA 0 or 0xFFFF keep their place in the order. As
    // to never passes i, copying in place overwrites nothing still unread: A, empty, B becomes A,
    // B, empty.
    if (im.AddrNa[size_t(i)] == 0x8200) continue;
    im.AddrNa[size_t(to)] = im.AddrNa[size_t(i)];
    im.AddrIa[size_t(to)] = im.AddrIa[size_t(i)];
    im.AddrRoute[size_t(to)] = im.AddrRoute[size_t(i)];
    ++to;
  }
  for (; to <= n; ++to) {
    im.AddrNa[size_t(to)] = 0x8200;
    im.AddrRoute[size_t(to)] = 0;
    im.AddrIa[size_t(to)] = 1;
  }
}

bool EncodeAddrTable() {
  QString name;
  int file = 0;
  if (!FindOrLoadModuleParFile(ModuleParFile, name, addressModuleId(), file, true)) {
    TellParFileMissing(name, Tr("File can not be loaded") + u' ' + name);
    return false;
  }
  const TEditPar *adr1 = FindParam(file, QStringLiteral("ADR1"));
  if (!adr1) {
    core::ShowError(Tr("Parameter") + u' ' + QStringLiteral("ADR1") +
                    Tr("Is is not possible to find in file") + u' ' + QFileInfo(name).fileName());
    return false;
  }
  TAddrFormat f;
  if (!GetAddrFormat(addressModuleId(), f)) return false;
  // Without a route mask an entry has no route byte.
  const int width = f.NaSize + f.IaSize + (f.RouteMask != 0 ? 1 : 0);
  int pos = adr1->Pozice;
  // Pozice counts from 1, and an entry is written only if it fits whole. With a width of 5 and pos
  // 10 it fills bytes 10 to 14, so the block must hold at least 14.
  for (int i = 1; i <= ModuleAddrCount() && pos + width - 1 <= BasicConfigBlockSize; ++i, pos += width) {
    quint8 *b = BasicConfigBlock.data() + pos - 1;
    putBytes(b, StationImage.AddrNa[size_t(i)], f.NaSize);
    putBytes(b + f.NaSize, StationImage.AddrIa[size_t(i)], f.IaSize);
    if (f.RouteMask != 0) b[f.NaSize + f.IaSize] = StationImage.AddrRoute[size_t(i)];
  }
  return true;
}

bool BuildAddressList(QList<TAddrListRow> &rows) {
  rows.clear();
  TAddrFormat f;
  if (FindModuleIndex(addressModuleId()) < 1 || !GetAddrFormat(addressModuleId(), f)) return false;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  const TRelayRec &relay = StationImage.RelayTables[1];
  const quint16 activeNa = network::Net().ActiveNa;
  for (int j = 1; j <= ModuleAddrCount(); ++j) {
    const quint16 na = StationImage.AddrNa[size_t(j)];
    const quint8 route = StationImage.AddrRoute[size_t(j)];
    // The masked route bits count ports from 0: route 0x82 under a mask of 0x07 gives port 3,
    // while its bit 0x80 sets Exist to Y.
    const int port = (route & f.RouteMask) + 1;
    if (port > com + eth || na == 0 || na == 0x8200 || na == 0xFFFF) continue;
    TAddrListRow r;
    // Skipped entries leave gaps, so a row carries its table index, the number RemoveAddressEntry
    // expects.
    r.Entry = j;
    r.Port = port;
    r.Na = QStringLiteral("%1").arg(na, 4, 16, QLatin1Char('0')).toUpper() + u'H';
    r.Ret = activeNa != 0 && na != activeNa ? QStringLiteral(" ")
            : relay.Count <= 3              ? QStringLiteral("f")
            : (relay.Flags & 0x10)          ? QStringLiteral("a")
                                            : QStringLiteral("f");
    r.Exist = (route & 0x80) ? QStringLiteral("Y") : QStringLiteral("N");
    r.Ia = QString::number(StationImage.AddrIa[size_t(j)]);
    r.PortText = QStringLiteral("Port") + QString::number(port);
    QString path, name;
    if (FindPortProtocolFile(port, path, name)) r.Protocol = name;
    rows << r;
  }
  return true;
}

void RemoveAddressEntry(int j) {
  if (j < 1 || j > MaxAddrEntries) return;
  TAddrFormat f;
  if (!GetAddrFormat(addressModuleId(), f)) return;
  // Must come before the IA is overwritten, or the old address would stay taken in the working
  // list.
  OdeberLogAdresuZPracSeznamu(StationImage.AddrIa[size_t(j)]);
  StationImage.AddrIa[size_t(j)] = quint16((StationImage.AddrRoute[size_t(j)] & f.RouteMask) + 1);
  StationImage.AddrNa[size_t(j)] = 0x8200;
  CompactAddrTable();
  EncodeAddrTable();
}

}  // namespace params
