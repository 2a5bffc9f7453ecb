#pragma once
// A receive queue for the parser tests: chunks read front to back; the
// chunk of the last byte stays at the front until the next read, as in the
// communication window's queue.

#include <QByteArray>
#include <deque>

#include "link/receiveparser.h"

namespace testsupport {

class FakeReceiveQueue : public qlink::TReceiveSource {
 public:
  void Add(const QByteArray &bytes, bool fromEngine = false, quint32 ip = 0) {
    if (!bytes.isEmpty()) blocks_.push_back({bytes, 0, fromEngine, ip});
  }
  int NrChar() const override {
    int n = 0;
    for (const auto &b : blocks_) n += int(b.data.size()) - b.get;
    return n;
  }
  quint8 GetChar() override {
    while (!blocks_.empty()) {
      auto &f = blocks_.front();
      if (f.get < f.data.size()) return quint8(f.data[f.get++]);
      blocks_.pop_front();
    }
    return 0;
  }
  bool GetRdBlockFromEngine() const override { return !blocks_.empty() && blocks_.front().engine; }
  quint32 GetRdBlockIp() const override { return blocks_.empty() ? 0 : blocks_.front().ip; }

 private:
  struct Block {
    QByteArray data;
    qsizetype get;
    bool engine;
    quint32 ip;
  };
  std::deque<Block> blocks_;
};

}  // namespace testsupport
