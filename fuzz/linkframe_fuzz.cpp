// links: link core
// The link frame parser and scanner over arbitrary bytes: no crash, every
// step advances within the length cap, and every accepted frame builds back
// into a frame that parses to the same fields.
#include <cstdint>
#include <cstdlib>

#include "link/linkframe.h"

// Compiled in here rather than taken from the library, so the fuzzer's
// coverage sees the parser's branches.
#include "link/linkframe.cpp"

using namespace qlink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::span<const quint8> rest(data, size);
  while (!rest.empty()) {
    const TFrameScan s = ScanLinkFrame(rest);
    if (s.Offset < 0 || size_t(s.Offset) > rest.size()) std::abort();
    if (s.Parse.Status == TFrameStatus::Incomplete) {
      if (size_t(s.Offset) >= rest.size()) break;
      rest = rest.subspan(size_t(s.Offset) + 1);
      continue;
    }
    const int len = s.Parse.Length;
    if (len <= 0 || len > MaxFrameLength || size_t(s.Offset) + size_t(len) > rest.size()) std::abort();
    if (s.Parse.Status == TFrameStatus::Complete) {
      const QByteArray again = BuildLinkFrame(s.Parse.Frame);
      if (again.isEmpty()) std::abort();
      const TFrameParse p = ParseLinkFrame(ByteSpan(again));
      if (p.Status != TFrameStatus::Complete || !(p.Frame == s.Parse.Frame)) std::abort();
    }
    rest = rest.subspan(size_t(s.Offset) + size_t(len));
  }
  return 0;
}
