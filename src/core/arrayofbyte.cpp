/*
 * Edits and reads a growable byte array in which numbers lie most significant byte first. The
 * typed appends go through AddInt64Part, the typed overwrites through PutAny and the typed reads
 * through GetAnyCheck, so these settle the byte order. Methods that return bool refuse a bad area
 * with False, though CopyLen and MoveCount can also throw a range error. Some methods add bytes
 * through the virtual Add and others change FItems directly, which matters to a derived class that
 * overrides Add.
 */
#include "core/arrayofbyte.h"

#include <cstring>

#include "core/conversions.h"
#include "core/converterror.h"
#include "core/cp1250.h"
#include "core/crcstep.h"
#include "core/dialoghost.h"
#include "core/numberlist.h"

namespace core {

namespace {

// Copies the bit pattern and does not convert the number: 1.0f gives 0x3F800000, stored as 3F 80
// 00 00.
quint32 floatBits(float v) {
  quint32 bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

float bitsFloat(quint32 bits) {
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// No array grows beyond this; a larger area is refused rather than letting
// an index overflow.
constexpr qint64 kMaxCount = 0x3FFFFFFF;

void raiseRange(const char *where) {
  throw ConvertError(ConvertError::Range,
                     QStringLiteral("Range check error in TArrayOfByte.") + QLatin1String(where));
}

}  // namespace

// Never shortens the array. Callers check the new length against kMaxCount first.
void TArrayOfByte::growTo(int len) {
  if (len > Count()) FItems.append(len - Count(), '\0');
}

void TArrayOfByte::Assign(const TPersistent &source) {
  const auto *src = dynamic_cast<const TArrayOfByte *>(&source);
  if (!src) {
    TPersistent::Assign(source);
    return;
  }
  const QByteArray bytes = src->FItems;  // the source may be this array
  Clear();
  for (char b : bytes) Add(quint8(b));
}

int TArrayOfByte::Add(quint8 value) {
  FItems.append(char(value));
  return Count() - 1;
}

int TArrayOfByte::AddMultiple(quint8 value, int mult) {
  // The sum is made in 64 bits so that a large mult cannot wrap. A refused or non-positive mult
  // adds nothing, and the index of the last byte is still returned, -1 for an empty array.
  if (mult > 0 && Count() + qint64(mult) <= kMaxCount) FItems.append(mult, char(value));
  return Count() - 1;
}

void TArrayOfByte::AddFrom(const TPersistent &source) {
  const auto *src = dynamic_cast<const TArrayOfByte *>(&source);
  if (!src) return;
  // The copy keeps the loop finite and correct when the source is this array: 1 2 becomes 1 2 1 2.
  const QByteArray bytes = src->FItems;
  for (char b : bytes) Add(quint8(b));
}

bool TArrayOfByte::AddInt64Part(qint64 value64, int cnt) {
  if (cnt < 0 || Count() + qint64(cnt) > kMaxCount) return false;
  // Only eight bytes can come from the value. A cnt of 10 adds two zeros through Add, then all
  // eight bytes. A smaller cnt drops the high bytes: 0x05060708 with cnt 2 adds 07 08.
  if (cnt > 8) {
    for (int i = 0; i < cnt - 8; ++i) Add(0);
    cnt = 8;
  }
  const quint64 v = quint64(value64);
  for (int i = cnt - 1; i >= 0; --i) FItems.append(char(quint8(v >> (8 * i))));
  return true;
}

void TArrayOfByte::AddCardinal(quint32 value) { AddInt64Part(qint64(value), 4); }

// Widening from an unsigned value adds no sign bits, so with cnt 5 the first byte is 0 even for
// 0xFFFFFFFF.
bool TArrayOfByte::AddCardinalPart(quint32 value, int cnt) { return AddInt64Part(qint64(value), cnt); }

bool TArrayOfByte::AddWord(quint16 value) { return AddInt64Part(value, 2); }

bool TArrayOfByte::AddFloat(float value) { return AddInt64Part(qint64(floatBits(value)), 4); }

bool TArrayOfByte::AddFromMem(const void *p, int cnt) {
  // A null pointer is refused even when cnt is 0, unlike in PutFromMem.
  if (!p || cnt < 0 || Count() + qint64(cnt) > kMaxCount) return false;
  if (cnt > 0) FItems.append(static_cast<const char *>(p), cnt);
  return true;
}

void TArrayOfByte::AddString(const QByteArray &s) {
  for (char c : s) Add(quint8(c));
}

void TArrayOfByte::AddString(const QString &s) { AddString(ToCp1250(s)); }

void TArrayOfByte::AdjustLength(int len, quint8 stuff) {
  // The length is clamped, not refused: a negative one empties the array.
  len = int(qBound(qint64(0), qint64(len), kMaxCount));
  if (Count() < len)
    FItems.append(len - Count(), char(stuff));
  else
    FItems.truncate(len);
}

void TArrayOfByte::AssignFromMem(const void *p, quint32 len) {
  // Copy first: P may point into this array.
  const QByteArray bytes = p ? QByteArray(static_cast<const char *>(p), qsizetype(len)) : QByteArray();
  Clear();
  for (char b : bytes) Add(quint8(b));
}

bool TArrayOfByte::AssignFromString(const QString &s, const QString &sep, const QString &term) {
  Clear();
  // Numbers are added while the text is being parsed, so a failure can leave the first ones
  // behind; the Clear below removes them. The former content is lost either way.
  const bool ok = ParseNumberList(s, sep, term, 255, [this](qint32 v) { Add(quint8(v)); });
  if (!ok) Clear();
  return ok;
}

bool TArrayOfByte::CopyLen(int curIndex, int newIndex, int len) {
  if (curIndex < 0 || newIndex < 0 || len < 0) return false;
  // Succeeds without growing the array, even if the area lies past the end.
  if (curIndex == newIndex || len == 0) return true;
  const qint64 newCount = qMax<qint64>(Count(), qint64(newIndex) + len);
  if (newCount > kMaxCount) return false;
  // The source is measured against the grown length, not the present one. With 4 bytes, CopyLen(3,
  // 5, 2) grows the array to 7 and copies byte 3 and the new zero at 4.
  if (qint64(curIndex) + len > newCount) raiseRange("CopyLen");
  growTo(int(newCount));
  // Fetched after growing, because growth may move the buffer.
  char *d = FItems.data();
  // A plain forward copy: overlapping areas repeat the copied bytes.
  for (int i = 0; i < len; ++i) d[newIndex + i] = d[curIndex + i];
  return true;
}

bool TArrayOfByte::MoveCount(int curIndex, int newIndex, int cnt) {
  if (!ValidArea(curIndex, cnt) || newIndex < 0) return false;
  if (curIndex == newIndex || cnt == 0) return true;
  const qint64 newCount = qMax<qint64>(Count(), qint64(newIndex) + cnt);
  if (newCount > kMaxCount) return false;
  if (qint64(curIndex) + cnt > newCount) raiseRange("MoveCount");
  growTo(int(newCount));
  char *d = FItems.data();
  // Overlapping areas arrive unchanged: on 1 2 3 4, MoveCount(0, 1, 3) gives 1 1 2 3, where
  // CopyLen would give 1 1 1 1. Source bytes outside the target stay as they were; they are not
  // cleared.
  std::memmove(d + newIndex, d + curIndex, size_t(cnt));
  return true;
}

bool TArrayOfByte::PutAny(int index, qint64 value, int cnt) {
  if (!ValidArea(index, cnt) || qint64(index) + cnt > kMaxCount) return false;
  growTo(index + cnt);
  const quint64 v = quint64(value);
  char *d = FItems.data() + index;
  for (int i = 0; i < cnt; ++i) {
    const int shift = 8 * (cnt - 1 - i);
    // Shifting a 64-bit value by 64 or more is undefined in C++, so those leading bytes are set to
    // zero directly. With cnt 10 the shifts begin 72, 64, 56, and the value starts at the third
    // byte.
    d[i] = shift < 64 ? char(quint8(v >> shift)) : '\0';
  }
  return true;
}

bool TArrayOfByte::PutCardinal(int index, quint32 value) { return PutAny(index, qint64(value), 4); }

bool TArrayOfByte::PutWord(int index, quint16 value) { return PutAny(index, value, 2); }

bool TArrayOfByte::PutFloat(int index, float value) { return PutAny(index, qint64(floatBits(value)), 4); }

bool TArrayOfByte::PutFromMem(int index, const void *p, int cnt) {
  // Nothing to store counts as success before the index and pointer are looked at.
  if (cnt == 0) return true;
  if (index < 0 || cnt < 0 || !p || qint64(index) + cnt > kMaxCount) return false;
  // Copy first: P may point into this array, which may move when it grows.
  const QByteArray bytes(static_cast<const char *>(p), cnt);
  growTo(index + cnt);
  std::memcpy(FItems.data() + index, bytes.constData(), size_t(cnt));
  return true;
}

void TArrayOfByte::Delete(int index) {
  if (ExistIndex(index)) FItems.remove(index, 1);
}

bool TArrayOfByte::Insert(int index, quint8 value) {
  if (index < 0 || index >= kMaxCount) return false;
  // Inside the array the later bytes move up by one. At or past the end nothing moves and the gap
  // is filled with zeros: index 5 in a 3-byte array gives a length of 6, with zeros at 3 and 4.
  if (index < Count()) {
    FItems.insert(index, char(value));
  } else {
    growTo(index + 1);
    FItems[index] = char(value);
  }
  return true;
}

bool TArrayOfByte::RemoveCount(int index, int cnt) {
  if (cnt < 0 || index < 0) return false;
  if (cnt == 0 || index >= Count()) return true;
  // The count is cut to what is left, so RemoveCount(1, 100) keeps just the first byte.
  FItems.remove(index, qMin(cnt, Count() - index));
  return true;
}

bool TArrayOfByte::ExistArea(int index, int cnt) const {
  // An empty area directly at the end still exists. The sum is 64-bit, so a large index and cnt
  // cannot wrap.
  return ValidArea(index, cnt) && qint64(index) + cnt <= Count();
}

bool TArrayOfByte::GetAnyCheck(int index, qint64 &value64, int cnt) const {
  if (!ExistArea(index, cnt)) return false;
  quint64 v = 0;
  const char *d = FItems.constData() + index;
  // The bytes 01 02 give 1, then 0x0102 = 258. With cnt above 8 the leading bytes are shifted out
  // and the last eight remain. On failure value64 is left untouched.
  for (int i = 0; i < cnt; ++i) v = (v << 8) | quint8(d[i]);
  value64 = qint64(v);
  return true;
}

bool TArrayOfByte::GetCardinalCheck(int index, quint32 &value) const {
  qint64 v;
  if (!GetAnyCheck(index, v, 4)) return false;
  value = quint32(v);
  return true;
}

bool TArrayOfByte::GetWordCheck(int index, quint16 &value) const {
  qint64 v;
  if (!GetAnyCheck(index, v, 2)) return false;
  value = quint16(v);
  return true;
}

bool TArrayOfByte::GetFloatCheck(int index, float &value) const {
  qint64 v;
  if (!GetAnyCheck(index, v, 4)) return false;
  value = bitsFloat(quint32(v));
  return true;
}

// Returns 0 when the four bytes are not all there, which looks the same as a stored 0;
// GetCardinalCheck tells the two apart.
quint32 TArrayOfByte::GetCardinal(int index) const {
  quint32 v = 0;
  GetCardinalCheck(index, v);
  return v;
}

quint16 TArrayOfByte::GetWord(int index) const {
  quint16 v = 0;
  GetWordCheck(index, v);
  return v;
}

float TArrayOfByte::GetFloat(int index) const {
  float v = 0;
  GetFloatCheck(index, v);
  return v;
}

bool TArrayOfByte::GetToMem(int index, void *p, int cnt) const {
  if (!ExistArea(index, cnt)) return false;
  // The caller provides room for cnt bytes at p.
  if (cnt > 0) std::memcpy(p, FItems.constData() + index, size_t(cnt));
  return true;
}

quint8 TArrayOfByte::GetItem(int index) const {
  if (index < 0) {
    ShowInfo(QStringLiteral("Error in TArrayOfByte.GetItem"));
    return 0;
  }
  if (index >= Count()) raiseRange("GetItem");
  return quint8(FItems[index]);
}

void TArrayOfByte::SetItem(int index, quint8 value) {
  if (index < 0 || index >= kMaxCount) {
    ShowInfo(QStringLiteral("Error in TArrayOfByte.SetItem"));
    return;
  }
  growTo(index + 1);
  FItems[index] = char(value);
}

quint16 TArrayOfByte::CountCrc16(bool check) const {
  if (Count() < 2) return 0xFFFF;
  quint16 crc = Crc16Update(0xFFFF, DataPtr(), size_t(Count()));
  // The two zeros stand in the place of the CRC to come. If the result is appended with AddWord, a
  // second call with check set runs over the CRC instead of the zeros and gives 0.
  if (!check) {
    static const quint8 zeros[2] = {0, 0};
    crc = Crc16Update(crc, zeros, 2);
  }
  return crc;
}

quint32 TArrayOfByte::CountCrc32(bool check) const {
  if (Count() < 4) return 0xFFFFFFFF;
  quint32 crc = Crc32Update(0xFFFFFFFF, DataPtr(), size_t(Count()));
  // As in CountCrc16, with four bytes; AddCardinal appends the result in the matching order.
  if (!check) {
    static const quint8 zeros[4] = {0, 0, 0, 0};
    crc = Crc32Update(crc, zeros, 4);
  }
  return crc;
}

bool TArrayOfByte::XorSelfCount(int srcIndex, int dstIndex, int cnt) {
  // Both areas must already exist, as this never grows the array. On 1 2 4, XorSelfCount(0, 1, 2)
  // makes the second byte 2^1 = 3 and the third 4^3 = 7.
  if (!ExistArea(srcIndex, cnt) || !ExistArea(dstIndex, cnt)) return false;
  char *d = FItems.data();
  // In order, so an overlap sees the bytes already changed.
  for (int i = 0; i < cnt; ++i) d[dstIndex + i] = char(d[dstIndex + i] ^ d[srcIndex + i]);
  return true;
}

// Each step works on the bytes the step before left, so steps cannot be reordered or removed
// alone. The array must be empty at the start and keeps the test bytes at the end.
bool TArrayOfByte::TestClass() {
  auto is = [this](std::initializer_list<int> bytes) {
    if (Count() != int(bytes.size())) return false;
    int i = 0;
    for (int b : bytes)
      if (quint8(FItems[i++]) != b) return false;
    return true;
  };
  auto fail = [](const char *name) {
    ShowInfo(QStringLiteral("TArrayOfByte: Error in \"") + QLatin1String(name) + QLatin1Char('"'));
    return false;
  };
  // The later steps tell a refused operation from a wrong result.
  auto check = [&is](const char *name, bool returned, std::initializer_list<int> bytes) {
    const QString head = QStringLiteral("TArrayOfByte: \"") + QLatin1String(name) + QLatin1Char('"');
    if (!returned) {
      ShowInfo(head + QStringLiteral(" returned error"));
      return false;
    }
    if (!is(bytes)) {
      ShowInfo(head + QStringLiteral(" result error"));
      return false;
    }
    return true;
  };

  if (!is({})) return fail("Create");
  Add(1);
  if (!is({0x01})) return fail("Add");
  Add(255);
  if (!is({0x01, 0xFF})) return fail("Add");
  AddMultiple(2, 2);
  if (!is({0x01, 0xFF, 0x02, 0x02})) return fail("AddMultiple");
  RemoveCount(0, 2);
  if (!is({0x02, 0x02})) return fail("RemoveCount");
  AddCardinal(0x01020304);
  if (!is({0x02, 0x02, 0x01, 0x02, 0x03, 0x04})) return fail("AddCardinal");
  RemoveCount(1, 4);
  if (!is({0x02, 0x04})) return fail("RemoveCount");
  AddCardinalPart(0x05060708, 2);
  if (!is({0x02, 0x04, 0x07, 0x08})) return fail("AddCardinalPart");
  RemoveCount(1, 3);
  if (!is({0x02})) return fail("RemoveCount");
  AddCardinalPart(0x05060708, 5);
  if (!is({0x02, 0x00, 0x05, 0x06, 0x07, 0x08})) return fail("AddCardinalPart");
  RemoveCount(1, 100);
  if (!is({0x02})) return fail("RemoveCount");
  static const quint8 mem[2] = {0x0A, 0x0B};
  AddFromMem(mem, 2);
  if (!is({0x02, 0x0A, 0x0B})) return fail("AddFromMem");
  RemoveCount(0, Count());
  if (!is({})) return fail("RemoveCount");
  AddInt64Part(0x0102030405060708LL, 2);
  if (!is({0x07, 0x08})) return fail("AddInt64Part");
  AddWord(258);
  if (!is({0x07, 0x08, 0x01, 0x02})) return fail("AddWord");

  // The operation runs while the arguments are evaluated, so check compares the array as it is
  // afterwards.
  if (!check("CopyLen", CopyLen(2, 0, 2), {0x01, 0x02, 0x01, 0x02})) return false;
  if (!check("MoveCount", MoveCount(0, 1, 1), {0x01, 0x01, 0x01, 0x02})) return false;
  // Writing at 5 in a 4-byte array leaves a zero at index 4.
  if (!check("MoveCount", MoveCount(2, 5, 2), {0x01, 0x01, 0x01, 0x02, 0x00, 0x01, 0x02})) return false;
  if (!check("RemoveCount", RemoveCount(1, Count() - 1), {0x01})) return false;
  if (!check("AddFloat", AddFloat(1.0f), {0x01, 0x3F, 0x80, 0x00, 0x00})) return false;
  // Overwrites the last two bytes and grows the array by two.
  if (!check("PutFloat", PutFloat(3, 1.0f), {0x01, 0x3F, 0x80, 0x3F, 0x80, 0x00, 0x00})) return false;
  if (GetFloat(3) != 1.0f) {
    ShowInfo(QStringLiteral("TArrayOfByte: \"GetFloat\" result error"));
    return false;
  }
  return true;
}

}  // namespace core
