/*
 * Answers the network subsystem's questions about modules and protocols from the module table and
 * parameter files. While the table is empty, the module queries return fixed values instead of
 * looking up an entry. Otherwise they use FindModuleIndex, so an unknown id is answered from entry
 * 1 and CurrentModuleIndex changes.
 */
#include "params/networkmoduleinfo.h"

#include "core/fileutils.h"
#include "core/update.h"
#include "network/networkmodel.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"

namespace params {

namespace {

class ModuleInfo : public network::NetworkModuleInfo {
 public:
  int ModuleCom(int moduleId) const override {
    if (ModuleCount == 0) return 0;
    return ModuleTable[size_t(FindModuleIndex(quint32(moduleId)) - 1)].com;
  }
  bool RouteMask(int moduleId, quint8 &mask) const override {
    // Without this branch the cleared first entry, whose addressing type is 0, would bring up the
    // "Unknown type of addressing" message.
    if (ModuleCount == 0) {
      mask = 7;
      return true;
    }
    TAddrFormat format;
    if (!GetAddrFormat(quint32(moduleId), format)) return false;
    mask = format.RouteMask;
    return true;
  }
  int PortCount(int moduleId) const override {
    if (ModuleCount == 0) return network::MaxStationPorts;
    const TModuleEntry &e = ModuleTable[size_t(FindModuleIndex(quint32(moduleId)) - 1)];
    return e.com + e.eth;
  }
  // Appends to the list without clearing it, so the caller should pass an empty one.
  bool ProtocolList(QList<Protocol> &list) const override {
    int index = 0;
    if (!FindOrLoadParFile(ParConfigPath(QStringLiteral("LISTCOM.PAR")), ListComParFile, index)) return false;
    const TSeznamParametru &file = ParamFiles[index - 1];
    for (const TEditPar &par : file.Par) {
      Protocol p;
      p.Id = par.ProtID;
      p.Name = par.ProtJmeno;
      // The stored count is also limited by the size of the array it describes.
      for (int i = 0; i < par.PocetZakAdr && i < int(par.ZakAdresy.size()); ++i)
        p.Forbidden.append(par.ZakAdresy[size_t(i)]);
      list.append(p);
    }
    return true;
  }
  TModuleTableLoad LoadModuleTable() override {
    EnglishUi = core::EnglishUi();  // the "_E" texts without the Czech dictionary
    TVlastnostiPar state;
    if (params::LoadModuleTable(state)) return TModuleTableLoad::Loaded;
    // The file is there but does not read to its end: its line is told,
    // not a missing file. A missing file the reader showed itself.
    if (state.chyba) core::ShowParSyntaxError(state);
    return TModuleTableLoad::FailureShown;
  }
  // The params:: prefix is needed: without it the method would call itself without end.
  void LoadLangPar() override { params::LoadLangPar(); }
  void FreeLangPar() override { params::FreeLangPar(); }
};

}  // namespace

void InstallNetworkModuleInfo() {
  // Static because the network subsystem is given its address and uses it after this function
  // returns.
  static ModuleInfo info;
  network::SetNetworkModuleInfo(&info);
}

}  // namespace params
