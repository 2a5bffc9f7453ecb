#pragma once
// Base64 of 8-bit texts (RFC 4648 alphabet, "=" padding).

#include <QByteArray>

namespace qlink {

// Length (n + 2) div 3 × 4.
QByteArray EncodeBase64(const QByteArray &source);
// A length that is not a multiple of 4 gives an empty result; a final group
// ending in "=" or "==" gives two or one bytes; a character outside A-Z,
// a-z, 0-9 and "+" counts as "/".
QByteArray DecodeBase64(const QByteArray &source);

}  // namespace qlink
