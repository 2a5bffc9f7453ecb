/*
 * Lets the core read the link state and send over the link through the LinkView interface. Each
 * getter reads State() at the time of the call, and the sends go to the communication window or to
 * SendFrame.
 */
#include "link/linkviewimpl.h"

#include "core/linkview.h"
#include "link/commandline.h"
#include "link/komun.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "link/sendframe.h"

namespace qlink {

namespace {
class StateLinkView : public core::LinkView {
 public:
  int ConnectedCount() const override { return State().ConnectedCount; }
  core::ConnectedStationAddress ConnectedStation(int index) const override {
    if (index < 1 || index > MaxConnectedStations) return {};
    const TConnectedStation &s = State().ConnectedStations[size_t(index)];
    return {s.NA, s.IA, s.SN};
  }
  quint32 ActiveStationIndex() const override { return State().ActiveStationIndex; }
  quint16 KeepAliveTimer() const override { return State().KeepAliveTimer; }
  void ResetKeepAliveTimer() override { State().KeepAliveTimer = 0; }
  void VysliJenBuffer(const QByteArray &bytes) override {
    if (fKomun) fKomun->VysliJenBuffer(bytes);
  }
  void SendFrame(const QByteArray &bytes) override {
    core::Pole2048 frame{};
    const int n = qMin<int>(int(bytes.size()), MaxFrameLength);
    // Frame buffers are 1-based, so byte 0 of the input lands at element 1; anything beyond
    // MaxFrameLength is cut off.
    std::copy_n(bytes.constData(), n, frame.begin() + 1);
    quint16 length = quint16(n);
    qlink::SendFrame(frame, length, false, 0);
  }
};
}  // namespace

void InstallLinkView() {
  // Static, so the address handed to the core stays valid after this returns.
  static StateLinkView view;
  core::SetLinkView(&view);
  InstallCommandLinePort();
  InstallLinkDelayClock();
}

}  // namespace qlink
