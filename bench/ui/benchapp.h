#pragma once
// The one application the window benchmarks need, made on first use:
// offscreen unless the environment names a platform.

#include <QApplication>

namespace qxbench {

inline void EnsureApp() {
  static QApplication *app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qx_bench";
    static char *argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

}  // namespace qxbench
