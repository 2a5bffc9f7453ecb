#pragma once
// The universal byte buffer of station messages, configuration blocks and
// encrypted payloads. Multi-byte values are stored most significant byte
// first. Writing past the end grows the array with zero bytes.

#include <QByteArray>
#include <QString>
#include <array>

#include "core/persistent.h"

namespace core {

// The request and frame buffer of the link: positions 1..2148 hold a frame,
// position 0 is not used.
using Pole2048 = std::array<quint8, 2149>;

class TArrayOfByte : public TPersistent {
 public:
  TArrayOfByte() = default;
  TArrayOfByte(const TArrayOfByte &) = default;
  TArrayOfByte &operator=(const TArrayOfByte &) = default;
  ~TArrayOfByte() override = default;

  QString ClassName() const override { return QStringLiteral("TArrayOfByte"); }

  // From a TArrayOfByte: clears, then adds every byte through Add. From
  // anything else: the base class's refusal.
  void Assign(const TPersistent &source) override;

  // Appends one byte; returns its index. Derived classes see every byte that
  // Add, AddFrom, AddString, Assign, AssignFromMem, AssignFromString and the
  // leading zeros of AddInt64Part add; all other growth bypasses it.
  virtual int Add(quint8 value);

  // Appends Mult copies; returns the index of the last byte.
  int AddMultiple(quint8 value, int mult);
  // Appends all bytes of Source when it is a TArrayOfByte.
  void AddFrom(const TPersistent &source);
  // The Cnt low-order bytes of Value64, most significant first; Cnt > 8
  // puts Cnt - 8 zero bytes in front. Cnt < 0: False.
  bool AddInt64Part(qint64 value64, int cnt);
  void AddCardinal(quint32 value);
  bool AddCardinalPart(quint32 value, int cnt);
  bool AddWord(quint16 value);
  bool AddFloat(float value);
  bool AddFromMem(const void *p, int cnt);
  // Raw 8-bit text: one byte per byte.
  void AddString(const QByteArray &s);
  // Text in the program's 8-bit code page.
  void AddString(const QString &s);
  void AdjustLength(int len, quint8 stuff);
  void AssignFromMem(const void *p, quint32 len);
  // Numbers separated by Sep and ended by Term ("1 2 3", "1,2,3;").
  bool AssignFromString(const QString &s, const QString &sep, const QString &term);
  bool CopyLen(int curIndex, int newIndex, int len);
  bool MoveCount(int curIndex, int newIndex, int cnt);

  bool PutAny(int index, qint64 value, int cnt);
  bool PutCardinal(int index, quint32 value);
  bool PutWord(int index, quint16 value);
  bool PutFloat(int index, float value);
  bool PutFromMem(int index, const void *p, int cnt);

  int Count() const { return int(FItems.size()); }
  void Clear() { FItems.clear(); }
  void Delete(int index);
  bool Insert(int index, quint8 value);
  bool RemoveCount(int index, int cnt);

  bool ExistArea(int index, int cnt) const;
  bool ExistIndex(int index) const { return index >= 0 && index < Count(); }
  bool ValidArea(int index, int cnt) const { return index >= 0 && cnt >= 0; }
  bool ValidIndex(int index) const { return index >= 0; }

  bool GetAnyCheck(int index, qint64 &value64, int cnt) const;
  bool GetCardinalCheck(int index, quint32 &value) const;
  bool GetWordCheck(int index, quint16 &value) const;
  bool GetFloatCheck(int index, float &value) const;
  quint32 GetCardinal(int index) const;
  quint16 GetWord(int index) const;
  float GetFloat(int index) const;
  bool GetToMem(int index, void *p, int cnt) const;

  // Index < 0: message box "Error in TArrayOfByte.GetItem" and 0.
  // Index >= Count: ConvertError (Range).
  quint8 GetItem(int index) const;
  // Index < 0: message box "Error in TArrayOfByte.SetItem", nothing stored.
  // Beyond the end the array grows with zero bytes.
  void SetItem(int index, quint8 value);
  quint8 operator[](int index) const { return GetItem(index); }

  // CRC-16 (0x1021, from 0xFFFF, augmented) of the whole array. Check set:
  // over data followed by its CRC, 0 means intact. Fewer than 2 bytes: 0xFFFF.
  quint16 CountCrc16(bool check) const;
  // CRC-32 (0x04C11DB7, from 0xFFFFFFFF, augmented); fewer than 4 bytes:
  // 0xFFFFFFFF.
  quint32 CountCrc32(bool check) const;

  bool XorSelfCount(int srcIndex, int dstIndex, int cnt);

  // The self-test of the class, run on a fresh array; a failed step shows a
  // message box and ends the test with False.
  bool TestClass();

  // Invalid after any change of length.
  const quint8 *DataPtr() const { return reinterpret_cast<const quint8 *>(FItems.constData()); }
  quint8 *DataPtr() { return reinterpret_cast<quint8 *>(FItems.data()); }
  const QByteArray &Bytes() const { return FItems; }

 protected:
  QByteArray FItems;

 private:
  void growTo(int len);
};

}  // namespace core
