#pragma once
// The UDP service port: the PC talks UDP to the broadcast address on port
// 30294, so every modem of the local network answers.

#include <QtGlobal>

namespace qlink {

constexpr quint16 UdpServicePort = 30294;

// The transport is UDP, the remote address 255.255.255.255 and the remote
// port 30294 (from Settings).
bool IsUdpServicePortMode();
bool IsUdpServicePortMode(quint16 typPortu, quint32 udpIp, quint32 udpPort);

}  // namespace qlink
