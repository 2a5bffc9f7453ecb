#pragma once
// The wait dialogs of the configuration write around a station's reset.

namespace params {

// Installs them into the write (once, at start-up).
void InstallWriteWaits();

}  // namespace params
