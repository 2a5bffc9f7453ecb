#pragma once
// A serial-number path for serial-number addressing: up to 16 entries of 24
// bits, entry 1 at the source end, the last entry at the target end.

#include <QString>
#include <QtGlobal>
#include <array>

namespace qlink {

class TUniPath {
 public:
  static constexpr int MaxCount = 16;

  TUniPath() { Clear(); }

  void Clear();
  void Assign(const TUniPath &UniPath);
  void Assign(const TUniPath &UniPath, int Count);  // count limited to Count

  quint8 Count() const { return FCount; }

  // Entries 1..16 in wire form. Reading index 0 or past the count gives 0;
  // writing ignores index 0, an index above 16 and a value above 0xFFFFFF,
  // and raises the count to the index.
  quint32 Item(int Index) const;
  void SetItem(int Index, quint32 Value);

  quint32 GetSrc() const;
  quint32 GetDest() const;
  quint32 GetSrcMID() const { return ShownForm(GetSrc()); }
  quint32 GetDestMID() const { return ShownForm(GetDest()); }

  // 1-based index of the first entry with the same low 21 bits, 0 when none.
  int Find(quint32 UniAdr) const;
  bool Add(quint32 UniAdr);
  // Adds serial numbers typed by the user ("4194305, 4194306;$400003").
  // False when an entry was not taken; Refused then names the first one.
  bool AddList(const QString &List, int Max, QString *Refused = nullptr);
  QString ToStr(const QString &Separator) const;

  // How a wire value is shown to the user: with bit 23 set unchanged, else
  // the low 21 bits in the user range 0x400000..0x5FFFFF.
  static quint32 ShownForm(quint32 Wire);
  // Two entries name the same station when their low 21 bits are equal.
  static bool SameSerial(quint32 A, quint32 B) { return (A & 0x1FFFFF) == (B & 0x1FFFFF); }

  // Same count and the same entries up to it.
  bool operator==(const TUniPath &Other) const;

 private:
  quint8 FCount = 0;
  std::array<quint32, MaxCount> FAdr{};  // FAdr[0] is entry 1
};

}  // namespace qlink
