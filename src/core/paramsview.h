#pragma once
// What the core's routines read of the station parameters subsystem (above
// the core): the module table, the edited station's module type and the
// parameter tables of the parameter editor. The parameters subsystem
// installs the real view at start-up; without one the tables are empty.

#include <QString>

namespace core {

class ParamsView {
 public:
  virtual ~ParamsView() = default;

  // Byte 48 (counted from 1) of `BasicConfigBlock`.
  virtual quint8 EditedModuleTypeId() const = 0;
  // The first module table entry whose id list holds ModuleId: its numbers
  // of serial and Ethernet ports. False when no entry has the id.
  virtual bool ModulePorts(quint32 moduleId, quint8 &comPorts, quint8 &ethPorts) const = 0;

  // The parameter editor's table of the extended or the basic section.
  virtual int SectionParamCount(bool extended) const = 0;
  virtual QString SectionParamName(bool extended, int index) const = 0;  // index from 1

  // Whether two values of the parameter Name are the same value (KMITOCET
  // as numbers); without the parameters subsystem, the trimmed texts.
  virtual bool SameParamValue(const QString &name, const QString &value1, const QString &value2) const {
    Q_UNUSED(name);
    return value1.trimmed() == value2.trimmed();
  }
};

void SetParamsView(ParamsView *view);
bool ParamsViewInstalled();
ParamsView &CurrentParamsView();

}  // namespace core
