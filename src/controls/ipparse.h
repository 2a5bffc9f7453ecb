#pragma once
// Parsing of IPv4 and MAC address texts for the address edits, and the
// value of a single field of either edit.

#include <QString>
#include <array>
#include <cstdint>

namespace controls {

// Dotted IPv4 text into four octets. On failure returns false, leaves
// octets alone and puts the reason into *error when given.
bool ParseIpAddress(const QString &text, std::array<uint8_t, 4> &octets, QString *error = nullptr);

// Colon-separated MAC text (pieces of 1 or 2 hex digits) into six bytes.
bool ParseMacAddress(const QString &text, std::array<uint8_t, 6> &bytes);

// Value of one field's text: decimal (IP) or hexadecimal (MAC) digits only.
// -1 when the text is empty or holds anything else; values above 0xFFFF are
// reported as 0xFFFF (a field is at most three characters anyway).
int AddressFieldValue(const QString &text, bool hex);

}  // namespace controls
