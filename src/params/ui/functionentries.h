#pragma once
// The main window's functions that the station parameters carry out.

namespace params {

// Installs them into the main window's dispatcher (once, at start-up).
void InstallMainWindowFunctions();

}  // namespace params
