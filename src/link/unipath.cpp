/*
 * Keeps an ordered list of station serial numbers in a fixed array, with FCount telling how many
 * entries are valid. Add and AddList append without duplicates, while SetItem writes a given
 * position directly. Callers count entries from 1, the array from 0. Values are stored as given
 * and changed to the user range only for display.
 */
#include "link/unipath.h"

#include <QStringList>

namespace qlink {

void TUniPath::Clear() {
  FCount = 0;
  FAdr.fill(0);
}

void TUniPath::Assign(const TUniPath &UniPath) {
  FCount = UniPath.FCount;
  FAdr = UniPath.FAdr;
}

void TUniPath::Assign(const TUniPath &UniPath, int Count) {
  Assign(UniPath);
  // Only the count is cut: the entries behind it stay in the array, but Item, Find and the
  // comparison stop at the count. A negative limit gives an empty path.
  if (Count < 0) Count = 0;
  if (FCount > Count) FCount = quint8(Count);
}

quint32 TUniPath::Item(int Index) const {
  if (Index < 1 || Index > FCount || Index > MaxCount) return 0;
  return FAdr[Index - 1];
}

void TUniPath::SetItem(int Index, quint32 Value) {
  if (Index < 1 || Index > MaxCount || Value > 0xFFFFFF) return;
  FAdr[Index - 1] = Value;
  if (FCount < Index) FCount = quint8(Index);
}

quint32 TUniPath::GetSrc() const { return FCount == 0 ? 0 : FAdr[0]; }

quint32 TUniPath::GetDest() const {
  if (FCount == 0 || FCount > MaxCount) return 0;
  return FAdr[FCount - 1];
}

int TUniPath::Find(quint32 UniAdr) const {
  for (int i = 0; i < FCount && i < MaxCount; ++i)
    if (SameSerial(FAdr[i], UniAdr)) return i + 1;
  return 0;
}

bool TUniPath::Add(quint32 UniAdr) {
  // The duplicate check ignores the bits above the low 21, so 0x400003 is refused when 0x000003 is
  // already there.
  if (FCount >= MaxCount || UniAdr > 0xFFFFFF || Find(UniAdr) != 0) return false;
  FAdr[FCount++] = UniAdr;
  return true;
}

namespace {

// A typed serial number: "$" and six hex digits, or seven decimal digits.
// Anything else reads as 0.
quint32 ReadTypedSerial(const QString &Part) {
  // Both forms are seven characters long: "$400003" and "4194307" read as the same number.
  if (Part.size() != 7) return 0;
  bool ok = false;
  quint32 value = 0;
  if (Part.startsWith(QLatin1Char('$'))) {
    const QString hex = Part.mid(1);
    for (QChar c : hex)
      if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c)) return 0;
    value = hex.toUInt(&ok, 16);
  } else {
    for (QChar c : Part)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    value = Part.toUInt(&ok, 10);
  }
  return ok ? value : 0;
}

}  // namespace

bool TUniPath::AddList(const QString &List, int Max, QString *Refused) {
  QString text = List;
  // A dash is a separator too, so "4194305-4194306" is two entries and not a range.
  for (QChar &c : text)
    if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char(';')) c = QLatin1Char(',');
  bool result = true;
  int added = 0;
  const QStringList parts = text.split(QLatin1Char(','));
  for (const QString &raw : parts) {
    // Max limits the entries added by this call; the rest of the text is then left unread and does
    // not count as refused.
    if (added >= Max) break;
    const QString part = raw.trimmed();
    if (part.isEmpty()) continue;
    const quint32 value = ReadTypedSerial(part);
    auto refuse = [&] {
      if (result && Refused) *Refused = part;
      result = false;
    };
    // In decimal this is 4194304 to 6291455. The 0 of an unreadable entry falls outside as well,
    // so one test refuses both.
    if (value < 0x400000 || value > 0x5FFFFF) {
      refuse();
      continue;
    }
    if (Find(value) != 0) continue;  // a duplicate is skipped, not counted
    // A full path cannot take it: the list was not taken whole.
    if (!Add(value)) {
      refuse();
      continue;
    }
    ++added;
  }
  return result;
}

bool TUniPath::operator==(const TUniPath &Other) const {
  // Entries are compared in full, unlike in Find: 0x000003 and 0x400003 name the same station but
  // make two paths unequal.
  if (FCount != Other.FCount) return false;
  for (int i = 0; i < FCount && i < MaxCount; ++i)
    if (FAdr[i] != Other.FAdr[i]) return false;
  return true;
}

quint32 TUniPath::ShownForm(quint32 Wire) {
  // For example, 0x000003 is shown as 0x400003, which ToStr prints as 4194307.
  if (Wire & 0x800000) return Wire;
  return (Wire & 0x1FFFFF) | 0x400000;
}

QString TUniPath::ToStr(const QString &Separator) const {
  QStringList parts;
  for (int i = 0; i < FCount && i < MaxCount; ++i) parts << QString::number(ShownForm(FAdr[i]));
  return parts.join(Separator);
}

}  // namespace qlink
