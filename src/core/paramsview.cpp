/*
 * Keeps one process-wide pointer to the installed view and hands out an empty one while it is
 * null.
 */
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

NoParams g_noParams;
ParamsView *g_paramsView = nullptr;
}  // namespace

// The view is borrowed, so it must outlive its use here; null brings the empty tables back.
void SetParamsView(ParamsView *view) { g_paramsView = view; }
bool ParamsViewInstalled() { return g_paramsView != nullptr; }
ParamsView &CurrentParamsView() { return g_paramsView ? *g_paramsView : g_noParams; }

}  // namespace core
