#pragma once
// The station list of the open network: one TStation per station with its
// names, serial number, module id and addresses, the distinct network
// addresses with the active one, sorting, and the column descriptors of the
// list window.

#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "core/arrayofword.h"
#include "core/persistent.h"
#include "core/sevataddr.h"

namespace network {

class TDBXML;
class TXmlNode;
struct TSevatAddrRead;

enum TStationType { stDbf = 1, stCon = 2, stTemp = 4 };
using TStationTypeSet = int;  // a set of TStationType flags

class TStation {
 public:
  TStation() = default;
  TStation(const TStation &) = delete;
  TStation &operator=(const TStation &) = delete;

  TStationTypeSet FStanType = 0;
  TDBXML *FDbf = nullptr;
  int FDbfPos = -1;

  int ModuleId() const { return FModuleId; }
  void SetModuleId(int v) { FModuleId = v; }
  QString Name() const { return FName; }
  void SetName(const QString &v) { FName = v; }
  QString ShortName() const { return FShortName; }
  void SetShortName(const QString &v) { FShortName = v; }
  int SN() const { return FSN; }
  void SetSN(int v) { FSN = v; }

  // From the current record of Dbf: module, serial number, the module's
  // number of addresses (a failed read gives the empty entry), names.
  bool LoadStationFromDbf(TDBXML &dbf);
  // The same from a given record of the database's tree, read without its
  // cursor (see TDBXML::RecordModuleId).
  bool LoadStationFromRecord(const TXmlNode *record);
  // Pads the list with empty entries up to Index (from 1), then stores Addr
  // there with Valid from IsValidNaIa.
  void SetStationAddr(int index, core::TSevatAddr addr);
  int StationAddrCount() const { return FSevatAddr.Count(); }
  const core::TSevatAddr *GetStationAddrPtr(int ix) const { return FSevatAddr.GetItemPtr(ix); }
  // The IAs of the valid addresses in network NA, in address order.
  bool GetStationIaList(core::TArrayOfWord *list, quint16 na) const;

 private:
  // Addresses 1..n from what was read; a failed read gives the empty entry.
  void SetStationAddrs(int n, const TSevatAddrRead *read);

  QString FShortName;
  QString FName;
  int FModuleId = -1;
  int FSN = 0;
  core::TArrayOfSevatAddr FSevatAddr;
};

class TNaList : public core::TArrayOfWord {
 public:
  QString ClassName() const override { return QStringLiteral("TNaList"); }
  void Clear() override;
  int Remove(quint16 item) override;
  bool GetActiveNA(quint16 &na) const;
  bool SetActiveNa(quint16 na);
  int ActiveIndex() const { return FActNa; }

 private:
  int FActNa = -1;
};

enum TItemType { itNone, itShortName, itStanName, itSN, itIA };

class TStanList {
 public:
  TStanList() = default;
  ~TStanList() { Clear(); }
  TStanList(const TStanList &) = delete;
  TStanList &operator=(const TStanList &) = delete;

  int Count() const { return int(FItems.size()); }
  TStation *Item(int i) const { return FItems[size_t(i)].get(); }

  void AddItem(std::unique_ptr<TStation> stan);
  void Clear();
  void DeleteItem(int index);
  bool GetActiveNa(quint16 &na) const { return FNaList.GetActiveNA(na); }
  bool SetActiveNa(quint16 na) { return FNaList.SetActiveNa(na); }
  void GetNaList(core::TArrayOfWord &naList) const;
  int GetNrOfNA() const;
  const TNaList &NaList() const { return FNaList; }
  // Every station loses the types of RemoveTypes; one left without a type
  // is removed.
  void RemoveByStationType(TStationTypeSet removeTypes);
  void SortStations(TItemType key);
  // The station's lowest IA in the active network, 0 when none.
  quint16 LowestActiveIa(const TStation &s) const;

 private:
  std::vector<std::unique_ptr<TStation>> FItems;
  TNaList FNaList;
};

struct TColDesc {
  TItemType ItemType = itNone;
  QString Header;
  int Width = 0;
};

class TArrayOfColDesc : public core::TPersistent {
 public:
  QString ClassName() const override { return QStringLiteral("TArrayOfColDesc"); }
  void Assign(const core::TPersistent &source) override;
  int Add(const TColDesc &value);
  int Count() const { return int(FItems.size()); }
  void Clear() { FItems.clear(); }
  bool ValidIndex(int index) const { return index >= 0 && index < Count(); }
  // Invalid index: "Error in TArrayOfColDesc.GetItem" and a descriptor of
  // itNone.
  TColDesc GetItem(int index) const;
  // Invalid index: "Error in TArrayOfColDesc.SetItem".
  void SetItem(int index, const TColDesc &value);
  TColDesc *GetItemPtr(int ix) { return ValidIndex(ix) ? &FItems[ix] : nullptr; }

 private:
  QList<TColDesc> FItems;
};

// Loads every record of Dbf (opened first) as a station of type stDbf, after
// the stations of RemoveTypes lost those types; the database is left at its
// end.
bool LoadStationsFromDbf(TStanList &list, TDBXML &dbf, TStationTypeSet removeTypes);

// The stations of the given records of Dbf's tree (Records[i] is record
// number i), each as LoadStationsFromDbf makes it; reads only, so it may
// run on another thread while nothing changes the tree. Only the records
// from First on, at most Count of them (all when negative).
std::vector<std::unique_ptr<TStation>> StationsOfRecords(TDBXML &dbf,
                                                         const std::vector<const TXmlNode *> &records,
                                                         size_t first = 0, qsizetype count = -1);
// The stations so made, in record order, as the list's database stations,
// after the stations of RemoveTypes lost those types.
void AssignDbfStations(TStanList &list, std::vector<std::unique_ptr<TStation>> stations,
                       TStationTypeSet removeTypes);

}  // namespace network
