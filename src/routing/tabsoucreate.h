#pragma once
// What the relay table window does when it is created at start-up: the
// silent daily update check.

#include <functional>

namespace routing {

// With updating permitted (Actual_enabled), when Today (year, month and day
// as the decimal number yyyymmdd) differs from Actual_DATE or the marker
// "Verif_par.ini" lies in the program folder: stores Today in Actual_DATE,
// runs Check and then deletes the marker. True when the check ran.
bool DailyUpdateCheck(int today, const std::function<void()> &check);

}  // namespace routing
