#pragma once
// The core's view of the link, over the shared link state and the
// communication window's sends.

namespace qlink {

// Installs the view into the core (core::SetLinkView) and the command-line
// port description into the start of the configuration; once at start-up.
void InstallLinkView();

}  // namespace qlink
