#pragma once
// The core's view of the link, over the shared link state.

namespace qlink {

// Installs the view into the core (core::SetLinkView); once at start-up.
// The raw sends go nowhere until the communication window exists.
void InstallLinkView();

}  // namespace qlink
