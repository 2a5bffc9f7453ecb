/*
 * Does the whole-number arithmetic of the level calibration, builds its messages and holds the
 * test-mode routines that another subsystem installs. ComputeCalibrationConstants and
 * LevelMagnitude are inverse uses of one line and share RoundRatioHalfEven, so no floating-point
 * error enters. The routines must be installed before they are called, which
 * TestModeRoutinesInstalled checks.
 */
#include "diag/rfcalibration.h"

#include <QCoreApplication>
#include <QThread>

#include "core/conversions.h"
#include "core/fcfg.h"
#include "core/waits.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/unipath.h"

namespace diag {

namespace {
TTestModeRoutines &routines() {
  // Created on first use, so the order in which static objects are initialised does not matter.
  static TTestModeRoutines r;
  return r;
}
}  // namespace

qint64 RoundRatioHalfEven(qint64 num, qint64 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  qint64 q = num / den;
  qint64 r = num % den;
  // C++ division truncates towards zero, so negative quotients are moved down first. For -7 / 2, q
  // goes from -3 to -4 and r from -1 to 1; the tie then stays at the even -4.
  if (r < 0) {  // floor division
    r += den;
    --q;
  }
  // q <= num/den < q + 1; r/den is the fraction.
  if (2 * r > den || (2 * r == den && (q % 2) != 0)) ++q;
  return q;
}

int LevelMagnitude(quint8 raw, quint8 adit, quint8 multi) {
  return int(RoundRatioHalfEven(qint64(adit) * 100 - qint64(raw) * multi, 100));
}

// Points 140 at -50 dBm and 40 at -100 dBm give Multi 50 and Adit 120; LevelMagnitude then returns
// 50 for raw 140. A result outside 0..255 wraps and still returns True.
bool ComputeCalibrationConstants(int m1, int m2, int u1, int u2, quint8 &adit, quint8 &multi) {
  if (u1 == u2) return false;
  const qint64 d = qint64(u1) - u2;
  multi = quint8(RoundRatioHalfEven(-100 * (qint64(m1) - m2), d) & 0xFF);
  adit = quint8(RoundRatioHalfEven(qint64(m2) * u1 - qint64(m1) * u2, d) & 0xFF);
  return true;
}

// Enter and Store begin with the same 1, so only the constants set them apart.
QByteArray CalibrationMessage(TCalibrationMessage kind, quint8 adit, quint8 multi) {
  QByteArray m("\x01\x33", 2);
  switch (kind) {
    case TCalibrationMessage::Enter:
      m.append(char(1)).append(char(0)).append(char(0));
      break;
    case TCalibrationMessage::Store:
      m.append(char(1)).append(char(adit)).append(char(multi));
      break;
    case TCalibrationMessage::Leave:
      m.append(char(0)).append(char(0)).append(char(0));
      break;
  }
  return m;
}

QString CalibrationResultText(quint8 r) {
  if (r == 1) return QStringLiteral("Calibration not done.");
  if (r == 2) return QStringLiteral("No remote calibration.");
  return QStringLiteral("Unspecified error.");
}

bool FromCalibratedStation(const qlink::TBufPevix &p, quint16 targetIa, bool serialAddressing,
                           quint32 serial) {
  if (serialAddressing) return qlink::TUniPath::SameSerial(p.SrcUni, serial);
  return p.SrcLargeLog == targetIa || p.SrcLog == targetIa;
}

void SetTestModeRoutines(TTestModeRoutines r) { routines() = std::move(r); }
const TTestModeRoutines &TestModeRoutines() { return routines(); }
// All seven are required, as calling an empty std::function throws.
bool TestModeRoutinesInstalled() {
  const TTestModeRoutines &r = routines();
  return r.ReadStationEeprom && r.SaveEeprom && r.Eeprom && r.LeaveTestMode && r.RestoreUserPort &&
         r.WaitWithMessages && r.NavratZTestModu;
}

void IdentifyAfterTestMode() {
  if (core::Settings.ParPrenos.TypPortu != 0 || !qlink::fKomun) return;
  auto &st = qlink::State();
  qlink::RestartIdentification();
  // The machine's own time-out for the answer, and a little for its ticks.
  const qint64 limit = core::TextToInt(core::Settings.ParObec.TimeOutInst.str()) + 1000;
  core::TWatchedTime clock;
  clock.start();
  // The state may not be 2 yet when the loop starts. Only after 2 has been seen does another state
  // mean that the attempt is over.
  bool asked = false;
  while (clock.elapsed() < limit && qlink::fKomun && st.ConnectionState != 3) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(1);
    if (st.ConnectionState == 2)
      asked = true;
    else if (asked)
      break;  // not answered: the link goes on as for any station that is not connected
  }
}

}  // namespace diag
