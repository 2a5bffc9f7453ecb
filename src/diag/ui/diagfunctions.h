#pragma once
// The main window's diagnostic functions: 3 "Ping", 4 "Statistic",
// 5 "Extended stat." and 6 "Port statistics".

namespace diag {

void InstallDiagFunctions();

}  // namespace diag
