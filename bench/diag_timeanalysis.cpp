// The time-analysis sampler: its CPU time during a 10-s run at 50 samples
// a second from a fake station, beside that of an idle thread waiting
// alongside in the same run (target: under 2 % of one core), and a run at
// 1,000 samples a second that must lose none.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "benchsmoke.h"
#include "diag/timeanalysis.h"
#include "link/databuffer.h"

namespace {

double ThreadCpuSeconds(pthread_t t) {
  clockid_t clock;
  timespec ts{};
  if (pthread_getcpuclockid(t, &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0;
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Feeds Count raw bytes into the queue at Rate a second, in the station's
// pace of one byte at a time.
void Feed(qlink::TDataBuffer &queue, int count, int rate) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(qint64(i) * 1000000 / rate));
    const char b = char(i % 90);
    queue.AddBlock(&b, 1, 0, qlink::dbtGeneral);
  }
}

// Starts a run and feeds it; the sampler's output is taken as a window
// would, every 50 ms. Returns the samples taken.
QByteArray Run(diag::TTimeAnaThread &sampler, qlink::TDataBuffer &queue, int index, int count, int rate) {
  sampler.StartRun(index);
  std::atomic<bool> fed{false};
  std::thread feeder([&] {
    Feed(queue, count, rate);
    fed = true;
  });
  QByteArray taken;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(count / rate + 30);
  while (std::chrono::steady_clock::now() < deadline) {
    taken += sampler.Take().Levels;
    if (fed && taken.size() >= count) break;
    if (fed && sampler.Rezim() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  feeder.join();
  taken += sampler.Take().Levels;
  return taken;
}

void BM_SamplerCpuAt50PerSecond(benchmark::State &state) {
  for (auto _ : state) {
    qlink::TDataBuffer queue;
    diag::TTimeAnaThread sampler(
        queue, [](const QByteArray &) {}, [] {});
    sampler.start();
    // An idle thread of the same run: it waits on a condition, as the
    // sampler should between bytes.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::atomic<quint64> idleHandle{0};
    std::thread idle([&] {
      idleHandle = quint64(pthread_self());
      std::unique_lock<std::mutex> g(m);
      cv.wait(g, [&] { return done; });
    });
    while (!idleHandle) std::this_thread::yield();
    const double samplerStart = sampler.CpuSeconds();
    const double idleStart = ThreadCpuSeconds(pthread_t(idleHandle.load()));
    const auto t0 = std::chrono::steady_clock::now();
    const int count = qxbench::SmokeOr(500, 50);  // 10 s
    const QByteArray taken = Run(sampler, queue, 0, count, 50);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double samplerCpu = sampler.CpuSeconds() - samplerStart;
    const double idleCpu = ThreadCpuSeconds(pthread_t(idleHandle.load())) - idleStart;
    {
      std::lock_guard<std::mutex> g(m);
      done = true;
    }
    cv.notify_all();
    idle.join();
    sampler.Finish();
    state.counters["sampler_cpu_pct"] = 100.0 * samplerCpu / wall;
    state.counters["idle_cpu_pct"] = 100.0 * idleCpu / wall;
    state.counters["wall_s"] = wall;
    state.counters["samples"] = double(taken.size());
    if (taken.size() != count) state.SkipWithError("samples lost");
  }
}
BENCHMARK(BM_SamplerCpuAt50PerSecond)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NoSampleLostAt1000PerSecond(benchmark::State &state) {
  for (auto _ : state) {
    qlink::TDataBuffer queue;
    diag::TTimeAnaThread sampler(
        queue, [](const QByteArray &) {}, [] {});
    sampler.Adit = 130;
    sampler.Multi = 100;
    sampler.start();
    const int count = qxbench::SmokeOr(5000, 500);  // 5 s; 100 display seconds of the 550-s run
    const QByteArray taken = Run(sampler, queue, 3, count, 1000);
    const double cpu = sampler.CpuSeconds();
    sampler.Finish();
    int wrong = 0;
    for (int i = 0; i < qMin(count, int(taken.size())); ++i)
      if (quint8(taken[i]) != diag::LevelFromRaw(quint8(i % 90), 130, 100)) ++wrong;
    state.counters["lost"] = double(count - taken.size());
    state.counters["wrong"] = double(wrong);
    state.counters["sampler_cpu_s"] = cpu;
    if (taken.size() != count || wrong) state.SkipWithError("samples lost or changed");
  }
}
BENCHMARK(BM_NoSampleLostAt1000PerSecond)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
