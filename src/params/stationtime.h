#pragma once
// The station clock of the image as the time editor shows and stores it:
// `StationClock` (binary) and the seven BCD bytes of the clock parameter.

#include <QDateTime>
#include <QString>

#include "params/editpar.h"

namespace params {

// "dd.mm.yyyy" and "hh:mm:ss" of StationClock, two digits each so that
// the fixed character positions read back what is shown.
QString StationClockDateText();
QString StationClockTimeText();
// Reads the texts by their fixed positions (blanks read as 0) into
// StationClock and the parameter's raw bytes.
void SetStationClockFromTexts(const TEditPar &par, const QString &date, const QString &time);
// False when a typed day, month, year, hour, minute or second lies outside
// its range (a blank part reads as 0 and is let through); Field is then 0 for
// the date and 1 for the time.
bool ClockTextsInRange(const QString &date, const QString &time, int &field);
void SetStationClockFrom(const TEditPar &par, const QDateTime &utc);
// StationClock as BCD at the parameter's place: year, month, day, FF,
// hour, minute, second. False when the place is outside its block.
bool WriteStationClockBytes(const TEditPar &par);

}  // namespace params
