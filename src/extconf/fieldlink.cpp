/*
 * Sends packets through the engine of the current terminal view and tells whether a received
 * packet came from the station addressed. Both send functions return once the engine accepts or
 * refuses the packet, so true does not mean that it arrived. The last received packet has to pass
 * PacketFromStation or PacketFromIa before its bytes, taken out with PacketData, can count as the
 * answer.
 */
#include "extconf/fieldlink.h"

#include <optional>
#include <vector>

#include "core/fcfg.h"
#include "link/komun.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/packet.h"
#include "link/qel98.h"
#include "link/qel98codec.h"

namespace extconf {

namespace {
// Bytes past MaxDataLen are dropped and the result of the send does not show it, so a message has
// to fit.
void putData(qlink::TPacket &packet, const QByteArray &data) {
  for (qsizetype i = 0; i < data.size() && i < qlink::TPacket::MaxDataLen; ++i)
    packet.PutByte(quint8(data[i]));
}

}  // namespace

bool SendServicePacketToTarget(const QByteArray &data) {
  qlink::TQel98 *engine = qlink::CurrentTerminalView().DataPacketEngine();
  if (!engine) return false;
  qlink::TServicePacket packet;
  putData(packet, data);
  const quint16 target = qlink::State().TargetIa;
  if (core::Settings.DruhAdresovani == core::Uni) {
    packet.AddressMode = qlink::TAddressMode::amUni;
    // The way every request takes: to the chosen station, never on to
    // another one at the end of a path it is not on.
    const std::vector<quint32> path = qlink::SnPathToSelected();
    // A longer path cannot be described; cut short it would end elsewhere.
    if (path.size() > size_t(qlink::TUniPath::MaxCount)) return false;
    // SetItem counts from 1, the vector from 0; of each serial number the low 24 bits are kept.
    for (size_t i = 0; i < path.size(); ++i) packet.UniPath.SetItem(int(i + 1), path[i] & 0xFFFFFF);
  } else if (target < 255) {
    packet.AddressMode = qlink::TAddressMode::amNetBase;
    packet.DestLog = quint8(target);
  } else {
    packet.AddressMode = qlink::TAddressMode::amNetLarge;
    packet.DestLargeLog = target;
  }
  return engine->AsyncSendPacket(&packet) == qlink::rrOK;
}

bool SendDataPacketTo(quint16 ia, const QByteArray &data) {
  qlink::TQel98 *engine = qlink::CurrentTerminalView().DataPacketEngine();
  if (!engine) return false;
  qlink::TDataPacket packet;
  putData(packet, data);
  if (ia < 255) {
    packet.AddressMode = qlink::TAddressMode::amNetBase;
    packet.DestLog = quint8(ia);
  } else {
    packet.AddressMode = qlink::TAddressMode::amNetLarge;
    packet.DestLargeLog = ia;
  }
  return engine->AsyncSendPacket(&packet) == qlink::rrOK;
}

bool DataPacketEngineBusy() {
  qlink::TQel98 *engine = qlink::CurrentTerminalView().DataPacketEngine();
  return engine && engine->Sending();
}

bool PacketFromStation(const qlink::TLastQel98Packet &p, quint16 ia) {
  if (core::Settings.DruhAdresovani == core::Uni) {
    // The station the request went to: the last of its path.
    const std::optional<qint32> selected = qlink::SelectedStationSerial();
    // Ia plays no part here. Testing selected first keeps back() from running when no station is
    // chosen.
    return selected && qlink::TUniPath::SameSerial(p.SrcUni, qlink::SnPathToSelected().back());
  }
  return PacketFromIa(p, ia);
}

bool PacketFromIa(const qlink::TLastQel98Packet &p, quint16 ia) {
  return p.SrcLargeLog == ia || p.SrcLog == ia;
}

QByteArray PacketData(const qlink::TLastQel98Packet &p) {
  // The constructor copies the bytes, so the result does not depend on the packet afterwards;
  // taking the lesser of Delka and the buffer size keeps the copy inside the buffer.
  return QByteArray(reinterpret_cast<const char *>(p.Data.data()), qMin<int>(p.Delka, int(p.Data.size())));
}

}  // namespace extconf
