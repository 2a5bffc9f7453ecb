#include "core/paramsview.h"

namespace core {

namespace {
class NoParams : public ParamsView {
 public:
  quint8 EditedModuleTypeId() const override { return 0; }
  bool ModulePorts(quint32, quint8 &, quint8 &) const override { return false; }
  int SectionParamCount(bool) const override { return 0; }
  QString SectionParamName(bool, int) const override { return QString(); }
};

NoParams g_none;
ParamsView *g_view = nullptr;
}  // namespace

void SetParamsView(ParamsView *view) { g_view = view; }
bool ParamsViewInstalled() { return g_view != nullptr; }
ParamsView &CurrentParamsView() { return g_view ? *g_view : g_none; }

}  // namespace core
