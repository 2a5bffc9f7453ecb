#pragma once

namespace maintenance {

// Puts the service-record entries on the main window's menu items; once at
// start-up.
void InstallCentralEntries();

}  // namespace maintenance
