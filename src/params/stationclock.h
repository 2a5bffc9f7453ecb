#pragma once
// The editor's running copy of the station clock: taken from the clock
// parameter's BCD bytes after a read and advanced one second at a time.

#include <QtGlobal>

namespace params {

// Year, month, day, hour, minute and second from the packed-BCD bytes at
// Pos (from 1) + 0, 1, 2, 4, 5, 6 of the basic block; the day of the week
// is left alone. Nothing when Pos is 0 or the bytes lie outside the block.
void FillStationClockFromBlock(quint16 pos);
// One second on; the minute, then the hour follow, the hour wraps at 24;
// the date never changes.
void AdvanceStationClock();

}  // namespace params
