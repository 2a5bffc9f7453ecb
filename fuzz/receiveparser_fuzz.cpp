// links: link core
// The receive parser over arbitrary chunks, raw and queued again by the
// engine: no crash, the kept frame never passes its cap, the parser always
// ends in a known state and the queue drains.
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "core/fcfg.h"
#include "link/linkstate.h"
#include "link/receiveparser.h"

// Compiled in here so the fuzzer's coverage sees the parser's branches.
#include "link/receiveparser.cpp"

using namespace qlink;

namespace {

class Queue : public TReceiveSource {
 public:
  struct Block {
    std::vector<quint8> data;
    size_t get = 0;
    bool engine = false;
  };
  std::deque<Block> blocks;
  int NrChar() const override {
    int n = 0;
    for (const auto &b : blocks) n += int(b.data.size() - b.get);
    return n;
  }
  quint8 GetChar() override {
    while (!blocks.empty()) {
      auto &f = blocks.front();
      if (f.get < f.data.size()) return f.data[f.get++];
      blocks.pop_front();
    }
    return 0;
  }
  bool GetRdBlockFromEngine() const override { return !blocks.empty() && blocks.front().engine; }
  quint32 GetRdBlockIp() const override { return 0x7F000001; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  ResetState();
  ResetReceiveState();
  SplitTicks = 0;
  State().SplitTimeoutFlag = false;
  core::Settings.ParPrenos.TypPortu = data[0] % 3;
  core::Settings.kAutoOdp = data[0] & 4;
  State().RequestClass = 1;
  State().RequestCode = data[1];
  State().RequestAddressing = (data[0] >> 3) & 3;
  State().CheckMessageNumber = data[0] & 0x20;
  Queue q;
  auto &h = ReceiveParserHooks;
  h = {};
  // The engine hands every raw frame back as it came: parse it to the end.
  std::vector<quint8> engine;
  h.EngineReceiveData = [&](const quint8 *d, int n) { engine.insert(engine.end(), d, d + n); };
  // Chunks: a length byte (bit 7: queued by the engine), then the bytes.
  size_t i = 2;
  while (i < size) {
    const size_t len = std::min<size_t>(data[i] & 0x7F, size - i - 1);
    Queue::Block b;
    b.engine = data[i] & 0x80;
    b.data.assign(data + i + 1, data + i + 1 + len);
    if (!b.data.empty()) q.blocks.push_back(std::move(b));
    i += 1 + len;
  }
  // Every tick with bytes waiting takes at least one; the split watchdog
  // ends any frame within 200 ticks.
  const int limit = int(4 * size) + 400;
  for (int tick = 0; tick < limit && (q.NrChar() > 0 || ParserState != 0); ++tick) {
    const int before = q.NrChar();
    ParseReceiveQueue(q);
    if (before > 0 && q.NrChar() >= before) std::abort();
    if (FrameByteCount > MaxKeptFrameBytes) std::abort();
    if (!engine.empty() && ParserState == 0) {
      Queue::Block b;
      b.engine = true;
      b.data.swap(engine);
      q.blocks.push_back(std::move(b));
    }
  }
  if (q.NrChar() > 0 || ParserState != 0) std::abort();
  if (State().ReplyLength > 2047) std::abort();
  h = {};
  return 0;
}
