#pragma once
// QX_BENCH_SMOKE set (the CI run's smoke run, scripts/benchsmoke): every
// benchmark runs once to show it still works, no figure is judged, so the
// long ones take small sizes and few repeats.

#include <QtGlobal>

namespace qxbench {

inline bool Smoke() {
  static const bool on = qEnvironmentVariableIsSet("QX_BENCH_SMOKE");
  return on;
}

template <typename T>
T SmokeOr(T full, T smoke) {
  return Smoke() ? smoke : full;
}

}  // namespace qxbench
