#pragma once
// What the analyses and calibrations of the station on the service cable
// need of the service subsystem's test mode (installed by it at start-up).

#include <QtGlobal>
#include <functional>

namespace diag {

struct TTestModeAccess {
  // Enters test mode and reads the EEPROM; True leaves the station in test
  // mode with the image readable through EepromByte.
  std::function<bool()> ReadStationEeprom;
  // Byte i (0..127) of the image read last.
  std::function<quint8(int)> EepromByte;
  // Leaves test mode and restores the user's port settings.
  std::function<void()> NavratZTestModu;
};
TTestModeAccess &TestModeAccess();

}  // namespace diag
