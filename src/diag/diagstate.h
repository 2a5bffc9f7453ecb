#pragma once
// The program-wide state of the diagnostics windows, one object reached
// through State(); ResetState() puts it back to its start values (tests).

#include <QtGlobal>

#include "diag/pinganimation.h"

namespace diag {

struct TDiagState {
  // --- ping
  bool PingActive = false;        // the ping window is open
  quint8 PingState = 0;           // 0 stopped, 1 send, 2 wait for the reply, 3 repeat wait
  bool PingTxCounted = false;     // the pending ping was counted as sent
  bool PingSentFlag = false;      // read by the map animation
  bool PingAnsweredFlag = false;  // read by the map animation
  bool PingDetailsView = false;   // the ping window shows all its figures
  TMapDotAnimation MapDot;        // the ping's dot on the map
  // --- RF level calibration
  quint8 RfCalibrationState = 0;  // step of the calibration by messages, 0 idle
  quint8 CalibrationPoint = 0;    // 1 or 2: the point the test-mode samples are averaged for
};

TDiagState &State();
void ResetState();

}  // namespace diag
