#include "core/linkview.h"

namespace core {

namespace {
class NoLink : public LinkView {
 public:
  int ConnectedCount() const override { return 0; }
  ConnectedStationAddress ConnectedStation(int) const override { return {}; }
  // Index 1 with no connections; its entry reads as all zeros.
  quint32 ActiveStationIndex() const override { return 1; }
  quint16 KeepAliveTimer() const override { return 0; }
  void ResetKeepAliveTimer() override {}
  void VysliJenBuffer(const QByteArray &) override {}
  void SendFrame(const QByteArray &) override {}
};

NoLink g_noLink;
LinkView *g_linkView = nullptr;
}  // namespace

void SetLinkView(LinkView *view) { g_linkView = view; }
bool LinkViewInstalled() { return g_linkView != nullptr; }
LinkView &CurrentLinkView() { return g_linkView ? *g_linkView : g_noLink; }

}  // namespace core
