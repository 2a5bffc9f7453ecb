#include "extconf/fieldlink.h"

#include <optional>

#include "core/fcfg.h"
#include "core/networkview.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/packet.h"
#include "link/qel98.h"
#include "link/qel98codec.h"

namespace extconf {

namespace {
void putData(qlink::TPacket &packet, const QByteArray &data) {
  for (qsizetype i = 0; i < data.size() && i < qlink::TPacket::MaxDataLen; ++i)
    packet.PutByte(quint8(data[i]));
}

// The serial number of the main window's current station, if any.
std::optional<quint32> currentStationSerial() {
  const std::optional<qint32> n = core::CurrentNetworkView().ModifikovanyObjekt();
  if (!n) return std::nullopt;
  return quint32(core::CurrentNetworkView().StationSerial(*n));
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
    const core::FCFG &s = core::Settings;
    if (s.PocUniCesta > 1) {
      for (int i = 0; i < s.PocUniCesta && i < int(s.UniCesta.size()); ++i)
        packet.UniPath.SetItem(i + 1, quint32(s.UniCesta[size_t(i)]) & 0xFFFFFF);
    } else {
      packet.UniPath.SetItem(1, quint32(qlink::ActiveConnectedStation().SN) & 0xFFFFFF);
      packet.UniPath.SetItem(2, currentStationSerial().value_or(0) & 0xFFFFFF);
    }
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
    // The station the request went to: the configured path's last one, or
    // the main window's current station.
    const core::FCFG &s = core::Settings;
    std::optional<quint32> sn;
    if (s.PocUniCesta > 1)
      sn = quint32(s.UniCesta[size_t(qMin<int>(s.PocUniCesta, int(s.UniCesta.size())) - 1)]);
    else
      sn = currentStationSerial();
    return sn && (p.SrcUni & 0x1FFFFF) == (*sn & 0x1FFFFF);
  }
  return PacketFromIa(p, ia);
}

bool PacketFromIa(const qlink::TLastQel98Packet &p, quint16 ia) {
  return p.SrcLargeLog == ia || p.SrcLog == ia;
}

QByteArray PacketData(const qlink::TLastQel98Packet &p) {
  return QByteArray(reinterpret_cast<const char *>(p.Data.data()), qMin<int>(p.Delka, int(p.Data.size())));
}

}  // namespace extconf
