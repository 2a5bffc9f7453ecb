/*
 * Converts bytes to Base64 and back by packing each group into a 24-bit number, three bytes on one
 * side and four 6-bit values on the other.
 */
#include "link/base64.h"

namespace qlink {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  return 63;
}
}  // namespace

QByteArray EncodeBase64(const QByteArray &source) {
  QByteArray out;
  out.reserve((source.size() + 2) / 3 * 4);
  for (qsizetype i = 0; i < source.size(); i += 3) {
    const qsizetype rest = source.size() - i;
    // Missing bytes count as 0: the single byte 4Dh gives 4D0000h, whose first two 6-bit values
    // are 19 and 16, hence "TQ==".
    const quint32 b = quint32(quint8(source[i])) << 16 |
                      (rest > 1 ? quint32(quint8(source[i + 1])) << 8 : 0) |
                      (rest > 2 ? quint8(source[i + 2]) : 0);
    out += kAlphabet[(b >> 18) & 63];
    out += kAlphabet[(b >> 12) & 63];
    out += rest > 1 ? kAlphabet[(b >> 6) & 63] : '=';
    out += rest > 2 ? kAlphabet[b & 63] : '=';
  }
  return out;
}

QByteArray DecodeBase64(const QByteArray &source) {
  if (source.size() % 4 != 0) return {};
  QByteArray out;
  out.reserve(source.size() / 4 * 3);
  for (qsizetype i = 0; i < source.size(); i += 4) {
    const bool last = i + 4 == source.size();
    int bytes = 3;
    // Padding is looked for in the last group only; an "=" anywhere else goes through value() and
    // counts as 63.
    if (last && source[i + 3] == '=') bytes = source[i + 2] == '=' ? 1 : 2;
    const quint32 b = quint32(value(source[i])) << 18 | quint32(value(source[i + 1])) << 12 |
                      quint32(bytes > 1 ? value(source[i + 2]) : 0) << 6 |
                      quint32(bytes > 2 ? value(source[i + 3]) : 0);
    // The casts keep the low 8 bits, so no masks are needed; "TQ==" gives 4D0000h and only the
    // byte 4Dh is written.
    out += char(b >> 16);
    if (bytes > 1) out += char(b >> 8);
    if (bytes > 2) out += char(b);
  }
  return out;
}

}  // namespace qlink
