#pragma once
// CRC-16 (polynomial 0x1021) and CRC-32 (polynomial 0x04C11DB7) in the
// augmented form: data bits are shifted into the register most significant
// bit first, no reflection, no final xor. Started from all ones and followed
// by two (four) zero bytes, they give the CRC of a message.

#include <QtGlobal>
#include <cstddef>

namespace core {

// One byte, bit by bit.
void CrcStep16(quint8 value, quint16 &crc);
// One byte, bit by bit, on the register CrcHi:CrcLo; Value is shifted out
// and is 0 on return.
void CrcStep32(quint8 &value, quint16 &crcHi, quint16 &crcLo);

// The same steps over a run of bytes, computed from tables; the
// result equals CrcStep16 / CrcStep32 applied to every byte in turn.
quint16 Crc16Update(quint16 crc, const quint8 *data, std::size_t len);
quint32 Crc32Update(quint32 crc, const quint8 *data, std::size_t len);

}  // namespace core
