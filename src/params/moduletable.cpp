/*
 * Reads the module descriptions into a fixed array and answers questions about a module by its id.
 * LoadModuleTable clears the array, fills it, checks the addressing types and sorts it;
 * ApplyDefaultModuleTimeout belongs after that, as it fills gaps in the loaded entries. Lookups go
 * through FindModuleEntry, which reports a missing id as 0, or FindModuleIndex, which falls back
 * to entry 1 and changes CurrentModuleIndex. Entry numbers start at 1 and are valid only until the
 * next load.
 */
#include "params/moduletable.h"

#include <algorithm>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/translate.h"
#include "params/seznamparametru.h"

namespace params {

std::array<TModuleEntry, ModuleTableCapacity> ModuleTable;
int ModuleCount = 0;
int CurrentModuleIndex = 0;

namespace {
// ModuleCount is a global that other code can set, so loops use this clamped value to stay inside
// the array.
int usedCount() { return qBound(0, ModuleCount, ModuleTableCapacity); }
qint32 settingsTimeout() { return core::TextToIntDef(core::Settings.ParObec.TimeOutInst.str(), 10000); }
bool addrFormatOfType(quint8 type, TAddrFormat &format);
}  // namespace

// The id is compared at full width: 257 does not match a stored 1.
bool TModuleEntry::HasId(quint32 id) const {
  const int count = qMin<int>(idmod.PocetModulu, MaxModuleIds);
  for (int i = 0; i < count; ++i)
    if (idmod.PoleId[i] == id) return true;
  return false;
}

TModuleEntry TModuleEntry::FromDescription(const TEditPar &p) {
  TModuleEntry e;
  e.RfFile = p.RfFile.left(8);
  e.idmod.PoleId = p.idmod.PoleId;
  e.idmod.PocetModulu = p.idmod.PocetModulu;
  e.Kompatib.Modul = p.Kompatib.Modul;
  e.Kompatib.PocetModulu = p.Kompatib.PocetModulu;
  e.com = p.com;
  e.eth = p.eth;
  e.PortType = p.PortType;
  e.ioport = p.ioport;
  e.modname = p.modname.left(20);
  e.radname = p.radname.left(20);
  e.typaddr = p.typaddr;
  e.ViditelnostAdres = p.ViditelnostAdres;
  e.numaddr = p.numaddr;
  e.TypNet = p.TypNet;
  e.TypRetrTab = p.TypRetrTab;
  e.Timeout = p.Timeout;
  e.TimeOutExist = p.TimeOutExist;
  return e;
}

void ClearModuleTable() {
  for (TModuleEntry &e : ModuleTable) e = TModuleEntry();
  ModuleCount = 0;
  CurrentModuleIndex = 0;
}

bool AddModuleEntry(const TModuleEntry &entry) {
  if (ModuleCount >= ModuleTableCapacity) return false;
  ModuleTable[ModuleCount++] = entry;
  return true;
}

// The table is sorted by name after loading, so when two entries list the same id the one earlier
// in that order wins.
int FindModuleEntry(quint32 id) {
  for (int n = 1; n <= usedCount(); ++n)
    if (ModuleTable[n - 1].HasId(id)) return n;
  return 0;
}

// For an empty table this still gives 1, which is a cleared entry and not a real module.
int FindModuleIndex(quint32 id) {
  const int n = FindModuleEntry(id);
  CurrentModuleIndex = n == 0 ? 1 : n;
  return CurrentModuleIndex;
}

bool LoadModuleTable(TVlastnostiPar &state) {
  state.chyba = false;
  ClearModuleTable();
  // Found whatever the letter case on disk; listed under this name.
  const QString path = ParConfigDir() + QStringLiteral("ListMod.PAR");
  int index = 0;
  bool ok = FindOrLoadParFile(path, ListModParFile, index);
  if (!ok) {
    core::ShowFileNotFound(path);
  } else {
    const TSeznamParametru &f = *ParamFile(index);
    // More MODUL blocks than the table holds are left out.
    // A block whose ids were all left out (out of range) stands for no module.
    for (const TEditPar &p : f.Par)
      if (p.idmod.PocetModulu > 0 && !AddModuleEntry(TModuleEntry::FromDescription(p))) break;
    // Entries read before the syntax error stay in the table; the result is false, and state
    // carries the position of the error.
    if (f.Chyba) {
      state.chyba = true;
      static_cast<core::ParReadPosition &>(state) = f.ErrorAt;
    }
  }
  // Each entry's own addressing type is checked, even when another entry
  // lists its first id too.
  for (int n = 1; n <= usedCount(); ++n) {
    // The format itself is thrown away; the call is made for the message it shows on an unknown
    // type.
    TAddrFormat format;
    addrFormatOfType(ModuleTable[n - 1].typaddr, format);
  }
  // Sorted by name as stored, equal names keeping their order.
  std::stable_sort(ModuleTable.begin(), ModuleTable.begin() + usedCount(),
                   [](const TModuleEntry &a, const TModuleEntry &b) {
                     // Compares the names in their CP1250 form, so the order follows that encoding
                     // and not the Unicode values.
                     return core::ToCp1250(a.modname) < core::ToCp1250(b.modname);
                   });
  return ok && !state.chyba;
}

// TimeOutExist stays false for the entries filled here, so a later call can apply a changed
// setting to them again.
void ApplyDefaultModuleTimeout() {
  const qint32 timeout = settingsTimeout();
  for (int n = 1; n <= usedCount(); ++n) {
    TModuleEntry &e = ModuleTable[n - 1];
    if (!e.TimeOutExist) e.Timeout = timeout;
  }
}

// An unknown id gets the settings value directly. A known one gets whatever its entry holds, so
// entries without their own time-out depend on ApplyDefaultModuleTimeout having run.
qint32 ModuleReplyTimeout(quint32 moduleId) {
  const int n = FindModuleEntry(moduleId);
  return n == 0 ? settingsTimeout() : ModuleTable[n - 1].Timeout;
}

// When the id is unknown, name keeps the caller's text and CurrentModuleIndex is not touched.
bool GetModuleRadioName(quint32 moduleId, QString &name) {
  const int n = FindModuleEntry(moduleId);
  if (n == 0) return false;
  name = ModuleTable[n - 1].radname;
  return true;
}

namespace {
bool addrFormatOfType(quint8 type, TAddrFormat &format) {
  // Reset first, so an unknown type leaves the default sizes and a zero mask instead of the
  // caller's earlier values.
  format = TAddrFormat();
  switch (type) {
    case 1:
      format.IaSize = 1, format.RouteMask = 7;
      return true;
    case 2:
      format.IaSize = 2, format.RouteMask = 7;
      return true;
    case 3:
      format.IaSize = 2, format.RouteMask = 0;
      return true;
    case 4:
      format.IaSize = 2, format.RouteMask = 15;
      return true;
    case 5:
      format.IaSize = 1, format.RouteMask = 15;
      return true;
    default:
      core::ShowInfo(core::TranslateText(QStringLiteral("Unknown type of addressing")) +
                     QStringLiteral(" (typaddr=") + QString::number(type) + u')');
      return false;
  }
}
}  // namespace

// An id that no entry lists is answered with the format of entry 1, and CurrentModuleIndex moves
// as a side effect.
bool GetAddrFormat(quint32 moduleId, TAddrFormat &format) {
  return addrFormatOfType(ModuleTable[FindModuleIndex(moduleId) - 1].typaddr, format);
}

bool GetPortTypeName(quint32 moduleId, int port, QString &name) {
  const TModuleEntry &e = ModuleTable[FindModuleIndex(moduleId) - 1];
  // Ports count from 1 and items from 0, so port 1 reads item 0. On failure name is left as it
  // was.
  if (!e.PortType || port < 1 || port > e.PortType->Count()) return false;
  switch (e.PortType->GetItem(port - 1)) {
    case 2:
      name = QStringLiteral("RS232");
      break;
    case 3:
      name = QStringLiteral("RS485");
      break;
    case 4:
      name = QStringLiteral("M-BUS");
      break;
    case 5:
      name = QStringLiteral("EX-IOB");
      break;
    default:
      name = QStringLiteral("N/A");
      break;
  }
  return true;
}

}  // namespace params
