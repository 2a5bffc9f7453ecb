#pragma once
// The station simulator's own codec, written from the byte layouts of the
// link and kept apart from the program's: no header of src/link or of
// core's CRC is used here, so a fault made in the program is not made again
// on the station's side.
//
// Newer radio generation (link frame):
//   6D AB, header, info word (message number 15-13, Ext 12, length 10-0),
//   address part, data, CRC-16 (high byte first) when header bit 3 is set.
// Older radio generation: one letter per frame type, 8-bit checksum.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace testsupport::simcodec {

// CRC-16 of link frames: polynomial 0x1021, register preset 0x1D0F, no
// reflection, no final XOR (the same value as the augmented form from
// 0xFFFF). "123456789" gives E5CC.
quint16 Crc16(const QByteArray &bytes);
// Older generation: the two's complement of the byte sum.
quint8 Sum8(const QByteArray &bytes);

// Header bits 7-6.
enum Addressing : quint8 { NetBase = 0, NetExt = 1, NetLarge = 2, SnPath = 3 };
enum Kind : quint8 { DataKind = 0, ServiceKind = 1, GeneratedKind = 2, ControlKind = 3 };
constexpr quint8 Response = 0x20;
constexpr quint8 Confirm = 0x10;
constexpr quint8 WithCrc = 0x08;

struct Address {
  Addressing mode = NetBase;
  quint16 dest = 0;  // DestLog, or DestLargeLog
  quint16 src = 0;   // SrcLog, or SrcLargeLog
  quint16 destNet = 0;
  quint16 srcNet = 0;
  quint8 hop = 1;         // low nibble of the path count byte
  QList<quint32> path{};  // serial numbers, source end first
  bool operator==(const Address &) const = default;
};

struct Frame {
  quint8 header = WithCrc;  // bits 7-6 are taken from address.mode
  quint8 number = 0;        // message number 0..7
  bool ext = false;         // info bit 12
  Address address;
  QByteArray data;
  quint8 kind() const { return header & 3; }
  bool operator==(const Frame &) const = default;
};

// The frame's bytes; the length field takes the data size as it is.
QByteArray Encode(const Frame &frame);

enum class Status { Complete, Incomplete, Bad };
struct Decoded {
  Status status = Status::Incomplete;
  int length = 0;      // bytes of the frame (Complete), or 1 (Bad)
  bool crcOk = false;  // also true for a frame without a CRC
  Frame frame;
};
// The frame starting at bytes[from].
Decoded Decode(const QByteArray &bytes, qsizetype from = 0);

inline QByteArray Ack(quint8 status) { return QByteArray(1, '\x06') + char(status); }

// Path entries are kept as the 24 bits on the wire. The link's request
// builders write a serial number as bits 20-16 under the pattern 001, then
// bits 15-8 and 7-0; two entries name the same station when their low 21
// bits agree.
inline quint32 LinkPathSn(quint32 sn) { return (sn & 0x1FFFFF) | 0x200000; }
inline bool SameSn(quint32 a, quint32 b) { return (a & 0x1FFFFF) == (b & 0x1FFFFF); }

// --- older generation -------------------------------------------------

// One frame of the older generation: 'D' data, 'H' statistic request,
// 'I' statistic answer, 'E' generated answer; with a path a 'K' prefix
// comes first and the addresses are serial numbers.
struct OldFrame {
  char letter = 'D';
  quint8 log = 0;       // target ('D' from the program, 'H') or source
  QList<quint32> path;  // with a 'K' prefix
  QByteArray data;
  bool operator==(const OldFrame &) const = default;
};
// Program to station: 'D' (target, length low first, data) and 'H' (target).
// Station to program: 'D' and 'I' (source, length, data), 'E' (length, data).
QByteArray EncodeOld(const OldFrame &frame, bool fromStation);
struct OldDecoded {
  Status status = Status::Incomplete;
  int length = 0;
  bool sumOk = false;
  OldFrame frame;
};
// A frame the program sent ('D' or 'H', optionally after 'K').
OldDecoded DecodeOldRequest(const QByteArray &bytes, qsizetype from = 0);

// --- link encryption ----------------------------------------------------

// AES-128 ECB of whole 16-byte blocks (OpenSSL); key of 16 bytes.
QByteArray AesEcb(const QByteArray &key, const QByteArray &blocks, bool encrypt);

// Encrypts the data part of a whole plain frame (CRC included): inner
// length word, R1..R3 and the check word, random padding, a new CRC.
QByteArray EncryptFrame(const QByteArray &wire, const QByteArray &key);

enum class Crypt { Plain, Decrypted, BadLength, BadCheck };
// Plain: the frame is not encrypted (returned as it is). Decrypted: out is
// the plain frame with a new CRC.
Crypt DecryptFrame(const QByteArray &wire, const QByteArray &key, QByteArray &out);
// True when the frame's info bit 12 is set and its inner word says encrypted.
bool IsEncrypted(const QByteArray &wire);

}  // namespace testsupport::simcodec
