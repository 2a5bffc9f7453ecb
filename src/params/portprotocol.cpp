#include "params/portprotocol.h"

#include "core/dialoghost.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"

namespace params {

void EditedModulePorts(int &com, int &eth) {
  const int n = FindModuleEntry(BasicConfigBlock[ModuleTypeIdByte - 1]);
  com = n > 0 ? ModuleTable[size_t(n - 1)].com : 0;
  eth = n > 0 ? ModuleTable[size_t(n - 1)].eth : 0;
}

namespace {

// Every page, print-out and check of an action asks for the port's id: an
// action says it once. Without the type's description it is that file which
// is missing, and it is named as every fill of the action names it.
void tellNoPortPosition(int port) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  QString name;
  int file = 0;
  if (port > com && port <= com + eth &&
      !FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], file, true)) {
    TellParFileNotFound(name);
    return;
  }
  TellOncePerAction(core::TranslateText(
      QStringLiteral("Invalid port identification address (propably invalid PAR file).")));
}

}  // namespace

int GetPortProtocolPos(int port, bool &extended) {
  extended = false;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  if (port < 1 || port > com + eth) return 0;
  if (port <= com) return 99 + 9 * (port - 1);
  QString name;
  int file = 0;
  if (!FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], file, true))
    return 0;
  const TEditPar *par = FindParam(file, QStringLiteral("SOFTFUNKCEEVP1"));
  if (!par) return 0;
  extended = par->OdkudBuf == bufE;
  return par->Pozice + 2 * (port - com - 1);
}

quint16 GetPortProtocolId(int port) {
  bool extended = false;
  const int pos = GetPortProtocolPos(port, extended);
  if (pos < 1 || pos + 1 > BasicConfigBlockSize) {
    // No such port, or a module file that does not place its protocol id.
    if (core::ProgramSwitches.PovolitHlaseni) tellNoPortPosition(port);
    return 0xFFFF;
  }
  const auto &block = extended ? ExtendedConfigBlock : BasicConfigBlock;
  return quint16(block[size_t(pos - 1)] << 8 | block[size_t(pos)]);
}

bool FindPortProtocolFile(int port, QString &path, QString &name) {
  int list = 0;
  if (!FindOrLoadParFile(ParConfigPath(QStringLiteral("LISTCOM.PAR")), ListComParFile, list)) return false;
  const quint16 id = GetPortProtocolId(port);
  for (const TEditPar &p : ParamFile(list)->Par)
    if (p.ProtID == id) {
      path = ParConfigPath(p.ProtFile);
      name = p.ProtJmeno;
      return true;
    }
  path = ParConfigPath(QStringLiteral("Neznamy.par"));
  name = QStringLiteral("Unknown");
  return true;
}

void GetPortProtocolHelp(int port, bool &found, int &value) {
  found = false;
  value = -1;
  int list = 0;
  if (!FindOrLoadParFile(ParConfigPath(QStringLiteral("LISTCOM.PAR")), ListComParFile, list)) return;
  // The help button asks whenever a page shows, also while the pages are
  // refilled for another module: a port without a place has no help.
  bool extended = false;
  if (GetPortProtocolPos(port, extended) < 1) return;
  const quint16 id = GetPortProtocolId(port);
  for (const TEditPar &p : ParamFile(list)->Par)
    if (p.ProtID == id) {
      found = true;
      value = p.HelpCnt;
      return;
    }
}

}  // namespace params
