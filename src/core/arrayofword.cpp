/*
 * Keeps a list of 16-bit values in FItems and converts it to and from text. Filling from another
 * list or from a string goes through Clear and Add. Indexes are checked by ValidIndex, and a bad
 * one in GetItem or SetItem is reported to the user instead of touching the list.
 */
#include "core/arrayofword.h"

#include "core/dialoghost.h"
#include "core/numberlist.h"

namespace core {

void TArrayOfWord::Assign(const TPersistent &source) {
  const auto *src = dynamic_cast<const TArrayOfWord *>(&source);
  if (!src) {
    TPersistent::Assign(source);
    return;
  }
  const QList<quint16> values = src->FItems;  // the source may be this list
  // Clear is virtual, so a derived class's own Clear runs here too.
  Clear();
  for (quint16 v : values) Add(v);
}

void TArrayOfWord::Clear() { FItems.clear(); }

// The index refers to the list as already shortened: removing 5 from 5, 7, 5 takes index 0, then
// index 1, and returns 1.
int TArrayOfWord::Remove(quint16 item) {
  int result = -1;
  for (int i = IndexOf(item); i >= 0; i = IndexOf(item)) {
    FItems.removeAt(i);
    result = i;
  }
  return result;
}

int TArrayOfWord::Add(quint16 value) {
  FItems.append(value);
  return Count() - 1;
}

int TArrayOfWord::AddUnique(quint16 value) { return IndexOf(value) == -1 ? Add(value) : -1; }

bool TArrayOfWord::AssignFromString(const QString &s, const QString &sep, const QString &term) {
  Clear();
  const bool ok = ParseNumberList(s, sep, term, 65535, [this](qint32 v) { Add(quint16(v)); });
  // The callback may have added values before the parse failed; a failed call leaves an empty
  // list, not part of one.
  if (!ok) Clear();
  return ok;
}

void TArrayOfWord::AssignToString(QString &s, const QString &sep, const QString &term) const {
  s.clear();
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) s += sep;
    s += QString::number(FItems[i]);
  }
  s += term;
}

int TArrayOfWord::IndexOf(quint16 item) const { return int(FItems.indexOf(item)); }

void TArrayOfWord::Sort() {
  const int n = Count();
  for (int pass = 0; pass < n; ++pass)
    for (int i = 0; i + 1 < n; ++i)
      if (FItems[i] > FItems[i + 1]) exchange(i, i + 1);
}

void TArrayOfWord::exchange(int a, int b) {
  if (ValidIndex(a) && ValidIndex(b)) FItems.swapItemsAt(a, b);
}

quint16 TArrayOfWord::GetItem(int index) const {
  if (!ValidIndex(index)) {
    ShowInfo(QStringLiteral("Error in TArrayOfWord.GetItem"));
    return 0;
  }
  return FItems[index];
}

void TArrayOfWord::SetItem(int index, quint16 value) {
  if (!ValidIndex(index)) {
    ShowInfo(QStringLiteral("Error in TArrayOfWord.SetItem"));
    return;
  }
  FItems[index] = value;
}

}  // namespace core
