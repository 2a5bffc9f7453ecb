#pragma once
// The decoded radio packets the terminal window keeps for other windows:
// the last 21 in a ring, read by whoever waits for a packet's answer. The
// terminal window installs its ring; without it no packet ever arrives.

#include <QtGlobal>
#include <array>

namespace qlink {

struct TBufPevix {
  quint32 SrcUni = 0;       // first serial number of the packet's path
  quint16 SrcLargeLog = 0;  // source large logical address
  quint8 SrcLog = 0;        // source logical address
  qint32 Delka = 0;         // data length
  std::array<quint8, 2047> Data{};
  quint8 PIN = 0;  // packet number
};

class ReceivedPacketRing {
 public:
  virtual ~ReceivedPacketRing() = default;
  virtual bool HasReceivedPacket() const = 0;
  virtual void PopReceivedPacket(TBufPevix &packet) = 0;
  // The received-packet flag of the last packet (LastQel98Packet) := 0.
  virtual void ClearNewPacket() = 0;
};
void SetReceivedPacketRing(ReceivedPacketRing *ring);  // nullptr: none
ReceivedPacketRing *CurrentReceivedPacketRing();

}  // namespace qlink
