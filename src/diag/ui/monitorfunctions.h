#pragma once
// Radio traffic monitoring from the main window: function 13 "Monitoring",
// the view menu's "&Monitoring" file and the terminal's end of monitoring.

namespace diag {

void InstallMonitorFunctions();

}  // namespace diag
