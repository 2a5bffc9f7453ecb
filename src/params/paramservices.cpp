/*
 * Answers the core's questions about station parameters from the edited basic block, the module
 * table and the two section tables. One stateless adapter object does this; installing it hands
 * its address to the core.
 */
#include "params/paramservices.h"

#include "core/paramsview.h"
#include "params/oldparams.h"
#include "params/paramconversions.h"

namespace params {

namespace {
class ParamsViewImpl : public core::ParamsView {
 public:
  quint8 EditedModuleTypeId() const override { return BasicConfigBlock[ModuleTypeIdByte - 1]; }

  bool ModulePorts(quint32 moduleId, quint8 &comPorts, quint8 &ethPorts) const override {
    const int n = FindModuleEntry(moduleId);
    if (n == 0) return false;
    comPorts = ModuleTable[n - 1].com;
    ethPorts = ModuleTable[n - 1].eth;
    return true;
  }

  int SectionParamCount(bool extended) const override {
    const TSectionParamTable &t = table(extended);
    // The smaller of the declared count and the entries present, so counting 1..n never leaves the
    // list.
    return qMin<int>(t.Count, int(t.Entries.size()));
  }

  QString SectionParamName(bool extended, int index) const override {
    const TSectionParamTable &t = table(extended);
    // Index counts from 1; outside the list the name is empty.
    return index >= 1 && index <= t.Entries.size() ? t.Entries[index - 1].Name : QString();
  }

  bool SameParamValue(const QString &name, const QString &value1, const QString &value2) const override {
    return params::SameParamValue(name, value1, value2, false);
  }

 private:
  static const TSectionParamTable &table(bool extended) {
    return extended ? ExtendedSectionParams : BasicSectionParams;
  }
};
}  // namespace

void InstallParamsView() {
  // Static, because the core gets a pointer that must outlive this call.
  static ParamsViewImpl view;
  core::SetParamsView(&view);
  InstallOldParamsView();
}

}  // namespace params
