#pragma once
// Station addresses: network address (NA), interface address (IA), routing
// table number, and the list of a station's addresses.

#include <QList>
#include <QString>

#include "core/persistent.h"

namespace core {

struct TSevatAddr {
  quint16 NA = 0;    // network address
  quint16 IA = 0;    // interface address
  quint8 Route = 0;  // routing-table number
  bool Valid = false;
};

// The "no address" network address; IsValidNaIa never accepts it.
constexpr quint16 NoNetworkAddress = 0x8200;

// NA in 0x0001-0x3FFF, 0x6000-0x7FFE, 0x8001-0x81FF or 0x8201-0xFFFE; IA in
// 1-0xFFFE below NA 0x8000, in 1-254 from 0x8000 up.
bool IsValidNaIa(quint16 na, quint16 ia);
// NA 0x8200, IA 0, Route 0, not valid.
void InitNaIaRecord(TSevatAddr &addr);

class TArrayOfSevatAddr : public TPersistent {
 public:
  TArrayOfSevatAddr() = default;
  TArrayOfSevatAddr(const TArrayOfSevatAddr &) = default;
  TArrayOfSevatAddr &operator=(const TArrayOfSevatAddr &) = default;
  ~TArrayOfSevatAddr() override = default;

  QString ClassName() const override { return QStringLiteral("TArrayOfSevatAddr"); }

  void Assign(const TPersistent &source) override;

  int Add(const TSevatAddr &value);
  // Count entries added at the end at once.
  void Append(const TSevatAddr *values, int count);
  int Count() const { return int(FItems.size()); }
  void Clear() { FItems.clear(); }
  // Room for Count entries, so filling a list does not regrow it.
  void Reserve(int count) { FItems.reserve(count); }
  bool ValidIndex(int index) const { return index >= 0 && index < Count(); }

  // Sets Value.NA to 0x8200 first; invalid Ix: message box
  // "Error in TArrayOfSevatAddr.GetItem" and the rest of Value untouched.
  void GetItem(int ix, TSevatAddr &value) const;
  // Invalid Ix: message box "Error in TArrayOfSevatAddr.PutItem".
  void PutItem(int ix, const TSevatAddr &value);
  // The entry in place, or nullptr.
  TSevatAddr *GetItemPtr(int ix);
  const TSevatAddr *GetItemPtr(int ix) const;

 protected:
  QList<TSevatAddr> FItems;
};

}  // namespace core
