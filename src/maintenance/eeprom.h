#pragma once
// The 128-byte configuration EEPROM of a station on the service cable and
// the raw test-mode commands that read and program it. Byte 127 makes the
// sum of all bytes 0 modulo 256; the station keeps it when it programs, so
// the program only checks it.

#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace maintenance {

constexpr int EepromSize = 128;
using TEepromImage = std::array<quint8, EepromSize>;

constexpr int PevixByte = 21;
constexpr quint8 PevixBit = 0x20;
constexpr int AditByte = 23;
constexpr int MultiByte = 24;
constexpr int ChecksumByte = 127;

// The 128 bytes sum to 0 modulo 256.
bool EepromSumOk(const TEepromImage &image);
// Bytes 0 to 126 agree (the checksum byte is the station's own).
bool EepromVerifyOk(const TEepromImage &written, const TEepromImage &readBack);

// The raw commands, written as they stand.
QByteArray EepromReadCommand();                      // 0x10 0x34
QByteArray EepromLoadCommand(const TEepromImage &);  // 0x10 0x31 and the 128 bytes
QByteArray EepromProgramCommand();                   // 0x10 0x33
QByteArray LeaveTestModeCommand();                   // 0x10 0x37

// The text the station sends once it is in test mode; it is judged in
// consecutive groups of five received bytes.
inline constexpr char TestModeConfirmation[] = "TestP";

}  // namespace maintenance
