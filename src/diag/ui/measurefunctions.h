#pragma once
// The main window's measurement entries: function 15 "CIO test" and the
// menu items of the analyses, calibrations, tests and measurements.

namespace diag {

void InstallMeasureFunctions();

}  // namespace diag
