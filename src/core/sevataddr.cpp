/*
 * Checks station address pairs and keeps a station's list of them. Entries are copied out and in
 * through GetItem and PutItem, which answer a bad index with a message box, or reached in place
 * through GetItemPtr, which answers it with nullptr; ValidIndex decides for them all.
 */
#include "core/sevataddr.h"

#include <algorithm>

#include "core/dialoghost.h"

namespace core {

bool IsValidNaIa(quint16 na, quint16 ia) {
  const bool naOk = (na >= 0x0001 && na <= 0x3FFF) || (na >= 0x6000 && na <= 0x7FFE) ||
                    (na >= 0x8001 && na <= 0x81FF) || (na >= 0x8201 && na <= 0xFFFE);
  if (!naOk) return false;
  // The limit for IA depends on NA: IA 255 passes with NA 0x3FFF but not with NA 0x8001.
  return na < 0x8000 ? (ia >= 1 && ia <= 0xFFFE) : (ia >= 1 && ia <= 254);
}

void InitNaIaRecord(TSevatAddr &addr) {
  addr.NA = NoNetworkAddress;
  addr.IA = 0;
  addr.Route = 0;
  addr.Valid = false;
}

void TArrayOfSevatAddr::Assign(const TPersistent &source) {
  const auto *src = dynamic_cast<const TArrayOfSevatAddr *>(&source);
  // A source of another type is left to the base class, and this list keeps its entries.
  if (!src) {
    TPersistent::Assign(source);
    return;
  }
  FItems = QList<TSevatAddr>(src->FItems);
}

int TArrayOfSevatAddr::Add(const TSevatAddr &value) {
  FItems.append(value);
  return Count() - 1;
}

void TArrayOfSevatAddr::Append(const TSevatAddr *values, int count) {
  if (count <= 0) return;
  const qsizetype at = FItems.size();
  FItems.resize(at + count);
  std::copy_n(values, count, FItems.begin() + at);
}

void TArrayOfSevatAddr::GetItem(int ix, TSevatAddr &value) const {
  value.NA = NoNetworkAddress;
  if (!ValidIndex(ix)) {
    ShowInfo(QStringLiteral("Error in TArrayOfSevatAddr.GetItem"));
    return;
  }
  value = FItems[ix];
}

void TArrayOfSevatAddr::PutItem(int ix, const TSevatAddr &value) {
  if (!ValidIndex(ix)) {
    ShowInfo(QStringLiteral("Error in TArrayOfSevatAddr.PutItem"));
    return;
  }
  FItems[ix] = value;
}

// The pointer goes stale once Add, Append or Reserve makes the list move its storage.
TSevatAddr *TArrayOfSevatAddr::GetItemPtr(int ix) { return ValidIndex(ix) ? &FItems[ix] : nullptr; }

const TSevatAddr *TArrayOfSevatAddr::GetItemPtr(int ix) const {
  return ValidIndex(ix) ? &FItems[ix] : nullptr;
}

}  // namespace core
