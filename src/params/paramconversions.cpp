/*
 * Converts parameter texts to configuration bytes, compares two texts by the meaning of their
 * format and shifts positions to the selected port. The byte writers report no errors: text they
 * cannot read becomes a default value, and the caller must supply a buffer of the size each one
 * fills. Comparison is stricter, since an unreadable number makes two values differ. The position
 * functions depend on the global ParamSection and also update the current port in StationImage, so
 * the section must be set before a position is asked for.
 */
#include "params/paramconversions.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "params/stationimage.h"

namespace params {

using core::TrimBlanks;

// Writes the low n bytes and drops higher ones without notice. Negative values come out as two's
// complement: -2 in two bytes is FF FE.
void PutIntBE(qint64 value, quint8 *buffer, int n) {
  for (int i = n - 1; i >= 0; --i) {
    buffer[i] = quint8(value & 0xFF);
    value >>= 8;
  }
}

void StrToSingleBytes(const QString &text, quint8 *buffer) {
  bool ok = false;
  const float f = TrimBlanks(text).toFloat(&ok);
  quint32 bits = 0;
  const float v = ok ? f : 0.0f;
  // Copies the bit pattern rather than converting the number, so 1.0 is written as 3F 80 00 00.
  std::memcpy(&bits, &v, 4);
  PutIntBE(bits, buffer, 4);
}

void StrToUnixTimeBytes(const QString &text, quint8 *buffer) {
  // Parts the text does not give keep these values, so a time without a date counts from
  // 1970-01-01: 0:01:05 gives 65.
  int day = 1, month = 1, year = 1970, hour = 0, minute = 0, second = 0;
  QString rest = text;
  // Takes the number before the next blank and removes it from the text. The second default
  // applies when no blank follows, that is when the date stands without a time.
  const auto upToBlank = [](QString &s, int def, int wholeDef) {
    const int blank = s.indexOf(u' ');
    int v;
    if (blank >= 0) {
      v = core::TextToIntDef(s.left(blank), def);
      s = s.mid(blank + 1);
    } else {
      v = core::TextToIntDef(s, wholeDef);
      s.clear();
    }
    return v;
  };
  const auto takeDate = [&](QChar sep, int &first, int &second_, int &third, int thirdWholeDef) {
    const int a = rest.indexOf(sep);
    first = core::TextToIntDef(rest.left(a), 1);
    rest = rest.mid(a + 1);
    const int b = rest.indexOf(sep);
    const int blank = rest.indexOf(u' ');
    // The second separator counts only before the blank; one found later belongs to the text after
    // the date.
    if (b >= 0 && (blank < 0 || b < blank)) {
      second_ = core::TextToIntDef(rest.left(b), 1);
      rest = rest.mid(b + 1);
      third = upToBlank(rest, 1, thirdWholeDef);
    } else {
      rest = blank >= 0 ? rest.mid(blank + 1) : QString();
    }
  };
  // The separator decides the order: dots mean day, month, year and hyphens year, month, day. A
  // dot anywhere in the text is tested first.
  if (rest.contains(u'.'))
    takeDate(u'.', day, month, year, 1970);
  else if (rest.contains(u'-'))
    takeDate(u'-', year, month, day, 1);
  rest = rest.trimmed();
  const int c1 = rest.indexOf(u':');
  if (c1 >= 0) {
    hour = core::TextToIntDef(rest.left(c1), 1);
    const QString after = rest.mid(c1 + 1);
    const int c2 = after.indexOf(u':');
    if (c2 >= 0) {
      minute = core::TextToIntDef(after.left(c2), 1);
      second = core::TextToIntDef(after.mid(c2 + 1), 0);
    }
  }
  const QDate date(year, month, day);
  const QTime time(hour, minute, second);
  qint64 secs = 0;
  // An impossible date or time, such as 31.2., leaves 0. The time is taken as UTC, so the
  // computer's time zone does not shift the result: 1.1.1970 0:01:05 is 65, stored as 00 00 00 41.
  if (date.isValid() && time.isValid()) secs = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
  // The field is an unsigned 32-bit number, so times before 1970 or past its range become 0
  // instead of wrapping.
  if (secs < 0 || secs > 4294967295LL) secs = 0;
  PutIntBE(secs, buffer, 4);
}

namespace {
// The valid leading digits of Text in Base; nullopt when there are none.
std::optional<qint64> leadingNumber(const QString &text, int base) {
  // Stops at the first character that is no digit of the base: 12ab gives 12 in base 10 but 0x12AB
  // in base 16.
  qint64 v = 0;
  int digits = 0;
  for (QChar c : text) {
    const int d = c.isDigit() ? c.digitValue()
                  : (base == 16 && c.toUpper() >= u'A' && c.toUpper() <= u'F')
                      ? c.toUpper().unicode() - 'A' + 10
                      : -1;
    if (d < 0 || d >= base) break;
    // Digits beyond the 64-bit range are not read: the part read so far counts.
    if (v > (std::numeric_limits<qint64>::max() - d) / base) break;
    v = v * base + d;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return v;
}

// The whole text as a 64-bit integer (hexadecimal after "0x" or "$").
std::optional<qint64> wholeNumber(QString text) {
  // Unlike leadingNumber, refuses the text when any part of it is not a number, which the
  // comparisons need to tell a wrong value from 0.
  text = TrimBlanks(text);
  bool neg = false;
  if (text.startsWith(u'-')) {
    neg = true;
    text = text.mid(1);
  }
  int base = 10;
  if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
    base = 16;
    text = text.mid(2);
  } else if (text.startsWith(u'$')) {
    base = 16;
    text = text.mid(1);
  }
  // Bounds the digit count before conversion. Sixteen hexadecimal digits fill all 64 bits, so a
  // set top bit makes the result negative.
  if (text.isEmpty() || text.size() > (base == 16 ? 16 : 19)) return std::nullopt;
  bool ok = false;
  const qint64 v = qint64(text.toULongLong(&ok, base));
  if (!ok) return std::nullopt;
  return neg ? -v : v;
}
}  // namespace

qint64 StrToInt64H(const QString &input) {
  QString text = TrimBlanks(input);
  // Only a capital H marks hexadecimal, and no sign is read in this form: 1FH gives 31, while -1H
  // has no leading digit and gives 0.
  if (text.endsWith(u'H')) return leadingNumber(text.chopped(1), 16).value_or(0);
  bool neg = false;
  // The sign is removed before the prefix is looked for, so -0x10 gives -16.
  if (text.startsWith(u'-')) {
    neg = true;
    text = text.mid(1);
  }
  std::optional<qint64> v;
  if (text.startsWith(u"0x", Qt::CaseInsensitive))
    v = leadingNumber(text.mid(2), 16);
  else if (text.startsWith(u'$'))
    v = leadingNumber(text.mid(1), 16);
  else
    v = leadingNumber(text, 10);
  return neg ? -v.value_or(0) : v.value_or(0);
}

namespace {
// Calls use exactly count times, so every byte of the target is written whatever the text
// contains. Text after the last needed separator is ignored.
template <class F>
void splitParts(const QString &text, QChar sep, int count, F use) {
  QString rest = text;
  for (int i = 0; i < count; ++i) {
    const int at = rest.indexOf(sep);
    if (at >= 0) {
      use(i, rest.left(at));
      rest = rest.mid(at + 1);
    } else {
      use(i, rest);
    }
  }
}
}  // namespace

void IpStrToBytes(const QString &text, quint8 *buffer) {
  // Each part keeps its low 8 bits, as the stored texts of earlier versions rely on.
  splitParts(text, u'.', 4,
             [&](int i, const QString &part) { buffer[i] = quint8(core::TextToInt(part.left(3))); });
}

// Only the first two characters of each part between colons are read.
void MacStrToBytes(const QString &text, quint8 *buffer) {
  splitParts(text, u':', 6,
             [&](int i, const QString &part) { buffer[i] = core::HexPairToByte(part.left(2)); });
}

// Text without a colon gives 0. Hours are not limited to a day: 1:30 is 90, stored as 00 5A, and
// 25:00 is 1500.
void HourMinToBytes(const QString &text, quint8 *buffer) {
  const int at = text.indexOf(u':');
  int minutes = 0;
  if (at >= 0) minutes = core::TextToIntDef(text.left(at), 0) * 60 + core::TextToIntDef(text.mid(at + 1), 0);
  PutIntBE(minutes, buffer, 2);
}

// Zeros go to the left so the value stays the same: 1F for two bytes becomes 001F. Longer text is
// returned uncut.
QString PadHexBytes(const QString &text, int n) {
  return text.size() >= 2 * n ? text : text.rightJustified(2 * n, u'0');
}

// Byte i comes from characters 2i and 2i + 1, so the text should have its full width first, as
// PadHexBytes gives it. Characters beyond 2n are ignored.
void HexPairsToBytes(const QString &text, quint8 *buffer, int n) {
  for (int i = 0; i < n; ++i) buffer[i] = core::HexPairToByte(text.mid(2 * i, 2));
}

// Replaces at most one character. Text with both separators, such as 1.000,5, therefore still
// fails in TryStrToFloatParam.
void FixDecimalSeparator(QString &text) {
  int at = text.indexOf(u',');
  if (at < 0) at = text.indexOf(u'.');
  if (at >= 0) text[at] = QLocale().decimalPoint().at(0);
}

bool TryStrToFloatParam(QString &text, double &value, bool allowSign, bool allowExponent) {
  // Empty text counts as 0, and the caller's string is changed to match.
  if (text.isEmpty()) text = QStringLiteral("0");
  FixDecimalSeparator(text);
  const QChar sep = QLocale().decimalPoint().at(0);
  bool sign = false, exponent = false, point = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'+' || c == u'-') {
      // A sign is accepted as the first character only, so an exponent cannot carry one: 1E5
      // passes, 1E-5 does not.
      if (!allowSign || sign || i != 0) return false;
      sign = true;
    } else if (c == u'E' || c == u'e') {
      if (!allowExponent || exponent) return false;
      exponent = true;
    } else if (c == sep) {
      if (point) return false;
      point = true;
    } else if (!c.isDigit()) {
      // Refuses blanks and the locale's group separators, which the conversion below could
      // otherwise accept.
      return false;
    }
  }
  // The scan checks characters, not structure; a lone E or separator is caught here. On failure
  // value keeps its former content.
  bool ok = false;
  const double v = QLocale().toDouble(text, &ok);
  if (!ok) return false;
  value = v;
  return true;
}

namespace {
bool sameFrequency(const QString &v1, const QString &v2, bool showError) {
  QString a = TrimBlanks(v1), b = TrimBlanks(v2);
  double x = 0, y = 0;
  for (QString *t : {&a, &b}) {
    double &out = t == &a ? x : y;
    // The reading may change the separator in the text, so the message shows the text as it was
    // given.
    const QString original = *t;
    // Neither sign nor exponent is allowed. Comparing numbers makes 433,5 equal to 433.50.
    if (!TryStrToFloatParam(*t, out, false, false)) {
      if (showError)
        core::ShowError(core::TranslateText(QStringLiteral("Chybný formát parametru KMITOCET=")) + original);
      return false;
    }
  }
  return x == y;
}

bool readDecimalOrHex(const QString &text, double &value) {
  if (text.endsWith(u'H')) {
    // Moves the hexadecimal mark to the front, where wholeNumber expects it: 1FH is read as 0x1F
    // and gives 31.
    const auto v = wholeNumber(QStringLiteral("0x") + text.chopped(1));
    if (!v) return false;
    value = double(*v);
    return true;
  }
  QString t = text;
  return TryStrToFloatParam(t, value, true, true);
}
}  // namespace

// One parameter name is compared as a number; any other is compared as trimmed text with letter
// case significant.
bool SameParamValue(const QString &name, const QString &value1, const QString &value2, bool showError) {
  if (name == u"KMITOCET") return sameFrequency(value1, value2, showError);
  return TrimBlanks(value1) == TrimBlanks(value2);
}

QString StripCzechDiacritics(const QString &text) {
  static const struct {
    quint8 from;
    char to;
  } map[] = {{0x8A, 'S'}, {0x8D, 'T'}, {0x8E, 'Z'}, {0x9A, 's'}, {0x9D, 't'}, {0x9E, 'z'},
             {0xC1, 'A'}, {0xC8, 'C'}, {0xC9, 'E'}, {0xCC, 'E'}, {0xCD, 'I'}, {0xCF, 'D'},
             {0xD2, 'N'}, {0xD3, 'O'}, {0xD8, 'R'}, {0xD9, 'U'}, {0xDA, 'U'}, {0xDD, 'Y'},
             {0xE1, 'a'}, {0xE8, 'c'}, {0xE9, 'e'}, {0xEC, 'e'}, {0xED, 'i'}, {0xEF, 'd'},
             {0xF2, 'n'}, {0xF3, 'o'}, {0xF8, 'r'}, {0xF9, 'u'}, {0xFA, 'u'}, {0xFD, 'y'}};
  // The table is keyed by code page bytes, so the text goes through that code page and back. Each
  // letter is replaced by one byte and the length stays the same.
  QByteArray bytes = core::ToCp1250(text);
  for (char &c : bytes)
    for (const auto &m : map)
      if (quint8(c) == m.from) {
        c = m.to;
        break;
      }
  return core::FromCp1250(bytes);
}

bool SameParamValueByFormat(const TEditPar &par, const QString &value1, const QString &value2, bool typed,
                            bool showError) {
  // Without typed the texts must match exactly, blanks included.
  if (!typed) return value1 == value2;
  if (par.JmenoPar == u"KMITOCET") return sameFrequency(value1, value2, showError);
  const QString a = TrimBlanks(value1), b = TrimBlanks(value2);
  if (par.Format == zH) {
    // For hexadecimal values an empty text on either side counts as equal to anything.
    if (a.isEmpty() || b.isEmpty()) return true;
    const auto read = [](const QString &t) {
      return wholeNumber(t.endsWith(u'H') ? QStringLiteral("0x") + t.chopped(1) : t);
    };
    const auto x = read(a), y = read(b);
    if (!x || !y) return false;
    // Only 32 bits are compared, so a second value in H form with higher bits is refused first.
    // The cut makes -1 equal to FFFFFFFFH.
    if (b.endsWith(u'H') && (quint64(*y) >> 32) != 0) return false;
    return quint32(*x) == quint32(*y);
  }
  if (par.Format == zD) {
    double x = 0, y = 0;
    // Hexadecimal is recognised only when both texts are present. If one is empty it reads as 0,
    // so it equals 0 or 0,0.
    if (!a.isEmpty() && !b.isEmpty()) {
      if (!readDecimalOrHex(a, x) || !readDecimalOrHex(b, y)) return false;
    } else {
      QString ta = a, tb = b;
      if (!TryStrToFloatParam(ta, x, true, true) || !TryStrToFloatParam(tb, y, true, true)) return false;
    }
    return x == y;
  }
  // These texts are names, so neither diacritics nor letter case makes them differ.
  if (par.JmenoPar.compare(u"SMERTAB", Qt::CaseInsensitive) == 0)
    return StripCzechDiacritics(a).toUpper() == StripCzechDiacritics(b).toUpper();
  return a == b;
}

void AdjustPortParamPos(const TEditPar &par, TParPos &pos) {
  const quint8 section = ParamSection;
  // These sections have no port of their own, and positions stay as described.
  if (section == 0 || section == 7 || section == 8 || section == 9 || section > 10) return;
  // Sections 1 to 6 also select the current port for later calls. Section 10 does not, and works
  // with the port that StationImage already holds.
  if (section <= 6) StationImage.CurrentPort = section;
  const int port = StationImage.CurrentPort;
  if (port < 1) return;
  // The description gives port 1's position. Port blocks follow each other, so port 3 lies two
  // block sizes further; a protocol parameter in the basic block moves by 9 bytes per port
  // instead, 18 for port 3.
  if (par.OdkudBuf == bufCom)
    pos.Offset = quint16(pos.Offset + (port - 1) * PortConfigBlockSize);
  else if (section <= 6 && par.OdkudBuf == bufModem && par.ParFileType == ProtoParFile && port > 1)
    pos.Offset = quint16(pos.Offset + (port - 1) * 9);
}

TParPos AdjustedParamPos(const TEditPar &par) {
  // Works on a copy: moving the description's own position would add the port offset again on each
  // call.
  TParPos pos = par.PPozice;
  AdjustPortParamPos(par, pos);
  return pos;
}

}  // namespace params
