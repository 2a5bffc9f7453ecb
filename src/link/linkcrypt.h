#pragma once
// AES-128 of link frames on UDP and TCP. The data part of a frame becomes:
// inner length word (plain), then encrypted: R1, R2, R3, the check word
// 0x414E5331 xor R1 xor R2 xor R3, the data and 1..16 padding bytes, each
// data block XORed with the 16 bytes R1..check word first. The outer info
// word carries Ext and the new length; the CRC is made anew.

#include <QByteArray>
#include <QString>
#include <functional>

#include "core/arrayofbyte.h"

namespace qlink {

constexpr quint32 AesCheckWord = 0x414E5331;

// The key is set and the transport is UDP or TCP.
bool EncryptionOn();
bool EncryptionOn(quint16 typPortu, const QString &key);

// Encrypts Frame[1..Length] in place when it is a link frame and encryption
// is on; anything else passes unchanged. A frame whose encrypted length the
// 11-bit length field cannot hold is not sent plain: Length becomes 0 and the
// program log says why. Always False.
bool EncryptFrame(core::Pole2048 &frame, quint16 &length);
// The same with the key given (the upload thread, tests, benchmarks).
bool EncryptFrame(core::Pole2048 &frame, quint16 &length, const QString &key);

enum class TDecryptResult {
  Plain,            // not encrypted and none expected: use as it is
  Decrypted,        // the frame now holds the plain frame
  Malformed,        // size disagrees with the length field
  Mismatch,         // plain while encryption is on, or the reverse: answer 06 0B
  NotMultipleOf16,  // the encrypted part is not whole blocks
  BadCheckWord,     // wrong key or damaged: answer 06 0C
};

// The receive side over one whole frame (0x6D 0xAB ...). Key empty means
// encryption is off.
TDecryptResult DecryptLinkFrame(QByteArray &frame, const QString &key);

// DecryptLinkFrame with the receive side's reactions: a mismatch or a bad
// check word is answered through Answer (06 0B / 06 0C), a frame of the wrong
// size or not whole blocks is logged under Where and dropped. True when the
// frame may be used.
bool AcceptLinkFrame(QByteArray &frame, const QString &key, const QString &where,
                     const std::function<void(quint8 status)> &answer);

}  // namespace qlink
