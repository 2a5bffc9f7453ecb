#pragma once
// The messages the terminal's composer windows build: completion of a typed
// message by its type (Qel92 checksum, link-frame CRC-16, MODBUS CRC), the
// random test frames and the AT command frame. Pure functions over bytes.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace qlink {

// Terminal message types.
enum TTermMessageType : quint8 {
  tmQel92 = 0,
  tmPevix = 1,
  tmGeneral = 2,
  tmAtCommand = 3,
  tmRandomQel92 = 4,
  tmRandomPevix = 5,
  tmModbus = 7,
};

// 0 minus the sum of the bytes, modulo 256.
quint8 Qel92Checksum(const QByteArray &bytes);
// CRC-16/MODBUS (reflected 0xA001 from 0xFFFF); appended low byte first.
quint16 ModbusCrc(const QByteArray &bytes);

// Consecutive hex digit pairs; a last odd character is ignored.
QByteArray HexPairsToBytes(const QString &hex);
// Upper-case hex, two digits per byte, no separators.
QString BytesToHexUpper(const QByteArray &bytes);
// How a history text is shown in the ASCII box: each pair as its character
// when 32 or above, else "$" and the pair; empty for an odd text or one
// shorter than 2.
QString ReadableAscii(const QString &hex);

// The state of the frame indicators "Format" and "CRC".
enum class TLamp : quint8 { Red, Green, Yellow };
struct TFrameLamps {
  TLamp format = TLamp::Red;
  TLamp crc = TLamp::Red;
};
TFrameLamps FrameLamps(const QByteArray &bytes);

// A complete link frame without CRC gets one; one with a wrong CRC gets the
// right one in its place; anything else stays as it is.
QByteArray FixLinkFrameCrc(const QByteArray &bytes);
// Completion of a typed message by type: Qel92 checksum (0), link-frame CRC
// (1), MODBUS CRC (7); other types stay as typed.
QByteArray CompleteMessage(quint8 type, const QByteArray &bytes);

// Random test frame of type 4 or 5 with Length random bytes (each from
// Random()) to IA; empty for any other type.
QByteArray RandomDataFrame(quint8 type, int length, quint8 ia, bool largeAddressing, bool udp,
                           const std::function<quint8()> &random);

// The AT command as a service message 1/0x1F to IA, ended by CR LF. The
// text's bytes are Windows-1250; empty when the text is empty or does not
// fit the 11-bit length.
QByteArray AtCommandFrame(quint16 ia, const QString &text, quint8 messageNumber, bool largeAddressing,
                          bool udp);

}  // namespace qlink
