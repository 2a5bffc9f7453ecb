#include "params/moduletable.h"

#include "core/conversions.h"
#include "core/fcfg.h"

namespace params {

std::array<TModuleEntry, ModuleTableCapacity> ModuleTable;
int ModuleCount = 0;

bool TModuleEntry::HasId(quint32 id) const {
  const int count = qMin<int>(IdCount, MaxIds);
  for (int i = 0; i < count; ++i)
    if (Ids[i] == id) return true;
  return false;
}

void ClearModuleTable() {
  for (TModuleEntry &e : ModuleTable) e = TModuleEntry();
  ModuleCount = 0;
}

bool AddModuleEntry(const TModuleEntry &entry) {
  if (ModuleCount >= ModuleTableCapacity) return false;
  ModuleTable[ModuleCount++] = entry;
  return true;
}

int FindModuleEntry(quint32 id) {
  const int count = qBound(0, ModuleCount, ModuleTableCapacity);
  for (int n = 1; n <= count; ++n)
    if (ModuleTable[n - 1].HasId(id)) return n;
  return 0;
}

void ApplyDefaultModuleTimeout() {
  const qint32 timeout = core::TextToIntDef(core::Settings.ParObec.TimeOutInst.str(), 10000);
  const int count = qBound(0, ModuleCount, ModuleTableCapacity);
  for (int n = 1; n <= count; ++n) {
    TModuleEntry &e = ModuleTable[n - 1];
    if (!e.HasOwnTimeOut) e.TimeOut = timeout;
  }
}

bool GetModuleRadioName(quint32 moduleId, QString &name) {
  const int n = FindModuleEntry(moduleId);
  if (n == 0) return false;
  name = ModuleTable[n - 1].RadioName;
  return true;
}

}  // namespace params
