// Decoding a whole configuration reply: basic, extended and feature blocks,
// 15 ports with their routing tables, the relay table and 10 block
// configurations of 150 bytes each.
#include <benchmark/benchmark.h>

#include <vector>

#include "params/bcstorage.h"
#include "params/configread.h"
#include "params/stationimage.h"
#include "support/simconfig.h"

namespace {

// Builds one request covering every block type, has the simulated station answer it, and then
// times only the decoding of that answer. The reply is kept from index 1 with slot 0 unused, which
// is why the vector is one longer than the data and the length passed on is size() - 1.
std::vector<quint8> fullReply(int blocks) {
  testsupport::SimConfig cfg;
  cfg.basic = QByteArray(250, '\x01');
  cfg.basic[47] = char(24);
  cfg.extended = QByteArray(200, '\x02');
  cfg.feature = QByteArray(32, '\x03');
  QByteArray request = QByteArray::fromHex("0105107080");
  for (int n = 1; n <= 15; ++n) {
    cfg.ports[n] = {9, QByteArray(60, char(n))};
    cfg.routes[n] = QByteArray::fromHex("01ff90") + char(n);
    // Port 1 appends 21 FF FF and port 15 appends 2F FF FF.
    request += char(0x20 + n) + QByteArray::fromHex("ffff");
  }
  for (int n = 1; n <= 15; ++n) request += char(0x30 + n);
  cfg.relays[0x8001] = {0x10, 0x8001, QByteArray(40, '\x44')};
  // Ends in 8001, the key under which the relay table was stored above.
  request += QByteArray::fromHex("408001");
  // One read item per block.
  params::TInfoBC info;
  for (int b = 0; b < blocks; ++b) {
    cfg.blocks << testsupport::SimConfig::Block{quint16(100 + b), 1, 0,
                                                testsupport::SimConfig::Frame(QByteArray(142, char(b)))};
    params::AddBcBlock(info);
    // Type, main and subsidiary number must match the simulated block added above, or the request
    // would ask for one the station does not hold.
    info.DataBC.back().SetBcType(quint16(100 + b));
    info.DataBC.back().SetBcMainId(1);
    info.DataBC.back().SetBcSubsId(0);
    core::Pole2048 r{};
    quint16 pos = 0;
    params::AddBcReadItem(info, r, pos);
    // The item starts at index 1 of r, and pos, starting from 0 for each block, is used as its
    // length.
    request += QByteArray(reinterpret_cast<const char *>(r.data() + 1), pos);
    info.PocetHotovychBc = info.PocetZpracovavanychBc = b + 1;
  }
  const QByteArray reply = cfg.answer(request);
  std::vector<quint8> bytes(size_t(reply.size()) + 1);
  std::copy(reply.begin(), reply.end(), bytes.begin() + 1);
  return bytes;
}

void BM_DecodeFullConfigReply(benchmark::State &state) {
  const std::vector<quint8> reply = fullReply(10);
  for (auto _ : state) {
    // A fresh info in each pass, so the count checked below comes from this decode alone.
    params::TInfoBC info;
    bool relay = false;
    const auto result = params::DecodeConfigReply(reply.data(), int(reply.size() - 1), relay, info);
    benchmark::DoNotOptimize(result);
    if (info.PocetHotovychBc != 10) state.SkipWithError("blocks not decoded");
  }
  // Leaves out the unused slot 0.
  state.SetBytesProcessed(qint64(state.iterations()) * qint64(reply.size() - 1));
}
BENCHMARK(BM_DecodeFullConfigReply);

}  // namespace
