#pragma once
// The RESET message: what a station is to clear or initialise when it
// restarts, as one flag byte (a cleared bit 0..6 asks for that action, a
// set bit 7 for the default configuration).

#include <QString>
#include <QtGlobal>

#include "core/arrayofbyte.h"

namespace params {

struct TResetChoice {
  bool HardReset = false;        // "Hard RESET"
  bool InitAret = false;         // "Init ARET"
  bool InitCio = false;          // "Init CIO"
  bool ClearStatistics = false;  // "Clear statistics"
  bool ClearAddrTable = false;   // "Clear adres table"
  bool ClearJournal = false;     // "Clear journal"
  bool EraseDatalogger = false;  // "Erase datalogger"
  bool DefaultConfig = false;    // "Default station configuration", confirmed
};

quint8 ResetFlags(const TResetChoice &choice);
// Request data Data[1..3]: class 0x01, code 0x0B, the flags.
core::Pole2048 ResetRequest(quint8 flags);
constexpr quint16 ResetRequestLength = 3;
constexpr quint8 ResetControl = 0x19;

// Sends the RESET to the station at IA with the addressing of the
// settings and waits for its confirmation. True when the station
// confirmed it; otherwise Reason says why.
bool SendReset(quint16 ia, quint8 flags, QString *reason = nullptr);

}  // namespace params
