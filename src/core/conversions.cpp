/*
 * Formats numbers as decimal, hex or padded text and parses such texts back. The integer readers
 * share parseNumber, which returns the magnitude, the sign and how the digits ended separately,
 * and its callers differ in strictness: TextToInt uses whatever was read, TextToIntDef and
 * TryTextToInt want the whole text, and the Cardinal readers throw when the result is out of
 * range. Byte texts meant for these parsers are widened first, so both kinds of text follow the
 * same rules. The functions keep no state between calls.
 */
#include "core/conversions.h"

#include <QStringView>
#include <cmath>

namespace core {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Fills from the right, four bits per digit. Digits beyond the width are lost, so the width must
// suit the type: two for a byte, eight for 32 bits.
QString hexDigits(quint64 value, int digits) {
  QString s(digits, Qt::Uninitialized);
  for (int i = digits - 1; i >= 0; --i, value >>= 4) s[i] = QLatin1Char(kHexDigits[value & 0xF]);
  return s;
}

// Texts of both kinds are parsed as UTF-16; the bytes of an 8-bit text keep
// their values (only ASCII matters to the parsers).
QString wide(const QByteArray &text) { return QString::fromLatin1(text); }

// The value is the magnitude without its sign; each caller decides whether the sign and an early
// stop matter.
struct Parsed {
  quint64 value = 0;
  bool negative = false;
  bool stopped = false;  // an invalid character or a size limit ended the digits
  bool digits = false;   // at least one digit was taken
};

// The value parsing rule: blanks, one sign, "$" / "x" / "0x" for hex, then
// digits while the value so far stays under the limit of the width.
Parsed parseNumber(QStringView s, bool wide64) {
  Parsed r;
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n && s[i] == u' ') ++i;
  if (i < n && (s[i] == u'-' || s[i] == u'+')) {
    r.negative = s[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < n && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  const quint64 base = hex ? 16 : 10;
  // The limit is compared before the next digit is added, so it is about a tenth (hex: a
  // sixteenth) of the range. In 32 bits, hex may reach eight digits, FFFFFFFF, and decimal
  // 2147483649; the value therefore still fits 32 unsigned bits, and the 64-bit limits work the
  // same way.
  const quint64 limit =
      wide64 ? (hex ? 0x0FFFFFFFFFFFFFFFULL : 922337203685477580ULL) : (hex ? 268435455ULL : 214748364ULL);
  for (; i < n; ++i) {
    const char16_t c = s[i].unicode();
    int d = -1;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    // A trailing blank counts as an invalid character too: "12 " gives 12 with stopped set. A
    // digit that comes after the limit was passed ends the number in the same way.
    if (d < 0 || r.value > limit) {
      r.stopped = true;
      break;
    }
    r.value = r.value * base + quint64(d);
    r.digits = true;
  }
  return r;
}

// The sign is applied only when the text was read to its end: "-12" gives -12, but "-12a" gives
// 12. The bits are then taken as signed, so "$FFFFFFFF" gives -1.
qint32 textToInt(QStringView s) {
  const Parsed p = parseNumber(s, false);
  const quint32 v = quint32(p.value);
  if (p.stopped || !p.negative) return qint32(v);
  return qint32(0u - v);
}

bool tryTextToInt(QStringView s, qint32 &value) {
  const Parsed p = parseNumber(s, false);
  // A text without digits, such as "" or "-", does not set stopped, so digits must be tested as
  // well. Value is written only on success.
  if (p.stopped || !p.digits) return false;
  const quint32 v = quint32(p.value);
  value = qint32(p.negative ? 0u - v : v);
  return true;
}

// The 64-bit form always takes its sign; the result must fit a Cardinal.
quint32 cardinalFrom(QStringView s) {
  // An early stop is not looked at here: "12x" gives 12, and a text without digits gives 0. A
  // negative number such as "-1" fails the range check below.
  const Parsed p = parseNumber(s, true);
  const qint64 v = p.negative ? qint64(0ULL - p.value) : qint64(p.value);
  if (v < 0 || v > qint64(0xFFFFFFFF))
    throw ConvertError(ConvertError::Range, QStringLiteral("Range check error"));
  return quint32(v);
}

quint32 strHToCardinal(QString s) {
  if (s.isEmpty()) return 0;
  // Only a capital H counts as the suffix: "0FFH" becomes "0x0FF" and gives 255. Without it the
  // text is read as decimal unless it has a hex prefix of its own.
  if (s.endsWith(u'H')) {
    s.chop(1);
    s.prepend(QStringLiteral("0x"));
  }
  return cardinalFrom(s);
}

// The longest leading float: blanks, sign, digits, ".", digits, exponent.
double textToFloat(QStringView s) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n && s[i] == u' ') ++i;
  const qsizetype start = i;
  auto isDigit = [&](qsizetype k) { return k < n && s[k] >= u'0' && s[k] <= u'9'; };
  if (i < n && (s[i] == u'-' || s[i] == u'+')) ++i;
  bool any = false;
  while (isDigit(i)) ++i, any = true;
  if (i < n && s[i] == u'.') {
    ++i;
    while (isDigit(i)) ++i, any = true;
  }
  // A sign or a point alone is no number and gives 0.
  if (!any) return 0.0;
  // The exponent belongs to the number only if a digit follows it: "1.5e+" ends before the "e" and
  // gives 1.5, while "1.5e+2x" ends before the "x" and gives 150.
  qsizetype end = i;
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    qsizetype k = i + 1;
    if (k < n && (s[k] == u'-' || s[k] == u'+')) ++k;
    if (isDigit(k)) {
      while (isDigit(k)) ++k;
      end = k;
    }
  }
  bool ok = false;
  const double v = s.mid(start, end - start).toLatin1().toDouble(&ok);
  return ok ? v : 0.0;
}

// Only the first two characters count, and a shorter text gives 0 even if its one character is a
// valid digit.
quint8 hexPair(QStringView s) {
  if (s.size() < 2) return 0;
  return quint8(HexDigitValue(s[0]) * 16 + HexDigitValue(s[1]));
}

bool isHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// One part of a dotted address: a whole number 0..255. A negative part is
// refused too: taking its low byte would turn -1 into 255.
bool addressPart(const QString &part, quint32 &value) {
  qint32 v = 0;
  if (part.isEmpty() || !tryTextToInt(part, v) || v < 0 || v > 255) return false;
  // Earlier parts move up one byte, so four calls fill the address from the high byte down. The
  // caller must start with 0.
  value = (value << 8) | quint8(v);
  return true;
}

// Takes the text before Sep as the next part; without Sep, the rest.
QString nextPart(QString &rest, QChar sep) {
  // Rest is shortened by the part and its separator, so repeated calls walk through the text. Once
  // it is used up, the part is empty and addressPart refuses it; this is how "1.2.3" fails as an
  // IP address.
  const qsizetype p = rest.indexOf(sep);
  QString part;
  if (p < 0) {
    part = rest;
    rest.clear();
  } else {
    part = rest.left(p);
    rest.remove(0, p + 1);
  }
  return part;
}

bool strToIp(QString rest, quint32 &value) {
  // On failure Value keeps the parts read so far, so callers may use it only when the result is
  // true.
  value = 0;
  for (int i = 0; i < 4; ++i)
    if (!addressPart(nextPart(rest, u'.'), value)) return false;
  return true;
}

bool dlmsTextToLong(QString rest, quint32 &value) {
  value = 0;
  // Looked up before the parts are taken, because nextPart removes the separator. "1.2.3*4" gives
  // 0x01020304, and "1.2.3" uses the 3 twice and gives 0x01020303.
  const bool star = rest.contains(u'*');
  if (!addressPart(nextPart(rest, u'.'), value)) return false;
  if (!addressPart(nextPart(rest, u'.'), value)) return false;
  const QString third = nextPart(rest, u'*');
  if (!addressPart(third, value)) return false;
  return addressPart(star ? nextPart(rest, u'*') : third, value);
}

quint16 code(QChar c) { return c.unicode(); }
// Through quint8, since a signed char from 0x80 up would be negative and trimBlanks would cut it
// as a blank.
quint16 code(char c) { return quint8(c); }

template <typename Str>
Str trimBlanks(const Str &s) {
  qsizetype b = 0, e = s.size();
  while (b < e && code(s[b]) < 0x21) ++b;
  while (e > b && code(s[e - 1]) < 0x21) --e;
  return s.mid(b, e - b);
}

}  // namespace

QString ByteToHex(quint8 value) { return hexDigits(value, 2); }
QString WordToHex(quint16 value) { return hexDigits(value, 4); }
QString LongToHex(quint32 value) { return hexDigits(value, 8); }
QString WordToHexH(quint16 value) { return hexDigits(value, 4) + u'H'; }

QString BytesToHexText(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QString IntToText(qint32 value) { return QString::number(value); }

QString IntToTwoDigits(qint32 value) {
  QString s = QString::number(value);
  if (s.size() == 1) s.prepend(u'0');
  return s;
}

QString IntToText3(quint16 value) { return QString::number(value).rightJustified(3, u' '); }

QString IntToPadded(qint32 value, int width) {
  // The width is held within 0..255; a number longer than the width is not cut.
  return QString::number(value).rightJustified(qBound(0, width, 255), u' ');
}

QString FloatToText(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  QString s = QString::number(value, 'g', 15);
  // Exponent as "E" with its sign only when negative and no leading zeros.
  const qsizetype e = s.indexOf(u'e');
  // "1e+20" becomes "1E20" and "1e-07" becomes "1E-7". At least one exponent digit is kept.
  if (e >= 0) {
    QString exp = s.mid(e + 1);
    QString sign;
    if (exp.startsWith(u'-')) sign = QStringLiteral("-");
    exp.remove(0, (exp.startsWith(u'-') || exp.startsWith(u'+')) ? 1 : 0);
    while (exp.size() > 1 && exp.startsWith(u'0')) exp.remove(0, 1);
    s = s.left(e) + u'E' + sign + exp;
  }
  return s;
}

QString BoolToDigit(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// One decimal digit per half byte: 42 becomes 0x42, and BcdToByte turns it back. The pair fits
// 0..99 only.
quint8 ByteToBcd(quint8 value) { return quint8((value / 10) * 16 + value % 10); }
quint8 BcdToByte(quint8 value) { return quint8((value >> 4) * 10 + (value & 0x0F)); }

QString FormatDataQ(quint8 value) {
  if (value == 0) return QStringLiteral("  0-0 ");
  // The low five bits are the first number, the upper three bits doubled the second: 0x25 gives 5
  // and 1 * 2 = 2.
  return IntToText3(value & 0x1F) + u'-' + IntToTwoDigits((value >> 5) * 2);
}

// The top four bits are dropped only if the highest is set: 0x8123 becomes 0x0123, but 0x7123
// stays.
quint16 StripLengthFlags(quint16 value) { return (value & 0x8000) ? quint16(value & 0x0FFF) : value; }

qint32 TextToInt(const QString &text) { return textToInt(text); }
qint32 TextToInt(QStringView text) { return textToInt(text); }
qint32 TextToInt(const QByteArray &text) { return textToInt(wide(text)); }

qint32 TextToIntDef(const QString &text, qint32 def) { return TextToIntDef(QStringView(text), def); }
qint32 TextToIntDef(QStringView text, qint32 def) {
  // The parser leaves v alone on failure, and Def is returned in that case.
  qint32 v = def;
  return tryTextToInt(text, v) ? v : def;
}
qint32 TextToIntDef(const QByteArray &text, qint32 def) { return TextToIntDef(wide(text), def); }

bool TryTextToInt(const QString &text, qint32 &value) { return tryTextToInt(text, value); }

quint32 TextToCardinal(const QByteArray &text) {
  // One character is always left, so a text of blanks is parsed as a single blank and gives 0.
  QByteArray s = text;
  while (s.size() > 1 && s.endsWith(' ')) s.chop(1);
  return cardinalFrom(wide(s));
}

quint32 TextToCardinal(const QString &text) { return cardinalFrom(trimBlanks(text)); }

quint32 StrHToCardinal(const QString &text) { return strHToCardinal(text); }
quint32 StrHToCardinal(const QByteArray &text) { return strHToCardinal(wide(text)); }

double TextToFloat(const QString &text) { return textToFloat(text); }
double TextToFloat(const QByteArray &text) { return textToFloat(wide(text)); }

// An invalid character looks the same as the digit 0, so a caller that must tell them apart has to
// check first, as HexTextToBytes does.
quint8 HexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return quint8(u - u'0');
  if (u >= u'A' && u <= u'F') return quint8(u - u'A' + 10);
  if (u >= u'a' && u <= u'f') return quint8(u - u'a' + 10);
  return 0;
}

quint8 HexDigitValue(char c) { return HexDigitValue(QChar(char16_t(quint8(c)))); }

quint8 HexPairToByte(const QString &text) { return hexPair(text); }
quint8 HexPairToByte(const QByteArray &text) { return hexPair(wide(text)); }

QByteArray HexToBinary(const QByteArray &text) {
  QByteArray out;
  out.reserve(text.size() / 2);
  for (qsizetype i = 0; i + 1 < text.size(); i += 2)
    out.append(char(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1])));
  return out;
}

QString HexToBinary(const QString &text) {
  QString out;
  out.reserve(text.size() / 2);
  for (qsizetype i = 0; i + 1 < text.size(); i += 2)
    out.append(QChar(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1])));
  return out;
}

QByteArray HexTextToBytes(const QByteArray &text) {
  // The length is tested before the digits, so an odd text gives an empty result even if it holds
  // invalid characters.
  if (text.size() % 2) return QByteArray();
  QByteArray out;
  out.reserve(text.size() / 2);
  for (qsizetype i = 0; i < text.size(); i += 2) {
    // Checked first because HexDigitValue would turn a bad character into 0 unnoticed.
    if (!isHexDigit(quint8(text[i])) || !isHexDigit(quint8(text[i + 1])))
      throw ConvertError(
          ConvertError::Conversion,
          QStringLiteral("'%1' is not a valid hex value").arg(QString::fromLatin1(text.mid(i, 2))));
    out.append(char(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1])));
  }
  return out;
}

QString HexToDecimalText(const QString &text, int n) {
  if (n < 1 || n > 4) return QString();
  QString s = text;
  while (s.size() < 2 * n) s.prepend(u'0');
  quint32 value = 0;
  for (int i = 0; i < n; ++i) value = (value << 8) | hexPair(QStringView(s).mid(2 * i, 2));
  // Justifying does not cut: "FFFFFF" with n = 3 gives 16777215, eight digits although the width
  // is 7.
  return QString::number(value).rightJustified(2 * n + 1, u' ');
}

bool StrToIp(const QString &text, quint32 &value) { return strToIp(text, value); }
bool StrToIp(const QByteArray &text, quint32 &value) { return strToIp(wide(text), value); }

bool DlmsTextToLong(const QString &text, quint32 &value) { return dlmsTextToLong(text, value); }
bool DlmsTextToLong(const QByteArray &text, quint32 &value) { return dlmsTextToLong(wide(text), value); }

QByteArray TrimBlanks(const QByteArray &text) { return trimBlanks(text); }
QString TrimBlanks(const QString &text) { return trimBlanks(text); }

// A text already as long as the width comes back uncut; the same holds for the other two pad
// functions.
QByteArray PadRight(const QByteArray &text, int width) { return text.leftJustified(width, ' '); }
QString PadRight(const QString &text, int width) { return text.leftJustified(width, u' '); }
QString PadLeft(const QString &text, int width) { return text.rightJustified(width, u' '); }

QByteArray UpperText(const QByteArray &text) {
  QByteArray out = text;
  for (char &c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

QString UpperText(const QString &text) {
  QString out = text;
  for (QChar &c : out)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  return out;
}

}  // namespace core
