#pragma once
// The network's view of the module table and the port protocol list.

namespace params {

// Installs it into the network subsystem (once, at start-up).
void InstallNetworkModuleInfo();

}  // namespace params
