#include "core/crcstep.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace core {

void CrcStep16(quint8 value, quint16 &crc) {
  for (int bit = 7; bit >= 0; --bit) {
    const bool top = crc & 0x8000;
    crc = quint16((crc << 1) | ((value >> bit) & 1));
    if (top) crc ^= 0x1021;
  }
}

void CrcStep32(quint8 &value, quint16 &crcHi, quint16 &crcLo) {
  for (int i = 0; i < 8; ++i) {
    const bool top = crcHi & 0x8000;
    crcHi = quint16((crcHi << 1) | (crcLo >> 15));
    crcLo = quint16((crcLo << 1) | (value >> 7));
    value = quint8(value << 1);
    if (top) {
      crcHi ^= 0x04C1;
      crcLo ^= 0x1DB7;
    }
  }
}

namespace {

// The register above is the augmented one: data bits enter at the bottom.
// The same CRC has a direct form whose register D after a run P equals the
// augmented register after P and two (four) zero bytes; and conversely the
// augmented register after Q + R, R the last two (four) bytes, is D(Q) xor R
// (bits shifted in from R meet no feedback before they reach the top). The
// direct form takes eight bytes per step from eight tables, which is where
// the speed comes from.

struct Tables16 {
  quint16 t[8][256];
};

struct Tables32 {
  quint32 t[8][256];
};

const Tables16 &tables16() {
  static const Tables16 tables = [] {
    Tables16 r{};
    for (int i = 0; i < 256; ++i) {
      quint16 crc = quint16(i << 8);
      for (int bit = 0; bit < 8; ++bit) crc = quint16((crc << 1) ^ ((crc & 0x8000) ? 0x1021 : 0));
      r.t[0][i] = crc;
    }
    for (int k = 1; k < 8; ++k)
      for (int i = 0; i < 256; ++i) {
        const quint16 prev = r.t[k - 1][i];
        r.t[k][i] = quint16(prev << 8) ^ r.t[0][prev >> 8];
      }
    return r;
  }();
  return tables;
}

const Tables32 &tables32() {
  static const Tables32 tables = [] {
    Tables32 r{};
    for (quint32 i = 0; i < 256; ++i) {
      quint32 crc = i << 24;
      for (int bit = 0; bit < 8; ++bit) crc = (crc << 1) ^ ((crc & 0x80000000u) ? 0x04C11DB7u : 0);
      r.t[0][i] = crc;
    }
    for (int k = 1; k < 8; ++k)
      for (int i = 0; i < 256; ++i) {
        const quint32 prev = r.t[k - 1][i];
        r.t[k][i] = (prev << 8) ^ r.t[0][prev >> 24];
      }
    return r;
  }();
  return tables;
}

quint16 direct16(quint16 d, const quint8 *p, std::size_t len) {
  const auto &t = tables16().t;
  for (; len >= 8; len -= 8, p += 8) {
    const quint16 x = d ^ quint16((p[0] << 8) | p[1]);
    d = t[7][x >> 8] ^ t[6][x & 0xFF] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^
        t[0][p[7]];
  }
  for (; len > 0; --len, ++p) d = quint16(d << 8) ^ t[0][(d >> 8) ^ *p];
  return d;
}

#if defined(__x86_64__) || defined(__i386__)
// x^n mod P for the 16-bit polynomial, P = x^16 + 0x1021.
constexpr quint64 xPowModP(int n) {
  quint32 r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x11021;
  }
  return r;
}

// Long runs fold 16-byte blocks with carry-less multiplies: a block A = H x^64
// + L moved on by n bits is congruent to H (x^(n+64) mod P) + L (x^n mod P),
// a value that still fits in 128 bits, so the register after the whole run is
// the one after the folded 16 bytes and the tail. Four blocks are kept in
// flight to hide the multiplier's latency.
#define QX_CLMUL __attribute__((target("pclmul,ssse3")))

QX_CLMUL inline __m128i loadReversed(const quint8 *at) {
  const __m128i rev = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), rev);
}

QX_CLMUL inline __m128i fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00));
}

QX_CLMUL quint16 direct16Clmul(quint16 d, const quint8 *p, std::size_t len) {
  const auto load = loadReversed;
  static constexpr quint64 x128 = xPowModP(128), x192 = xPowModP(192);
  static constexpr quint64 x512 = xPowModP(512), x576 = xPowModP(576);
  const __m128i k128 = _mm_set_epi64x(qint64(x192), qint64(x128));
  const __m128i k512 = _mm_set_epi64x(qint64(x576), qint64(x512));

  // Leading zero bytes leave a zero register as it is, so the run is made a
  // whole number of blocks by zeros in front of its first r + 16 bytes; the
  // register enters as the first two message bytes.
  const std::size_t r = len % 16;
  alignas(16) quint8 head[32] = {};
  std::memcpy(head + 16 - r, p, r + 16);
  head[16 - r] ^= quint8(d >> 8);
  head[17 - r] ^= quint8(d);
  __m128i a0 = _mm_xor_si128(fold(load(head), k128), load(head + 16));
  p += r + 16;
  len -= r + 16;
  if (len >= 64) {
    __m128i a1 = load(p), a2 = load(p + 16), a3 = load(p + 32);
    p += 48;
    len -= 48;
    for (; len >= 64; len -= 64, p += 64) {
      a0 = _mm_xor_si128(fold(a0, k512), load(p));
      a1 = _mm_xor_si128(fold(a1, k512), load(p + 16));
      a2 = _mm_xor_si128(fold(a2, k512), load(p + 32));
      a3 = _mm_xor_si128(fold(a3, k512), load(p + 48));
    }
    a0 = _mm_xor_si128(fold(a0, k128), a1);
    a0 = _mm_xor_si128(fold(a0, k128), a2);
    a0 = _mm_xor_si128(fold(a0, k128), a3);
  }
  for (; len > 0; len -= 16, p += 16) a0 = _mm_xor_si128(fold(a0, k128), load(p));
  alignas(16) quint8 folded[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(folded),
                  _mm_shuffle_epi8(a0, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)));
  return direct16(0, folded, 16);
}

#undef QX_CLMUL

bool hasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return has;
}
#endif

quint16 direct16Fast(quint16 d, const quint8 *p, std::size_t len) {
#if defined(__x86_64__) || defined(__i386__)
  if (len >= 128 && hasClmul()) return direct16Clmul(d, p, len);
#endif
  return direct16(d, p, len);
}

quint32 direct32(quint32 d, const quint8 *p, std::size_t len) {
  const auto &t = tables32().t;
  for (; len >= 8; len -= 8, p += 8) {
    const quint32 x = d ^ ((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]);
    d = t[7][x >> 24] ^ t[6][(x >> 16) & 0xFF] ^ t[5][(x >> 8) & 0xFF] ^ t[4][x & 0xFF] ^ t[3][p[4]] ^
        t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; len > 0; --len, ++p) d = (d << 8) ^ t[0][(d >> 24) ^ *p];
  return d;
}

}  // namespace

quint16 Crc16Update(quint16 crc, const quint8 *data, std::size_t len) {
  if (len < 2) {
    for (std::size_t i = 0; i < len; ++i) CrcStep16(data[i], crc);
    return crc;
  }
  static const quint8 zeros[2] = {0, 0};
  const quint16 d = direct16Fast(direct16(crc, zeros, 2), data, len - 2);
  return d ^ quint16((data[len - 2] << 8) | data[len - 1]);
}

quint32 Crc32Update(quint32 crc, const quint8 *data, std::size_t len) {
  if (len < 4) {
    quint16 hi = quint16(crc >> 16), lo = quint16(crc);
    for (std::size_t i = 0; i < len; ++i) {
      quint8 v = data[i];
      CrcStep32(v, hi, lo);
    }
    return (quint32(hi) << 16) | lo;
  }
  static const quint8 zeros[4] = {0, 0, 0, 0};
  const quint32 d = direct32(direct32(crc, zeros, 4), data, len - 4);
  return d ^ ((quint32(data[len - 4]) << 24) | (quint32(data[len - 3]) << 16) |
              (quint32(data[len - 2]) << 8) | data[len - 1]);
}

}  // namespace core
