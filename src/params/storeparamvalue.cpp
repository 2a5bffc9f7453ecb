/*
 * Turns value texts into bytes of the station image and converts group parameters to and from a
 * comma list. Both Store functions meet in storeValue and differ only in padding. It writes plain
 * numbers and bit fields directly, and for the other parameters lets valueBytes fill a separate
 * buffer by Format, which it copies into the image on success. Parsing and checks come before the
 * first write, so a refused text leaves the old bytes in place. The target comes from ConfigBytes
 * at the adjusted position, and a null pointer from it is an error.
 */
#include "params/storeparamvalue.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

#include "core/cp1250.h"
#include "core/globprom.h"
#include "params/paramconversions.h"
#include "params/stationimage.h"

namespace params {

namespace {

// The shift that brings a masked field down to bit 0: 0x30 gives 4, and an empty mask gives 8.
int lowestSetBit(quint8 mask) {
  int s = 0;
  while (s < 8 && !(mask & (1u << s))) ++s;
  return s;
}

std::optional<qint64> parseInteger(const QString &text, int base) {
  bool ok = false;
  const qint64 v = text.toLongLong(&ok, base);
  if (!ok) return std::nullopt;
  return v;
}

// A decimal real with "." or "," as point.
std::optional<double> parseReal(QString text) {
  text.replace(u',', u'.');
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A number in hexadecimal ("H" at the end, "$" or "0x" first), binary ("B"
// at the end) or decimal notation.
std::optional<double> parseAnyNotation(QString text) {
  // The value dialog ends every number with a point.
  if (text.endsWith(u'.') && !text.chopped(1).contains(u'.')) text.chop(1);
  // The prefixes are tested before the suffixes because B is a hex digit too: 0x1B is 27, while
  // 101B is 5 and 1FH is 31. A text such as 12B falls through to parseReal, which refuses it.
  const QString upper = text.toUpper();
  if (upper.startsWith(u'$')) return parseInteger(upper.mid(1), 16);
  if (upper.startsWith(u"0X")) return parseInteger(upper.mid(2), 16);
  if (upper.endsWith(u'H')) return parseInteger(upper.chopped(1), 16);
  if (upper.endsWith(u'B') && upper.size() > 1 &&
      !upper.contains(QRegularExpression(QStringLiteral("[2-9]"))))
    return parseInteger(upper.chopped(1), 2);
  return parseReal(text);
}

// Hex digits in upper case, without the point the value dialog appends.
QString hexPart(const QString &text) {
  const qsizetype point = text.indexOf(u'.');
  return (point < 0 ? text : text.left(point)).toUpper();
}

// A whole value its N bytes can hold: signed kinds in two's complement,
// the others from 0, four bytes either way (they are shown signed). A
// value beyond is refused whatever the limits say, never cut to its low bytes.
bool fitsBytes(qint64 raw, int n, bool isSigned) {
  if (n >= 8) return true;
  // Eight bytes have returned above, since a shift by 64 is undefined. For one byte the span is
  // 256: -128 to 127 signed, 0 to 255 otherwise.
  const qint64 span = qint64(1) << (8 * n);
  const qint64 low = isSigned || n == 4 ? -(span / 2) : 0;
  const qint64 high = isSigned ? span / 2 - 1 : span - 1;
  return raw >= low && raw <= high;
}

bool inRange(const TEditPar &par, double v) {
  if (!core::ProgramSwitches.TestFormatu) return true;
  // The small margin lets a value equal to a limit pass when the two differ only by binary
  // rounding.
  return v >= par.Min - 1e-9 && v <= par.Max + 1e-9;
}

// On failure b may already hold the parts before the bad one. That does no harm, as b is the
// buffer of valueBytes, which storeValue then drops.
bool ipText(const QString &text, quint8 *b) {
  const QStringList parts = text.split(u'.');
  if (parts.size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    const auto v = parseInteger(parts[i].trimmed(), 10);
    if (!v || *v < 0 || *v > 255) return false;
    b[i] = quint8(*v);
  }
  return true;
}

bool macText(const QString &text, quint8 *b) {
  QString digits = text;
  // Separators are removed wherever they stand, so only the count of twelve remaining digits
  // matters, not the grouping.
  digits.remove(u':').remove(u'-').remove(u' ');
  if (digits.size() != 12) return false;
  for (int i = 0; i < 6; ++i) {
    const auto v = parseInteger(digits.mid(2 * i, 2), 16);
    if (!v) return false;
    b[i] = quint8(*v);
  }
  return true;
}

bool hourMinText(const QString &text, quint8 *b) {
  const QStringList parts = text.trimmed().split(u':');
  if (parts.size() != 2) return false;
  const auto h = parseInteger(parts[0].trimmed(), 10);
  const auto m = parseInteger(parts[1].trimmed(), 10);
  // Hours may exceed 23; the limit is the two bytes that hold the minutes. 01:30 is stored as 90,
  // and 1092:15 is the largest time, 65535.
  if (!h || !m || *h < 0 || *m < 0 || *m > 59 || *h * 60 + *m > 0xFFFF) return false;
  PutIntBE(*h * 60 + *m, b, 2);
  return true;
}

// The bytes of a whole-value kind; false on a parse or range error.
bool valueBytes(const QString &input, const TEditPar &par, QByteArray &out) {
  const int n = par.Delka;
  out = QByteArray(n, '\0');
  auto *b = reinterpret_cast<quint8 *>(out.data());
  const QString text = input.trimmed();
  const double multi = par.Multi > 0 ? par.Multi : 1.0;
  auto number = [&](std::optional<double> v, bool checkRange) {
    if (!v) return false;
    if (checkRange && !inRange(par, *v)) return false;
    // The limits apply to the value as shown, the bytes hold it divided by Multi: with Multi 0.1
    // the text 12.5 is stored as 125.
    const qint64 raw = std::llround(*v / multi);
    if (n > 8 || !fitsBytes(raw, n, false)) return false;
    PutIntBE(raw, b, n);
    return true;
  };
  switch (par.Format) {
    case zH:
      // Above three bytes the digits are copied as a string, without Min, Max or Multi; shorter
      // ones are handled as a number.
      if (n > 3) {
        QString digits = hexPart(text);
        if (digits.endsWith(u'H')) digits.chop(1);
        if (digits.size() > 2 * n ||
            !QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(digits).hasMatch())
          return false;
        HexPairsToBytes(PadHexBytes(digits, n), b, n);
        return true;
      } else {
        QString digits = hexPart(text);
        if (digits.endsWith(u'H')) digits.chop(1);
        const auto v = parseInteger(digits, 16);
        // The digits are the raw value. Multiplying by Multi lets number compare it with the
        // limits as a shown value and then divide it back: with Multi 2, hex 10 is checked as 32
        // and stored as 16.
        return number(v ? std::optional<double>(double(*v) * multi) : std::nullopt, true);
      }
    case zD:
    case zB:
      return number(parseReal(text), true);
    case zsD: {
      const auto v = parseReal(text);
      // Works like number but with the signed span: in one byte -1 passes and 200 is refused.
      if (!v || !inRange(par, *v) || !fitsBytes(std::llround(*v / multi), n, true)) return false;
      PutIntBE(std::llround(*v / multi), b, n);
      return true;
    }
    case zBcd: {
      if (n > 3) {
        QString digits = text.toUpper();
        if (digits.size() > 2 * n ||
            !QRegularExpression(QStringLiteral("^[0-9F]*$")).match(digits).hasMatch())
          return false;
        if (core::ProgramSwitches.TestFormatu) {
          const qint64 v = digits.remove(u'F').toLongLong();
          if (v < par.StrMin.toLongLong() || v > par.StrMax.toLongLong()) return false;
        }
        // Starts from text again because remove has changed digits in place. The filler follows
        // the number: 12345 in four bytes becomes 12345FFF.
        HexPairsToBytes(text.toUpper().leftJustified(2 * n, u'F'), b, n);
        return true;
      }
      const auto v = parseReal(text);
      if (!v || !inRange(par, *v)) return false;
      const qint64 whole = std::llround(*v / multi);
      if (whole < 0 || QString::number(whole).size() > 2 * n) return false;
      // Short BCD is filled with zeros in front instead: 45 in two bytes becomes 0045.
      HexPairsToBytes(QString::number(whole).rightJustified(2 * n, u'0'), b, n);
      return true;
    }
    case zText: {
      // A length byte, the characters, blanks to the end.
      const QByteArray t = core::ToCp1250(input).left(qMax(n - 1, 0));
      out.fill(' ');
      if (n > 0) b[0] = quint8(t.size());
      for (int i = 0; i < t.size(); ++i) b[i + 1] = quint8(t[i]);
      return true;
    }
    case zChar: {
      // Unused places hold the character 0, not a zero byte. A typed 7 arrives with its pad blank,
      // so four bytes hold 7, a blank and two 0 characters.
      out.fill('0');
      const QByteArray t = core::ToCp1250(input).left(n);
      for (int i = 0; i < t.size(); ++i) b[i] = quint8(t[i]);
      return true;
    }
    case zIP:
      return n >= 4 && ipText(text, b);
    case zMac:
      return n >= 6 && macText(text, b);
    case zHodMin:
      return n >= 2 && hourMinText(text, b);
    case zFloat: {
      // A number a single cannot hold would be stored as 0.
      const auto v = parseReal(text);
      if (n < 4 || !v || std::fabs(*v) > double(std::numeric_limits<float>::max())) return false;
      StrToSingleBytes(QString(text).replace(u',', u'.'), b);
      return true;
    }
    case zTimeUnix:
      if (n < 4) return false;
      StrToUnixTimeBytes(text, b);
      return true;
    case zCas: {
      // "d.m.yyyy h:m:s" as BCD year, month, day, weekday, hour, minute, second.
      static const QRegularExpression re(
          QStringLiteral(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})\s+(\d{1,2}):(\d{1,2}):(\d{1,2})$)"));
      const auto m = re.match(text);
      if (n < 7 || !m.hasMatch()) return false;
      auto bcd = [](int v) { return quint8(((v / 10) << 4) | (v % 10)); };
      // For 7.3.2024 9:05:00 the bytes are 24 03 07 00 09 05 00 in hex; the weekday is left 0.
      b[0] = bcd(m.captured(3).toInt() % 100);
      b[1] = bcd(m.captured(2).toInt());
      b[2] = bcd(m.captured(1).toInt());
      b[3] = 0;
      b[4] = bcd(m.captured(4).toInt());
      b[5] = bcd(m.captured(5).toInt());
      b[6] = bcd(m.captured(6).toInt());
      return true;
    }
    default:
      // Kinds without a case of their own accept hexadecimal, binary and decimal notation.
      return number(parseAnyNotation(text), true);
  }
}

void storeValue(const QString &input, const TEditPar &par, bool &error, bool padded) {
  error = false;
  if (par.LabelNode != 0) return;
  QString text = input;
  // The pad blank matters to the text kinds only, since the numeric paths trim it off again.
  if (padded && text.size() < 2) text += u' ';
  const TParPos pos = AdjustedParamPos(par);
  // A parameter with Zobrazit off or with a partial bit mask is read as a plain number, whatever
  // its Format.
  if (!par.Zobrazit || par.BitMaska != 255) {
    const auto v = parseAnyNotation(text.trimmed());
    if (!v || !inRange(par, *v)) {
      error = true;
      return;
    }
    const qint64 raw = std::llround(*v / (par.Multi > 0 ? par.Multi : 1.0));
    if (par.BitMaska == 255) {
      const int n = qMin<int>(par.Delka, 8);
      quint8 *b = ConfigBytes(pos, n);
      if (!b || !fitsBytes(raw, n, par.Format == zsD)) {
        error = true;
        return;
      }
      PutIntBE(raw, b, n);
      return;
    }
    quint8 *b = ConfigBytes(pos, 1);
    const int s = lowestSetBit(par.BitMaska);
    // The mask shifted down is the largest value the field can hold: 0x30 allows 0 to 3.
    if (!b || raw < 0 || raw > (par.BitMaska >> s)) {
      error = true;
      return;
    }
    // Replaces only the masked bits and keeps the rest of the byte: storing 2 under mask 0x30
    // turns 0x8F into 0xAF.
    b[0] = quint8((b[0] & ~par.BitMaska) | ((quint32(raw) << s) & par.BitMaska));
    return;
  }
  QByteArray bytes;
  if (!valueBytes(text, par, bytes)) {
    error = true;
    return;
  }
  quint8 *b = ConfigBytes(pos, int(bytes.size()));
  if (!b) {
    error = true;
    return;
  }
  std::copy(bytes.cbegin(), bytes.cend(), b);
}

}  // namespace

void StoreParamValue(const QString &text, const TEditPar &par, bool &error) {
  storeValue(text, par, error, true);
}

void StoreStoredText(const QString &text, const TEditPar &par, bool &error) {
  // An empty text stays empty; any other is padded as a typed one.
  storeValue(text, par, error, par.Format != zText || !text.isEmpty());
}

QString GroupValuesToText(const TEditPar &par) {
  if (par.GroupMax <= 0) return {};
  const int size = par.Delka / par.GroupMax;
  if (size < 1 || size > 4) return {};
  const quint8 *b = ConfigBytes(AdjustedParamPos(par), par.Delka);
  if (!b) return {};
  QStringList parts;
  for (int i = 0; i < par.GroupMax; ++i) {
    quint32 v = 0;
    for (int k = 0; k < size; ++k) v = (v << 8) | b[i * size + k];
    // With two-byte items, 01 2C 00 00 00 05 reads as 300 alone, because the zero item stops the
    // loop before the 5.
    if (v == 0) break;
    parts << QString::number(v);
  }
  return parts.join(u',');
}

bool TextToGroupValues(const QString &text, const TEditPar &par) {
  if (par.GroupMax <= 0) return false;
  const int size = par.Delka / par.GroupMax;
  if (size < 1 || size > 4) return false;
  // An empty text splits into one empty piece, which counts as 0, so it clears the whole
  // parameter.
  const QStringList pieces = text.split(u',');
  if (pieces.size() > par.GroupMax) return false;
  // A number the item cannot hold is refused, not cut to its low bytes.
  const qint64 largest = (qint64(1) << (8 * size)) - 1;
  QList<qint64> values;
  for (const QString &piece : pieces) {
    bool ok = false;
    const qint64 v = piece.trimmed().toLongLong(&ok);
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    // When the conversion fails, the pattern tells a number too long for 64 bits, which is
    // refused, from a text that is no number, which becomes 0.
    if (ok ? v < 0 || v > largest : digits.match(piece.trimmed()).hasMatch()) return false;
    values << (ok ? v : 0);
  }
  quint8 *b = ConfigBytes(AdjustedParamPos(par), par.Delka);
  if (!b) return false;
  // Clearing comes after all checks and before the items, so a shorter list leaves zeros behind
  // it, where GroupValuesToText stops. With Delka 6 and GroupMax 3, 300,5 becomes 01 2C 00 05 00
  // 00.
  std::fill(b, b + par.Delka, quint8(0));
  for (int i = 0; i < values.size(); ++i) PutIntBE(values[i], b + i * size, size);
  return true;
}

}  // namespace params
