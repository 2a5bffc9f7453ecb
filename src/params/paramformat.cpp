/*
 * Turns the bytes of a configuration parameter into the text shown or stored, and translates
 * enumerated values to list items and back. One function formats the raw value by its kind,
 * another appends a second parameter to it, and the display and store functions add their own
 * rules on top. Bytes are reached through AdjustedParamPos, so ParamSection and the current port
 * of StationImage decide which port is read. Only SetEnumIndex changes the configuration, but
 * formatting a number may lower the description's Max.
 */
#include "params/paramformat.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "params/paramconversions.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"

namespace params {

namespace {

// Whole-number kinds hold at most this many bytes.
constexpr int MaxNumberBytes = 4;

// May return null, so each caller tests the result before reading.
const quint8 *valueBytes(const TEditPar &par, int len) { return ConfigBytes(AdjustedParamPos(par), len); }

// The result has 32 bits: with more than four bytes the first ones would be shifted out, hence the
// length checks of the callers. A length of 0 gives 0.
quint32 readBE(const quint8 *b, int n) {
  quint32 v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
  return v;
}

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals).trimmed(); }

QString hexDigits(const quint8 *b, int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += core::ByteToHex(b[i]);
  return s;
}

QString bytesAsChars(const quint8 *b, int n) {
  QString s;
  s.reserve(n);
  for (int i = 0; i < n; ++i) s += QChar(core::Cp1250ToUnicode(b[i]));
  return s;
}

// Each half byte is one decimal digit: 0x47 gives 47.
int bcd(quint8 b) { return (b >> 4) * 10 + (b & 0x0F); }

// The width of the whole-number kinds (step 1); lowers Max of unscaled
// 1- and 2-byte values to what their bytes hold.
int numberWidth(TEditPar &par) {
  // A limit above what the bytes can hold would make the field wider than needed. Scaled values
  // are left alone, as their Max is not the stored number.
  if (par.Delka == 1 && par.Max > 255 && par.Multi == 1) par.Max = 255;
  if (par.Delka == 2 && par.Max > 65535 && par.Multi == 1) par.Max = 65535;
  const double multi = par.Multi > 0 ? par.Multi : 1.0;
  if (multi > 1) return int(QString::number(qint64(std::llround(par.Max))).size());
  // Counts the digits of the largest stored number, plus one place for the decimal separator: Max
  // 25.5 with multiplier 0.1 gives 255, so 3 + 1 = 4. Multipliers above 1 use Max itself, above.
  return int(QString::number(qint64(std::llround(par.Max / multi))).size()) + (multi < 1 ? 1 : 0);
}

void formatBcd(const TEditPar &par, const quint8 *b, QString &text, int &width) {
  const int n = par.Delka;
  const double multi = par.Multi > 0 ? par.Multi : 1.0;
  // Two digits per byte, plus room for the separator or for the digits a multiplier adds: two
  // bytes need 5 places with multiplier 0.1 and 6 with 100.
  width = 2 * n + (multi < 1       ? 1
                   : multi == 1    ? 0
                   : multi <= 10   ? 1
                   : multi <= 100  ? 2
                   : multi <= 1000 ? 3
                                   : 5);
  if (n < 1 || n > 3) {
    // Fields longer than three bytes are shown as plain digits without scaling; half bytes holding
    // F are left out.
    text = hexDigits(b, n).remove(u'F');
    return;
  }
  const bool firmware = par.JmenoPar == u"VERZEFW";
  // A copy, so that clearing the flag bit below does not alter the configuration.
  quint8 bytes[3] = {b[0], n > 1 ? b[1] : quint8(0), n > 2 ? b[2] : quint8(0)};
  bool uflag = false;
  if (firmware && n == 3) {
    uflag = (bytes[2] & 0x80) != 0;
    // The top bit of the third byte is a flag and not part of the digits: 0x85 is shown as 05 and
    // the mark follows the number.
    bytes[2] &= 0x7F;
  }
  text = hexDigits(bytes, n);
  if (uflag) text += QStringLiteral("(u)");
  // A letter means that some half byte is no decimal digit. Such a value cannot be scaled and is
  // shown as it is.
  const bool letters = text.contains(QRegularExpression(QStringLiteral("[A-F]")));
  if (!letters && !firmware) {
    int digits = 0;
    while (digits < text.size() && text[digits].isDigit()) ++digits;
    // Bytes 01 23 with multiplier 0.1 give 12.3, which the padding below turns into 012.3 for a
    // width of 5.
    text = fixed(text.left(digits).toLongLong() * multi, DecimalsForMulti(multi));
  }
  text = text.trimmed();
  if (text.size() < width) text = text.rightJustified(width, u'0');
}

}  // namespace

int DecimalsForMulti(double multiplier) {
  if (multiplier >= 1 || multiplier <= 0) return 0;
  int count = 0;
  double m = multiplier;
  // Counts the steps of ten until the multiplier rounds to at least 1: 0.01 gives 2. Rounding
  // absorbs the small errors of repeated multiplication, and the limit of 20 ends the loop for
  // tiny multipliers.
  while (std::nearbyint(m) < 1 && count < 20) {
    m *= 10;
    ++count;
  }
  return count;
}

void FormatParamValue(TEditPar &par, QString &text, int &width) {
  width = 0;
  const int n = par.Delka;
  const quint8 *b = valueBytes(par, n);
  // No bytes at this position: the text is empty and the width stays 0.
  if (!b) {
    text.clear();
    return;
  }
  switch (par.Format) {
    case zText: {
      // The first byte is the stored length. It is capped at n - 1 so that a wrong length does not
      // read past the field.
      const int count = n > 0 ? qMin<int>(b[0], n - 1) : 0;
      text = count > 0 ? bytesAsChars(b + 1, count) : QString();
      width = n - 1;
      return;
    }
    case zChar:
      text = bytesAsChars(b, n);
      width = n;
      return;
    case zIP:
      text = n >= 4 ? QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]) : QString();
      width = 15;
      return;
    case zMac: {
      QStringList parts;
      for (int i = 0; i < qMin(n, 6); ++i) parts << core::ByteToHex(b[i]);
      text = parts.join(u':');
      width = 17;
      return;
    }
    case zFloat: {
      float f = 0;
      // A field shorter than four bytes gives 0.000. The bits are copied, not converted, as the
      // inverse of StrToSingleBytes.
      const quint32 bits = n >= 4 ? readBE(b, 4) : 0;
      std::memcpy(&f, &bits, 4);
      text = QString::asprintf("%8.3f", double(f));
      width = 8;
      return;
    }
    case zHodMin: {
      // The field counts minutes: 90 is shown as 1:30.
      const quint32 m = n >= 2 ? readBE(b, 2) : 0;
      text = QStringLiteral("%1:%2").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0'));
      width = 6;
      return;
    }
    case zCas:
      if (n < 7) {
        text.clear();
        return;
      }
      // The bytes run from year to second; the fourth is not shown. The year has two digits: 90 to
      // 99 belong to the 1900s, lower ones to the 2000s.
      text = QStringLiteral("%1.%2.%3%4 %5:%6:%7")
                 .arg(bcd(b[2]))
                 .arg(bcd(b[1]))
                 .arg(bcd(b[0]) >= 90 ? QStringLiteral("19") : QStringLiteral("20"))
                 .arg(core::ByteToHex(b[0]))
                 .arg(bcd(b[4]))
                 .arg(core::ByteToHex(b[5]))
                 .arg(core::ByteToHex(b[6]));
      return;
    case zTimeUnix:
      // Unsigned: the write side takes times up to 2106, past 2038.
      text = n >= 4 ? core::UnixTimeToText(qint64(readBE(b, 4))) : QString();
      return;
    case zGroup: {
      const int items = qMax<int>(par.GroupMax, 1);
      // The field is divided evenly among GroupMax items, and the first zero ends the list. Eight
      // bytes for four items holding 5, 7, 0, 9 give 5,7.
      const int size = n / items;
      QStringList parts;
      for (int i = 0; i < items && size > 0 && size <= MaxNumberBytes; ++i) {
        const quint32 v = readBE(b + i * size, size);
        if (v == 0) break;
        parts << QString::number(v);
      }
      text = parts.join(u',');
      return;
    }
    case zBcd:
      formatBcd(par, b, text, width);
      return;
    default:
      break;
  }

  // The whole-number kinds.
  width = numberWidth(par);
  if (par.Format == zH && n > 3) {
    // Longer hex values stay hex, so their text reads back as hex.
    text = hexDigits(b, n);
    width = 2 * n;
    return;
  }
  // Longer fields do not fit the 32-bit number read below.
  if (n < 1 || n > MaxNumberBytes) {
    text = QStringLiteral("?");
    return;
  }
  const quint32 raw = readBE(b, n);
  const qint32 value = qint32(raw);
  const double multi = par.Multi > 0 ? par.Multi : 1.0;
  switch (par.Format) {
    case zH:
      // Leading zeros show the field's size: 10 in two bytes is 000A.
      text = QString::number(raw, 16).toUpper().rightJustified(2 * n, u'0');
      width = 2 * n;
      return;
    case zD:
      text =
          par.JmenoPar == u"VERZEFW" ? QString::number(value) : fixed(value * multi, DecimalsForMulti(multi));
      return;
    case zsD: {
      qint64 v = value;
      // A short field was read as unsigned, so its sign has to be restored: 0xFE in one byte is
      // 254 - 256 = -2. Four bytes are already signed in value.
      if (n == 1 && v > 127) v -= 256;
      if (n == 2 && v > 32767) v -= 65536;
      if (n == 3 && v > 8388607) v -= 16777216;
      text = fixed(double(v) * multi, DecimalsForMulti(multi));
      // One more place for the minus sign.
      width += 1;
      return;
    }
    default:
      text = QString::number(value);
      return;
  }
}

void ParamValueText(TEditPar &par, QString &text, int &width) {
  FormatParamValue(par, text, width);
  if (par.JmenoAppend.isEmpty()) return;
  TEditPar *appended = FindParam(par.IdxRam, par.JmenoAppend.toUpper());
  // A parameter that names itself would show its value twice. The appended one is only formatted
  // and its own appendix is not followed, so parameters naming each other cannot loop.
  if (!appended || appended == &par) return;
  QString more;
  int moreWidth = 0;
  FormatParamValue(*appended, more, moreWidth);
  text += more;
  width += moreWidth;
}

void ParamDisplayText(TEditPar &par, QString &text) {
  if (par.LabelNode != 0) {
    text.clear();
    return;
  }
  // A hidden value is masked on display only; ParamStoreText writes it in full.
  if (!par.Zobrazit) {
    text = QStringLiteral("*");
    return;
  }
  int width = 0;
  switch (par.Format) {
    case zVycet: {
      int index = 0;
      qint64 value = 0;
      GetEnumIndex(par, index, value);
      text = index > 0 ? par.ParVycetZobr[index - 1].Popis : QStringLiteral("?");
      return;
    }
    case zSpec:
      SpecialParamText(par, text);
      return;
    case zCharStr:
    case zDLMS:
      // These kinds leave the caller's text untouched.
      return;
    default:
      ParamValueText(par, text, width);
      // The H makes the text read back as hexadecimal, as StrToInt64H and the value comparison
      // expect.
      if (par.Format == zH) text += u'H';
  }
}

void ParamStoreText(TEditPar &par, QString &text) {
  int width = 0;
  switch (par.Format) {
    case zVycet: {
      int index = 0;
      qint64 value = 0;
      GetEnumIndex(par, index, value);
      // Stores the item's number, where the display shows its description. A value outside the
      // list gives a question mark in both.
      text = index > 0 ? QString::number(par.ParVycetZobr[index - 1].Hodnota) : QStringLiteral("?");
      return;
    }
    case zSpec:
      SpecialParamText(par, text);
      return;
    case zCharStr:
    case zDLMS:
      return;
    case zChar: {
      ParamValueText(par, text, width);
      QString coded;
      // Each character is stored as a percent sign and the two hexadecimal digits of its code page
      // byte, so A1 becomes %41%31.
      for (const char c : core::ToCp1250(text)) coded += u'%' + core::ByteToHex(quint8(c));
      text = coded;
      return;
    }
    default:
      ParamValueText(par, text, width);
      if (par.Format == zH) text += u'H';
  }
}

void SpecialParamText(const TEditPar &par, QString &text) {
  const int port = StationImage.CurrentPort;
  text.clear();
  // These functions show only a marker instead of a value; other functions outside 1 and 2 leave
  // the text empty.
  if (par.Funkce == 3 || par.Funkce == 4) {
    text = QStringLiteral(" ...");
    return;
  }
  if ((par.Funkce != 1 && par.Funkce != 2) || port < 1 || port > PortConfigBlockCount) return;
  // A table too short to hold one reads as the table a write sends for it
  // (none is sent for an empty one: it reads as the empty table, ID 0);
  // showing it leaves the stored table as it is.
  TDataST1 t = StationImage.RouteTables[size_t(port)];
  if (t.Delka < 4) {
    std::copy(ShortRouteTableDefault.begin(), ShortRouteTableDefault.end(), t.Data.begin() + 1);
    if (t.Delka == 0) t.Data[4] = 0x00;
    t.Delka = 4;
  }
  const int n = t.Delka;
  // The table's data begins at index 1, so T[n] is its last byte.
  const auto &T = t.Data;
  // The kind is told from fixed bytes: a table beginning with 01 FF 90 is the basic one, and a
  // user table has FF 90 just before its last byte. The basic test comes first because a short
  // basic table also satisfies the second.
  if (par.Funkce == 1) {
    if (n >= 3 && T[1] == 0x01 && T[2] == 0xFF && T[3] == 0x90)
      text = core::TranslateText(QStringLiteral("basic"));
    else if (n < 3)
      text = core::TranslateText(QStringLiteral("Not"));
    else if (T[size_t(n - 2)] == 0xFF && T[size_t(n - 1)] == 0x90)
      text = core::TranslateText(QStringLiteral("User"));
    else
      text = core::TranslateText(QStringLiteral("Not"));
  } else {
    // The last byte is the table's ID. Only 1 to 9 are shown as they are; others read as 0.
    const quint8 id = T[size_t(n)];
    text = id >= 1 && id <= 9 ? QString::number(id) : QStringLiteral("0");
  }
}

namespace {
// The shift that brings a masked value down to bit 0: 0x30 gives 4. An empty mask gives 0.
int trailingZeros(quint8 mask) {
  int s = 0;
  while (s < 8 && mask != 0 && !(mask & (1u << s))) ++s;
  return s;
}
}  // namespace

void GetEnumIndex(const TEditPar &par, int &index, qint64 &value) {
  index = 0;
  value = 0;
  if (par.BitMaska == 255) {
    // No more than the first four bytes of a longer field are used, the same ones SetEnumIndex
    // writes.
    const int n = qMin<int>(par.Delka, MaxNumberBytes);
    const quint8 *b = valueBytes(par, n);
    if (!b) return;
    value = readBE(b, n);
  } else {
    const quint8 *b = valueBytes(par, 1);
    if (!b) return;
    // Removes the neighbouring bits and moves the rest down: byte 0x6C under mask 0x0C gives 3.
    value = (b[0] & par.BitMaska) >> trailingZeros(par.BitMaska);
  }
  bool found = false;
  FindEnumValue(par, value, found, index);
  // Index 0 means that no item matches; value still holds what the configuration contains.
  if (!found) index = 0;
}

void FindEnumValue(const TEditPar &par, qint64 value, bool &found, int &index) {
  found = false;
  index = 0;
  // The declared count may exceed the list that was read, so the smallest of the three bounds
  // applies.
  const int items = qMin<int>(qMin<int>(par.PrvkuVyctu, MaxEnumItems), int(par.ParVycetZobr.size()));
  for (int i = 0; i < items; ++i)
    if (qint64(quint32(par.ParVycetZobr[i].Hodnota)) == value ||
        qint64(par.ParVycetZobr[i].Hodnota) == value) {
      found = true;
      index = i + 1;
      return;
    }
}

// Finds the item by its exact description, letter case and blanks included. Of equal descriptions
// the first is taken, and the index counts from 1 as in FindEnumValue.
void FindEnumText(const TEditPar &par, const QString &text, bool &found, int &index) {
  found = false;
  index = 0;
  const int items = qMin<int>(qMin<int>(par.PrvkuVyctu, MaxEnumItems), int(par.ParVycetZobr.size()));
  for (int i = 0; i < items; ++i)
    if (par.ParVycetZobr[i].Popis == text) {
      found = true;
      index = i + 1;
      return;
    }
}

void SetEnumIndex(const TEditPar &par, int index) {
  // An index without an item, including the 0 of a failed search, leaves the configuration
  // unchanged.
  if (index < 1 || index > qMin<int>(MaxEnumItems, int(par.ParVycetZobr.size()))) return;
  const quint32 v = quint32(par.ParVycetZobr[index - 1].Hodnota);
  if (par.BitMaska == 255) {
    const int n = qMin<int>(par.Delka, MaxNumberBytes);
    if (quint8 *b = ConfigBytes(AdjustedParamPos(par), n)) PutIntBE(v, b, n);
  } else if (quint8 *b = ConfigBytes(AdjustedParamPos(par), 1)) {
    const int s = trailingZeros(par.BitMaska);
    // The value is cut to the mask's width before it is shifted, and the other bits of the byte
    // are kept for the parameters sharing it. Value 2 under mask 0x0C sets 0x08, which
    // GetEnumIndex reads back as 2.
    b[0] = quint8((b[0] & ~par.BitMaska) | ((v & quint32(par.BitMaska >> s)) << s));
  }
}

}  // namespace params
