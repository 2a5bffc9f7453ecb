/*
 * Defines the global Settings record and the port defaults, which can fill either that record or a
 * separate port description.
 */
#include "core/fcfg.h"

namespace core {

FCFG Settings;

void SetPortDefaults() { SetPortDefaults(Settings.ParPrenos); }

void SetPortDefaults(TParPrenos &p) {
  p.TypPortu = 0;
  p.BOX0 = 5;
  p.BOX1 = 0;
  p.BOX2 = 3;
  p.BOX3 = 0;
  p.BOX4 = 2;
  p.UdpIP = 0xFFFFFFFFu;
  p.UdpPort = 30294;
  p.TcpIp = (192u << 24) | (168u << 16) | (1u << 8) | 1u;  // 192.168.1.1, a station server
  p.TcpPort = 30295;
  p.kSelProfil = 0;
}

}  // namespace core
