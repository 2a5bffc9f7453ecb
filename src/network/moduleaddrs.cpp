/*
 * Forwards address-count queries to one shared, replaceable source, which must outlive its
 * installation.
 */
#include "network/moduleaddrs.h"

#include <QtGlobal>

namespace network {

namespace {
ModuleAddrSource *g_source = nullptr;
}

bool ModuleAddrSourceInstalled() { return g_source != nullptr; }
void SetModuleAddrSource(ModuleAddrSource *source) { g_source = source; }

int GetModuleAddrCount(int moduleId) {
  if (!g_source) return MaxStationAddrs;
  // Bounds loops over record fields: an answer of 25 becomes 20, -1 becomes 0.
  return qBound(0, g_source->ModuleAddrCount(moduleId), MaxStationAddrs);
}

}  // namespace network
