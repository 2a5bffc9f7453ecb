#include "network/networkmodel.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <stdexcept>

#include "core/conversions.h"
#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "network/freshmemory.h"
#include "network/stanlist.h"
#include "network/tdbxml.h"

namespace network {

// --- records and model

void TStationRecord::SetComboRow(const QString &text) {
  const QStringList parts = text.split(u'\t');
  Shortcut = parts.value(0);
  Name = parts.value(1);
  IaText = parts.size() > 2 ? QStringList(parts.mid(2)).join(u'\t') : QString();
}

QVariant TNetworkModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const TStationRecord &r = rows_[size_t(index.row())];
  if (role == ComboRowRole) return r.ComboRow();
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case ColShortcut:
      return r.Shortcut;
    case ColName:
      return r.Name;
    case ColIa:
      return r.IaText;
  }
  return {};
}

QVariant TNetworkModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char *const names[] = {"Shortcut", "Name", "IA"};
  return section >= 0 && section < ColumnCount ? core::TranslateText(QString::fromLatin1(names[section]))
                                               : QVariant();
}

const TStationRecord &TNetworkModel::Station(int n) const {
  static const TStationRecord empty;
  return n >= 1 && n <= Count() ? rows_[size_t(n - 1)] : empty;
}

void TNetworkModel::Update(int n, const std::function<void(TStationRecord &)> &change) {
  if (n < 1 || n > Count()) return;
  change(rows_[size_t(n - 1)]);
  emit dataChanged(index(n - 1, 0), index(n - 1, ColumnCount - 1));
}

void TNetworkModel::SetAll(std::vector<TStationRecord> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int TNetworkModel::Append(const TStationRecord &row) {
  beginInsertRows({}, Count(), Count());
  rows_.push_back(row);
  endInsertRows();
  return Count();
}

void TNetworkModel::Remove(int n) {
  if (n < 1 || n > Count()) return;
  beginRemoveRows({}, n - 1, n - 1);
  rows_.erase(rows_.begin() + (n - 1));
  endRemoveRows();
}

TNetworkModel &Stations() {
  static TNetworkModel model;
  return model;
}

// --- module information

int NetworkModuleInfo::ModuleCom(int) const { return 0; }
bool NetworkModuleInfo::RouteMask(int, quint8 &mask) const {
  mask = 7;
  return true;
}
quint8 NetworkModuleInfo::PortMask(int moduleId) const {
  // The smallest all-ones mask that numbers every port of the module from 0.
  const int total = PortCount(moduleId);
  quint8 mask = 1;
  for (int limit = 2; total > limit && mask < 0x7F; limit *= 2) mask = quint8(mask * 2 + 1);
  return mask;
}
int NetworkModuleInfo::PortCount(int) const { return MaxStationPorts; }
bool NetworkModuleInfo::ProtocolList(QList<Protocol> &) const { return false; }

namespace {
NetworkModuleInfo defaultInfo;
NetworkModuleInfo *installedInfo = nullptr;
SelectNetworkNumberFn selectNetworkNumber;
PictureCheckFn pictureCheck;
}  // namespace

bool NetworkModuleInfoInstalled() { return installedInfo != nullptr; }
void SetNetworkModuleInfo(NetworkModuleInfo *info) { installedInfo = info; }
NetworkModuleInfo &ModuleInfo() { return installedInfo ? *installedInfo : defaultInfo; }
bool SelectNetworkNumberInstalled() { return bool(selectNetworkNumber); }
void SetSelectNetworkNumber(SelectNetworkNumberFn fn) { selectNetworkNumber = std::move(fn); }
bool PictureCheckInstalled() { return bool(pictureCheck); }
void SetPictureCheck(PictureCheckFn fn) { pictureCheck = std::move(fn); }

void LoadComFunctionList() {
  QList<NetworkModuleInfo::Protocol> list;
  if (!ModuleInfo().ProtocolList(list)) return;
  const int count = std::min<int>(int(list.size()), core::ProtocolAddrRuleCapacity);
  for (int i = 0; i < count; ++i) {
    core::TProtocolAddrRule rule;
    rule.Id = list[i].Id;
    rule.Jmeno = list[i].Name;
    rule.VyzadujeSmertab = rule.Jmeno.contains(u'*');
    // A rule holds nine addresses; further ones are left out.
    rule.PocZakAdr = quint8(std::min<int>(int(list[i].Forbidden.size()), int(rule.ZakAdr.size())));
    for (int j = 0; j < rule.PocZakAdr; ++j) rule.ZakAdr[size_t(j)] = list[i].Forbidden[j];
    core::ProtocolAddrRules[size_t(i)] = rule;
  }
  core::ProtocolAddrRuleCount = quint8(count);
}

// --- network state

TNetworkState &Net() {
  static TNetworkState state;
  return state;
}

void ClearNetwork() {
  TNetworkState &n = Net();
  const auto chosen = n.ChosenNaIndex;
  const auto remembered = n.RememberedNaList;
  const bool ask = n.AskNetworkChoice;
  n = TNetworkState();
  n.ChosenNaIndex = chosen;
  n.RememberedNaList = remembered;
  n.AskNetworkChoice = ask;
  Stations().Clear();
}

QString GetStationField(TDBXML &dbf, const QByteArray &name) {
  static const QByteArray zp = QByteArrayLiteral("ZP"), zm = QByteArrayLiteral("ZM");
  return dbf.GetPol(name == "ZARIZENI" ? zp : zm, name);
}

void SetStationField(TDBXML &dbf, const QByteArray &name, const QString &value) {
  dbf.SetPol(name == "ZARIZENI" ? QByteArray("ZP") : QByteArray("ZM"), name, value);
}

namespace {

// Why the network was refused; the reason goes to the program log. Shown:
// the database has shown it already.
struct DatabaseError {
  QString reason;
  bool shown = false;
};

bool ValidNa(quint16 na) { return na != 0 && na != 0xFFFF && na != 0x8200; }

qint32 RoundToEven(double v) { return qint32(std::nearbyint(v)); }

// A map corner text: exactly 8 characters after cutting to 8.
bool ReadCorner(const QString &text, bool latitude, qint64 &value) {
  const QString t = text.left(8);
  if (t.size() != 8) return false;
  std::array<quint8, 3> p{};
  // A corner off the globe is no corner: the network opens without its map.
  if (!core::ParseDmsBytes(t, p) || !core::DmsInRange(p, latitude)) {
    core::CoreLog(QStringLiteral("Map corner out of range: %1").arg(t));
    return false;
  }
  value = qint64(p[0]) * 3600000 + qint64(p[1]) * 60000 + qint64(p[2]) * 1000;
  return true;
}

// A picture name as stored, possibly made on another system: "\"
// separators and any letter case; a folder that does not exist here leaves
// the name to be found beside the network file. The stored name when
// nothing is found.
QString ResolveMapPicture(const QString &stored, const QString &networkFile) {
  if (stored.trimmed().isEmpty()) return stored;
  QString name = stored.trimmed();
  name.replace(u'\\', u'/');
  const QString found = core::FindPathCaseInsensitive(name);
  if (QFileInfo(found).isFile()) return found;
  const QString beside =
      core::FindPathCaseInsensitive(QFileInfo(networkFile).absolutePath() + u'/' + name.section(u'/', -1));
  if (QFileInfo(beside).isFile()) return beside;
  return stored;
}

void ReadMap(TDBXML &dbf, TNetworkState &n) {
  n.MapValid = n.MapZeroCorner = false;
  n.MapPictureFile = ResolveMapPicture(dbf.GetGlob("MAPA", "Jmeno"), dbf.TableName());
  if (n.MapPictureFile.isEmpty() || !core::FileHasData(n.MapPictureFile)) return;
  qint64 v[4];
  for (int i = 0; i < 4; ++i) {
    const QString text = dbf.GetGlob("MAPA", "Mapa" + QByteArray::number(i + 1));
    if (!ReadCorner(text, i % 2 == 1, v[i])) return;
    n.MapCornerText[i] = text.left(8);
  }
  n.MapCornerLon1 = qint32(v[0]);
  n.MapCornerLat1 = RoundToEven(double(v[1]) * LatLonRatio);
  n.MapCornerLon2 = qint32(v[2]);
  n.MapCornerLat2 = RoundToEven(double(v[3]) * LatLonRatio);
  // A file that is no picture: the network opens without its map, which
  // the map setting can then repair.
  if (pictureCheck && !pictureCheck(n.MapPictureFile)) {
    core::ShowError(core::TranslateText(QStringLiteral("Invalid format.")) + u' ' + n.MapPictureFile);
    return;
  }
  n.MapValid = true;
  n.MapZeroCorner = n.MapCornerText[0] == u"00.00.00";
}

constexpr int kAddressSlots = 20;

// The numbered field names of a record, made once for all records.
struct FieldNames {
  const QByteArray Vf = QByteArrayLiteral("VF"), Zm = QByteArrayLiteral("ZM"),
                   Zkratka = QByteArrayLiteral("ZKRATKA"), Nazev = QByteArrayLiteral("NAZEV"),
                   Kmitocet = QByteArrayLiteral("KMITOCET"), Posun = QByteArrayLiteral("POSUN"),
                   PolohaVd = QByteArrayLiteral("POLOHA_VD"), PolohaSs = QByteArrayLiteral("POLOHA_SS"),
                   Adruni = QByteArrayLiteral("ADRUNI"), Modul = QByteArrayLiteral("MODUL");
  // The VF fields read, in this order: frequency, serial number, module,
  // the ports' protocols, then ADRn, LADRn and ROUTTABn of each entry.
  QList<QByteArray> VfFields;
  static constexpr int KmitocetAt = 0, AdruniAt = 1, ModulAt = 2;
  static int ProtocolAt(int port) { return 3 + port - 1; }
  static int AdrAt(int entry) { return 3 + MaxStationPorts + (entry - 1) * 3; }
  static int LadrAt(int entry) { return AdrAt(entry) + 1; }
  static int RouteAt(int entry) { return AdrAt(entry) + 2; }
  // The ZM fields read, in this order.
  QList<QByteArray> ZmFields{Zkratka, Nazev, Posun, PolohaVd, PolohaSs};
  static constexpr int ZkratkaAt = 0, NazevAt = 1, PosunAt = 2, PolohaVdAt = 3, PolohaSsAt = 4;
  FieldNames() {
    VfFields = {Kmitocet, Adruni, Modul};
    for (int p = 1; p <= MaxStationPorts; ++p) VfFields.append("SOFTFUNKCECOM" + QByteArray::number(p));
    for (int e = 1; e <= kAddressSlots; ++e) {
      const QByteArray num = QByteArray::number(e);
      VfFields.append({"ADR" + num, "LADR" + num, "ROUTTAB" + num});
    }
  }
};

struct HeldEntry {
  quint16 Na, Ia;
  bool Allowed;
};

// What a run of records holds by their own text alone, read apart from the
// others (a large network's halves on two threads): each record's row
// fields and port protocols, then in file order the lines to log and the
// address entries read. What needs the module table, the network's lists
// and the limits is left to the one pass over them all.
struct TRecordsRead {
  struct Step {
    quint16 Na = 0, Ia = 0;
    quint8 Route = 0;
    qsizetype Log = -1;  // a line of Logs instead of an entry
  };
  std::vector<TStationRecord> Rows;
  std::vector<std::array<quint16, MaxStationPorts + 1>> Protocols;
  std::vector<Step> Steps;
  std::vector<size_t> StepStart;  // record i's steps from StepStart[i]
  QStringList Logs;
};

TRecordsRead ReadRecords(const std::vector<const TXmlNode *> &records, size_t first, size_t end) {
  static const FieldNames names;
  // A record's VF fields, found with one walk of the section.
  TSectionFields vf(names.VfFields), zm(names.ZmFields);
  TRecordsRead out;
  const size_t count = end > first ? end - first : 0;
  out.Rows.reserve(count);
  out.Protocols.reserve(count);
  out.Steps.reserve(count);
  out.StepStart.reserve(count + 1);
  const auto log = [&](const QString &line) {
    out.Steps.push_back({0, 0, 0, out.Logs.size()});
    out.Logs.append(line);
  };
  for (size_t i = first; i < end; ++i) {
    const TXmlNode *record = records[i];
    const int station = int(i) + 1;
    out.StepStart.push_back(out.Steps.size());
    TStationRecord &r = out.Rows.emplace_back();
    // The record's two sections, found once for all its fields.
    zm.Read(record->FindDescendant(names.Zm));
    vf.Read(record->FindDescendant(names.Vf));
    r.Shortcut = zm.Pol(FieldNames::ZkratkaAt);
    r.Name = zm.Pol(FieldNames::NazevAt);
    r.IaText = QStringLiteral(" ");
    r.Kmitocet = vf.Pol(FieldNames::KmitocetAt).trimmed();
    TSectionFields::Buffer one, two;
    core::SplitSlashPair(zm.View(FieldNames::PosunAt, one).left(9), r.ShiftX, r.ShiftY);
    const auto position = [&](QStringView text, bool latitude) {
      // A stored position off the globe is none.
      std::array<quint8, 3> p{};
      if (core::ParseDmsBytes(text, p) && core::DmsInRange(p, latitude)) return TDms{p[0], p[1], p[2]};
      log(QStringLiteral("Position of station %1 out of range: %2").arg(station).arg(text));
      return TDms{};
    };
    r.Lon = position(zm.View(FieldNames::PolohaVdAt, one), false);
    r.Lat = position(zm.View(FieldNames::PolohaSsAt, one), true);
    r.Serial = core::TextToInt(vf.View(FieldNames::AdruniAt, one));
    r.Module = vf.Byte(FieldNames::ModulAt);

    std::array<quint16, MaxStationPorts + 1> &protocol = out.Protocols.emplace_back();
    protocol.fill(0);
    for (int p = 1; p <= MaxStationPorts; ++p) {
      // A port without its field (an earlier version may have left one
      // out) is no end of the ports after it.
      if (!vf.Has(FieldNames::ProtocolAt(p))) continue;
      const qint32 id = core::TextToInt(vf.View(FieldNames::ProtocolAt(p), one));
      if (id < 0 || id > 0xFFFF)
        log(QStringLiteral("Protocol of port %1 of station %2 out of range: %3").arg(p).arg(station).arg(id));
      else
        protocol[size_t(p)] = quint16(id);
    }

    for (int e = 1; e <= kAddressSlots; ++e) {
      // An earlier version left entries out below kept ones: a missing
      // entry is no end of the station's entries, so every IA the file
      // holds is known and none is offered to another station.
      if (!vf.Has(FieldNames::AdrAt(e))) continue;
      const QStringView naText = vf.View(FieldNames::AdrAt(e), one);
      quint16 na = 0;
      if (!ReadOpenedNa(naText, na)) {
        log(QStringLiteral("Address entry %1 of station %2 not hex: NA %3").arg(e).arg(station).arg(naText));
        continue;
      }
      const qint32 iaValue = core::HexSuffixToInt(vf.View(FieldNames::LadrAt(e), two));
      const qint32 routeValue = core::HexSuffixToInt(vf.View(FieldNames::RouteAt(e), two));
      // An IA beyond 16 bits is no address, not its low bits: the entry is
      // left out and said so. The route keeps its low byte, as stored
      // networks of earlier versions rely on.
      if (iaValue < 0 || iaValue > 0xFFFF) {
        log(QStringLiteral("Address entry %1 of station %2 out of range: IA %3")
                .arg(e)
                .arg(station)
                .arg(iaValue));
        continue;
      }
      out.Steps.push_back({na, quint16(iaValue), quint8(routeValue)});
    }
  }
  out.StepStart.push_back(out.Steps.size());
  return out;
}

}  // namespace

bool ReadNetwork(TDBXML &dbf, std::vector<std::unique_ptr<TStation>> *stations) {
  TNetworkState &n = Net();
  n.DbStationCount = 0;
  n.AddressEntryIa.clear();
  n.AddressEntryNa.clear();
  n.AddressEntryStation.clear();
  n.AddressEntryPort.clear();
  n.SeznamKmitocet.clear();
  QList<quint16> naList;
  std::vector<TStationRecord> rows;
  // Every station's entries in one list; station s's start at heldStart[s].
  std::vector<HeldEntry> held;
  std::vector<size_t> heldStart;

  if (QFileInfo(dbf.TableName()).suffix().toUpper() == u"DBF")
    return false;  // old tables are converted elsewhere

  dbf.SetActive(true);
  dbf.First();
  // One row per record: grown once, not record by record.
  rows.reserve(size_t(std::clamp(dbf.Count(), 0, MaxStations)));
  BackFreshMemory(rows.data(), rows.capacity() * sizeof(TStationRecord));
  held.reserve(rows.capacity());
  heldStart.reserve(rows.capacity() + 1);
  // Lists of one entry or more per station, each made once at its size.
  n.SeznamKmitocet.reserve(qsizetype(rows.capacity()));
  for (QList<quint16> *list : {&n.AddressEntryIa, &n.AddressEntryNa, &n.AddressEntryStation})
    list->reserve(qsizetype(rows.capacity()));
  n.AddressEntryPort.reserve(qsizetype(rows.capacity()));
  std::vector<const TXmlNode *> records;
  if (stations) stations->clear();
  bool naStepSkipped = false;
  try {
    if (!dbf.Active())
      throw DatabaseError{QStringLiteral("the file could not be read or is damaged: ") + dbf.LastError(),
                          true};
    ReadMap(dbf, n);
    n.AnyStationPositioned = false;
    // The records, at most as many as a network holds; the database is
    // left on the first beyond them, if any, as a walk of its records leaves
    // it.
    records.reserve(rows.capacity());
    for (dbf.First(); !dbf.Eof() && int(records.size()) < MaxStations; dbf.Next())
      records.push_back(dbf.GetAktuNode());
    // The rows and the station list's entries are read in runs of records
    // by this thread and, in a large network, two more, each taking the
    // next run left (a thread the machine is slow to give time to holds
    // up no more than its run). They only read the tree, which nothing
    // changes while the network is read, and each writes its run's place.
    constexpr size_t kRun = 256;
    const size_t runs = (records.size() + kRun - 1) / kRun;
    const size_t tasks = stations ? 2 * runs : runs;
    std::vector<TRecordsRead> parts(runs);
    std::vector<std::vector<std::unique_ptr<TStation>>> listParts(stations ? runs : 0);
    std::atomic<size_t> nextTask{0};
    const auto work = [&] {
      for (size_t t; (t = nextTask.fetch_add(1)) < tasks;) {
        const size_t run = t % runs, first = run * kRun;
        if (t < runs)
          parts[run] = ReadRecords(records, first, std::min(records.size(), first + kRun));
        else
          listParts[run] = StationsOfRecords(dbf, records, first, qsizetype(kRun));
      }
    };
    {
      std::future<void> helpers[2];  // joined before anything they use goes
      if (runs > 1)
        for (std::future<void> &h : helpers) h = std::async(std::launch::async, work);
      work();
      for (std::future<void> &h : helpers)
        if (h.valid()) h.get();
    }
    // Their records in file order, as if read one after the other.
    size_t at = 0;
    for (TRecordsRead &part : parts) {
      for (size_t i = 0; i < part.Rows.size(); ++i, ++at) {
        TStationRecord &r = part.Rows[i];
        const int station = int(at) + 1;
        n.DbStationCount = quint16(station);
        n.SeznamKmitocet.append(r.Kmitocet);
        if (!r.Lon.IsZero() || !r.Lat.IsZero()) n.AnyStationPositioned = true;
        const quint8 module = r.Module;
        std::array<quint16, MaxStationPorts + 1> &protocol = part.Protocols[i];
        const int com = ModuleInfo().ModuleCom(module);
        if (com == 1) protocol[2] = protocol[3] = protocol[1];
        if (com == 2) protocol[3] = protocol[1];

        heldStart.push_back(held.size());
        for (size_t k = part.StepStart[i]; k < part.StepStart[i + 1]; ++k) {
          const TRecordsRead::Step &step = part.Steps[k];
          if (step.Log >= 0) {
            core::CoreLog(part.Logs[step.Log]);
            continue;
          }
          const quint16 na = step.Na, ia = step.Ia;
          const quint8 route = step.Route;
          quint8 mask = 0;
          if (!ModuleInfo().RouteMask(module, mask)) mask = ModuleInfo().PortMask(module);
          const int port = (route & mask) + 1;
          if (port > MaxStationPorts) continue;
          if (ValidNa(na) && !naList.contains(na) && naList.size() < MaxNaCount) naList.append(na);
          held.push_back({na, ia, core::IsAddressAllowed(ia, protocol[size_t(port)])});
          if (ValidNa(na)) {
            if (n.AddressEntryCount() >= MaxAddressEntries)
              throw DatabaseError{QStringLiteral("more than 12288 address entries")};
            n.AddressEntryIa.append(ia);
            n.AddressEntryNa.append(na);
            n.AddressEntryStation.append(quint16(station));
            n.AddressEntryPort.append(quint8(port));
          }
        }
        rows.push_back(std::move(r));
      }
    }
    if (!dbf.Eof()) throw DatabaseError{QStringLiteral("more than 4096 records")};
    if (stations) {
      stations->reserve(records.size());
      for (std::vector<std::unique_ptr<TStation>> &part : listParts)
        for (std::unique_ptr<TStation> &station : part) stations->push_back(std::move(station));
    }

    // NA choice
    const int count = int(naList.size());
    int choice = 1;
    if (count == 0 && rows.size() > 1) {
      core::ShowError(core::TranslateText(QStringLiteral("No network address (NA) matched.")));
      naStepSkipped = true;
      // Loaded without IA lists: the last network's IAs would be taken for
      // this one's (an address refused as existing, another IA offered).
      n.ActiveNaIaList.clear();
    } else if (count >= 2) {
      const bool same = naList == n.RememberedNaList;
      if (n.AskNetworkChoice || !same) {
        choice = selectNetworkNumber ? selectNetworkNumber(naList) : 1;
        choice = std::clamp(choice, 1, count);
        n.AskNetworkChoice = false;
        n.ChosenNaIndex = quint8(choice);
        n.RememberedNaList = naList;
      } else {
        choice = std::clamp<int>(n.ChosenNaIndex, 1, count);
      }
    }
    n.NaChoiceEnabled = count >= 2;

    if (!naStepSkipped) {
      n.ActiveNa = count > 0 ? naList[choice - 1] : 0;
      n.ActiveNaIaList.clear();
      n.ActiveNaIaList.reserve(n.AddressEntryIa.size());
      for (size_t s = 0; s < rows.size(); ++s) {
        TStationRecord &r = rows[s];
        QString ias;
        for (size_t h = heldStart[s]; h < (s + 1 < heldStart.size() ? heldStart[s + 1] : held.size()); ++h) {
          const HeldEntry &e = held[h];
          if (e.Na != n.ActiveNa || !e.Allowed) continue;
          if (n.ActiveNaIaList.size() >= MaxAddressEntries)
            throw DatabaseError{QStringLiteral("more than 12288 interface addresses in the active network")};
          n.ActiveNaIaList.append(e.Ia);
          r.Ias.append(e.Ia);
          if (!ias.isEmpty()) ias += u',';
          // The digits straight into the text: no string made for each IA.
          char digits[8];
          const auto end = std::to_chars(digits, digits + sizeof digits, unsigned(e.Ia)).ptr;
          ias += QLatin1String(digits, end - digits);
        }
        r.IaCount = quint8(std::min<qsizetype>(r.Ias.size(), 255));
        r.IaText = ias.isEmpty() ? QStringLiteral("---") : ias;
        if (ias.isEmpty()) r.Shortcut = NoIaShortcut;
      }
    }
    n.MapStationCount = quint16(rows.size());
  } catch (const DatabaseError &e) {
    dbf.SetActive(false);
    Stations().SetAll(std::move(rows));
    core::CoreLog(QStringLiteral("Database error: ") + dbf.TableName() + QStringLiteral(": ") + e.reason);
    if (!e.shown) core::ShowError(core::TranslateText(QStringLiteral("Database error.")));
    return false;
  }
  Stations().SetAll(std::move(rows));
  return true;
}

}  // namespace network

namespace network {

namespace {
QString SerialDuplicateText(int a, int b) {
  return core::TranslateText(QStringLiteral("Duplicate serial number detected in ")) +
         Stations().Station(a).Shortcut + u'-' + Stations().Station(b).Shortcut;
}
}  // namespace

QStringList DuplicateAddressMessages() {
  QStringList messages;
  const auto &rows = Stations().Rows();
  const int count = std::min<int>(Net().MapStationCount, int(rows.size()));
  if (count <= 1) return messages;
  QHash<qint32, int> firstWithSerial;
  int bestJ = 0, bestI = 0;
  for (int i = 1; i <= count && !bestI; ++i) {
    const qint32 sn = rows[size_t(i - 1)].Serial;
    if (sn <= 0) continue;
    const auto it = firstWithSerial.constFind(sn);
    if (it != firstWithSerial.constEnd()) {
      bestJ = it.value();
      bestI = i;
    } else {
      firstWithSerial.insert(sn, i);
    }
  }
  if (bestI) messages.append(SerialDuplicateText(bestJ, bestI));

  // Each IA held more than once, once for every holder after the first, in
  // the order of their decimal texts without making the texts: the digits,
  // left-aligned in a number, order as the texts do. Only the repeats are
  // ordered: a network of thousands of IAs has few or none.
  const auto textOrder = [](quint16 ia) {
    char digits[8];
    const int n = std::snprintf(digits, sizeof digits, "%u", unsigned(ia));
    quint64 key = 0;
    for (int i = 0; i < 8; ++i) key = key << 8 | (i < n ? quint8(digits[i]) : 0);
    return key;
  };
  std::vector<quint64> seen((0x10000 + 63) / 64, 0);
  std::vector<std::pair<quint64, quint16>> ias;
  for (quint16 ia : Net().ActiveNaIaList) {
    quint64 &word = seen[ia >> 6];
    const quint64 bit = quint64(1) << (ia & 63);
    if (word & bit) ias.emplace_back(textOrder(ia), ia);
    word |= bit;
  }
  std::sort(ias.begin(), ias.end());
  for (const auto &entry : ias) {
    const quint16 ia = entry.second;
    QStringList holders;
    for (int n = 1; n <= Net().DbStationCount && n <= int(rows.size()); ++n)
      if (rows[size_t(n - 1)].Ias.contains(ia)) holders.append(rows[size_t(n - 1)].Shortcut);
    if (holders.isEmpty()) continue;
    messages.append(core::TranslateText(QStringLiteral("Duplicate interface address")) + u' ' +
                    QString::number(ia) + u' ' + core::TranslateText(QStringLiteral("detected in")) + u' ' +
                    holders.join(u',') + u'.');
  }
  return messages;
}

bool CheckStationSerialDuplicate(int n, QString *message) {
  if (n < 1 || n > Net().MapStationCount) return false;
  const qint32 sn = Stations().Station(n).Serial;
  if (sn <= 0) return false;
  for (int o = 1; o <= Net().MapStationCount; ++o) {
    if (o == n || Stations().Station(o).Serial != sn) continue;
    if (message) *message = SerialDuplicateText(n, o);
    return true;
  }
  return false;
}

}  // namespace network
