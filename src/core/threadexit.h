#pragma once
// For builds whose leak check runs as the process ends. Qt's own threads
// (its pool's, the X event reader, the D-Bus manager) are told to end and
// waited for during the exit, but each drops its last hold on its thread
// data only as the system thread itself goes, after that wait has returned;
// a leak check that comes in between reports the data as lost and fails the
// run. Registered first thing in main, the wait runs after Qt's exit-time
// clean-up and before the check.

namespace core {

void WaitForThreadsToEndAtExit();

// Waits until no thread of this process bears a name of its own (Qt names
// every thread it starts; others keep the process's name), at most maxMs;
// false, with the names on standard error, when some still run then.
bool WaitForNamedThreadsToEnd(int maxMs);

}  // namespace core
