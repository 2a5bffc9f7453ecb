/*
 * Judges a 128-byte image by its byte sum and by comparison with a read-back, and builds the
 * commands that move it.
 */
#include "maintenance/eeprom.h"

namespace maintenance {

bool EepromSumOk(const TEepromImage &image) {
  quint8 sum = 0;
  // The sum wraps at eight bits: 0xFF and 0x01 with zeros elsewhere pass, as do 128 zeros.
  for (quint8 b : image) sum = quint8(sum + b);
  return sum == 0;
}

bool EepromVerifyOk(const TEepromImage &written, const TEepromImage &readBack) {
  for (int i = 0; i < ChecksumByte; ++i)
    if (written[size_t(i)] != readBack[size_t(i)]) return false;
  return true;
}

QByteArray EepromReadCommand() { return QByteArray("\x10\x34", 2); }

QByteArray EepromLoadCommand(const TEepromImage &image) {
  QByteArray b("\x10\x31", 2);
  b.append(reinterpret_cast<const char *>(image.data()), EepromSize);
  return b;
}

QByteArray EepromProgramCommand() { return QByteArray("\x10\x33", 2); }
QByteArray LeaveTestModeCommand() { return QByteArray("\x10\x37", 2); }

}  // namespace maintenance
