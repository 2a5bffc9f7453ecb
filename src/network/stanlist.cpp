/*
 * Turns the records of an opened network database into station objects and keeps them in an owning
 * list beside the distinct network addresses they use. Stations come in by two routes: walking the
 * database's cursor straight into the list, or building them from tree records first and handing
 * the finished vector to the list later. Both routes end in AddItem, which collects each station's
 * valid NAs. The active NA is an index into that collection and decides which IA a station is
 * sorted by. It has to be chosen after the stations are added, since adding leaves nothing active
 * in a cleared list.
 */
#include "network/stanlist.h"

#include <algorithm>
#include <array>

#include "core/dialoghost.h"
#include "network/moduleaddrs.h"
#include "network/tdbxml.h"

namespace network {

// --- TStation ---

bool TStation::LoadStationFromDbf(TDBXML &dbf) {
  int module = 0;
  dbf.GetModuleId(module);
  FModuleId = module;
  bool ok = false;
  // Text that is not a number, an empty field included, gives serial number 0, which SortStations
  // treats as missing and puts last.
  FSN = dbf.GetPol("VF", "ADRUNI").toInt(&ok);
  if (!ok) FSN = 0;
  const int n = GetModuleAddrCount(module);
  FSevatAddr.Reserve(n);
  std::array<TSevatAddrRead, MaxStationAddrs> read;
  dbf.GetSevatAddrs(n, read.data());
  SetStationAddrs(n, read.data());
  FShortName = dbf.GetPol("ZM", "ZKRATKA");
  FName = dbf.GetPol("ZM", "NAZEV");
  return true;
}

bool TStation::LoadStationFromRecord(const TXmlNode *record) {
  // Function-local statics, so the field names are built once and not for each of thousands of
  // records. The language guarantees a single construction even when threads arrive here together.
  static const QByteArray vf = QByteArrayLiteral("VF"), zm = QByteArrayLiteral("ZM"),
                          adruni = QByteArrayLiteral("ADRUNI"), zkratka = QByteArrayLiteral("ZKRATKA"),
                          nazev = QByteArrayLiteral("NAZEV");
  // Each section found once for all its fields.
  const TXmlNode *radio = record->FindDescendant(vf);
  int module = 0;
  TDBXML::VfModuleId(radio, module);
  FModuleId = module;
  bool ok = false;
  FSN = TDBXML::SectionPol(radio, adruni).toInt(&ok);
  if (!ok) FSN = 0;
  const int n = GetModuleAddrCount(module);
  FSevatAddr.Reserve(n);
  std::array<TSevatAddrRead, MaxStationAddrs> read;
  TDBXML::VfSevatAddrs(radio, n, read.data());
  SetStationAddrs(n, read.data());
  const TXmlNode *names = record->FindDescendant(zm);
  FShortName = TDBXML::SectionPol(names, zkratka);
  FName = TDBXML::SectionPol(names, nazev);
  return true;
}

void TStation::SetStationAddrs(int n, const TSevatAddrRead *read) {
  std::array<core::TSevatAddr, MaxStationAddrs> made;
  const int count = std::clamp(n, 0, MaxStationAddrs);  // what read can hold
  for (int i = 0; i < count; ++i) {
    core::TSevatAddr &a = made[size_t(i)];
    if (read[i].Ok)
      a = {read[i].NA, read[i].IA, read[i].Route, false};
    else
      core::InitNaIaRecord(a);
    // Overrides the false set above: validity depends on the NA and IA alone, for entries that
    // were read and for empty ones alike.
    a.Valid = core::IsValidNaIa(a.NA, a.IA);
  }
  // A new station's list is made in one go: thousands of stations at an
  // opening, each with every entry of its module.
  if (FSevatAddr.Count() == 0) {
    FSevatAddr.Append(made.data(), count);
    return;
  }
  for (int i = 1; i <= count; ++i) {
    // A shorter list grows by one entry at a time: added as it is, not as
    // an empty entry overwritten.
    if (FSevatAddr.Count() == i - 1)
      FSevatAddr.Add(made[size_t(i - 1)]);
    else
      SetStationAddr(i, made[size_t(i - 1)]);
  }
}

void TStation::SetStationAddr(int index, core::TSevatAddr addr) {
  if (index < 1) return;
  while (FSevatAddr.Count() < index) {
    core::TSevatAddr empty;
    core::InitNaIaRecord(empty);
    FSevatAddr.Add(empty);
  }
  // Whatever Valid the caller passed is replaced, so the stored flag agrees with the stored NA and
  // IA.
  addr.Valid = core::IsValidNaIa(addr.NA, addr.IA);
  *FSevatAddr.GetItemPtr(index - 1) = addr;
}

// False means only a null list. A station without an IA in this network gives true and an empty
// list.
bool TStation::GetStationIaList(core::TArrayOfWord *list, quint16 na) const {
  if (!list) return false;
  list->Clear();
  for (int i = 0; i < FSevatAddr.Count(); ++i) {
    const core::TSevatAddr *a = FSevatAddr.GetItemPtr(i);
    if (a->Valid && a->NA == na) list->Add(a->IA);
  }
  return true;
}

// --- TNaList ---

void TNaList::Clear() {
  FActNa = -1;
  TArrayOfWord::Clear();
}

int TNaList::Remove(quint16 item) {
  const int r = TArrayOfWord::Remove(item);
  // FActNa is a position, and a removal shifts the items behind it, so the old value could point
  // at a different NA. The first remaining NA becomes active, whichever was before, and -1 marks
  // an empty list.
  FActNa = Count() > 0 ? 0 : -1;
  return r;
}

// On false na is left untouched, so callers must test the result before using it.
bool TNaList::GetActiveNA(quint16 &na) const {
  if (!ValidIndex(FActNa)) return false;
  na = FItems[FActNa];
  return true;
}

// An NA that is not in the list leaves the previous choice in force.
bool TNaList::SetActiveNa(quint16 na) {
  const int i = IndexOf(na);
  if (i < 0) return false;
  FActNa = i;
  return true;
}

// --- TStanList ---

namespace {

// Calls fn for valid entries only, in address order, so padding and failed reads never contribute
// an NA or IA.
template <class Fn>
void ForValidAddrs(const TStation &s, Fn &&fn) {
  for (int i = 0; i < s.StationAddrCount(); ++i) {
    const core::TSevatAddr *a = s.GetStationAddrPtr(i);
    if (a->Valid) fn(*a);
  }
}

}  // namespace

void TStanList::AddItem(std::unique_ptr<TStation> stan) {
  // The addresses must be read before the move below, which leaves stan null.
  ForValidAddrs(*stan, [&](const core::TSevatAddr &a) { FNaList.AddUnique(a.NA); });
  FItems.push_back(std::move(stan));
}

void TStanList::Clear() {
  FItems.clear();
  FNaList.Clear();
}

void TStanList::DeleteItem(int index) {
  if (index < 0 || index >= Count()) return;
  // Taken out of the list but kept alive to the end of the method: its addresses are still needed,
  // while the search below must see only the other stations.
  std::unique_ptr<TStation> gone = std::move(FItems[size_t(index)]);
  FItems.erase(FItems.begin() + index);
  ForValidAddrs(*gone, [&](const core::TSevatAddr &a) {
    bool stillUsed = false;
    for (const auto &s : FItems) {
      ForValidAddrs(*s, [&](const core::TSevatAddr &b) { stillUsed = stillUsed || b.NA == a.NA; });
    }
    // The IndexOf test covers a station with several addresses in one network. With two entries in
    // NA 5, the first removes 5 and the second no longer finds it.
    if (!stillUsed && FNaList.IndexOf(a.NA) >= 0) FNaList.Remove(a.NA);
  });
}

// Gathered afresh from the stations, in order of first appearance, and not copied from FNaList.
void TStanList::GetNaList(core::TArrayOfWord &naList) const {
  naList.Clear();
  for (const auto &s : FItems) ForValidAddrs(*s, [&](const core::TSevatAddr &a) { naList.AddUnique(a.NA); });
}

int TStanList::GetNrOfNA() const {
  core::TArrayOfWord l;
  GetNaList(l);
  return l.Count();
}

// Types are flags handled one per pass. A station of type 3 (stDbf and stCon) that loses stDbf
// becomes 2 and stays; if stCon is to go too, the next pass brings it to 0 and erases it.
void TStanList::RemoveByStationType(TStationTypeSet removeTypes) {
  for (TStationType t : {stDbf, stCon, stTemp}) {
    if (!(removeTypes & t)) continue;
    for (size_t i = 0; i < FItems.size();) {
      TStation &s = *FItems[i];
      if (!(s.FStanType & t)) {
        ++i;
        continue;
      }
      s.FStanType &= ~t;
      if (s.FStanType == 0) {
        // The index is not advanced, because the next station has just moved into this place.
        FItems.erase(FItems.begin() + qsizetype(i));
        continue;
      }
      // A station that lives on under another type must not keep a pointer to a database it no
      // longer belongs to.
      if (t == stDbf) s.FDbf = nullptr;
      // Reached only when a temporary station also had another type, a combination reported as an
      // error.
      if (t == stTemp) core::ShowInfo(QStringLiteral("Error in TStanList.RemoveByStationType"));
      ++i;
    }
  }
}

quint16 TStanList::LowestActiveIa(const TStation &s) const {
  quint16 na = 0;
  if (!FNaList.GetActiveNA(na)) return 0;
  // 0 doubles as "none found yet", so the first matching IA is taken whatever its size.
  quint16 lowest = 0;
  ForValidAddrs(s, [&](const core::TSevatAddr &a) {
    if (a.NA == na && (lowest == 0 || a.IA < lowest)) lowest = a.IA;
  });
  return lowest;
}

void TStanList::SortStations(TItemType key) {
  if (Count() < 2 || key == itNone) return;
  // Whether the later of two neighbours must come first.
  auto textRule = [](const QString &earlier, const QString &later) {
    // Empty texts sink to the end. Equal texts give false, which keeps their order and lets the
    // passes come to an end.
    if (later.isEmpty()) return false;
    if (earlier.isEmpty()) return true;
    return QString::localeAwareCompare(earlier, later) > 0;
  };
  // Zero counts as missing and goes last: 5, 0, 3 becomes 5, 3, 0 in the first pass and 3, 5, 0 in
  // the second.
  auto numberRule = [](qint64 earlier, qint64 later) {
    if (later == 0) return false;
    if (earlier == 0) return true;
    return later < earlier;
  };
  auto swapNeeded = [&](const TStation &a, const TStation &b) {
    switch (key) {
      case itShortName:
        return textRule(a.ShortName(), b.ShortName());
      case itStanName:
        return textRule(a.Name(), b.Name());
      case itSN:
        return numberRule(a.SN(), b.SN());
      case itIA:
        // With no active NA both sides are 0, so nothing is swapped and the order stays.
        return numberRule(LowestActiveIa(a), LowestActiveIa(b));
      case itNone:
        break;
    }
    return false;
  };
  // A bubble sort over neighbours, moving only the owning pointers. It is stable and stops after
  // the first pass without a swap, so a sorted list costs one pass.
  for (int pass = 0; pass < Count(); ++pass) {
    bool swapped = false;
    for (int i = 0; i + 1 < Count(); ++i) {
      if (swapNeeded(*FItems[size_t(i)], *FItems[size_t(i + 1)])) {
        std::swap(FItems[size_t(i)], FItems[size_t(i + 1)]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

// --- TArrayOfColDesc ---

void TArrayOfColDesc::Assign(const core::TPersistent &source) {
  // Only another column list can be copied here; any other source is left to the base class.
  if (auto *other = dynamic_cast<const TArrayOfColDesc *>(&source)) {
    FItems = other->FItems;
    return;
  }
  TPersistent::Assign(source);
}

int TArrayOfColDesc::Add(const TColDesc &value) {
  FItems.append(value);
  return int(FItems.size()) - 1;
}

TColDesc TArrayOfColDesc::GetItem(int index) const {
  if (!ValidIndex(index)) {
    core::ShowInfo(QStringLiteral("Error in TArrayOfColDesc.GetItem"));
    return {};
  }
  return FItems[index];
}

void TArrayOfColDesc::SetItem(int index, const TColDesc &value) {
  if (!ValidIndex(index)) {
    core::ShowInfo(QStringLiteral("Error in TArrayOfColDesc.SetItem"));
    return;
  }
  FItems[index] = value;
}

bool LoadStationsFromDbf(TStanList &list, TDBXML &dbf, TStationTypeSet removeTypes) {
  // Done before loading, so that with stDbf among the types a repeated load replaces the earlier
  // database stations and does not list them twice.
  list.RemoveByStationType(removeTypes);
  dbf.SetActive(true);
  for (dbf.First(); !dbf.Eof(); dbf.Next()) {
    auto s = std::make_unique<TStation>();
    s->LoadStationFromDbf(dbf);
    s->FStanType = stDbf;
    // A plain pointer, not owned: the database must outlive the station or its stDbf type be
    // removed first.
    s->FDbf = &dbf;
    s->FDbfPos = dbf.StationIndex();
    list.AddItem(std::move(s));
  }
  return true;
}

std::vector<std::unique_ptr<TStation>> StationsOfRecords(TDBXML &dbf,
                                                         const std::vector<const TXmlNode *> &records,
                                                         size_t first, qsizetype count) {
  std::vector<std::unique_ptr<TStation>> stations;
  // With 10 records, first 4 and count 3, end is min(10, 7) = 7 and records 4, 5 and 6 are read. A
  // count past the end is cut to what exists.
  const size_t end = count < 0 ? records.size() : std::min(records.size(), first + size_t(count));
  if (first >= end) return stations;
  stations.reserve(end - first);
  for (size_t i = first; i < end; ++i) {
    auto s = std::make_unique<TStation>();
    s->LoadStationFromRecord(records[i]);
    s->FStanType = stDbf;
    s->FDbf = &dbf;
    // The position in the whole record vector, not in this slice, so the results of several slices
    // can be joined without renumbering.
    s->FDbfPos = int(i);
    stations.push_back(std::move(s));
  }
  return stations;
}

void AssignDbfStations(TStanList &list, std::vector<std::unique_ptr<TStation>> stations,
                       TStationTypeSet removeTypes) {
  list.RemoveByStationType(removeTypes);
  // Goes through AddItem so that the NAs are collected too. This changes the list, unlike
  // StationsOfRecords, which builds its stations without touching one.
  for (auto &s : stations) list.AddItem(std::move(s));
}

}  // namespace network
