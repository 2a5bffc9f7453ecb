#pragma once
// QX_BENCH_SMOKE set (the CI run's smoke run, scripts/benchsmoke): every
// benchmark runs once to show it still works, no figure is judged, so the
// long ones take small sizes and few repeats.

#include <benchmark/benchmark.h>

#include <QtGlobal>
#include <cstdint>

namespace qxbench {

inline bool Smoke() {
  static const bool on = qEnvironmentVariableIsSet("QX_BENCH_SMOKE");
  return on;
}

template <typename T>
T SmokeOr(T full, T smoke) {
  return Smoke() ? smoke : full;
}

// The benchmark at each of the sizes (->Apply(Sizes<...>)); a smoke run
// takes the first and the last only.
template <int64_t... sizes>
void Sizes(benchmark::internal::Benchmark *b) {
  const int64_t all[] = {sizes...};
  const int count = int(sizeof...(sizes));
  for (int i = 0; i < count; ++i)
    if (!Smoke() || i == 0 || i == count - 1) b->Arg(all[i]);
}

}  // namespace qxbench
