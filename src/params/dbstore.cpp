#include "params/dbstore.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <utility>

#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/waits.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/addrtable.h"
#include "params/bcstorage.h"
#include "params/compare.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramformat.h"
#include "params/portprotocol.h"
#include "params/protocolchoice.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"

namespace params {

namespace {
using core::Tr;

void fail(QString *error, const QString &text) {
  if (error) *error = text;
}

// Parameters met while storing whose value has no text that reads back.
struct TKeptValues {
  int depth = 0;
  bool show = true;
  QStringList names;
};

TKeptValues &keptValues() {
  static TKeptValues values;
  return values;
}

// One field per description of the block that ends inside it, its value as
// stored text. The record is stamped only when a value really changes (the
// station clock parameters do not count).
void writeSection(network::TDBXML &db, const QByteArray &section, int file, TOdkudBuf block, quint16 len) {
  QList<QPair<QByteArray, QString>> fields;
  bool changed = false;
  for (TEditPar &par : ParamFile(file)->Par) {
    if (par.OdkudBuf != block || par.LabelNode != 0 || par.IsBlockConfig() || !par.KeptInRecord()) continue;
    if (par.Pozice + par.Delka - 1 > len) continue;
    QString text;
    ParamStoreText(par, text);
    const QByteArray name = par.JmenoPar.toLatin1();
    if (text == u"?" && par.Format != zText) {
      keptValues().names << QString::fromLatin1(section + '.' + name);
      const QString stored = db.GetPol(section, name);
      if (!db.PolExist(section, name) || stored == u"?") continue;
      text = stored;
    }
    if (name != "CAS1" && name != "CAS4" && name != "CAS7" &&
        (!db.PolExist(section, name) || db.GetPol(section, name) != text))
      changed = true;
    fields.append({name, text});
  }
  // The section's block configuration fields are not parameters of the
  // block: a rewrite keeps them as they are.
  QStringList names, values;
  db.VyberSeznam(section, names, values);
  QList<QPair<QByteArray, QString>> kept;
  for (qsizetype i = 0; i < names.size(); ++i)
    if (IsBcStoreField(file, names[i])) kept.append({names[i].toLatin1(), values[i]});
  // A caller that stamps nothing (a bulk rewrite) keeps it so.
  const bool stamp = network::DbStampOnChange;
  network::DbStampOnChange = stamp && changed;
  db.DelSekce(section);
  db.SetPol(section, "DELKA", QString::number(len));
  for (const auto &[name, text] : std::as_const(fields)) db.SetPol(section, name, text);
  network::DbStampOnChange = false;
  for (const auto &[name, text] : std::as_const(kept)) db.SetPol(section, name, text);
  network::DbStampOnChange = stamp;
}

// A description that stopped at an error would rewrite the section with
// only the fields read before it.
bool wholeFile(int file, QString *error) {
  const TSeznamParametru *f = ParamFile(file);
  if (!f || !f->Chyba) return true;
  fail(error, ParSyntaxErrorText(f->ErrorAt));
  return false;
}

bool sameBytes(const quint8 *a, const quint8 *b, int n) { return std::equal(a, a + n, b); }

bool sameRelayTable(const TRelayRec &a, const TRelayRec &b) {
  return a.Flags == b.Flags && a.Count == b.Count &&
         sameBytes(a.Data.data() + 1, b.Data.data() + 1, qMin<int>(a.Count, int(a.Data.size()) - 1));
}

bool sameRouteTable(const TDataST1 &a, const TDataST1 &b) {
  return a.Delka == b.Delka && sameBytes(a.Data.data() + 1, b.Data.data() + 1, qMin<int>(a.Delka, 255));
}

// Which parts of the image differ from what the target record holds: the
// record is loaded into the image aside and compared. A record of another
// module differs everywhere.
struct TChangedParts {
  bool Vf = true, Ex = true, Relay = true, Routing = true;
  std::array<bool, PortConfigBlockCount + 1> Port{};
};

TChangedParts changedParts(network::TDBXML &target) {
  TChangedParts c;
  c.Port.fill(true);
  // The relay table goes into the record's own list: the entries of the
  // other network addresses stay as they are.
  const QList<QByteArray> routes = RoutingTableList;
  LoadRecordTables(target);
  ValidateRelayRecords();
  RoutingTableList = routes;
  // Only an image loaded from a record is compared with it; a station's is
  // stored whole.
  int module = 0;
  if (!DbStoreState().ImageFromRecord || !target.GetModuleId(module) || module == 0 ||
      module != BasicConfigBlock[ModuleTypeIdByte - 1])
    return c;
  const TImageSnapshot edited = TakeImageSnapshot();
  const QList<QByteArray> relays = RelayTableList;
  const bool shown = core::ProgramSwitches.PovolitHlaseni;
  core::ProgramSwitches.PovolitHlaseni = false;
  // A record without a relay record of its own gets the default table, not
  // the edited one that the loading would otherwise keep.
  StationImage.RelayTables[1] = {};
  const bool loaded = LoadImageFromDb(target, true, nullptr);
  core::ProgramSwitches.PovolitHlaseni = shown;
  const TImageSnapshot stored = TakeImageSnapshot();
  RestoreImageSnapshot(edited);
  RelayTableList = relays;
  RoutingTableList = routes;
  if (!loaded) return c;
  const TProm98 &e = edited.StationImage, &s = stored.StationImage;
  c.Vf = e.BasicLength != s.BasicLength ||
         !sameBytes(edited.BasicConfigBlock.data(), stored.BasicConfigBlock.data(), e.BasicLength);
  c.Ex = e.ExtendedLength != s.ExtendedLength ||
         !sameBytes(edited.ExtendedConfigBlock.data(), stored.ExtendedConfigBlock.data(), e.ExtendedLength);
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  for (int n = 1; n <= PortConfigBlockCount; ++n) {
    const int len = qMin<int>(e.PortLength[size_t(n)], PortConfigBlockSize);
    // A port's protocol id lives in the basic or extended block.
    c.Port[size_t(n)] = c.Vf || c.Ex || e.PortLength[size_t(n)] != s.PortLength[size_t(n)] ||
                        !sameBytes(edited.PortConfigBlocks[size_t(n - 1)].data(),
                                   stored.PortConfigBlocks[size_t(n - 1)].data(), len);
  }
  c.Relay = !sameRelayTable(e.RelayTables[1], s.RelayTables[1]);
  c.Routing = false;
  for (int n = 1; n <= qMin(com + eth, PortConfigBlockCount); ++n)
    if (!sameRouteTable(e.RouteTables[size_t(n)], s.RouteTables[size_t(n)])) c.Routing = true;
  return c;
}
}  // namespace

TDbStoreState &DbStoreState() {
  static TDbStoreState state;
  return state;
}

TKeptValuesReport::TKeptValuesReport(bool show) {
  TKeptValues &k = keptValues();
  if (k.depth++ == 0) k.show = show;
}

TKeptValuesReport::~TKeptValuesReport() {
  TKeptValues &k = keptValues();
  if (--k.depth > 0 || k.names.isEmpty()) return;
  const QString text = Tr("The value of these parameters is not one their description knows; the database "
                          "keeps what it held: ") +
                       k.names.join(QStringLiteral(", "));
  k.names.clear();
  core::CoreLog(text);
  if (k.show) core::ShowWarning(text);
}

bool SaveVfExToDb(network::TDBXML &db, quint16 lenVf, quint16 lenEx, QString *error, bool vf, bool ex) {
  const TKeptValuesReport report;
  QString name;
  int file = 0;
  const bool found =
      FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], file, true);
  if (!found) {
    fail(error, Tr("File not found ") + name + u'.');
    return false;
  }
  if (!wholeFile(file, error)) return false;
  const quint8 section = ParamSection;
  ParamSection = 0;
  if (vf) writeSection(db, "VF", file, bufModem, lenVf);
  if (ex) writeSection(db, "EX", file, bufE, lenEx);
  ParamSection = section;
  return true;
}

bool SavePortParamsToDb(network::TDBXML &db, int port, quint16 len, QString *error) {
  const TKeptValuesReport report;
  if (port < 1 || port > PortConfigBlockCount) return false;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  QString path, protocol;
  if (!FindPortProtocolFile(port, path, protocol)) {
    fail(error, Tr("File not found ") + QStringLiteral("LISTCOM.PAR") + u'.');
    return false;
  }
  int file = 0;
  if (!FindOrLoadParFile(path, ProtoParFile, file)) {
    fail(error, Tr("File not found ") + path + u'.');
    return false;
  }
  if (!wholeFile(file, error)) return false;
  const quint8 section = ParamSection;
  ParamSection = port > com ? 10 : quint8(port);
  StationImage.CurrentPort = quint8(port);
  // Port times are stored in one fixed form, whatever the system's.
  const bool localTimes = core::ProgramSwitches.RespektovatFormatCasu;
  core::ProgramSwitches.RespektovatFormatCasu = false;
  writeSection(db, "P" + QByteArray::number(port), file, bufCom, len);
  core::ProgramSwitches.RespektovatFormatCasu = localTimes;
  ParamSection = section;
  return true;
}

static TTableStores &tableStores() {
  static TTableStores stores;
  return stores;
}

const TTableStores &CurrentTableStores() { return tableStores(); }
void SetTableStores(TTableStores stores) { tableStores() = std::move(stores); }

bool SaveImageToDb(bool postIt, network::TDBXML &target, network::TDBXML *extConf, QString *error) {
  const TKeptValuesReport report;
  // Only what differs from the record is rewritten, so an unchanged save
  // leaves the record (and its time stamp) as it was.
  const TChangedParts changed = changedParts(target);
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  for (int n = 1; n <= qMin(com + eth, PortConfigBlockCount); ++n) {
    const QByteArray section = "P" + QByteArray::number(n);
    // An empty extended configuration was not read (or the port's protocol
    // has none): the record's stays, whatever protocol the record gives the
    // port, so one prepared for another protocol is not lost. Only one of
    // the port's own protocol goes into the extended database, which a
    // write sends to the station. The user empties it in the record itself
    // (initial parameters), which leaves nothing to keep.
    quint16 recordProtocol = 0;
    const bool sameProtocol =
        !target.GetProtoId(n, com, eth, recordProtocol) || recordProtocol == GetPortProtocolId(n);
    if (extConf && sameProtocol && extConf->GetPol(section, "EXTCONF").isEmpty()) {
      const QString kept = target.GetPol(section, "EXTCONF");
      if (!kept.isEmpty()) extConf->SetPol(section, "EXTCONF", kept);
    }
    const QString keptHere = target.GetPol(section, "EXTCONF");
    QString ext = extConf ? extConf->GetPol(section, "EXTCONF") : keptHere;
    if (ext.isEmpty()) ext = keptHere;
    if (changed.Port[size_t(n)]) {
      if (!SavePortParamsToDb(target, n, StationImage.PortLength[size_t(n)], error)) return false;
      // Put back after the rewrite; a stamp only when it really changed.
      const bool stamp = network::DbStampOnChange;
      network::DbStampOnChange = stamp && ext != keptHere;
      if (!ext.isEmpty()) target.SetPol(section, "EXTCONF", ext);
      network::DbStampOnChange = stamp;
    } else if (!ext.isEmpty() && ext != keptHere) {
      target.SetPol(section, "EXTCONF", ext);
    }
  }
  if ((changed.Vf || changed.Ex) && !SaveVfExToDb(target, StationImage.BasicLength,
                                                  StationImage.ExtendedLength, error, changed.Vf, changed.Ex))
    return false;
  SaveBcToDb(target);
  const TTableStores &stores = tableStores();
  if (changed.Relay && stores.SaveRelayTable &&
      core::ModuleHasRouteTable(BasicConfigBlock[ModuleTypeIdByte - 1]))
    stores.SaveRelayTable(target);
  if (changed.Routing && stores.SaveRoutingTables) stores.SaveRoutingTables(target);
  // The caller shows why: the database does not.
  if (postIt && !target.Post(error)) return false;
  return true;
}

bool SaveVfExToMatchedRecord(QString *error) {
  const quint16 rec = DbStoreState().MatchedDbStation;
  if (rec == 0) return true;
  network::TDBXML &db = network::Dbf1;
  db.First();
  db.MoveBy(rec - 1);
  if (!SaveVfExToDb(db, StationImage.BasicLength, StationImage.ExtendedLength, error)) return false;
  return db.Post(error);  // the caller shows why
}

bool CompleteDbRecordDefaults(network::TDBXML &db, bool &changed, QString *error) {
  changed = false;
  int module = 0;
  if (!db.GetModuleId(module) || module == 0) return true;
  // A module no entry lists would be completed as another module, dropping
  // the record's own parameters: it is left as it is.
  if (module < 0 || module > 0xFF || FindModuleEntry(quint32(module)) == 0) {
    core::CoreLog(Tr("Unknown module") + QStringLiteral(" %1: ").arg(module) +
                  db.GetPol("ZM", "NAZEV").trimmed());
    return true;
  }
  QStringList missing;
  const TImageSnapshot kept = TakeImageSnapshot();
  const bool fromRecord = DbStoreState().ImageFromRecord;
  if (!LoadImageFromDb(db, false, &missing)) {
    RestoreImageSnapshot(kept);
    DbStoreState().ImageFromRecord = fromRecord;
    return true;  // the loader has said why; the record is left as it is
  }
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  // Only the basic, extended and serial-port sections are completed here.
  const auto completedHere = [com](const QString &m) {
    if (m.startsWith(u"VF:") || m.startsWith(u"EX:")) return true;
    const int port = m.mid(1, m.indexOf(u':') - 1).toInt();
    return m.startsWith(u'P') && port >= 1 && port <= com;
  };
  bool ok = true;
  if (std::any_of(missing.cbegin(), missing.cend(), completedHere)) {
    changed = true;
    for (int n = 1; n <= qMin(com, PortConfigBlockCount) && ok; ++n) {
      const QByteArray section = "P" + QByteArray::number(n);
      const QString ext = db.GetPol(section, "EXTCONF");
      ok = SavePortParamsToDb(db, n, StationImage.PortLength[size_t(n)], error);
      if (!ext.isEmpty()) db.SetPol(section, "EXTCONF", ext);
    }
    ok = ok && SaveVfExToDb(db, StationImage.BasicLength, StationImage.ExtendedLength, error);
  }
  RestoreImageSnapshot(kept);
  DbStoreState().ImageFromRecord = fromRecord;
  return ok;
}

int CheckConfigurationDatabase(network::TDBXML &db, QString *error) {
  const TKeptValuesReport report;
  core::ShowWait(Tr("Configuration database checking..."));
  int completed = 0;
  for (db.First(); !db.Eof(); db.Next()) {
    bool changed = false;
    if (!CompleteDbRecordDefaults(db, changed, error) || !changed) continue;
    if (!db.Post()) {
      core::HideWait();
      fail(error, Tr("Network database not saved."));
      return -1;
    }
    ++completed;
    QCoreApplication::processEvents();
  }
  core::HideWait();
  return completed;
}

QString CoordStoreText(const QString &shown) {
  // An empty masked edit holds only its literals: no position.
  if (!std::any_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isLetterOrNumber(); })) return {};
  return (shown.mid(0, 2) + u'.' + shown.mid(3, 2) + u'.' + shown.mid(6, 3).trimmed()).trimmed();
}

bool DateStoreAllowed(const QString &text) {
  const QString t = text.trimmed();
  return t.indexOf(u'.') > 0 && !t.endsWith(u"0000");
}

namespace {
// The NA of a cell: up to four hex digits with an optional "H"; empty for
// none. False for any other text.
bool addressNa(const QString &cell, quint16 &na) {
  QString t = cell.trimmed();
  if (t.endsWith(u'H', Qt::CaseInsensitive)) t.chop(1);
  na = 0;
  if (t.isEmpty()) return !cell.trimmed().endsWith(u'H', Qt::CaseInsensitive);
  bool ok = false;
  na = quint16(t.toUInt(&ok, 16));
  return ok && t.size() <= 4;
}

bool noAddress(quint16 na) { return na == 0x0000 || na == 0x8200 || na == 0xFFFF; }

// A 16-bit IA, decimal or hex with "H".
bool addressIa(const QString &cell, quint16 *ia = nullptr) {
  QString t = cell.trimmed();
  const bool hex = t.endsWith(u'H', Qt::CaseInsensitive);
  if (hex) t.chop(1);
  bool ok = false;
  const uint v = t.toUInt(&ok, hex ? 16 : 10);
  if (ia) *ia = ok && v <= 0xFFFF ? quint16(v) : 0;
  return ok && v <= 0xFFFF;
}

// The IAs of network Na that the other records of the database hold.
QList<quint16> otherRecordsIas(network::TDBXML &db, quint16 na) {
  QList<quint16> ias;
  const auto here = db.GetBookmark();
  const int current = db.StationIndex();
  for (db.First(); !db.Eof(); db.Next()) {
    if (db.StationIndex() == current) continue;
    std::array<network::TSevatAddrRead, MaxAddrEntries> read{};
    db.GetSevatAddrs(MaxAddrEntries, read.data());
    for (const network::TSevatAddrRead &a : read)
      if (a.Ok && a.NA == na) ias << a.IA;
  }
  db.GotoBookmark(here);
  return ias;
}

// The IA of a grid row while its NA is Na, 0 otherwise.
quint16 rowIaIn(const TDbAddressRow &r, quint16 na) {
  quint16 rowNa = 0, ia = 0;
  return addressNa(r.Na, rowNa) && rowNa == na && addressIa(r.Ia, &ia) ? ia : 0;
}

bool addressPort(const QString &cell, int &port) {
  bool ok = false;
  port = cell.trimmed().toInt(&ok);
  return ok && port >= 1 && port <= PortConfigBlockCount;
}
}  // namespace

QString DbAddressCellRefusal(const TDbAddressRow &row, int col) {
  quint16 na = 0;
  const bool isAddress = addressNa(row.Na, na) && !noAddress(na);
  switch (col) {
    case 0:
      return addressNa(row.Na, na) ? QString()
                                   : Tr("Network address out of range.") + u' ' + row.Na.trimmed();
    case 1:
      if (row.Ia.trimmed().isEmpty())
        return isAddress ? Tr("Interface address") + Tr(" is empty.") : QString();
      return addressIa(row.Ia) ? QString() : Tr("Interface address out of range.") + u' ' + row.Ia.trimmed();
    case 2: {
      int port = 0;
      if (row.Port.trimmed().isEmpty()) return isAddress ? Tr("Port") + Tr(" is empty.") : QString();
      return addressPort(row.Port, port) ? QString() : Tr("Port out of range.") + u' ' + row.Port.trimmed();
    }
    default:
      return {};
  }
}

bool SaveDbAddressRows(network::TDBXML &db, QList<TDbAddressRow> &rows, const QList<TDbAddressRow> &shown,
                       QString *error) {
  struct Write {
    qsizetype Row;
    int Entry;
    bool New, Remove;
  };
  QList<Write> writes;
  // An IA of the active network that another station holds is refused, as
  // the address dialog refuses it; what is stored goes into the dialog's
  // list of used IAs as well (old IA, new IA; 0 for none).
  const quint16 activeNa = network::Net().ActiveNa;
  const QList<quint16> others = otherRecordsIas(db, activeNa);
  QList<std::pair<quint16, quint16>> changed;
  std::array<bool, MaxAddrEntries + 1> taken{};
  for (const TDbAddressRow &r : std::as_const(rows))
    if (r.Entry >= 1 && r.Entry <= MaxAddrEntries) taken[size_t(r.Entry)] = true;
  // The lowest entry the grid does not show that holds no address (none,
  // an empty one, or an NA of none), as the station's address table fills.
  const auto freeEntry = [&db, &taken]() {
    for (int n = 1; n <= MaxAddrEntries; ++n) {
      if (taken[size_t(n)]) continue;
      quint16 na = 0;
      if (addressNa(db.GetPol("VF", "ADR" + QByteArray::number(n)), na) && noAddress(na)) return n;
    }
    return 0;
  };
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const TDbAddressRow &r = std::as_const(rows)[i];
    if (i < shown.size() && r == shown[i]) continue;
    const bool fromEntry = r.Entry >= 1 && r.Entry <= MaxAddrEntries;
    quint16 na = 0;
    int port = 0;
    if (const QString why = DbAddressCellRefusal(r, 0); !why.isEmpty()) {
      fail(error, why);
      return false;
    }
    addressNa(r.Na, na);
    const quint16 own = i < shown.size() ? rowIaIn(shown[i], activeNa) : 0;
    if (noAddress(na)) {
      if (fromEntry) writes.append({i, r.Entry, false, true});
      if (own != 0) changed.append({own, 0});
      continue;
    }
    quint16 ia = 0;
    if (const QString why = DbAddressCellRefusal(r, 1); !why.isEmpty()) {
      fail(error, why);
      return false;
    }
    addressIa(r.Ia, &ia);
    if (const QString inUse = IaInUseMessage(others, na, ia, own); !inUse.isEmpty()) {
      fail(error, inUse);
      return false;
    }
    if (ia != own) changed.append({own, na == activeNa ? ia : quint16(0)});
    if (const QString why = DbAddressCellRefusal(r, 2); !why.isEmpty()) {
      fail(error, why);
      return false;
    }
    addressPort(r.Port, port);
    int entry = r.Entry;
    if (!fromEntry) {
      entry = freeEntry();
      if (entry == 0) {
        fail(error, Tr("All 20 address entries of the station are in use."));
        return false;
      }
      taken[size_t(entry)] = true;
    }
    writes.append({i, entry, !fromEntry || i >= shown.size(), false});
  }
  for (const Write &w : std::as_const(writes)) {
    const QByteArray n = QByteArray::number(w.Entry);
    TDbAddressRow &r = rows[w.Row];
    r.Entry = w.Entry;
    if (w.Remove) {
      // Emptied, never taken out: the loader, and every earlier version,
      // ends a station's entries at the first missing ADR field.
      for (const char *field : {"ADR", "LADR", "ROUTTAB"})
        if (db.PolExist("VF", field + n)) db.SetPol("VF", field + n, QString());
      continue;
    }
    // Only the cells the user changed: an unchanged one keeps the record's
    // own text (and the bits of a route beyond its port).
    const TDbAddressRow *was = w.New ? nullptr : &shown[w.Row];
    if (!was || r.Na != was->Na) db.SetPol("VF", "ADR" + n, r.Na.trimmed().toUpper());
    if (!was || r.Ia != was->Ia) db.SetPol("VF", "LADR" + n, r.Ia.trimmed());
    if (!was || r.Port != was->Port)
      db.SetPol("VF", "ROUTTAB" + n, QString::number(r.Port.trimmed().toInt() - 1));
  }
  // A gap an earlier version left is closed as well.
  db.CloseAddressGaps();
  for (const auto &[was, now] : std::as_const(changed)) {
    if (was != 0) OdeberLogAdresuZPracSeznamu(was);
    if (now != 0) PridejLogAdresuDoPracSeznamu(now);
  }
  return true;
}

quint8 FwHintFlag(int entry, int record, quint16 id) {
  const QList<core::TFwHistoryEntry> &table = core::FirmwareHistory;
  if (entry < 0 || entry >= table.size() || record < 0 || record >= table[entry].Par.size()) return 0;
  for (const core::TProtWeight &item : table[entry].Par[record].SezProt)
    if (item.IdProt == id) return item.Vaha;
  return 0;
}

QString ProtocolNameById(quint16 id) {
  QString name = ProtocolName(id);
  const qsizetype star = name.indexOf(u'*');
  if (star >= 0) name.remove(star, 1);
  return name.trimmed();
}

void BuildFwUpdateHints(quint8 moduleKind, const QString &version, const QList<quint16> &ids,
                        QStringList &hints) {
  hints.clear();
  QString basic, protocols;
  const QList<core::TFwHistoryEntry> &table = core::FirmwareHistory;
  for (int e = 0; e < table.size(); ++e) {
    if (table[e].Kod != moduleKind) continue;
    for (int r = 0; r < table[e].Par.size(); ++r) {
      if (table[e].Par[r].FW != version) continue;
      for (quint16 id : ids) {
        if (FwHintFlag(e, r, id) != 1) continue;
        if (id == 0xFFFF) {
          basic = Tr("For correct operation of the station, regarding basic parameters,");
        } else if (const QString name = ProtocolNameById(id); !name.isEmpty()) {
          if (!protocols.isEmpty()) protocols += u',';
          protocols += name;
        }
      }
    }
  }
  QString text = basic;
  if (!protocols.isEmpty()) {
    QString more = Tr("For correct operation of the station, regarding protocol parameters,");
    if (!basic.isEmpty()) {
      text += QStringLiteral(" a ") + more;
    } else {
      if (!more.isEmpty()) more[0] = more[0].toUpper();
      text = more;
    }
    text += u' ' + protocols;
  }
  if (!text.isEmpty()) hints << text + Tr(" the FW must be updated to latest version.");
}

void ShowFwUpdateHints() {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  QList<quint16> ids{0xFFFF};
  for (int n = 1; n <= qMin(com + eth, PortConfigBlockCount); ++n)
    if (const quint16 id = GetPortProtocolId(n); id != 0xFFFF) ids << id;
  const QByteArray v = GetFirmwareVersion();
  const QString version = QString::fromLatin1(v.toHex().toUpper());
  QStringList hints;
  BuildFwUpdateHints(quint8(BasicConfigBlock[ModuleTypeIdByte - 1] & 0x1F), version, ids, hints);
  if (!hints.isEmpty()) core::ShowText(hints.join(u'\n'));
}

}  // namespace params
