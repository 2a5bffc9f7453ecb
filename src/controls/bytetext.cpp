/*
 * Converts byte strings to and from two text forms, hex pairs and escaped text, and masks text by
 * XOR. Both readers take digits through HexValue in either case. Escaped text crosses code page
 * 1250 both ways, so reading and writing must use the same escape character. No state is kept
 * between calls.
 */
#include "controls/bytetext.h"

#include "core/conversions.h"
#include "core/cp1250.h"

namespace controls {

namespace {

int HexValue(char16_t u) {
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}

const char kHex[] = "0123456789ABCDEF";

// Both digits are written even for small values, because the reader would take a following hex
// character as the second digit: byte 1 before A must give 01A, not 1A.
void AppendEscaped(QString &out, char escapeChar, uint8_t b) {
  out += core::FromCp1250(QByteArray(1, escapeChar));
  out += QLatin1Char(kHex[b >> 4]);
  out += QLatin1Char(kHex[b & 15]);
}

}  // namespace

QByteArray HexTextToBytes(const QString &text) {
  QByteArray out;
  for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
    const int hi = HexValue(text[i].unicode());
    const int lo = HexValue(text[i + 1].unicode());
    if (hi < 0 || lo < 0) break;
    out.append(char(hi * 16 + lo));
  }
  return out;
}

QString BytesToHexText(const QByteArray &bytes) { return core::BytesToHexText(bytes); }

bool HexTextIsValid(const QString &text) {
  if (text.size() % 2 != 0) return false;
  for (QChar c : text)
    if (HexValue(c.unicode()) < 0) return false;
  return true;
}

// Looser than HexTextIsValid: the point and four control codes pass here, but text that holds them
// fails there.
bool IsValidHexChar(QChar ch) {
  const char16_t u = ch.unicode();
  return HexValue(u) >= 0 || u == u'.' || u == 8 || u == 3 || u == 22 || u == 24;
}

QByteArray AsciiTextToBytes(const QString &text, char escapeChar) {
  const QByteArray in = core::ToCp1250(text);
  QByteArray out;
  enum { Normal, AfterEscape, AfterDigit } state = Normal;
  int digit = 0;
  for (char c : in) {
    switch (state) {
      case Normal:
        if (c == escapeChar)
          state = AfterEscape;
        else
          out.append(c);
        break;
      case AfterEscape:
        if (c == escapeChar) {
          out.append(c);
          state = Normal;
        } else if (HexValue(uchar(c)) >= 0) {
          digit = HexValue(uchar(c));
          state = AfterDigit;
        } else {
          out.append(c);
          state = Normal;
        }
        break;
      case AfterDigit:
        if (c == escapeChar) {
          out.append(char(digit));
          state = AfterEscape;
        } else if (HexValue(uchar(c)) >= 0) {
          out.append(char(digit * 16 + HexValue(uchar(c))));
          state = Normal;
        } else {
          out.append(char(digit));
          out.append(c);
          state = Normal;
        }
        break;
    }
  }
  // A digit still pending at the end becomes a byte; a lone escape there yields nothing.
  if (state == AfterDigit) out.append(char(digit));
  return out;
}

QString BytesToAsciiText(const QByteArray &bytes, char escapeChar, bool ascii7) {
  QString out;
  for (char c : bytes) {
    const uint8_t b = uint8_t(c);
    if (c == escapeChar) {
      const QString e = core::FromCp1250(QByteArray(1, c));
      out += e + e;
    } else if (b < 0x20 || (ascii7 && b >= 0x80)) {
      AppendEscaped(out, escapeChar, b);
    } else {
      const QString s = core::FromCp1250(QByteArray(1, c));
      // A byte the code page leaves undefined would not come back as itself:
      // write it escaped so the bytes survive the round trip.
      if (core::ToCp1250(s) == QByteArray(1, c))
        out += s;
      else
        AppendEscaped(out, escapeChar, b);
    }
  }
  return out;
}

// A second call with the same key restores the text. Key 0x10001 acts as 1 and turns A into @.
QString XorMask(const QString &text, int32_t key) {
  const char16_t k = char16_t(uint32_t(key) & 0xFFFF);
  QString out = text;
  for (QChar &c : out) c = QChar(char16_t(c.unicode() ^ k));
  return out;
}

}  // namespace controls
