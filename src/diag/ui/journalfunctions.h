#pragma once
// What the main window opens of the journal, the network checks, the
// watchdog causes, the GPRS state and the program log: function 19
// "Network check" and the menu items that show these windows.

namespace diag {

void InstallJournalFunctions();

}  // namespace diag
