#include "support/stationsim.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>

#include "support/ptypair.h"

using namespace qlink;

namespace testsupport {

namespace {
// A frame that stops arriving is given up after this pause.
constexpr int SplitTimeoutMs = 300;
}  // namespace

StationSim::StationSim(QObject *parent) : QObject(parent) {
  splitTimer_ = new QTimer(this);
  splitTimer_->setSingleShot(true);
  connect(splitTimer_, &QTimer::timeout, this, &StationSim::splitTimeout);
}

StationSim::~StationSim() { stop(); }

bool StationSim::startUdp(quint16 port) {
  auto socket = std::make_unique<QUdpSocket>();
  if (!socket->bind(QHostAddress::LocalHost, port)) return false;
  udp_ = std::move(socket);
  connect(udp_.get(), &QUdpSocket::readyRead, this, [this] {
    while (udp_ && udp_->hasPendingDatagrams()) {
      const QNetworkDatagram dg = udp_->receiveDatagram();
      if (!dg.isValid()) break;
      // Each sender is a channel of its own; one datagram, one message.
      const quint32 ip = dg.senderAddress().toIPv4Address();
      const quint16 fromPort = quint16(dg.senderPort());
      int id = 0;
      for (auto &[k, c] : channels_)
        if (c.transport == SimTransport::Udp && c.ip == ip && c.port == fromPort) id = k;
      if (id == 0) {
        id = nextChannel_++;
        channels_[id] = Channel{SimTransport::Udp, {}, ip, fromPort, nullptr};
      }
      channels_[id].buffer.clear();
      onBytes(id, dg.data());
    }
  });
  return true;
}

quint16 StationSim::udpPort() const { return udp_ ? udp_->localPort() : 0; }

bool StationSim::startTcp(quint16 port) {
  auto server = std::make_unique<QTcpServer>();
  if (!server->listen(QHostAddress::LocalHost, port)) return false;
  tcp_ = std::move(server);
  connect(tcp_.get(), &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket *s = tcp_->nextPendingConnection()) {
      const int id = nextChannel_++;
      channels_[id] = Channel{SimTransport::Tcp, {}, 0, 0, s};
      connect(s, &QTcpSocket::readyRead, this, [this, s, id] { onBytes(id, s->readAll()); });
      connect(s, &QTcpSocket::disconnected, this, [this, s, id] {
        channels_.erase(id);
        if (lastChannel_ == id) lastChannel_ = 0;
        s->deleteLater();
      });
    }
  });
  return true;
}

quint16 StationSim::tcpPort() const { return tcp_ ? tcp_->serverPort() : 0; }

bool StationSim::startPty() {
  auto pair = std::make_unique<PtyPair>();
  if (!pair->ok()) return false;
  pty_ = std::move(pair);
  const int id = nextChannel_++;
  channels_[id] = Channel{SimTransport::Pty, {}, 0, 0, nullptr};
  ptyNotifier_ = std::make_unique<QSocketNotifier>(pty_->masterFd(), QSocketNotifier::Read);
  connect(ptyNotifier_.get(), &QSocketNotifier::activated, this, [this, id] {
    const QByteArray bytes = pty_->read();
    if (!bytes.isEmpty()) onBytes(id, bytes);
  });
  return true;
}

QString StationSim::ptyDevice() const { return pty_ ? pty_->devicePath() : QString(); }

void StationSim::stop() {
  splitTimer_->stop();
  ptyNotifier_.reset();
  pty_.reset();
  if (tcp_) {
    for (auto &[id, c] : channels_)
      if (c.socket) {
        c.socket->disconnect(this);
        c.socket->abort();
        c.socket->deleteLater();
      }
    tcp_.reset();
  }
  udp_.reset();
  channels_.clear();
  lastChannel_ = 0;
}

void StationSim::setAnswer(quint8 cls, quint8 code, const QByteArray &replyData) {
  setHandler(cls, code, [replyData](const SimRequest &) { return std::optional<QByteArray>(replyData); });
}

void StationSim::setHandler(quint8 cls, quint8 code, Handler handler) {
  handlers_.insert(quint16((cls << 8) | code), std::move(handler));
}

void StationSim::clearAnswers() { handlers_.clear(); }

void StationSim::onBytes(int channel, const QByteArray &bytes) {
  if (!channels_.count(channel)) return;
  Channel &c = channels_[channel];
  if (rawHook_) {
    QByteArray out;
    if (rawHook_(c.transport, bytes, out)) {
      if (!out.isEmpty()) send(channel, out, 0);
      return;
    }
  }
  c.buffer += bytes;
  parse(channel);
}

void StationSim::parse(int channel) {
  Channel &c = channels_[channel];
  QByteArray &buf = c.buffer;
  qsizetype pos = 0;
  while (pos < buf.size()) {
    const quint8 first = quint8(buf[pos]);
    if (first == AckByte || first == NakByte) {
      if (pos + 1 >= buf.size()) break;
      acksReceived.append(quint8(buf[pos + 1]));
      pos += 2;
      continue;
    }
    if (first != FrameSync1) {
      ++pos;
      continue;
    }
    const auto rest = ByteSpan(buf).subspan(size_t(pos));
    const TFrameParse p = ParseLinkFrame(rest);
    if (p.Status == TFrameStatus::Incomplete) break;
    if (p.Status == TFrameStatus::Bad && p.Error != TFrameError::CrcError) {
      ++pos;
      continue;
    }
    const QByteArray wire = buf.mid(pos, p.Length);
    pos += p.Length;
    handleFrame(channel, p, wire);
    if (!channels_.count(channel)) return;  // a hook stopped the station
  }
  // Frames of one datagram never continue in the next.
  if (c.transport == SimTransport::Udp)
    buf.clear();
  else
    buf.remove(0, pos);
  if (!buf.isEmpty()) splitTimer_->start(SplitTimeoutMs);
}

void StationSim::splitTimeout() {
  for (auto &[id, c] : channels_) {
    if (c.buffer.isEmpty()) continue;
    // The frame stopped arriving: drop its first byte and look again.
    ++splitDrops;
    c.buffer.remove(0, 1);
    parse(id);
    break;
  }
}

void StationSim::handleFrame(int channel, const TFrameParse &p, const QByteArray &wire) {
  const Channel &c = channels_[channel];
  lastChannel_ = channel;
  if (p.Error == TFrameError::CrcError) {
    ++crcErrors;
    if (!behaviour.silent) {
      const auto nak = AckFrame(ackCrcError);
      send(channel, QByteArray(reinterpret_cast<const char *>(nak.data()), 2), 0);
    }
    return;
  }
  SimRequest r;
  r.frame = p.Frame;
  r.wire = wire;
  r.transport = c.transport;
  r.fromIp = c.ip;
  r.fromPort = c.port;
  r.channel = channel;
  requests.append(r);
  emit requestReceived(r);
  if (!channels_.count(channel)) return;

  if (frameHook_) {
    QByteArray out;
    if (frameHook_(r, out)) {
      if (!out.isEmpty()) send(channel, out, behaviour.delayMs);
      return;
    }
  }
  if (behaviour.silent) return;
  // Replies are never acknowledged; confirmed requests are.
  if ((r.frame.Header & HdrConfirm) && !(r.frame.Header & HdrResponse) && behaviour.acknowledge) {
    const auto ack = AckFrame(ackAccepted);
    send(channel, QByteArray(reinterpret_cast<const char *>(ack.data()), 2), 0);
  }
  if (r.frame.Header & HdrResponse) return;
  const auto it = handlers_.constFind(quint16((r.cls() << 8) | r.code()));
  if (it == handlers_.constEnd()) return;
  const std::optional<QByteArray> data = it.value()(r);
  if (!data) return;
  QByteArray reply = buildReply(r, *data);
  if (reply.isEmpty()) return;
  if (behaviour.corruptCrc) reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0x5A);
  if (behaviour.splitAt > 0 && behaviour.splitAt < reply.size()) {
    send(channel, reply.left(behaviour.splitAt), behaviour.delayMs);
    send(channel, reply.mid(behaviour.splitAt), behaviour.delayMs + behaviour.splitDelayMs);
  } else {
    send(channel, reply, behaviour.delayMs);
  }
}

QByteArray StationSim::buildReply(const SimRequest &request, const QByteArray &replyData) const {
  const TLinkFrame &q = request.frame;
  TLinkFrame f;
  f.Header = quint8(HdrResponse | HdrCrc | (q.Header & HdrKindMask));
  f.MessageNumber = quint8((q.MessageNumber + behaviour.messageNumberDelta) & 7);
  f.Address.Mode = q.Address.Mode;
  switch (q.Address.Mode) {
    case amNetBase:
    case amNetLarge:
      f.Address.Dest = q.Address.Src;
      f.Address.Src = q.Address.Mode == amNetLarge ? IA : quint16(IA & 0xFF);
      break;
    case amNetExt:
      f.Address.DestNet = q.Address.SrcNet;
      f.Address.Dest = q.Address.Src;
      f.Address.SrcNet = NA;
      f.Address.Src = quint16(IA & 0xFF);
      break;
    case amUni:
      // Back along the path: the target station comes first.
      f.Address.Path.assign(q.Address.Path.rbegin(), q.Address.Path.rend());
      f.Address.HopIndex = 1;
      break;
  }
  f.Data = replyData;
  return BuildLinkFrame(f);
}

void StationSim::send(int channel, const QByteArray &bytes, int delayMs) {
  if (delayMs <= 0) {
    writeNow(channel, bytes);
    return;
  }
  QTimer::singleShot(delayMs, this, [this, channel, bytes] { writeNow(channel, bytes); });
}

void StationSim::writeNow(int channel, const QByteArray &bytes) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  const Channel &c = it->second;
  switch (c.transport) {
    case SimTransport::Udp:
      if (udp_) udp_->writeDatagram(bytes, QHostAddress(c.ip), c.port);
      break;
    case SimTransport::Tcp:
      if (c.socket) c.socket->write(bytes);
      break;
    case SimTransport::Pty:
      if (pty_) pty_->write(bytes);
      break;
  }
}

int StationSim::channelFor(SimTransport t) const {
  if (lastChannel_ && channels_.count(lastChannel_) && channels_.at(lastChannel_).transport == t)
    return lastChannel_;
  for (const auto &[id, c] : channels_)
    if (c.transport == t) return id;
  return 0;
}

void StationSim::sendRaw(const QByteArray &bytes) {
  if (lastChannel_) writeNow(lastChannel_, bytes);
}

void StationSim::sendRaw(SimTransport transport, const QByteArray &bytes) {
  if (const int id = channelFor(transport)) writeNow(id, bytes);
}

}  // namespace testsupport
