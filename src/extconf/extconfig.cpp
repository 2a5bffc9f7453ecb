#include "extconf/extconfig.h"

#include "params/configread.h"

namespace extconf {

bool HasExtConfig(quint16 protocolId) {
  return protocolId == 61 || protocolId == 68 || protocolId == 69 || protocolId == 2915;
}

namespace {
class ExtConfigViewImpl : public params::ExtConfigView {
 public:
  bool HasExtConfig(quint16 protocolId) const override { return extconf::HasExtConfig(protocolId); }
};
}  // namespace

void InstallExtConfigView() {
  static ExtConfigViewImpl view;
  params::SetExtConfigView(&view);
}

}  // namespace extconf
