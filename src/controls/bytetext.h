#pragma once
// Byte strings as the message edits show them: pairs of hexadecimal digits,
// or text with escape sequences for the bytes that do not print; and the
// XOR masking of the password edit.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace controls {

// Pairs of hex digits from the start; a final odd character is ignored and
// reading stops at the first pair that is not two hex digits.
QByteArray HexTextToBytes(const QString &text);
// Each byte as two upper-case hex digits, no separators.
QString BytesToHexText(const QByteArray &bytes);
// Even length and hex digits only; the empty text is valid.
bool HexTextIsValid(const QString &text);
// Key filter of the hex edits.
bool IsValidHexChar(QChar ch);

// Escape grammar of the ASCII edits: E E is E, E h h a byte in hex, E h one
// hex digit, E followed by anything else drops the E. The text is taken
// through the 8-bit code page first.
QByteArray AsciiTextToBytes(const QString &text, char escapeChar);
// The inverse: E doubled, control bytes (and with ascii7 the bytes from 0x80)
// as E and two hex digits, other bytes as their character.
QString BytesToAsciiText(const QByteArray &bytes, char escapeChar, bool ascii7);

// Every character code XOR-ed with the low 16 bits of key.
QString XorMask(const QString &text, int32_t key);

}  // namespace controls
