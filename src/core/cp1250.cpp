/*
 * Converts between code page 1250 bytes and Unicode text. Bytes below 0x80 map to themselves; the
 * others go through kHigh, and reverseTable, built from it, serves the way back. Characters
 * without a byte become "?", which FitsCp1250 uses to detect a loss. Cp1250OfTextFile brings files
 * with a Unicode byte order mark to the same code page.
 */
#include "core/cp1250.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "core/textfile.h"

namespace core {

namespace {

// Characters of the bytes 0x80..0xFF. The five bytes the code page leaves
// undefined stand for the control characters of the same value, so every
// byte read from a file or a station comes back unchanged when written.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  //
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  //
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  //
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  //
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  //
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  //
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  //
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  //
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  //
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  //
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

using Pair = std::pair<char16_t, quint8>;

// Characters of 0x80..0xFF sorted by code point, for the way back.
const std::array<Pair, 128> &reverseTable() {
  // Built once on first use from kHigh, so the two directions cannot disagree.
  static const std::array<Pair, 128> table = [] {
    std::array<Pair, 128> t{};
    for (int i = 0; i < 128; ++i) t[i] = {kHigh[i], quint8(0x80 + i)};
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

char toByte(char32_t c) {
  if (c < 0x80) return char(c);
  // Tested before the cast below, which would cut the value to 16 bits and could match a wrong
  // character: 0x120AC would become 0x20AC, the euro sign.
  if (c > 0xFFFF) return '?';
  const auto &t = reverseTable();
  // Stored bytes start at 0x80, so a pair with byte 0 sorts just before the entry for the same
  // character: 0x0141 finds the entry with byte 0xA3.
  auto it = std::lower_bound(t.begin(), t.end(), Pair{char16_t(c), 0});
  if (it != t.end() && it->first == c) return char(it->second);
  return '?';
}

}  // namespace

char16_t Cp1250ToUnicode(quint8 byte) { return byte < 0x80 ? char16_t(byte) : kHigh[byte - 0x80]; }

QString FromCp1250(const QByteArray &bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  QChar *d = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) d[i] = QChar(Cp1250ToUnicode(quint8(bytes[i])));
  return out;
}

QByteArray ToCp1250(const QString &text) {
  QByteArray out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    // A surrogate pair is one character and gives one "?", not two; a lone surrogate gets its "?"
    // from toByte.
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      out.append('?');  // outside the code page
      ++i;
      continue;
    }
    out.append(toByte(c.unicode()));
  }
  return out;
}

// A real "?" survives the round trip, while a replaced character comes back different.
bool FitsCp1250(const QString &text) { return FromCp1250(ToCp1250(text)) == text; }

QByteArray Cp1250OfTextFile(const QByteArray &bytes) {
  const std::optional<QStringConverter::Encoding> mark = QStringConverter::encodingForData(bytes);
  // Without a mark the bytes are taken to be in the code page already and stay untouched.
  if (!mark || *mark == QStringConverter::System) return bytes;
  QStringDecoder decode(*mark);  // drops the mark
  return ToCp1250(decode.decode(bytes));
}

}  // namespace core
