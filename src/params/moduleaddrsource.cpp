#include "params/moduleaddrsource.h"

#include "network/moduleaddrs.h"
#include "params/moduletable.h"

namespace params {

namespace {

// The entry listing the id, else the first entry (all zeros while the table
// is empty); the lookup leaves CurrentModuleIndex alone.
class ModuleTableAddrs : public network::ModuleAddrSource {
 public:
  int ModuleAddrCount(int moduleId) const override {
    const int entry = moduleId >= 0 ? FindModuleEntry(quint32(moduleId)) : 0;
    return ModuleTable[size_t(entry > 0 ? entry - 1 : 0)].numaddr;
  }
};

}  // namespace

void InstallModuleAddrSource() {
  static ModuleTableAddrs source;
  network::SetModuleAddrSource(&source);
}

}  // namespace params
