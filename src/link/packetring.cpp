/*
 * Moves packets through the ring in the link's state object: a push copies one in and steps the
 * write index, a pop copies one out and steps the read index, both wrapping from 20 to 0.
 */
#include "link/packetring.h"

#include "link/linkstate.h"

namespace qlink {

namespace {
quint8 next(quint8 i) { return i + 1 >= PacketRingSize ? 0 : quint8(i + 1); }
}  // namespace

bool HasReceivedPacket() {
  const TPacketRing &r = State().PacketRing;
  return r.PacketRingRd != r.PacketRingWr;
}

void PopReceivedPacket(TBufPevix &packet) {
  TPacketRing &r = State().PacketRing;
  packet = r.Items[r.PacketRingRd % PacketRingSize];
  r.PacketRingRd = next(r.PacketRingRd);
}

void PushReceivedPacket(const TBufPevix &packet) {
  TPacketRing &r = State().PacketRing;
  r.Items[r.PacketRingWr % PacketRingSize] = packet;
  r.PacketRingWr = next(r.PacketRingWr);
}

}  // namespace qlink
