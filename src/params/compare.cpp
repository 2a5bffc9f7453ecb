/*
 * Compares the configuration image of a station with a record of the network database and writes
 * the differences to a text file. CompareWithDbRecord loads the record through the same global
 * blocks the station's image occupies, moves the result into the Db copies, puts the station back
 * and only then starts the comparison. Each section becomes two lists of names, values and
 * descriptions, which compareParamLists matches; address entries are gathered aside and compared
 * after sorting. Much of the code works on shared globals, so the order of loading, swapping and
 * restoring matters. The remaining functions match a station to its record and take over a
 * record's values.
 */
#include "params/compare.h"

#include <QDir>
#include <algorithm>

#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "core/waits.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"
#include "params/bcstorage.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramformat.h"
#include "params/paramwindowfill.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"

namespace params {

namespace {
using core::Tr;

// Only pads, never cuts: a text longer than the width stays whole, so the widths 50 and 10 are
// minimums.
QString pad(const QString &text, int width) { return text.leftJustified(width, u' '); }
QString line3(const QString &what, const QString &station, const QString &db) {
  return what + u'\t' + station + u'\t' + db;
}

// Shows no message itself and does not ask whether the file is whole, unlike listedModuleFile; 0
// means there is no description to compare by.
int comparedModuleFile() {
  QString name;
  int index = 0;
  return FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], index, true)
             ? index
             : 0;
}

// The module's description file for a listing; 0, after "File not found",
// when it cannot be had.
int listedModuleFile() {
  QString name;
  int index = 0;
  if (FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], index, true))
    return ParFileWhole(index) ? index : 0;
  TellParFileNotFound(name);
  return 0;
}

// Turns one block of the station's image into pairs keyed "<section>.<name>", for instance
// "VF.ADR1". Labels, block configurations and parameters not kept in the record are left out; the
// block configurations come in later through addBcPairs.
void listBlock(const QByteArray &section, int file, TOdkudBuf block, quint16 len, TCompareList &list) {
  list = {};
  TSeznamParametru *f = ParamFile(file);
  if (!f) return;
  list.Add(QString::fromLatin1(section) + QStringLiteral(".DELKA"), QString::number(len));
  for (TEditPar &p : f->Par) {
    if (p.OdkudBuf != block || p.LabelNode != 0 || p.IsBlockConfig() || !p.KeptInRecord()) continue;
    QString text;
    ParamStoreText(p, text);
    // A module id its description does not list: said once, listed as "?".
    if (p.JmenoPar == u"MODUL" && text == u"?") core::ShowError(Tr("ERR - MODUL"));
    list.Add(QString::fromLatin1(section) + u'.' + p.JmenoPar, text);
  }
}

// The record's names carry no section prefix, so compareParamLists looks them up by the bare name.
// An empty description is added for each name to keep the three lists equally long; it also keeps
// plain fields out of the final passes there.
void listDb(network::TDBXML &db, const QByteArray &section, TCompareList &list) {
  list = {};
  db.VyberSeznam(section, list.Names, list.Values);
  for (int i = 0; i < list.Names.size(); ++i) list.Descs << QString();
}

// Block configuration pairs of a section from one side's blocks.
void addBcPairs(const QByteArray &section, int file, int port, const TInfoBC &info, TCompareList &list) {
  const TSeznamParametru *f = ParamFile(file);
  if (!f) return;
  for (const TEditPar &p : f->Par) {
    if (!p.Kontrola || !p.IsBlockConfig() || p.Format == zSpec) continue;
    // The first block with the parameter's type and with the port in the low byte of its sub id is
    // used, and the search stops there, even when that block does not read against its
    // description.
    for (size_t i = 0; i < info.DataBC.size(); ++i) {
      const TStanConfData &found = info.DataBC[i];
      if (found.BcType() != p.BcType || (found.BcSubsId() & 0xFF) != port) continue;
      // Worked on as a copy: cutting off the frame must not change the block in info, which for
      // the station's side is BcInfo itself.
      TStanConfData d = found;
      if (d.Framed()) d.CutOffFrame();
      if (!d.AssignPar(i < info.IdxRam.size() ? info.IdxRam[i] : file, false)) break;
      QStringList pairs;
      d.GetParam1(p.JmenoPar, false, pairs);
      for (const QString &pair : pairs) {
        QString name, value;
        SplitNameValue(pair, name, value);
        if (name.isEmpty()) continue;
        const QString key = QString::fromLatin1(section) + u'.' + name;
        // A name already listed gets the block's value and description instead of a second entry,
        // because the lookups by name expect one entry for each key.
        const int at = list.Find(key);
        if (at < 0) {
          list.Add(key, value, p.Popis);
        } else {
          list.Values[at] = value;
          list.Descs[at] = p.Popis;
        }
      }
      break;
    }
  }
}

// Brings the Czech names to the English ones, so that "základní" on one side and "basic" on the
// other do not count as a difference. Other texts pass unchanged.
QString englishRouteMode(const QString &v) {
  if (v == QStringLiteral("základní")) return QStringLiteral("basic");
  if (v == QStringLiteral("Uzivatel")) return QStringLiteral("User");
  return v;
}

bool insideBlock(const TEditPar &p, int port) {
  // Positions count from 1: a parameter at position 5 with length 2 ends at byte 6 and lies inside
  // only when the block has at least 6 bytes.
  const int end = p.Pozice + p.Delka - 1;
  switch (p.OdkudBuf) {
    case bufModem:
      return end <= StationImage.BasicLength;
    case bufE:
      return end <= StationImage.ExtendedLength;
    case bufCom:
      return port >= 1 && port <= PortConfigBlockCount && end <= StationImage.PortLength[size_t(port)];
  }
  return false;
}

// Splits a name such as "LADR12" into the kind "LADR" and the entry 12. A prefix followed by
// something other than a number from 1 to MaxAddrEntries is no address parameter, and n has a
// meaning only when the result is true.
bool isAddressParam(const QString &name, QString &kind, int &n) {
  for (const char *k : {"ADR", "LADR", "ROUTTAB"}) {
    const QString prefix = QString::fromLatin1(k);
    if (!name.startsWith(prefix)) continue;
    bool ok = false;
    n = name.mid(prefix.size()).toInt(&ok);
    if (ok && n >= 1 && n <= MaxAddrEntries) {
      kind = prefix;
      return true;
    }
  }
  return false;
}

// The rules of one section; True when a line was written.
bool compareParamLists(const QByteArray &section, int file, int port, TCompareList &st, TCompareList &db,
                       QStringList &lines, TAddrSide &stAddr, TAddrSide &dbAddr) {
  // Works in two steps. The description file is walked first, and each parameter handled is
  // removed from both lists; then the entries left over that have a description, which are the
  // block configuration pairs, are compared by name. Address entries give no line here, they only
  // fill stAddr and dbAddr.
  bool diff = false;
  const TSeznamParametru *f = ParamFile(file);
  if (!f) return false;
  const QString prefix = QString::fromLatin1(section) + u'.';
  const bool basicOrExt = section == "VF" || section == "EX";
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  TAddrFormat fmt;
  const bool addrKnown = GetAddrFormat(BasicConfigBlock[ModuleTypeIdByte - 1], fmt);
  auto add = [&](const QString &popis, const QString &s, const QString &d) {
    lines << line3(pad(popis, 50), s, d);
    diff = true;
  };
  for (const TEditPar &p : f->Par) {
    if (!p.Kontrola || p.IsBlockConfig() || p.LabelNode != 0) continue;
    const int si = st.Find(prefix + p.JmenoPar);
    const int di = db.Find(p.JmenoPar);
    if (si < 0 && di < 0) continue;
    const QString sv = si >= 0 ? st.Values[si].trimmed() : QString();
    const QString dv = di >= 0 ? db.Values[di].trimmed() : QString();
    // The positions hold only until the removal, so drop comes last for a parameter; sv and dv are
    // copies and do not depend on it.
    auto drop = [&] {
      if (si >= 0) st.RemoveAt(si);
      if (di >= 0) db.RemoveAt(di);
    };
    QString kind;
    int n = 0;
    if (section == "VF" && isAddressParam(p.JmenoPar, kind, n)) {
      // Without a known address format the entries are dropped unread, and the address comparison
      // later finds nothing for them.
      if (addrKnown) {
        auto put = [&](TAddrSide &side, const QString &value) {
          bool ok = false;
          // A trailing H marks a hexadecimal number: "1AH" and "26" are the same value. A text
          // that is no number leaves the entry at its initial value.
          const uint v = value.endsWith(u'H', Qt::CaseInsensitive) ? value.chopped(1).toUInt(&ok, 16)
                                                                   : value.toUInt(&ok);
          if (!ok) return;
          // IA 70000 is no IA 4464: the entry is left out instead.
          if (v > (kind == u"ROUTTAB" ? 0xFFu : 0xFFFFu)) {
            side.Bad[size_t(n)] = true;
            return;
          }
          // The route entry counts ports from 0 and the side from 1: with a mask of 0x07, the
          // value 0x0A gives 2 and so port 3.
          if (kind == u"ADR")
            side.Na[size_t(n)] = quint16(v);
          else if (kind == u"LADR")
            side.Ia[size_t(n)] = quint16(v);
          else
            side.Port[size_t(n)] = quint8((v & fmt.RouteMask) + 1);
        };
        if (si >= 0) put(stAddr, sv);
        if (di >= 0) put(dbAddr, dv);
      }
      drop();
      continue;
    }
    // EXTCONF never gives a line here; CompareExtConf compares it for the ports against the
    // external configuration.
    const bool ext = p.JmenoPar == u"EXTCONF";
    const bool inside = insideBlock(p, port);
    // A value only the record has is always reported. One the station has counts only when it lies
    // inside the length of the station's block, since bytes past that length are not the
    // station's.
    if (si < 0) {
      if (!ext) add(p.Popis, QStringLiteral("-"), dv);
    } else if (di < 0) {
      if (inside && !ext) add(p.Popis, sv, QStringLiteral("-"));
    } else if (inside) {
      QString a = sv, b = dv;
      if (p.JmenoPar == u"SMERTAB") a = englishRouteMode(a), b = englishRouteMode(b);
      // In the module's sections a parameter of a serial port the module lacks is passed over:
      // with two COM ports, a difference in "BitRateCOM3" is ignored. In port sections comPort is
      // 0, so this never applies.
      const int comPort = basicOrExt ? ComPortOfParam(p.JmenoPar) : 0;
      if (a != b && !ext && !(comPort > com)) add(p.Popis, sv, dv);
    }
    drop();
  }
  // This pass reports pairs that differ or that the record lacks; the next one only those the
  // station lacks, so a differing pair gives one line and not two.
  for (int i = 0; i < st.Names.size(); ++i) {
    if (st.Descs.value(i).isEmpty()) continue;
    const QString key = st.Names[i].mid(prefix.size());
    const int di = db.Find(key);
    if (di < 0)
      add(st.Descs[i], st.Values[i], QStringLiteral("-"));
    else if (st.Values[i].trimmed() != db.Values[di].trimmed())
      add(st.Descs[i], st.Values[i], db.Values[di]);
  }
  for (int i = 0; i < db.Names.size(); ++i) {
    if (db.Descs.value(i).isEmpty()) continue;
    if (st.Find(prefix + db.Names[i]) < 0) add(db.Descs[i], QStringLiteral("-"), db.Values[i]);
  }
  return diff;
}

// The database side's block configurations, keyed as the station's are.
void dbBcPairs(const QByteArray &section, int file, int port, network::TDBXML &db, TCompareList &list) {
  // Loaded into a local record of blocks, so BcInfo keeps the station's blocks for the other side
  // of the comparison.
  TInfoBC info;
  LoadBcFromDb(info, db);
  TCompareList pairs;
  addBcPairs(section, file, port, info, pairs);
  for (int i = 0; i < pairs.Names.size(); ++i) {
    // Cuts off the section and its dot ("VF." is three characters), because the names from listDb
    // have none. The value read through the block then replaces the stored field's text.
    const QString key = pairs.Names[i].mid(section.size() + 1);
    const int at = list.Find(key);
    if (at < 0)
      list.Add(key, pairs.Values[i], pairs.Descs[i]);
    else {
      list.Values[at] = pairs.Values[i];
      list.Descs[at] = pairs.Descs[i];
    }
  }
}

// The protocol name of a port on the database side.
QString dbProtocolName(int port) {
  // The id is read from the record's blocks where the station's module
  // places it: a record of another type is not asked about ports it lacks.
  const quint8 stationModule = BasicConfigBlock[ModuleTypeIdByte - 1];
  // FindPortProtocolFile is called for the global blocks, so the record's blocks take their place
  // for the call. Both swaps must be undone before returning, or the rest of the comparison would
  // run with the sides exchanged.
  std::swap(BasicConfigBlock, DbBasicConfigBlock);
  std::swap(ExtendedConfigBlock, DbExtendedConfigBlock);
  const quint8 dbModule = BasicConfigBlock[ModuleTypeIdByte - 1];
  BasicConfigBlock[ModuleTypeIdByte - 1] = stationModule;
  QString path, name;
  if (!FindPortProtocolFile(port, path, name)) name = QStringLiteral("Unknown");
  // The record's own module type goes back before the blocks are swapped again; otherwise the
  // database copy would keep the station's type.
  BasicConfigBlock[ModuleTypeIdByte - 1] = dbModule;
  std::swap(BasicConfigBlock, DbBasicConfigBlock);
  std::swap(ExtendedConfigBlock, DbExtendedConfigBlock);
  return name;
}
}  // namespace

void TCompareList::Add(const QString &name, const QString &value, const QString &desc) {
  Names << name;
  Values << value;
  Descs << desc;
}

// The three lists are parallel: position i in each belongs to the same parameter, so they may only
// shrink together.
void TCompareList::RemoveAt(int i) {
  Names.removeAt(i);
  Values.removeAt(i);
  Descs.removeAt(i);
}

void ListVfParams(quint16 len, TCompareList &list) {
  // ParamSection is 0 while the module's blocks are listed, and the caller's value is put back
  // afterwards.
  const quint8 section = ParamSection;
  ParamSection = 0;
  listBlock("VF", listedModuleFile(), bufModem, len, list);
  ParamSection = section;
}

void ListExParams(quint16 len, TCompareList &list) {
  const quint8 section = ParamSection;
  ParamSection = 0;
  listBlock("EX", listedModuleFile(), bufE, len, list);
  ParamSection = section;
}

void ListPortParams(int port, quint16 len, TCompareList &list) {
  // Emptied first, so a port whose protocol file cannot be found or is not whole yields an empty
  // list and not that of the port before.
  list = {};
  QString path, name;
  int file = 0;
  if (!FindPortProtocolFile(port, path, name)) return;
  if (!FindOrLoadParFile(path, ProtoParFile, file)) {
    TellParFileNotFound(path);
    return;
  }
  if (!ParFileWhole(file)) return;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  const quint8 section = ParamSection;
  // Ports beyond the serial ones share section 10: on a module with two COM ports, port 2 uses
  // section 2 and port 3 uses section 10.
  ParamSection = port > com ? 10 : quint8(port);
  StationImage.CurrentPort = quint8(port);
  // The switch is off only during the listing, so the texts compared with the record do not depend
  // on the user's setting.
  const bool localTimes = core::ProgramSwitches.RespektovatFormatCasu;
  core::ProgramSwitches.RespektovatFormatCasu = false;
  listBlock("P" + QByteArray::number(port), file, bufCom, len, list);
  core::ProgramSwitches.RespektovatFormatCasu = localTimes;
  ParamSection = section;
}

// An empty setting means the folder TXT, and a relative folder is taken from the program's folder,
// not from the current one. The folder is created here, so that the file can be written into it.
QString DifferenceFilePath() {
  QString dir = core::Settings.Adresare.Sestavy.trimmed();
  if (dir.isEmpty()) dir = QStringLiteral("TXT");
  if (QDir::isRelativePath(dir)) dir = QDir(core::ProgramFolder()).filePath(dir);
  QDir().mkpath(dir);
  return QDir(dir).filePath(QStringLiteral("Rozdily.txt"));
}

QString YesNoText(bool value) { return value ? Tr("Yes") : Tr("No"); }

// Returns three bytes, the most significant first. They stay zero when there is no description
// file or it has no VERZEFW, and bytes past the end of the block stay zero too.
QByteArray GetFirmwareVersion() {
  QByteArray v(3, '\0');
  const int file = comparedModuleFile();
  const TEditPar *p = file ? FindParam(file, QStringLiteral("VERZEFW")) : nullptr;
  if (!p) return v;
  const TConfigBlockBytes &b = p->OdkudBuf == bufE ? ExtendedConfigBlock : BasicConfigBlock;
  for (int i = 0; i < 3 && p->Pozice - 1 + i < BasicConfigBlockSize; ++i)
    v[i] = char(b[size_t(p->Pozice - 1 + i)]);
  // The top bit of the first byte is not counted as part of the version: 0x88 is read as 8.
  v[0] = char(quint8(v[0]) & 0x7F);
  return v;
}

void SetEthernetPortsKnown() {
  if ((BasicConfigBlock[ModuleTypeIdByte - 1] & 0x1F) != 6) {
    StationImage.EthPortsKnown = true;
    return;
  }
  const QByteArray v = GetFirmwareVersion();
  // The bytes are joined into one number so that versions compare in order. The limit 0x80728
  // stands for the bytes 8, 7 and 40; an unreadable version is 0 and so falls below it, which
  // leaves the Ethernet ports out of the comparison.
  const quint32 n = quint32(quint8(v[0])) << 16 | quint32(quint8(v[1])) << 8 | quint8(v[2]);
  StationImage.EthPortsKnown = n >= 0x80728;
}

TTypRetrTab GetRelayTableKind(quint8 moduleId) {
  const int e = FindModuleEntry(moduleId);
  return e >= 1 ? ModuleTable[size_t(e - 1)].TypRetrTab : tabZadna;
}

// The bytes run from the highest to the lowest: 1, 2, 3 give 0x010203, that is 66051. UseDbfValues
// keeps these same three bytes.
quint32 GetImageSerialNumber() {
  return quint32(BasicConfigBlock[8]) << 16 | quint32(BasicConfigBlock[9]) << 8 | BasicConfigBlock[10];
}

// The port is the last digit, accepted only after one of the listed stems, in upper or lower case:
// "BitRateCOM3" gives 3. Names without a final digit from 1 to 9 give 0.
int ComPortOfParam(const QString &name) {
  if (name.size() < 2) return 0;
  const QChar last = name.back();
  if (last < u'1' || last > u'9') return 0;
  const QString stem = name.chopped(1).toUpper();
  for (const char *s : {"SoftFunkceCOM", "VysToutCOM", "PotvrzVFCOM", "KontrolaVFCOM", "ZabezVFCOM",
                        "OpravVFCOM", "BitRateCOM", "ParityCOM", "DataBitsCOM", "StopBitsCOM", "RizeniCOM",
                        "TypCOM", "PEVIXActiveCOM2", "IdleCOM2"})
    if (stem == QString::fromLatin1(s).toUpper()) return last.digitValue();
  return 0;
}

void SortAddressEntries(TAddrSide &side) {
  QStringList rows;
  // Entries with address 0, 0x8200 or 0xFFFF and those marked Bad are left out, so the two sides
  // need not use the same positions for the same addresses.
  for (int i = 1; i <= MaxAddrEntries; ++i) {
    const quint16 na = side.Na[size_t(i)];
    if (na == 0 || na == 0x8200 || na == 0xFFFF || side.Bad[size_t(i)]) continue;
    // Each number is padded to five digits, enough for 65535, so sorting the texts sorts by port,
    // then network address, then interface address: 00009 comes before 00010, while "9" would come
    // after "10".
    rows << QStringLiteral("%1 %2 %3")
                .arg(side.Port[size_t(i)], 5, 10, QLatin1Char('0'))
                .arg(na, 5, 10, QLatin1Char('0'))
                .arg(side.Ia[size_t(i)], 5, 10, QLatin1Char('0'));
  }
  rows.sort();
  // Cleared before refilling, which also resets the Bad marks; the kept rows are then numbered
  // from 1 without gaps.
  side = {};
  for (int i = 0; i < rows.size(); ++i) {
    const QStringList f = rows[i].split(u' ');
    side.Port[size_t(i + 1)] = quint8(f[0].toUInt());
    side.Na[size_t(i + 1)] = quint16(f[1].toUInt());
    side.Ia[size_t(i + 1)] = quint16(f[2].toUInt());
  }
}

// Expects both sides sorted by SortAddressEntries: within a port the first entry is compared with
// the first, the second with the second and so on. With three entries in the station and two in
// the record, two pairs are compared and the third entry is listed against "-".
void CompareAddressEntries(const TAddrSide &station, const TAddrSide &db, QStringList &lines) {
  auto na = [](quint16 v, int port) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper() +
           QStringLiteral("(Port=%1)").arg(port);
  };
  auto ia = [](quint16 v, int port) { return QStringLiteral("%1(Port=%2)").arg(v).arg(port); };
  const QString dash = QStringLiteral("-");
  for (int port = 1; port <= PortConfigBlockCount; ++port) {
    QList<int> s, d;
    for (int i = 1; i <= MaxAddrEntries; ++i) {
      if (station.Na[size_t(i)] != 0 && station.Port[size_t(i)] == port) s << i;
      if (db.Na[size_t(i)] != 0 && db.Port[size_t(i)] == port) d << i;
    }
    const int both = int(qMin(s.size(), d.size()));
    for (int k = 0; k < both; ++k) {
      const int a = s[k], b = d[k];
      if (station.Na[size_t(a)] != db.Na[size_t(b)])
        lines << line3(Tr("Network address"), na(station.Na[size_t(a)], port), na(db.Na[size_t(b)], port));
      if (station.Ia[size_t(a)] != db.Ia[size_t(b)])
        lines << line3(Tr("Interface address"), ia(station.Ia[size_t(a)], port), ia(db.Ia[size_t(b)], port));
    }
    for (int k = both; k < s.size(); ++k) {
      lines << line3(Tr("Network address"), na(station.Na[size_t(s[k])], port), dash);
      lines << line3(Tr("Interface address"), ia(station.Ia[size_t(s[k])], port), dash);
    }
    for (int k = both; k < d.size(); ++k) {
      lines << line3(Tr("Network address"), dash, na(db.Na[size_t(d[k])], port));
      lines << line3(Tr("Interface address"), dash, ia(db.Ia[size_t(d[k])], port));
    }
  }
}

bool CompareStationWithDb(network::TDBXML &db, QStringList &lines) {
  lines.clear();
  const int file = comparedModuleFile();
  if (!file) return false;
  bool diff = false;
  TAddrSide stAddr, dbAddr;
  TCompareList st, dbl;

  // Both listings empty their list before filling it, so the block configuration pairs have to be
  // added after them.
  ListVfParams(StationImage.BasicLength, st);
  listDb(db, "VF", dbl);
  addBcPairs("VF", file, 0, BcInfo, st);
  dbBcPairs("VF", file, 0, db, dbl);
  diff |= compareParamLists("VF", file, 0, st, dbl, lines, stAddr, dbAddr);

  ListExParams(StationImage.ExtendedLength, st);
  listDb(db, "EX", dbl);
  diff |= compareParamLists("EX", file, 0, st, dbl, lines, stAddr, dbAddr);

  // Only the VF section fills the two address sides, so they are complete here. Their differences
  // are seen from the growing number of lines, as CompareAddressEntries returns nothing.
  SortAddressEntries(stAddr);
  SortAddressEntries(dbAddr);
  const int before = int(lines.size());
  CompareAddressEntries(stAddr, dbAddr, lines);
  diff |= lines.size() > before;

  // Must run before the ports are counted: EthPortsKnown decides whether the Ethernet ports are
  // compared, here and later in CompareExtConf.
  SetEthernetPortsKnown();
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  const int ports = qMin(PortConfigBlockCount, StationImage.EthPortsKnown ? com + eth : com);
  for (int n = 1; n <= ports; ++n) {
    QString path, stName;
    if (!FindPortProtocolFile(n, path, stName)) continue;
    const QString dbName = dbProtocolName(n);
    // Parameters of two different protocols have no common description to be matched by, so only
    // the two protocol names are reported for such a port.
    if (stName != dbName) {
      lines << line3(pad(Tr("Port protocol ") + QString::number(n), 50), pad(stName, 10), pad(dbName, 10));
      diff = true;
      continue;
    }
    int protoFile = 0;
    // The port's parameters cannot be compared: said, not left out unseen;
    // part of a protocol would list the rest as missing on the station's side.
    if (!FindOrLoadParFile(path, ProtoParFile, protoFile)) {
      TellParFileNotFound(path);
      continue;
    }
    if (!ParFileWhole(protoFile)) continue;
    const QByteArray section = "P" + QByteArray::number(n);
    ListPortParams(n, StationImage.PortLength[size_t(n)], st);
    listDb(db, section, dbl);
    addBcPairs(section, protoFile, n, BcInfo, st);
    dbBcPairs(section, protoFile, n, db, dbl);
    diff |= compareParamLists(section, protoFile, n, st, dbl, lines, stAddr, dbAddr);
  }
  return diff;
}

void CompareRelayTables(QStringList &lines) {
  if (GetRelayTableKind(BasicConfigBlock[ModuleTypeIdByte - 1]) == tabZadna) return;
  const TRelayRec &s = StationImage.RelayTables[1];
  const TRelayRec &d = StationImage.DbRelayTables[1];
  // With different lengths the function stops after this one line; neither the content nor the
  // automatic flag is compared.
  if (s.Count != d.Count) {
    lines << line3(pad(Tr("Retr. table length"), 50), pad(QString::number(s.Count), 10),
                   pad(QString::number(d.Count), 10));
    return;
  }
  // Data is used from index 1, so the Count bytes of the table are those from 1 to Count.
  if (s.Count != 0 && !std::equal(s.Data.begin() + 1, s.Data.begin() + 1 + s.Count, d.Data.begin() + 1))
    lines << Tr("Relay table content");
  if ((s.Flags ^ d.Flags) & 0x10)
    lines << line3(pad(Tr("Automatic table"), 50), pad(YesNoText(s.Flags & 0x10), 10),
                   pad(YesNoText(d.Flags & 0x10), 10));
}

void CompareRoutingTables(QStringList &lines) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  for (int n = 1; n <= qMin(PortConfigBlockCount, com + eth); ++n) {
    bool ext = false;
    // A port for which no protocol position is found is passed over, whatever its tables hold.
    if (GetPortProtocolPos(n, ext) == 0) continue;
    const TDataST1 &s = StationImage.RouteTables[size_t(n)];
    const TDataST1 &d = StationImage.DbRouteTables[size_t(n)];
    if (s.Delka != d.Delka) {
      lines << line3(pad(Tr("Port routing table length ") + QString::number(n), 50),
                     pad(QString::number(s.Delka), 10), pad(QString::number(d.Delka), 10));
      // Routing differences are kept in a flag of their own, apart from the result of the other
      // comparisons; CompareAndReport clears it before the run.
      DbStoreState().RoutingDifferencesFound = true;
    } else if (s.Delka != 0 &&
               !std::equal(s.Data.begin() + 1, s.Data.begin() + 1 + s.Delka, d.Data.begin() + 1)) {
      lines << Tr("Routing table content");
      DbStoreState().RoutingDifferencesFound = true;
    }
  }
}

void CompareExtConf(network::TDBXML &db, network::TDBXML *extConf, QStringList &lines) {
  if (!extConf || !extConf->Active() || !db.Active()) return;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  const int ports = qMin(PortConfigBlockCount, StationImage.EthPortsKnown ? com + eth : com);
  for (int n = 1; n <= ports; ++n) {
    const QByteArray section = "P" + QByteArray::number(n);
    const QString theirs = extConf->GetPol(section, "EXTCONF");
    // A field on both sides is reported when the texts differ. One that only the record has gives
    // no line, and one missing in the record is reported only when the external configuration
    // holds a text.
    if (db.PolExist(section, "EXTCONF")) {
      if (extConf->PolExist(section, "EXTCONF") && db.GetPol(section, "EXTCONF") != theirs)
        lines << Tr("Difference in data of external configuration (port) ") + QString::number(n);
    } else if (!theirs.isEmpty()) {
      lines << Tr("Data of external configuration (port) are missing in database ") + QString::number(n);
    }
  }
}

bool CompareAndReport(network::TDBXML &db, network::TDBXML *extConf) {
  core::ShowWait(Tr("Compare with DBF ..."));
  QStringList lines;
  // Cleared before the comparisons, since CompareRoutingTables only sets it and a result of an
  // earlier run would remain.
  DbStoreState().RoutingDifferencesFound = false;
  bool diff = CompareStationWithDb(db, lines);
  int before = int(lines.size());
  CompareRelayTables(lines);
  diff |= lines.size() > before;
  CompareRoutingTables(lines);
  before = int(lines.size());
  CompareExtConf(db, extConf, lines);
  diff |= lines.size() > before;
  core::HideWait();

  QByteArray text;
  for (const QString &l : lines) text += core::ToCp1250(l) + "\r\n";
  // A differing station password is listed here: the owner's alone.
  if (!core::WriteFileSafely(DifferenceFilePath(), text, nullptr, true))
    core::ShowError(Tr("Error by saving \"Rozdily.txt\"."));
  DbStoreState().DifferencesFound = diff;
  // With nothing listed both flags are false, so they never announce differences that the file
  // does not show.
  if (text.isEmpty()) DbStoreState().DifferencesFound = DbStoreState().RoutingDifferencesFound = false;
  return diff || DbStoreState().RoutingDifferencesFound || !text.isEmpty();
}

bool CompareWithDbRecord(network::TDBXML &db, int rec, network::TDBXML *extConf) {
  if (rec <= 0) return false;
  // Loading the record overwrites the global image, so the station's state is kept whole before
  // it, together with the mark of where the image came from.
  const TImageSnapshot station = TakeImageSnapshot();
  const bool fromRecord = DbStoreState().ImageFromRecord;
  db.First();
  // Records count from 1 and First already stands on record 1: record 3 is two moves further.
  db.MoveBy(rec - 1);
  int module = 0;
  if (!db.GetModuleId(module)) module = 0;
  // A type the module table lacks has no parameters to compare: only the
  // type is reported, as for a record without one.
  const bool hasModule = module > 0 && module <= 0xFF && FindModuleEntry(quint32(module)) > 0;
  if (hasModule) {
    // Emptied before loading, so that a table the record does not hold is not taken over from the
    // station.
    StationImage.RelayTables = {};
    StationImage.RouteTables = {};
    LoadImageFromDb(db, false, nullptr);
  }
  // The record's side into the database copies, then the station back.
  DbBasicConfigBlock = BasicConfigBlock;
  DbExtendedConfigBlock = ExtendedConfigBlock;
  DbPortConfigBlocks = PortConfigBlocks;
  // Taken before the restore, which brings back the station's StationImage as a whole. The Db
  // lengths and tables are set after it for the same reason: set earlier, they would be
  // overwritten.
  const TProm98 loaded = StationImage;
  RestoreImageSnapshot(station);
  DbStoreState().ImageFromRecord = fromRecord;
  StationImage.DbBasicLength = loaded.BasicLength;
  StationImage.DbExtendedLength = loaded.ExtendedLength;
  StationImage.DbPortLength = loaded.PortLength;
  StationImage.DbRouteTables = loaded.RouteTables;
  StationImage.DbRelayTables = loaded.RelayTables;

  bool answer = hasModule && CompareAndReport(db, extConf);
  if (!hasModule) {
    // The single line gives the station's type and the record's; a record without a readable type
    // shows 0.
    const QByteArray text =
        core::ToCp1250(
            QStringLiteral("Modul \t%1\t%2").arg(BasicConfigBlock[ModuleTypeIdByte - 1]).arg(module)) +
        "\r\n";
    if (!core::WriteFileSafely(DifferenceFilePath(), text, nullptr, true))
      core::ShowError(Tr("Error by saving \"Rozdily.txt\"."));
    DbStoreState().DifferencesFound = true;
    answer = true;
  }
  return answer;
}

// The addresses come in the order of the image's entries. For 0, 0x8200 and 0xFFFF the list is
// empty, so unused entries are not matched with one another.
QList<quint16> ImageIasOfNa(quint16 na) {
  QList<quint16> ias;
  for (int i = 1; i <= MaxAddrEntries; ++i)
    if (StationImage.AddrNa[size_t(i)] == na && na != 0 && na != 0x8200 && na != 0xFFFF)
      ias << StationImage.AddrIa[size_t(i)];
  return ias;
}

// Found is true only when record rec itself shares an interface address with the station. A record
// found by the search gives its number in pos but leaves found false; pos 0 means that no record
// fits.
void FindDbRecordByAddresses(int rec, bool &found, int &pos) {
  const QList<quint16> own = ImageIasOfNa(network::Net().ActiveNa);
  const auto shares = [&own](int n) {
    for (quint16 ia : network::Stations().Station(n).Ias)
      if (own.contains(ia)) return true;
    return false;
  };
  found = false;
  pos = 0;
  if (own.isEmpty()) return;
  const int count = network::Net().DbStationCount;
  if (rec >= 1 && rec <= count && shares(rec)) {
    found = true;
    pos = rec;
    return;
  }
  for (int n = 1; n <= count; ++n)
    if (shares(n)) {
      pos = n;
      return;
    }
}

// Either Matched names the one record, or Count says how many candidates Rec1 and Rec2 offer. When
// the serial number belongs to record 7 while record 4 is current and uni is false, the answer is
// Count 2 with 4 and 7. All zero means nothing fits.
TDbMatch DecideDbMatch(int currentStation, bool uni) {
  TDbMatch m;
  const int count = network::Net().DbStationCount;
  int s = core::FindStationBySn(qint32(GetImageSerialNumber()));
  // A station past the stored records has no record to compare with, so it is treated as if the
  // serial number were not found.
  if (s > count) s = 0;
  bool found = false;
  int k = 0;
  if (s == 0) {
    FindDbRecordByAddresses(1, found, k);
    if (k > 0) m.Count = 1, m.Rec1 = k;
  } else if (uni) {
    // Record s is tried first, so it is matched even when an earlier record shares one of its
    // addresses. Another record with a shared address makes two candidates; with none at all, s
    // remains as the only one.
    FindDbRecordByAddresses(s, found, k);
    if (k == s)
      m.Matched = s;
    else if (k > 0)
      m.Count = 2, m.Rec1 = k, m.Rec2 = s;
    else
      m.Count = 1, m.Rec1 = s;
  } else if (currentStation == s || currentStation > count) {
    m.Matched = s;  // a temporary station beyond the records takes its serial number's record
  } else {
    m.Count = 2, m.Rec1 = currentStation, m.Rec2 = s;
  }
  return m;
}

void UseDbfValues() {
  // Copying the whole block would also replace the serial number, so the station's bytes 8 to 10
  // are saved and written back. The Db copies must have been filled by CompareWithDbRecord before;
  // BcInfo is not changed here.
  const std::array<quint8, 3> serial{BasicConfigBlock[8], BasicConfigBlock[9], BasicConfigBlock[10]};
  BasicConfigBlock = DbBasicConfigBlock;
  std::copy(serial.begin(), serial.end(), BasicConfigBlock.begin() + 8);
  ExtendedConfigBlock = DbExtendedConfigBlock;
  PortConfigBlocks = DbPortConfigBlocks;
  TProm98 &im = StationImage;
  im.BasicLength = im.DbBasicLength;
  im.ExtendedLength = im.DbExtendedLength;
  im.PortLength = im.DbPortLength;
  im.RouteTables = im.DbRouteTables;
  im.RelayTables = im.DbRelayTables;
}

}  // namespace params
