#pragma once
// The network password and the access code derived from it. The password
// is kept scrambled (its bytes plus the scramble table of the settings);
// every request that needs it gets a fresh 8-byte access code made from it
// with a random number of CRC-32 rounds.

#include <QByteArray>
#include <QtGlobal>
#include <array>

#include "core/arrayofbyte.h"

namespace qlink {

using TAccessCode = std::array<quint8, 8>;

// The 8 scramble bytes of the settings (NetPasswordScramble; missing bytes
// are 0, an empty setting gives the default table).
TAccessCode ScrambleTable();
// Adds table byte i to password byte i (i = 1..8) modulo 256; a shorter
// password grows to 8 bytes first.
void ScrambleNetPassword(QByteArray &password);
// The 8-bit text the user typed, padded with "*" to 8 characters and
// scrambled; empty when it is longer than 8 characters.
QByteArray ScrambledPasswordFromEntry(const QByteArray &entry);

// The access code for this round count (32..128 in use) and these password
// bytes.
TAccessCode MakeAccessCode(const QByteArray &password, int rounds);
// A round count 32..128 from the system's random generator.
int RandomAccessRounds();
// A fresh code from the stored network password.
TAccessCode MakeAccessCode();

// Data[1..2] stay, Data[3..10] become a fresh access code, the former
// Data[3..Length] move 8 on; Length grows by 8. Nothing changes when the
// result would not fit the buffer.
void InsertAccessCode(core::Pole2048 &data, quint16 &length);

// The requests that carry the access code: class 1, code 17 or 18.
inline bool NeedsAccessCode(quint8 cls, quint8 code) { return cls == 1 && (code == 17 || code == 18); }

}  // namespace qlink
