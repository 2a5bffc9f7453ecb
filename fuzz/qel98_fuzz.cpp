// links: link core
// Radio frame parsers of both generations over arbitrary bytes: every item
// stays inside the bytes given, and a good Qel98 frame, encoded again, parses
// back to the same packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/qel98codec.h"

using namespace qlink;

namespace {

// Compares two packets field by field. Both lengths are compared before the byte loop runs, so an
// index below a.DataLen() also lies within b's data.
bool SamePacket(const TPacket &a, const TPacket &b) {
  if (a.Kind() != b.Kind() || a.ResponseFlag() != b.ResponseFlag() || a.PIN != b.PIN || a.Ext != b.Ext ||
      a.Confirmation != b.Confirmation || a.AddressMode != b.AddressMode || a.DataLen() != b.DataLen())
    return false;
  // The code exists only on control packets, so it is compared only when both casts succeed; for
  // other kinds both pointers are null.
  const auto *ca = dynamic_cast<const TControlPacket *>(&a);
  const auto *cb = dynamic_cast<const TControlPacket *>(&b);
  if (ca && cb && ca->Code() != cb->Code()) return false;
  if (a.DestLog != b.DestLog || a.SrcLog != b.SrcLog || a.DestNet != b.DestNet || a.SrcNet != b.SrcNet ||
      a.DestLargeLog != b.DestLargeLog || a.SrcLargeLog != b.SrcLargeLog || !(a.UniPath == b.UniPath))
    return false;
  for (int i = 0; i < a.DataLen(); ++i)
    if (a.Data[size_t(i)] != b.Data[size_t(i)]) return false;
  return true;
}

// Steps through the bytes item by item, each parse starting where the last one ended.
void Walk(TProtocol protocol, const quint8 *data, qsizetype size) {
  qsizetype pos = 0;
  while (pos < size) {
    TRadioParse r = ParseRadio(protocol, data + pos, size - pos);
    if (r.State == TRadioParseState::Incomplete) {
      // Need counts from the start of the item. With 10 bytes left, a Need of 10 or less is a
      // contradiction, as those bytes were already there.
      if (r.Need <= size - pos || r.Need > MaxRadioFrame) abort();
      return;
    }
    // A Used of zero would keep this loop on the same byte for ever.
    if (r.Used <= 0 || r.Used > size - pos) abort();
    if (protocol == prQel98 && r.Packet && r.CheckOk) {
      TByteBuffer buffer(4096);
      if (EncodeQel98Frame(*r.Packet, buffer) != rrOK) abort();
      TRadioParse again = ParseQel98(buffer.DataPtr(), buffer.Length());
      if (again.State != TRadioParseState::Complete || !again.CheckOk || again.Used != buffer.Length() ||
          !SamePacket(*r.Packet, *again.Packet))
        abort();
    }
    pos += r.Used;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Walk(prQel98, data, qsizetype(size));
  Walk(prQel92, data, qsizetype(size));
  return 0;
}
