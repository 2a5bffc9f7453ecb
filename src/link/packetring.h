#pragma once
// The packets the terminal's receive decoder takes from the link: the last
// one (LastQel98Packet) and a ring of the last 21 (PacketRing), which the
// windows that talk to stations through data packets read. Both live in the
// link's state object.

#include <QtGlobal>
#include <array>

namespace qlink {

struct TLastQel98Packet {
  quint16 SrcLargeLog = 0;
  quint8 SrcLog = 0;
  quint16 Delka = 0;                // number of data bytes
  std::array<quint8, 2147> Data{};  // frame bytes after the header, without the CRC
  quint8 NewPacket = 0;             // 1 when stored; the reader clears it
  quint32 SrcUni = 0;               // first serial number of the path
  quint8 PIN = 0;
};

struct TBufPevix {
  quint32 SrcUni = 0;
  quint16 SrcLargeLog = 0;
  quint8 SrcLog = 0;
  qint32 Delka = 0;
  std::array<quint8, 2047> Data{};
  quint8 PIN = 0;
};

constexpr int PacketRingSize = 21;

// Empty when the two indexes are equal. It keeps no count: 21 packets
// that nobody reads make it look empty again.
struct TPacketRing {
  std::array<TBufPevix, PacketRingSize> Items{};
  quint8 PacketRingWr = 0;
  quint8 PacketRingRd = 0;
};

bool HasReceivedPacket();
// The entry at the read index; the caller checks HasReceivedPacket first.
void PopReceivedPacket(TBufPevix &packet);
// Stores at the write index and advances it.
void PushReceivedPacket(const TBufPevix &packet);

// Where the request side takes data packets from when a window installs a
// ring of its own (nullptr: none).
class ReceivedPacketRing {
 public:
  virtual ~ReceivedPacketRing() = default;
  virtual bool HasReceivedPacket() const = 0;
  virtual void PopReceivedPacket(TBufPevix &packet) = 0;
  // The received-packet flag of the last packet (LastQel98Packet) := 0.
  virtual void ClearNewPacket() = 0;
};
void SetReceivedPacketRing(ReceivedPacketRing *ring);
ReceivedPacketRing *CurrentReceivedPacketRing();

}  // namespace qlink
