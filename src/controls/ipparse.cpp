/*
 * Checks address texts strictly and converts them to bytes, and reads single edit fields more
 * leniently. Both address parsers count separators first, then check each piece, and write the
 * caller's array only once everything has passed.
 */
#include "controls/ipparse.h"

#include <QStringList>

namespace controls {

bool ParseIpAddress(const QString &text, std::array<uint8_t, 4> &octets, QString *error) {
  auto fail = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
  if (text.size() > 15)
    return fail(QStringLiteral("Illegal length for IPString![%1(%2)]").arg(text).arg(text.size()));
  // Three dots guarantee four pieces from split, which the fixed loop over four values below
  // relies on.
  if (text.count(u'.') != 3) return fail(QStringLiteral("Must include exactly 3 dots! [%1]").arg(text));
  const QStringList pieces = text.split(u'.');
  for (const QString &p : pieces) {
    if (p.isEmpty() || p.size() > 3)
      return fail(
          QStringLiteral("IPAddress must include 4 pieces of length 1..3. IPAddressString[%1]").arg(text));
  }
  for (const QString &p : pieces) {
    // A lone "0" passes, while "00" and "01" are refused.
    if (p.size() >= 2 && p[0] == u'0')
      return fail(QStringLiteral("Leading zero not allowed. IPAddressString[%1]").arg(text));
  }
  QString joined;
  for (const QString &p : pieces) joined += p.rightJustified(3, u'0');
  if (joined.size() != 12)
    return fail(QStringLiteral("Illegal length for IPString![%1 (Length:%2) ]").arg(text).arg(joined.size()));
  for (QChar c : joined) {
    // Runs before the conversion, so toInt sees digits only and signs or spaces inside a piece are
    // refused.
    if (c < u'0' || c > u'9')
      return fail(QStringLiteral("%1. IPAddressString[%2]")
                      .arg(QStringLiteral("IP Address contains illegal symbols"), text));
  }
  std::array<uint8_t, 4> values{};
  for (int i = 0; i < 4; ++i) {
    const int v = joined.mid(i * 3, 3).toInt();
    if (v > 255)
      return fail(QStringLiteral("Triplets must be of range 0..255  IPAddressString[%1]").arg(text));
    values[i] = uint8_t(v);
  }
  octets = values;
  return true;
}

bool ParseMacAddress(const QString &text, std::array<uint8_t, 6> &bytes) {
  // Six pieces of two digits and five colons make 17 characters; five colons also make pieces[0]
  // to pieces[5] valid.
  if (text.size() > 17 || text.count(u':') != 5) return false;
  const QStringList pieces = text.split(u':');
  std::array<uint8_t, 6> values{};
  for (int i = 0; i < 6; ++i) {
    const QString p = pieces[i].rightJustified(2, u'0').toUpper();
    // Tests the unpadded piece, since padding would turn an empty one into "00".
    if (pieces[i].isEmpty() || pieces[i].size() > 2) return false;
    for (QChar c : p) {
      if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
    }
    values[i] = uint8_t(p.toUInt(nullptr, 16));
  }
  bytes = values;
  return true;
}

int AddressFieldValue(const QString &text, bool hex) {
  if (text.isEmpty()) return -1;
  int v = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    int d;
    if (u >= u'0' && u <= u'9')
      d = u - u'0';
    else if (hex && u >= u'A' && u <= u'F')
      d = u - u'A' + 10;
    else if (hex && u >= u'a' && u <= u'f')
      d = u - u'a' + 10;
    else
      return -1;
    v = v * (hex ? 16 : 10) + d;
    // Capping inside the loop keeps v from overflowing on long texts, while later characters are
    // still checked: "99999x" gives -1.
    if (v > 0xFFFF) v = 0xFFFF;
  }
  return v;
}

}  // namespace controls
