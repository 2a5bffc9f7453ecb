#pragma once
// RF level calibration: the straight line through two measured points that
// gives a station's level constants Adit and Multi, the level a raw byte
// stands for, and the calibration messages 0x01 0x33.
//
// The calibration by test mode works on the station's EEPROM through the
// service cable routines, which live in the service subsystem above this
// one; it installs them here at start-up.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>

#include "link/packetring.h"

namespace diag {

// round(x) of the calibration: the nearest whole number, a half to the even
// neighbour, of Num / Den (Den != 0), exact for whole numbers.
qint64 RoundRatioHalfEven(qint64 num, qint64 den);

// The level magnitude L of a raw level byte: round(Raw * (-Multi / 100) +
// Adit); the level is -L dBm.
int LevelMagnitude(quint8 raw, quint8 adit, quint8 multi);

// The constants through the points (raw U1 at -M1 dBm, raw U2 at -M2 dBm),
// each kept as its low 8 bits. False when U1 = U2 (nothing set).
bool ComputeCalibrationConstants(int m1, int m2, int u1, int u2, quint8 &adit, quint8 &multi);

// The calibration messages (class, code, 3 bytes) to the station on the link.
enum class TCalibrationMessage { Enter, Store, Leave };
QByteArray CalibrationMessage(TCalibrationMessage kind, quint8 adit = 0, quint8 multi = 0);

// Text of a refused enter (result byte R != 0).
QString CalibrationResultText(quint8 r);

// A decoded packet comes from the station being calibrated: by its serial
// number with serial-number addressing, else by its large or short source
// address.
bool FromCalibratedStation(const qlink::TBufPevix &p, quint16 targetIa, bool serialAddressing,
                           quint32 serial);

// The service cable's test mode as the calibration by test mode uses it.
struct TTestModeRoutines {
  // Enters test mode and reads the EEPROM; True leaves the station in test
  // mode with the image in Eeprom().
  std::function<bool()> ReadStationEeprom;
  // Writes the image, programs and verifies it; True when verified.
  std::function<bool()> SaveEeprom;
  std::function<std::array<quint8, 128> &()> Eeprom;
  // 0x10 0x37.
  std::function<void()> LeaveTestMode;
  // Closes the serial port, applies the user's port settings and opens it
  // again, with the status text or the failure message.
  std::function<void()> RestoreUserPort;
  std::function<void(int ms)> WaitWithMessages;
  // Leaves test mode and restores the user's port settings.
  std::function<void()> NavratZTestModu;
};
void SetTestModeRoutines(TTestModeRoutines routines);
const TTestModeRoutines &TestModeRoutines();
bool TestModeRoutinesInstalled();

// Test mode begins with a reset of the station on the service cable. Back on
// the user's serial port the link asks once who is there, and this returns
// when that attempt has ended, so that no identification is still on its way
// when a following test-mode round takes the port. Nothing on other ports.
void IdentifyAfterTestMode();

}  // namespace diag
