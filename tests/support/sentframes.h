#pragma once
// The program's own record of the frames it wrote on the link, taken where
// it shows them to the terminal: a test that asks whether anything was sent
// after a moment reads this, not the simulator, which may not have read a
// datagram sent just before that moment yet. Stands over the terminal view
// while it lives and passes everything on to it.

#include <QList>

#include "link/komun.h"
#include "support/simcodec.h"

namespace testsupport {

class SentFrames : public qlink::TerminalView {
 public:
  SentFrames() : next_(&qlink::CurrentTerminalView()) { qlink::SetTerminalView(this); }
  ~SentFrames() override { qlink::SetTerminalView(next_); }
  SentFrames(const SentFrames &) = delete;
  SentFrames &operator=(const SentFrames &) = delete;

  // Every frame written, in order (acknowledgements have no data).
  QList<simcodec::Frame> frames;

  // The requests written (frames with data), less those of class cls and
  // code code when skipCls is given.
  int requests(int skipCls = -1, int skipCode = -1) const {
    int n = 0;
    for (const simcodec::Frame &f : frames) {
      if (f.data.size() < 2) continue;
      n += !(quint8(f.data[0]) == skipCls && quint8(f.data[1]) == skipCode);
    }
    return n;
  }

  void SentBytes(const QByteArray &bytes) override {
    for (qsizetype at = 0; at < bytes.size();) {
      const simcodec::Decoded d = simcodec::Decode(bytes, at);
      if (d.status != simcodec::Status::Complete) break;
      frames << d.frame;
      at += d.length;
    }
    next_->SentBytes(bytes);
  }
  void ReceivedByte(quint8 b) override { next_->ReceivedByte(b); }
  bool AtCommandMode() const override { return next_->AtCommandMode(); }
  void AsciiByte(quint8 b) override { next_->AsciiByte(b); }
  qlink::TQel98 *DataPacketEngine() override { return next_->DataPacketEngine(); }
  bool Visible() const override { return next_->Visible(); }

 private:
  qlink::TerminalView *next_;
};

}  // namespace testsupport
