// Radio packet encoding and parsing, both generations.
#include <benchmark/benchmark.h>

#include <vector>

#include "link/qel98codec.h"

using namespace qlink;

namespace {

// Builds the packet that the benchmarks encode or parse, with a payload of counting bytes and, on
// request, eight path entries. Encode times the writing of a packet into a reused buffer; Parse
// encodes once beforehand and times the reading of that one frame. ParseNoisyStream instead walks
// a long stream in which frames alternate with garbage, moving on by the length the parser reports
// as used.
TDataPacket MakePacket(int dataLen, bool path) {
  TDataPacket p;
  p.DestLog = 2;
  p.SrcLog = 1;
  if (path)
    for (quint32 i = 0; i < 8; ++i) p.UniPath.Add(0x400000 + i);
  // The cast wraps at 256, so a longer payload repeats 0 to 255.
  for (int i = 0; i < dataLen; ++i) p.PutByte(quint8(i));
  return p;
}

void Encode(benchmark::State &state, TProtocol protocol) {
  const TDataPacket p = MakePacket(int(state.range(0)), true);
  TByteBuffer buffer(4096);
  for (auto _ : state) {
    const int r = protocol == prQel92 ? EncodeQel92Frame(p, buffer) : EncodeQel98Frame(p, buffer);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(buffer.DataPtr());
  }
  // The rate counts the encoded frame, which is longer than the data size given as the argument.
  state.SetBytesProcessed(state.iterations() * qint64(buffer.Length()));
}

void Parse(benchmark::State &state, TProtocol protocol) {
  const TDataPacket p = MakePacket(int(state.range(0)), true);
  TByteBuffer buffer(4096);
  protocol == prQel92 ? EncodeQel92Frame(p, buffer) : EncodeQel98Frame(p, buffer);
  for (auto _ : state) {
    TRadioParse r = ParseRadio(protocol, buffer.DataPtr(), buffer.Length());
    benchmark::DoNotOptimize(r.Packet);
  }
  state.SetBytesProcessed(state.iterations() * qint64(buffer.Length()));
}

// Garbage between frames: the parser skips it in runs.
void ParseNoisyStream(benchmark::State &state) {
  const TDataPacket p = MakePacket(64, false);
  TByteBuffer frame(4096);
  EncodeQel98Frame(p, frame);
  std::vector<quint8> stream;
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 100; ++j) {
      const quint8 b = quint8(j * 37 + i);
      // Keeps both values out of the garbage. With i = 0, j = 14 gives 518, which is 0x06 as a
      // byte, so 0 is stored instead.
      stream.push_back(b == 0x6D || b == 0x06 ? 0 : b);
    }
    // Each of the 64 rounds ends in a whole frame, so the stream does too.
    stream.insert(stream.end(), frame.DataPtr(), frame.DataPtr() + frame.Length());
  }
  for (auto _ : state) {
    qsizetype pos = 0;
    int frames = 0;
    while (pos < qsizetype(stream.size())) {
      TRadioParse r = ParseQel98(stream.data() + pos, qsizetype(stream.size()) - pos);
      // Nothing more will arrive, so an incomplete rest ends the walk.
      if (r.State == TRadioParseState::Incomplete) break;
      // A result without a packet adds nothing to the count, but its bytes are still stepped over
      // below.
      frames += r.Packet ? 1 : 0;
      pos += r.Used;
    }
    benchmark::DoNotOptimize(frames);
  }
  state.SetBytesProcessed(state.iterations() * qint64(stream.size()));
}

}  // namespace

BENCHMARK_CAPTURE(Encode, Qel98, prQel98)->Arg(16)->Arg(256)->Arg(2000);
BENCHMARK_CAPTURE(Encode, Qel92, prQel92)->Arg(16)->Arg(256)->Arg(2000);
BENCHMARK_CAPTURE(Parse, Qel98, prQel98)->Arg(16)->Arg(256)->Arg(2000);
BENCHMARK_CAPTURE(Parse, Qel92, prQel92)->Arg(16)->Arg(256)->Arg(2000);
BENCHMARK(ParseNoisyStream);
