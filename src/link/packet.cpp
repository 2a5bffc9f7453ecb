/*
 * Holds a packet's addresses, flags and data buffer, and reads or writes numbers at one cursor
 * that the getters and putters share. A write past the current data length raises it; a read
 * checks the end of the 2047-byte buffer, not the data length. To read back what was just written,
 * the cursor must first be moved with SetPos.
 */
#include "link/packet.h"

#include <QByteArray>

#include "core/cp1250.h"

namespace qlink {

void TPacket::Reset() {
  AddressMode = TAddressMode::amAuto;
  SrcNet = 0;
  SrcLog = 0;
  SrcLargeLog = 0;
  DestNet = 0;
  DestLog = 0;
  DestLargeLog = 0;
  Confirmation = true;
  PIN = 0;
  UniPath.Clear();
  Clear();
}

void TPacket::Clear() {
  FDataLen = 0;
  FDataPos = 0;
  Data.fill(0);
}

void TPacket::SetDataLen(int Value) { FDataLen = quint16(qBound(0, Value, MaxDataLen)); }

int TPacket::SetPos(int Index) {
  // An index outside 0..2046 leaves the cursor where it was; the returned position shows whether
  // the move took place.
  if (Index >= 0 && Index <= MaxDataLen - 1) FDataPos = quint16(Index);
  return FDataPos;
}

namespace {

bool IsLargeNet(quint16 Net) { return (Net >= 0x0001 && Net <= 0x3FFF) || (Net >= 0x6000 && Net <= 0x7FFE); }

}  // namespace

TAddressMode TPacket::GetAddressMode() const {
  // A mode set by hand wins. Otherwise a path beats the network numbers: without a path or large
  // logs, SrcNet 0x5000 and DestNet 0x5001 lie outside the large ranges and give amNetExt, while
  // DestNet 0 gives amNetBase.
  if (AddressMode != TAddressMode::amAuto) return AddressMode;
  if (UniPath.Count() > 0) return TAddressMode::amUni;
  if (IsLargeNet(SrcNet) || IsLargeNet(DestNet) || SrcLargeLog != 0 || DestLargeLog != 0)
    return TAddressMode::amNetLarge;
  if (DestNet != 0 && DestNet != SrcNet) return TAddressMode::amNetExt;
  return TAddressMode::amNetBase;
}

quint32 TPacket::Read(int Size) {
  if (!Fits(Size)) return 0;
  quint32 value = 0;
  for (int i = 0; i < Size; ++i) value = value << 8 | Data[FDataPos++];
  return value;
}

void TPacket::Write(quint32 Value, int Size) {
  if (!Fits(Size)) return;
  // High byte first: 0x1234 with Size 2 stores 0x12, then 0x34.
  for (int i = Size - 1; i >= 0; --i) Data[FDataPos++] = quint8(Value >> (8 * i));
  if (FDataPos > FDataLen) FDataLen = FDataPos;
}

quint8 TPacket::GetByte() { return quint8(Read(1)); }
quint16 TPacket::GetWord() { return quint16(Read(2)); }
quint32 TPacket::GetTriple() { return Read(3); }
quint32 TPacket::GetLong() { return Read(4); }

QString TPacket::GetString(int Len) {
  if (Len <= 0 || !Fits(Len)) return QString();
  const QByteArray bytes(reinterpret_cast<const char *>(Data.data()) + FDataPos, Len);
  FDataPos += quint16(Len);
  return core::FromCp1250(bytes);
}

void TPacket::PutByte(quint8 Value) { Write(Value, 1); }
void TPacket::PutWord(quint16 Value) { Write(Value, 2); }
void TPacket::PutTriple(quint32 Value) { Write(Value, 3); }
void TPacket::PutLong(quint32 Value) { Write(Value, 4); }

void TPacket::PutZeros(int Count) {
  for (int i = 0; i < Count && Fits(1); ++i) PutByte(0);
}

void TDataPacket::Reset() {
  TPacket::Reset();
  GenErrPacket = false;
}

void TServicePacket::Reset() {
  TPacket::Reset();
  Reply = false;
}

void TGeneratedPacket::Reset() {
  TPacket::Reset();
  Reply = false;
}

void TControlPacket::Reset() {
  TPacket::Reset();
  Reply = false;
}

}  // namespace qlink
