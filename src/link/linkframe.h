#pragma once
// The link frame: 0x6D 0xAB, header byte, info word (message number, Ext,
// data length), address part, data and an optional CRC-16, big-endian
// throughout. Builders and a pure parser over bytes that answers complete,
// incomplete or bad, so the transports only buffer and call it.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "core/arrayofbyte.h"

namespace qlink {

constexpr quint8 FrameSync1 = 0x6D;
constexpr quint8 FrameSync2 = 0xAB;
// A frame buffer (Pole2048) holds positions 1..2148; no longer frame exists.
constexpr int MaxFrameLength = 2148;
constexpr int MaxFrameData = 2047;  // 11-bit length field
constexpr int MaxSnPath = 16;       // the count nibble holds 1..16 (16 as 0)

// Header bits 7-6.
enum TAddrMode : quint8 { amNetBase = 0, amNetExt = 1, amNetLarge = 2, amUni = 3 };

constexpr quint8 HdrResponse = 0x20;
constexpr quint8 HdrConfirm = 0x10;
constexpr quint8 HdrCrc = 0x08;
constexpr quint8 HdrKindMask = 0x03;
enum TFrameKind : quint8 { fkData = 0, fkService = 1, fkGenerated = 2, fkControl = 3 };

inline TAddrMode HeaderAddrMode(quint8 header) { return TAddrMode(header >> 6); }
inline TFrameKind HeaderKind(quint8 header) { return TFrameKind(header & HdrKindMask); }

// Control bytes of the requests the program builds.
constexpr quint8 CtrlServiceRequest = 0x19;
constexpr quint8 CtrlGeneratedRequest = 0x1A;
// The header of a request: the confirmation bit is cleared on UDP (typPortu
// 1); serial-number addressing (1) adds 0xC0, otherwise large addressing adds
// 0x80. Any addressing other than 1 is network addressing.
quint8 RequestHeader(quint8 control, quint16 typPortu, quint8 addressing, bool largeAddressing);
// Addressing kinds other than 1 (such as 2 from a settings file) are sent
// as network addressing.
inline quint8 EffectiveAddressing(quint8 addressing) { return addressing == 1 ? 1 : 0; }
// The serial number a request in serial-number addressing goes to.
std::optional<qint32> SelectedStationSerial();
// The serial-number path to that station: the configured path when it ends
// there, else the connected station and the selected one (the connected
// station alone when it is the one selected). viaIp, when given, gets the
// IP of the connected station the configured path starts at (left as it is
// when none). Every request in serial-number addressing goes this way.
std::vector<quint32> SnPathToSelected(quint32 *viaIp = nullptr);

// Acknowledge frame: 0x06, status.
constexpr quint8 AckByte = 0x06;
constexpr quint8 NakByte = 0x15;  // older radio generation
enum TAckStatus : quint8 {
  ackAccepted = 0,
  ackCrcError = 1,
  ackSplit = 2,
  ackEncryptionMismatch = 0x0B,
  ackBadCheckWord = 0x0C,
};
inline std::array<quint8, 2> AckFrame(quint8 status) { return {AckByte, status}; }

// Info word: message number in bits 15-13, Ext in bit 12, length in 10-0.
inline quint16 InfoWord(quint8 messageNumber, quint16 dataLength, bool ext = false) {
  return quint16((quint16(messageNumber & 7) << 13) | (ext ? 0x1000 : 0) | (dataLength & 0x7FF));
}

// CRC-16 of the frame (polynomial 0x1021 from 0xFFFF, augmented by two zero
// bytes; CRC-16/SPI-FUJITSU). "123456789" gives 0xE5CC, nothing 0x1D0F.
quint16 FrameCrc16(std::span<const quint8> bytes);
// Over positions 1..count of a frame buffer (count is capped to the buffer).
quint16 FrameCrc16(const core::Pole2048 &frame, quint16 count);

// 7 (or anything above 6) becomes 0, every other value grows by one.
void NextMessageNumber(quint8 &number);

// Path bytes of one serial number: bits 20-16 with the pattern 001 above
// them, then bits 15-8 and 7-0.
std::array<quint8, 3> SnPathBytes(quint32 sn);
inline quint32 SnFromPathBytes(quint8 b0, quint8 b1, quint8 b2) {
  return (quint32(b0 & 0x1F) << 16) | (quint32(b1) << 8) | b2;
}

// The address part of a frame.
struct TFrameAddress {
  TAddrMode Mode = amNetBase;
  quint16 Dest = 0;             // DestLog (low byte used) or DestLargeLog
  quint16 Src = 0;              // SrcLog or SrcLargeLog
  quint16 DestNet = 0;          // amNetExt
  quint16 SrcNet = 0;           // amNetExt
  quint8 HopIndex = 1;          // amUni: low nibble of the count byte
  std::vector<quint32> Path{};  // amUni: serial numbers, first to last

  friend bool operator==(const TFrameAddress &, const TFrameAddress &) = default;
};

// Bytes of the address part; for amUni countByte is the count byte.
int AddressPartLength(TAddrMode mode, quint8 countByte = 0x10);
// Writes the address part to out (room for 49 bytes is always enough).
// Returns the bytes written, or -1 with a message in error for a path of no
// or more than 16 serial numbers.
int WriteAddressPart(const TFrameAddress &address, quint8 *out, QString *error = nullptr);

// One frame as fields. When building, the addressing bits of Header come
// from Address.Mode; the CRC is appended when Header has HdrCrc.
struct TLinkFrame {
  quint8 Header = HdrCrc;
  quint8 MessageNumber = 0;
  bool Ext = false;
  TFrameAddress Address;
  QByteArray Data;

  friend bool operator==(const TLinkFrame &, const TLinkFrame &) = default;
};

// The frame's bytes; empty (and error set) when it cannot be described:
// data over 2047 bytes or an unusable serial-number path.
QByteArray BuildLinkFrame(const TLinkFrame &frame, QString *error = nullptr);

enum class TFrameStatus { Complete, Incomplete, Bad };
enum class TFrameError { None, NotSync, CrcError, TooLong };

struct TFrameParse {
  TFrameStatus Status = TFrameStatus::Incomplete;
  TFrameError Error = TFrameError::None;
  // Complete, and Bad with CrcError: bytes of the whole frame. Bad otherwise:
  // 1 (the first byte cannot start a frame). Incomplete: the whole frame's
  // length once the header tells it, else 0.
  int Length = 0;
  int DataOffset = 0;  // index of the first data byte, once known
  TLinkFrame Frame;    // filled for Complete and for a CRC error
};

// Parses the frame that starts at bytes[0]. Bytes after the frame are left
// alone. Cost: constant until the frame is complete, then one CRC pass.
TFrameParse ParseLinkFrame(std::span<const quint8> bytes);

struct TFrameScan {
  int Offset = 0;  // bytes before the candidate frame, to be dropped
  TFrameParse Parse;
};
// Finds the next frame in a stream buffer: bytes that cannot start a frame
// are skipped; the result is the parse at Offset (Incomplete with Offset at
// the end when nothing is left). Dropping Offset + Length after a Complete
// or a CRC error keeps the cost linear in the stream.
TFrameScan ScanLinkFrame(std::span<const quint8> bytes);

inline std::span<const quint8> ByteSpan(const QByteArray &a) {
  return {reinterpret_cast<const quint8 *>(a.constData()), size_t(a.size())};
}

// --- the address part of an outgoing request, from the link's state

// Writes the address part from position 6 of frame for mode 0 (network
// addressing; also any mode other than 1) or 1 (serial-number path), sets
// RequestTarget / RequestTargetSn and returns the first data position in
// nextIndex and the UDP destination in targetIp (0 = the configured remote
// address). A path longer than 16 stations is refused: False, nextIndex 0,
// and the reason in the program log; the frame must not be sent.
bool BuildAddressHeader(core::Pole2048 &frame, quint16 &nextIndex, quint8 mode, quint32 &targetIp,
                        quint16 target);

}  // namespace qlink
