#include "core/crcstep.h"

#include <array>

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

// Shifting a byte in changes the register by ((reg << 8) | byte) xor a
// term that depends only on the register's top byte: the feedback that top
// byte causes while it is shifted out. The tables hold those terms.
const std::array<quint16, 256> &table16() {
  static const std::array<quint16, 256> t = [] {
    std::array<quint16, 256> r{};
    for (int h = 0; h < 256; ++h) {
      quint16 crc = quint16(h << 8);
      CrcStep16(0, crc);
      r[h] = crc;
    }
    return r;
  }();
  return t;
}

const std::array<quint32, 256> &table32() {
  static const std::array<quint32, 256> t = [] {
    std::array<quint32, 256> r{};
    for (int h = 0; h < 256; ++h) {
      quint16 hi = quint16(h << 8), lo = 0;
      quint8 v = 0;
      CrcStep32(v, hi, lo);
      r[h] = (quint32(hi) << 16) | lo;
    }
    return r;
  }();
  return t;
}

}  // namespace

quint16 Crc16Update(quint16 crc, const quint8 *data, std::size_t len) {
  const auto &t = table16();
  for (std::size_t i = 0; i < len; ++i) crc = quint16((crc << 8) | data[i]) ^ t[crc >> 8];
  return crc;
}

quint32 Crc32Update(quint32 crc, const quint8 *data, std::size_t len) {
  const auto &t = table32();
  for (std::size_t i = 0; i < len; ++i) crc = ((crc << 8) | data[i]) ^ t[crc >> 24];
  return crc;
}

}  // namespace core
