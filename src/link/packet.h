#pragma once
// One radio packet: addresses, an optional serial-number path, flags and up
// to 2047 data bytes with a big-endian read/write cursor. The class of the
// object is the packet kind: data, service, generated or control.

#include <QString>
#include <QtGlobal>
#include <array>

#include "link/unipath.h"

namespace qlink {

enum class TAddressMode : quint8 { amAuto, amNetBase, amNetLarge, amNetExt, amUni };

using TData = std::array<quint8, 2047>;

class TPacket {
 public:
  static constexpr int MaxDataLen = 2047;

  TPacket() { TPacket::Reset(); }
  virtual ~TPacket() = default;
  TPacket(const TPacket &) = default;
  TPacket &operator=(const TPacket &) = default;

  // Addresses, path, confirmation, number and data back to their start
  // values; Ext, a control code and the socket fields keep theirs.
  virtual void Reset();
  void Clear();

  // Kind carried in the frame header (0 data .. 3 control) and the header's
  // response bit. A plain packet travels as data without the response bit.
  virtual int Kind() const { return 0; }
  virtual bool ResponseFlag() const { return false; }
  virtual void SetResponseFlag(bool) {}

  quint16 DataLen() const { return FDataLen; }
  virtual void SetDataLen(int Value);

  int GetPos() const { return FDataPos; }
  int SetPos(int Index);

  TAddressMode GetAddressMode() const;

  // One line for the terminal: kind and name, addresses, PIN, length and
  // at most MaxData data bytes (packetnames.cpp).
  QString ToStr(quint16 MaxData, bool LowerCase) const;

  quint8 GetByte();
  quint16 GetWord();
  quint32 GetTriple();
  quint32 GetLong();
  QString GetString(int Len);
  void PutByte(quint8 Value);
  void PutWord(quint16 Value);
  void PutTriple(quint32 Value);
  void PutLong(quint32 Value);
  void PutZeros(int Count);

  TAddressMode AddressMode = TAddressMode::amAuto;
  quint16 SrcNet = 0;
  quint8 SrcLog = 0;
  quint16 SrcLargeLog = 0;
  quint16 DestNet = 0;
  quint8 DestLog = 0;
  quint16 DestLargeLog = 0;
  TUniPath UniPath;
  bool Confirmation = true;
  quint8 PIN = 0;
  bool Ext = false;
  TData Data{};
  quint32 SrcIp = 0;
  quint16 SrcPort = 0;
  quint32 DstIp = 0;
  quint16 DstPort = 0;

 protected:
  quint16 FDataLen = 0;
  quint16 FDataPos = 0;

 private:
  bool Fits(int Size) const { return FDataPos + Size <= MaxDataLen; }
  quint32 Read(int Size);
  void Write(quint32 Value, int Size);
};

class TDataPacket : public TPacket {
 public:
  TDataPacket() { TDataPacket::Reset(); }
  void Reset() override;
  int Kind() const override { return 0; }
  bool ResponseFlag() const override { return GenErrPacket; }
  void SetResponseFlag(bool On) override { GenErrPacket = On; }

  bool GenErrPacket = false;  // "Gen. error packet"
};

class TServicePacket : public TPacket {
 public:
  TServicePacket() { TServicePacket::Reset(); }
  void Reset() override;
  int Kind() const override { return 1; }
  bool ResponseFlag() const override { return Reply; }
  void SetResponseFlag(bool On) override { Reply = On; }
  // Class byte × 256 + code byte; the top bit marks a response.
  quint16 GetType() const { return quint16(Data[0] << 8 | Data[1]); }

  bool Reply = false;
};

class TGeneratedPacket : public TPacket {
 public:
  TGeneratedPacket() { TGeneratedPacket::Reset(); }
  void Reset() override;
  int Kind() const override { return 2; }
  bool ResponseFlag() const override { return Reply; }
  void SetResponseFlag(bool On) override { Reply = On; }
  quint8 GetType() const { return Data[0]; }

  bool Reply = false;
};

// Carries an 11-bit control code in place of a length, and no data.
class TControlPacket : public TPacket {
 public:
  TControlPacket() { TControlPacket::Reset(); }
  void Reset() override;
  int Kind() const override { return 3; }
  bool ResponseFlag() const override { return Reply; }
  void SetResponseFlag(bool On) override { Reply = On; }
  void SetDataLen(int) override {}
  quint16 Code() const { return FCode; }
  void SetCode(quint16 Value) { FCode = Value; }

  bool Reply = false;

 private:
  quint16 FCode = 0;
};

}  // namespace qlink
