// Link frame hot paths: building and parsing a frame of 64 data bytes, and
// scanning a stream that is mostly garbage (the cost must grow linearly).
#include <benchmark/benchmark.h>

#include <random>

#include "link/linkframe.h"

using namespace qlink;

static void BM_FrameBuildAndParse64(benchmark::State &state) {
  TLinkFrame f;
  f.Header = 0x19;
  f.MessageNumber = 3;
  f.Address.Dest = 0x21;
  f.Data = QByteArray(64, '\x5A');
  for (auto _ : state) {
    const QByteArray wire = BuildLinkFrame(f);
    const TFrameParse p = ParseLinkFrame(ByteSpan(wire));
    benchmark::DoNotOptimize(p.Status);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameBuildAndParse64);

// Random bytes with a sync pair planted every 16 bytes on average and a real
// frame now and then; consumed as a transport would.
static void BM_ScanGarbage(benchmark::State &state) {
  const size_t n = size_t(state.range(0));
  std::mt19937 rng(7);
  QByteArray stream(qsizetype(n), '\0');
  for (auto &c : stream) c = char(rng());
  for (size_t i = 0; i + 1 < n; i += 1 + rng() % 32) {
    stream[qsizetype(i)] = char(FrameSync1);
    stream[qsizetype(i + 1)] = char(FrameSync2);
  }
  TLinkFrame f;
  f.Header = 0x19;
  f.Data = QByteArray(64, '\x11');
  const QByteArray frame = BuildLinkFrame(f);
  for (size_t i = 0; i + size_t(frame.size()) < n; i += 4096)
    stream.replace(qsizetype(i), frame.size(), frame);

  for (auto _ : state) {
    std::span<const quint8> rest = ByteSpan(stream);
    int frames = 0;
    while (!rest.empty()) {
      const TFrameScan s = ScanLinkFrame(rest);
      if (s.Parse.Status == TFrameStatus::Incomplete) {
        if (size_t(s.Offset) >= rest.size()) break;
        rest = rest.subspan(size_t(s.Offset) + 1);  // the candidate never completes
        continue;
      }
      frames += s.Parse.Status == TFrameStatus::Complete;
      rest = rest.subspan(size_t(s.Offset + s.Parse.Length));
    }
    benchmark::DoNotOptimize(frames);
  }
  state.SetBytesProcessed(qint64(state.iterations()) * qint64(n));
  state.SetComplexityN(qint64(n));
}
BENCHMARK(BM_ScanGarbage)->RangeMultiplier(4)->Range(1 << 12, 1 << 22)->Complexity(benchmark::oN);
