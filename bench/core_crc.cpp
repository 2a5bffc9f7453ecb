// CRC-16 and CRC-32 over 64 KiB: the table form used by the byte array
// against the bit-by-bit steps (the table form is expected to be at least
// 20 times faster; both give the same result, which the tests check).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/arrayofbyte.h"
#include "core/crcstep.h"

namespace {

// One 64 KiB block of pseudo-random bytes, built on the first call and then shared, feeds all the
// benchmarks, so their timings differ by the checksum code and not by the data. Four of them call
// the core update and step functions directly, starting from all ones; the other two copy the
// block into a TArrayOfByte before the timed loop and measure its own counting methods. Each sets
// the bytes processed after its loop, so the results compare as throughput.
const std::vector<quint8> &data64k() {
  static const std::vector<quint8> d = [] {
    std::vector<quint8> v(64 * 1024);
    quint32 x = 0x12345678;
    for (auto &b : v) {
      // The product wraps modulo 2^32. The top byte is taken because the low bits of such a
      // generator repeat quickly: the lowest one merely alternates.
      x = x * 1664525u + 1013904223u;
      b = quint8(x >> 24);
    }
    return v;
  }();
  return d;
}

void Crc16Table(benchmark::State &state) {
  const auto &d = data64k();
  for (auto _ : state) benchmark::DoNotOptimize(core::Crc16Update(0xFFFF, d.data(), d.size()));
  state.SetBytesProcessed(state.iterations() * qint64(d.size()));
}

void Crc16Bitwise(benchmark::State &state) {
  const auto &d = data64k();
  for (auto _ : state) {
    // The preset is set again in each pass, so each pass computes the same checksum as the table
    // form.
    quint16 crc = 0xFFFF;
    for (quint8 b : d) core::CrcStep16(b, crc);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(state.iterations() * qint64(d.size()));
}

void Crc32Table(benchmark::State &state) {
  const auto &d = data64k();
  for (auto _ : state) benchmark::DoNotOptimize(core::Crc32Update(0xFFFFFFFF, d.data(), d.size()));
  state.SetBytesProcessed(state.iterations() * qint64(d.size()));
}

void Crc32Bitwise(benchmark::State &state) {
  const auto &d = data64k();
  for (auto _ : state) {
    // The 32-bit register is held as two 16-bit halves; both at 0xFFFF match the 0xFFFFFFFF given
    // to Crc32Update.
    quint16 hi = 0xFFFF, lo = 0xFFFF;
    for (quint8 b : d) {
      quint8 v = b;
      core::CrcStep32(v, hi, lo);
    }
    benchmark::DoNotOptimize(hi);
    benchmark::DoNotOptimize(lo);
  }
  state.SetBytesProcessed(state.iterations() * qint64(d.size()));
}

void ArrayCountCrc16(benchmark::State &state) {
  core::TArrayOfByte a;
  a.AddFromMem(data64k().data(), int(data64k().size()));
  for (auto _ : state) benchmark::DoNotOptimize(a.CountCrc16(false));
  state.SetBytesProcessed(state.iterations() * qint64(a.Count()));
}

void ArrayCountCrc32(benchmark::State &state) {
  core::TArrayOfByte a;
  a.AddFromMem(data64k().data(), int(data64k().size()));
  for (auto _ : state) benchmark::DoNotOptimize(a.CountCrc32(false));
  state.SetBytesProcessed(state.iterations() * qint64(a.Count()));
}

}  // namespace

BENCHMARK(Crc16Table);
BENCHMARK(Crc16Bitwise);
BENCHMARK(Crc32Table);
BENCHMARK(Crc32Bitwise);
BENCHMARK(ArrayCountCrc16);
BENCHMARK(ArrayCountCrc32);
