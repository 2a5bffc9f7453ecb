#pragma once
// The station list of the network subsystem reads a station's number of
// addresses from the module table through this source.

namespace params {

// Installs the module table's address counts (network::SetModuleAddrSource);
// once at start-up.
void InstallModuleAddrSource();

}  // namespace params
