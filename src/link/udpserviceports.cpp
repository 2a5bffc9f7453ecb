/*
 * Compares the transport type, remote address and remote port with fixed values; the overload
 * without arguments reads them from Settings at each call.
 */
#include "link/udpserviceports.h"

#include "core/fcfg.h"

namespace qlink {

bool IsUdpServicePortMode(quint16 typPortu, quint32 udpIp, quint32 udpPort) {
  return typPortu == 1 && udpIp == 0xFFFFFFFFu && udpPort == UdpServicePort;
}

bool IsUdpServicePortMode() {
  const core::TParPrenos &p = core::Settings.ParPrenos;
  return IsUdpServicePortMode(p.TypPortu, p.UdpIP, p.UdpPort);
}

}  // namespace qlink
