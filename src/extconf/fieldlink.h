#pragma once
// How the field-protocol windows talk through stations: packets sent
// without waiting by the terminal window's engine, and the answer taken
// from the terminal's last received packet only when it comes from the
// station that was addressed.

#include <QByteArray>
#include <QtGlobal>

#include "link/packetring.h"

namespace extconf {

// A service packet to TargetIa with the addressing kind of the settings
// (serial-number path, else network base below IA 255, else large). False
// when there is no terminal engine or it refused.
bool SendServicePacketToTarget(const QByteArray &data);
// A data packet to Ia: network base below 255, else large addressing.
bool SendDataPacketTo(quint16 ia, const QByteArray &data);
// The engine is still sending the previous packet.
bool DataPacketEngineBusy();

// The packet came from the station at Ia (with serial-number addressing:
// from the station the request went to, the configured path's last one or
// the main window's current station).
bool PacketFromStation(const qlink::TLastQel98Packet &p, quint16 ia);
// The packet came from the station at Ia, whatever the addressing kind of
// the settings (for answers to packets sent by IA).
bool PacketFromIa(const qlink::TLastQel98Packet &p, quint16 ia);
// The packet's data, never more than arrived.
QByteArray PacketData(const qlink::TLastQel98Packet &p);

}  // namespace extconf
