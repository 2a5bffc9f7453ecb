#include "link/linkviewimpl.h"

#include "core/linkview.h"
#include "link/linkstate.h"

namespace qlink {

namespace {
class StateLinkView : public core::LinkView {
 public:
  int ConnectedCount() const override { return qlink::ConnectedCount; }
  core::ConnectedStationAddress ConnectedStation(int index) const override {
    if (index < 1 || index > MaxConnectedStations) return {};
    const TConnectedStation &s = ConnectedStations[index];
    return {s.NA, s.IA, s.SN};
  }
  quint32 ActiveStationIndex() const override { return qlink::ActiveStationIndex; }
  quint16 KeepAliveTimer() const override { return qlink::KeepAliveTimer; }
  void ResetKeepAliveTimer() override { qlink::KeepAliveTimer = 0; }
  void VysliJenBuffer(const QByteArray &) override {}
  void SendFrame(const QByteArray &) override {}
};
}  // namespace

void InstallLinkView() {
  static StateLinkView view;
  core::SetLinkView(&view);
}

}  // namespace qlink
