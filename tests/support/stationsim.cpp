/*
 * Plays a radio station towards the program over UDP, TCP and a pseudo-terminal, side by side if
 * wanted. Every peer is a channel with its own buffer: onBytes fills it, parse or parseOld cuts
 * frames out of it, handleFrame or handleOld checks them, and answer picks the reply that send
 * writes back to the same channel. Hooks, handlers and slots run in the middle of this and may
 * stop the station, so code after them looks its channel up again by number. Delays, split frames
 * and socket input need a running event loop.
 */
#include "support/stationsim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>

#include "support/ptypair.h"

namespace testsupport {

using namespace simcodec;

namespace {
// A frame that stops arriving is given up after this pause.
constexpr int SplitTimeoutMs = 300;
// Lets several sockets hold one port, which bindUdp needs for its wildcard socket and the one on
// the station's own address.
constexpr auto Shared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

// Missing bytes read as 0, so short requests need no length checks.
quint8 At(const QByteArray &b, qsizetype i) { return i < b.size() ? quint8(b[i]) : 0; }
void PutWord(QByteArray &b, quint16 v) { b.append(char(v >> 8)).append(char(v)); }
void PutTriple(QByteArray &b, quint32 v) { b.append(char(v >> 16)).append(char(v >> 8)).append(char(v)); }
// NA 1..0x7FFF is a large network: its addresses take two bytes.
void PutNaIa(QByteArray &b, quint16 na, quint16 ia) {
  // NA 0x1234 with IA 0x0102 gives 12 34 01 02; NA 0x8001 with the same IA gives 80 01 02.
  PutWord(b, na);
  if (na >= 1 && na <= 0x7FFF)
    PutWord(b, ia);
  else
    b.append(char(ia));
}
// The answer goes back to the request's source, from this station; along a
// path the target station comes first.
void answerAddress(Address &a, const Address &q, const StationConfig &config) {
  // Only NetLarge carries the whole IA; the two short modes keep its low byte. Networks are
  // swapped in NetExt alone, and a path is turned round.
  switch (q.mode) {
    case NetBase:
      a.dest = q.src;
      a.src = quint16(config.IA & 0xFF);
      break;
    case NetLarge:
      a.dest = q.src;
      a.src = config.IA;
      break;
    case NetExt:
      a.destNet = q.srcNet;
      a.dest = q.src;
      a.srcNet = config.NA;
      a.src = quint16(config.IA & 0xFF);
      break;
    case SnPath:
      a.path = QList<quint32>(q.path.rbegin(), q.path.rend());
      a.hop = 1;
      break;
  }
}
}  // namespace

StationSim::StationSim(QObject *parent) : QObject(parent) {
  // One timer serves all channels; each unfinished frame starts it afresh.
  splitTimer_ = new QTimer(this);
  splitTimer_->setSingleShot(true);
  connect(splitTimer_, &QTimer::timeout, this, &StationSim::splitTimeout);
}

StationSim::~StationSim() { stop(); }

// Port 0 takes a number of the station's own: the program binds the same
// number on every address, so one the system hands out for a single
// address may be another test process's elsewhere. A number below the
// system's range, claimed across the processes by a lock file, is free for
// both; each process goes on from where it last claimed, so a number given
// back is not taken again while a program may still hold it.
bool StationSim::startUdp(quint16 port, const QHostAddress &address) {
  // Called only after a new bind has succeeded, so a failed start keeps the earlier claim.
  const auto release = [this] {
    if (udpClaim_ >= 0) ::close(udpClaim_);
    udpClaim_ = -1;
  };
  if (port != 0) {
    if (!bindUdp(port, address)) return false;
    release();
    return true;
  }
  constexpr int kFirst = 20000, kCount = 10000;
  // Process numbers spread the starting points: 1000 gives 37000 % 10000 = 7000, so the first port
  // tried is 27000.
  static int next = int(getpid()) * 37 % kCount;
  // Every test process's claims in one folder: its own temporary folder
  // is its alone.
  const QString claims = qEnvironmentVariable("QX_TEST_SHARED_TMP", QDir::tempPath());
  for (int tried = 0; tried < kCount; ++tried) {
    const int candidate = kFirst + next;
    next = (next + 1) % kCount;
    const QByteArray lock =
        QDir(claims).filePath(QStringLiteral("qx-sim-udp-%1.lock").arg(candidate)).toLocal8Bit();
    // The lock lives as long as this descriptor is open, so the system drops it even when the
    // process crashes; the file itself stays behind. O_CLOEXEC keeps a program started by the test
    // from inheriting the claim.
    const int fd = ::open(lock.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    // The lock is tried without waiting and comes before the bind. It also fails on a number this
    // same process still holds, since each open of the file locks on its own.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && bindUdp(quint16(candidate), address)) {
      release();
      udpClaim_ = fd;
      return true;
    }
    ::close(fd);
  }
  return false;
}

// Both sockets are bound before a member is replaced, so a failure leaves the sockets in use
// untouched.
bool StationSim::bindUdp(quint16 port, const QHostAddress &address) {
  auto socket = std::make_unique<QUdpSocket>();
  if (!socket->bind(address, port, Shared)) return false;
  std::unique_ptr<QUdpSocket> own;
  if (address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::Any)) {
    // Replies go out through this second socket, so they carry config.Ip as their source and not
    // an address the system picks for the wildcard socket.
    own = std::make_unique<QUdpSocket>();
    if (!own->bind(config.Ip, socket->localPort(), Shared)) return false;
  } else {
    config.Ip = address;
  }
  udp_ = std::move(socket);
  udpOwn_ = std::move(own);
  connect(udp_.get(), &QUdpSocket::readyRead, this, [this] { onDatagrams(udp_.get()); });
  if (udpOwn_) connect(udpOwn_.get(), &QUdpSocket::readyRead, this, [this] { onDatagrams(udpOwn_.get()); });
  return true;
}

void StationSim::onDatagrams(QUdpSocket *socket) {
  while (socket->hasPendingDatagrams()) {
    const QNetworkDatagram dg = socket->receiveDatagram();
    if (!dg.isValid()) break;
    // Each sender is a channel of its own; one datagram, one message.
    const quint32 ip = dg.senderAddress().toIPv4Address();
    const quint16 fromPort = quint16(dg.senderPort());
    // 0 means no channel, here and in lastChannel_ and channelFor.
    int id = 0;
    for (auto &[k, c] : channels_)
      if (c.transport == SimTransport::Udp && c.ip == ip && c.port == fromPort) id = k;
    if (id == 0) {
      id = nextChannel_++;
      channels_[id] = Channel{SimTransport::Udp, {}, ip, fromPort, nullptr};
    }
    // A datagram starts with an empty buffer, so a rest of an earlier one cannot join it.
    channels_[id].buffer.clear();
    onBytes(id, dg.data());
    if (!udp_) return;  // a hook stopped the station
  }
}

quint16 StationSim::udpPort() const { return udp_ ? udp_->localPort() : 0; }

bool StationSim::startTcp(quint16 port, const QHostAddress &address) {
  auto server = std::make_unique<QTcpServer>();
  if (!server->listen(address, port)) return false;
  tcp_ = std::move(server);
  // The socket is captured with its channel number, so each client's bytes go to its own buffer.
  // Port 0 in the call above lets the system choose, and tcpPort then tells the number.
  connect(tcp_.get(), &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket *s = tcp_->nextPendingConnection()) {
      const int id = nextChannel_++;
      channels_[id] = Channel{SimTransport::Tcp, {}, s->peerAddress().toIPv4Address(), s->peerPort(), s};
      connect(s, &QTcpSocket::readyRead, this, [this, s, id] { onBytes(id, s->readAll()); });
      connect(s, &QTcpSocket::disconnected, this, [this, s, id] {
        channels_.erase(id);
        // Otherwise sendRaw would go on aiming at a channel that no longer exists.
        if (lastChannel_ == id) lastChannel_ = 0;
        // The socket is still emitting this signal, so it must not be deleted at once.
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
  // Watches the master side; the program opens the device named by ptyDevice.
  ptyNotifier_ = std::make_unique<QSocketNotifier>(pty_->masterFd(), QSocketNotifier::Read);
  connect(ptyNotifier_.get(), &QSocketNotifier::activated, this, [this, id] {
    const QByteArray bytes = pty_->read();
    if (!bytes.isEmpty()) onBytes(id, bytes);
  });
  return true;
}

QString StationSim::ptyDevice() const { return pty_ ? pty_->devicePath() : QString(); }

void StationSim::dropTcpClients() {
  for (auto it = channels_.begin(); it != channels_.end();) {
    if (QTcpSocket *s = it->second.socket) {
      // abort can emit disconnected at once, and that handler would erase the channel this loop
      // stands on; cutting the connections first leaves the erasing to the loop.
      s->disconnect(this);
      s->abort();
      s->deleteLater();
      if (lastChannel_ == it->first) lastChannel_ = 0;
      it = channels_.erase(it);
    } else {
      ++it;
    }
  }
}

// The notifier goes before the pty whose descriptor it watches, and the clients before the server
// that owns their sockets. Handlers, settings and recorded requests stay, so the station can be
// started again.
void StationSim::stop() {
  splitTimer_->stop();
  ptyNotifier_.reset();
  pty_.reset();
  dropTcpClients();
  tcp_.reset();
  udp_.reset();
  udpOwn_.reset();
  if (udpClaim_ >= 0) ::close(udpClaim_);
  udpClaim_ = -1;
  channels_.clear();
  lastChannel_ = 0;
}

void StationSim::setAnswer(quint8 cls, quint8 code, const QByteArray &replyData) {
  setHandler(cls, code, [replyData](const SimRequest &) { return std::optional<QByteArray>(replyData); });
}

void StationSim::setHandler(quint8 cls, quint8 code, Handler handler) {
  // One handler per class and code, a later one replacing the earlier: class 0x81, code 4 has the
  // key 0x8104.
  handlers_.insert(quint16((cls << 8) | code), std::move(handler));
}

void StationSim::setStatusReplies(quint8 cls, quint8 code, QList<quint8> statuses) {
  // Shared, so that copies of the handler use up one common list.
  auto left = std::make_shared<QList<quint8>>(std::move(statuses));
  setHandler(cls, code, [cls, code, left](const SimRequest &) -> std::optional<QByteArray> {
    if (left->isEmpty()) return std::nullopt;
    // The last status stays and repeats: 1, 1, 0 is answered as 1, 1, 0, 0 and so on. An empty
    // list gives no reply.
    const quint8 status = left->size() > 1 ? left->takeFirst() : left->first();
    return StatusReply(cls, code, status);
  });
}

void StationSim::clearAnswers() { handlers_.clear(); }

QByteArray StationSim::StatusReply(quint8 cls, quint8 code, quint8 status) {
  QByteArray d;
  d.append(char(cls)).append(char(code));
  // These two replies have two bytes between code and status, so 1/5 gives 01 05 00 00 and then
  // the status.
  if (cls == 1 && (code == 5 || code == 17)) d.append(2, '\0');
  d.append(char(status));
  return d;
}

QByteArray StationSim::ErrorReply(quint8 kind) { return QByteArray("\x01\x21", 2) + char(kind); }

// Echoes the request and adds up to ten bytes: three of address and two of quality figures for
// this station, then the same for the far one. PingTrailer cuts this short.
QByteArray StationSim::pingReply(const SimRequest &r) const {
  const bool bySn = (r.frame.header >> 6) == SnPath;
  auto address = [bySn](quint32 sn, quint16 ia) {
    QByteArray a;
    // Bits 20-16 of the serial number under the pattern 001. SN 0x123456 asked for by path gives
    // 32 34 56; otherwise the last byte is the low byte of the IA.
    a.append(char(((sn >> 16) & 0x1F) | 0x20));
    a.append(char(sn >> 8));
    a.append(char(bySn ? sn : ia));
    return a;
  };
  QByteArray trailer = address(config.SN, config.IA);
  trailer.append(char(config.PingLevel));
  trailer.append(char(config.PingQuality));
  // Without a far serial number the station names itself as the far end.
  trailer += address(config.PingFarSn ? config.PingFarSn : config.SN,
                     config.PingFarSn ? config.PingFarIa : config.IA);
  trailer.append(char(config.PingFarLevel));
  trailer.append(char(config.PingFarQuality));
  return r.frame.data + trailer.left(qBound(0, config.PingTrailer, 10));
}

QByteArray StationSim::statisticsReply(quint8 type) const {
  QByteArray d = QByteArray::fromHex("8104");
  auto be32 = [&d](quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) d.append(char(v >> shift));
  };
  const SimStatistics &s = config.Stats;
  d.append(char(s.ModuleByte));
  // Bit 2 of the type asks for all four days; without it only the first is sent.
  for (int day = 0; day < ((type & 4) ? 4 : 1); ++day) {
    for (quint32 c : s.Days[size_t(day)].Counters) be32(c);
    d.append(char(s.Days[size_t(day)].Valid));
  }
  for (quint32 t : s.Times) be32(t);
  for (quint16 v : s.Raw) {
    d.append(char(v >> 8));
    d.append(char(v));
  }
  d.append(char(s.StatusA));
  d.append(char(s.StatusB));
  return d;
}

// Each counter value tells its place: port 2, day 3, counter 5 is 2305, so a mix-up in the reader
// shows at once. A day takes 18 * 4 + 1 = 73 bytes, a port 292.
QByteArray StationSim::portStatisticsReply(quint8 flags, int first, int last) const {
  QByteArray d = QByteArray::fromHex("0113");
  d.append(char(flags));
  for (int p = first; p <= last; ++p)
    for (int day = 1; day <= 4; ++day) {
      for (int c = 1; c <= 18; ++c) {
        const quint32 v = quint32(p * 1000 + day * 100 + c);
        for (int shift = 24; shift >= 0; shift -= 8) d.append(char(v >> shift));
      }
      d.append(char(config.PortStats.Status));
    }
  return d;
}

QByteArray StationSim::identification() const {
  QByteArray d("\x01\x19", 2);
  d.append(char(config.Port)).append(char(config.ModuleId));
  PutTriple(d, config.SN);
  PutWord(d, config.FwVersion);
  d.append(char(config.FwBuild)).append(char(config.FwFlags));
  PutNaIa(d, config.NA, config.IA);
  return d;
}

QByteArray StationSim::alias(quint16 na) const {
  QByteArray d("\x01\x0D", 2);
  // A network without an alias is answered with the station's own NA and IA.
  if (config.Aliases.contains(na))
    PutNaIa(d, na, config.Aliases.value(na));
  else
    PutNaIa(d, config.NA, config.IA);
  d.append('\0').append(char(config.Port));
  return d;
}

void StationSim::onBytes(int channel, const QByteArray &bytes) {
  // The lookup below would otherwise create an empty channel for an unknown number.
  if (!channels_.count(channel)) return;
  Channel &c = channels_[channel];
  if (rawHook_) {
    QByteArray out;
    // A hook that returns true takes the bytes over: they are never buffered or parsed, and only
    // its own output, if there is any, goes back.
    if (rawHook_(c.transport, bytes, out)) {
      if (!out.isEmpty()) send(channel, out, 0);
      return;
    }
  }
  c.buffer += bytes;
  if (config.Radio == SimRadio::OldRadio)
    parseOld(channel);
  else
    parse(channel);
}

// Takes acknowledgements and frames from the front of the buffer and steps over other bytes one at
// a time until a possible start is found. An unfinished item stays for the next bytes, except on
// UDP.
void StationSim::parse(int channel) {
  QByteArray &buf = channels_[channel].buffer;
  const SimTransport transport = channels_[channel].transport;
  qsizetype pos = 0;
  while (pos < buf.size()) {
    const quint8 first = quint8(buf[pos]);
    if (first == 0x06 || first == 0x15) {
      // The status byte has not arrived yet; the first byte waits for it.
      if (pos + 1 >= buf.size()) break;
      acksReceived.append(quint8(buf[pos + 1]));
      pos += 2;
      continue;
    }
    if (first != 0x6D) {
      ++pos;
      continue;
    }
    const Decoded d = Decode(buf, pos);
    if (d.status == Status::Incomplete) break;
    if (d.status == Status::Bad) {
      // Only the first byte is dropped, as a real frame may start inside the bad one.
      ++pos;
      continue;
    }
    // Copied out before the handling, which may clear the buffer.
    const QByteArray wire = buf.mid(pos, d.length);
    pos += d.length;
    handleFrame(channel, d, wire);
    if (!channels_.count(channel)) return;  // a hook stopped the station
  }
  // Frames of one datagram never continue in the next.
  QByteArray &rest = channels_[channel].buffer;
  if (transport == SimTransport::Udp)
    rest.clear();
  else
    rest.remove(0, pos);
  // Bytes still waiting when the timer fires go to splitTimeout.
  if (!rest.isEmpty()) splitTimer_->start(SplitTimeoutMs);
}

// Works as parse does, but acknowledgements here are single bytes without a status.
void StationSim::parseOld(int channel) {
  QByteArray &buf = channels_[channel].buffer;
  const SimTransport transport = channels_[channel].transport;
  qsizetype pos = 0;
  while (pos < buf.size()) {
    const quint8 first = quint8(buf[pos]);
    if (first == 0x06 || first == 0x15) {
      // Noted as 0 for taken and 1 for refused, so tests read acksReceived alike for both
      // generations.
      acksReceived.append(first == 0x06 ? 0 : 1);
      ++pos;
      continue;
    }
    if (first != 'K' && first != 'D' && first != 'H') {
      ++pos;
      continue;
    }
    const OldDecoded d = DecodeOldRequest(buf, pos);
    if (d.status == Status::Incomplete) break;
    if (d.status == Status::Bad) {
      pos += d.length;
      continue;
    }
    const QByteArray wire = buf.mid(pos, d.length);
    pos += d.length;
    handleOld(channel, d, wire);
    if (!channels_.count(channel)) return;
  }
  QByteArray &rest = channels_[channel].buffer;
  if (transport == SimTransport::Udp)
    rest.clear();
  else
    rest.remove(0, pos);
  if (!rest.isEmpty()) splitTimer_->start(SplitTimeoutMs);
}

void StationSim::splitTimeout() {
  for (auto &[id, c] : channels_) {
    if (c.buffer.isEmpty()) continue;
    // The frame stopped arriving: drop its first byte and look again.
    ++splitDrops;
    c.buffer.remove(0, 1);
    if (config.Radio == SimRadio::OldRadio)
      parseOld(id);
    else
      parse(id);
    // Parsing may have run a hook that removed channels, so the loop does not go on over the map.
    break;
  }
}

// Sorts out frames with a wrong CRC or the wrong encryption before answer sees them; these land in
// rejected and not in requests.
void StationSim::handleFrame(int channel, const Decoded &d, const QByteArray &wire) {
  const Channel &c = channels_[channel];
  lastChannel_ = channel;
  if (!d.crcOk) {
    ++crcErrors;
    rejected.append(wire);
    // Sent whether or not the frame asked for a confirmation, and even with behaviour.acknowledge
    // off.
    if (!behaviour.silent) send(channel, Ack(1), 0);
    return;
  }
  SimRequest r;
  r.frame = d.frame;
  r.wire = wire;
  r.transport = c.transport;
  r.fromIp = c.ip;
  r.fromPort = c.port;
  r.channel = channel;

  // A frame that is itself a response never counts as asking for confirmation.
  const bool confirmed = (d.frame.header & Confirm) && !(d.frame.header & Response);
  const bool keyed = encrypts(c.transport);
  int refusal = -1;  // status of the refusal; 0: dropped without one
  if (IsEncrypted(wire)) {
    QByteArray plain;
    const Crypt result = keyed ? DecryptFrame(wire, config.AesKey, plain) : Crypt::BadLength;
    // An encrypted frame at a station without a key is refused with 0x0B, a wrong check word with
    // 0x0C, and other failures are dropped without a refusal.
    if (!keyed)
      refusal = 0x0B;
    else if (result == Crypt::BadCheck)
      refusal = 0x0C;
    else if (result != Crypt::Decrypted)
      refusal = 0;
    // After a failed decryption this frame is of no use, but the refusal below returns before it
    // is read.
    r.frame = Decode(plain).frame;
    r.encrypted = true;
  } else if (keyed && !d.frame.data.isEmpty()) {
    // With a key set, plain data is refused; a plain frame without data still passes.
    refusal = 0x0B;
  }
  if (refusal >= 0) {
    // The frame itself arrived whole: acknowledged, then refused.
    rejected.append(wire);
    if (behaviour.silent) return;
    if (confirmed && behaviour.acknowledge) send(channel, Ack(0), 0);
    // The program sees two acknowledgements here: status 0 for the arrival, then the refusal.
    if (refusal) send(channel, Ack(quint8(refusal)), 0);
    return;
  }
  answer(channel, r, confirmed);
}

void StationSim::handleOld(int channel, const OldDecoded &d, const QByteArray &wire) {
  const Channel &c = channels_[channel];
  lastChannel_ = channel;
  if (!behaviour.silent && behaviour.acknowledge) send(channel, QByteArray(1, d.sumOk ? '\x06' : '\x15'), 0);
  if (!d.sumOk) {
    ++crcErrors;
    rejected.append(wire);
    return;
  }
  SimRequest r;
  r.oldRadio = true;
  r.old = d.frame;
  // An 'H' frame carries no data; 01 04 lets a handler for class 1, code 4 answer it.
  r.frame.data = d.frame.letter == 'H' ? QByteArray("\x01\x04", 2) : d.frame.data;
  r.wire = wire;
  r.transport = c.transport;
  r.fromIp = c.ip;
  r.fromPort = c.port;
  r.channel = channel;
  // Not confirmed, as the acknowledgement has already gone out above.
  answer(channel, r, false);
}

// Tries in turn the stations behind this one, the frame hook, the data packet handler, the set
// handlers and the built-in answers; the first that applies decides. The request is recorded
// before all of them, so tests see it even from a silent station.
void StationSim::answer(int channel, SimRequest &r, bool confirmed) {
  requests.append(r);
  emit requestReceived(r);
  // A slot of the signal may have stopped the station or dropped the client.
  if (!out()->channels_.count(channel)) return;
  for (StationSim *behind : behind_) {
    if (!behind->addressedBy(r)) continue;
    // Answered over the radio by the station it is for.
    behind->carrier_ = this;
    // The request is recorded there as well, and that station's own behaviour and hooks apply.
    behind->answer(channel, r, confirmed);
    behind->carrier_ = nullptr;
    return;
  }

  if (frameHook_) {
    QByteArray out;
    // Comes before the test for silence, so a hook can answer for a silent station. True with
    // empty output swallows the request.
    if (frameHook_(r, out)) {
      if (!out.isEmpty()) send(channel, out, behaviour.delayMs);
      return;
    }
  }
  if (behaviour.silent) return;
  if (dataPacketHandler_ && !r.oldRadio && r.frame.kind() == DataKind && !(r.frame.header & Response)) {
    if (confirmed && behaviour.acknowledge) send(channel, Ack(0), 0);
    // No value from the handler leaves the packet acknowledged only.
    if (const std::optional<QByteArray> out = dataPacketHandler_(r.frame.data))
      sendReply(channel, buildDataPacket(r, *out));
    return;
  }
  // Requests 1/9 and 1/11 are answered by the acknowledgement alone, so it
  // goes out even where the confirmation bit is clear (UDP).
  const bool ackOnly =
      !r.oldRadio && r.cls() == 1 && (r.code() == 9 || r.code() == 11) && !(r.frame.header & Response);
  if ((confirmed || ackOnly) && behaviour.acknowledge) send(channel, Ack(0), 0);
  if (!r.oldRadio && (r.frame.header & Response)) return;  // replies are not answered

  const QByteArray &data = r.frame.data;
  if (r.cls() == 1 && r.code() == 16) lastPassword = data.mid(2, 8);
  // Takes bytes 10 to 17, passing over the eight before them. It is kept whatever status is then
  // answered.
  if (r.cls() == 1 && r.code() == 45) lastPassword = data.mid(10, 8);

  std::optional<QByteArray> reply;
  const auto it = handlers_.constFind(quint16((r.cls() << 8) | r.code()));
  if (it != handlers_.constEnd()) {
    // A handler that returns nothing ends the matter: the built-in answer is not tried.
    reply = it.value()(r);
  } else if (r.oldRadio && r.old.letter == 'H') {
    QByteArray stat = config.Statistic;
    if (stat.isEmpty())
      for (int i = 0; i < 109; ++i) stat.append(char(i));
    reply = stat;
  } else if (!r.oldRadio && r.cls() == 1 && r.code() == 0x13 && config.PortStats.Ports > 0) {
    // Five groups of three ports at most, numbered 0 to 4.
    const int ports = std::min(config.PortStats.Ports, 15);
    const quint8 param = At(data, 2);
    if (param != 0x3C) {  // one group asked for
      // 0x4C asks for group 1: ports 4 to 6 with flags 0xC8, or 4 and 5 when there are only five
      // ports.
      const int g = (param - 0x44) / 8;
      reply = portStatisticsReply(quint8(0xC0 | (g << 3)), 3 * g + 1, std::min(3 * g + 3, ports));
    } else if (ports <= 3) {
      quint8 flags = 0x80;
      // One bit per port from 0x08 up: two ports give 0x98.
      for (int p = 0; p < ports; ++p) flags |= quint8(0x08 << p);
      reply = portStatisticsReply(flags, 1, ports);
    } else {
      // Seven ports make three replies with flags 0x40, 0x48 and 0xD0; the top bit marks the last
      // group.
      const int groups = (ports + 2) / 3;
      for (int g = 0; g < groups; ++g) {
        // Group 0 is sent even when listed. Leaving out the last group also leaves out the end
        // mark.
        if (g > 0 && config.PortStats.SkipGroups.contains(g)) continue;
        const quint8 flags = quint8(0x40 | (g << 3) | (g == groups - 1 ? 0x80 : 0));
        sendReply(channel, buildReply(r, portStatisticsReply(flags, 3 * g + 1, std::min(3 * g + 3, ports))));
      }
      return;
    }
  } else if (!r.oldRadio && r.cls() == 0x81 && r.code() == 4) {
    reply = statisticsReply(At(data, 2));
  } else if (!r.oldRadio && r.cls() == 0x81 && r.code() == 2) {
    reply = pingReply(r);
  } else if (r.cls() == 1 && r.code() == 25) {
    reply = identification();
  } else if (r.cls() == 1 && r.code() == 13) {
    reply = alias(quint16((At(data, 2) << 8) | At(data, 3)));
  } else if (r.cls() == 1 && (r.code() == 16 || r.code() == 45)) {
    reply = StatusReply(1, r.code(), config.PasswordStatus);
  }
  if (!reply) return;
  sendReply(channel, buildReply(r, *reply));
}

void StationSim::sendReply(int channel, QByteArray reply) {
  if (reply.isEmpty()) return;
  // Flips bits in the final byte, part of the CRC or the checksum, after any encryption, so the
  // receiver finds a transmission fault.
  if (behaviour.corruptCrc) reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0x5A);
  // A split point of 0 or beyond the reply sends it whole. With splitAt 10, a reply of 30 bytes
  // goes out as 10 and, splitDelayMs later, 20.
  if (behaviour.splitAt > 0 && behaviour.splitAt < reply.size()) {
    send(channel, reply.left(behaviour.splitAt), behaviour.delayMs);
    send(channel, reply.mid(behaviour.splitAt), behaviour.delayMs + behaviour.splitDelayMs);
  } else {
    send(channel, reply, behaviour.delayMs);
  }
}

QByteArray StationSim::buildReply(const SimRequest &request, const QByteArray &replyData) const {
  if (request.oldRadio) {
    OldFrame f;
    // A statistic request is answered with 'I', data with 'D'.
    f.letter = request.old.letter == 'H' ? 'I' : 'D';
    f.log = quint8(config.IA);
    // Back along the path: this station is the source end.
    f.path = QList<quint32>(request.old.path.rbegin(), request.old.path.rend());
    f.data = replyData;
    return EncodeOld(f, true);
  }
  const Frame &q = request.frame;
  Frame f;
  f.header = quint8(Response | WithCrc | q.kind());
  // Normally the request's own number; a delta of 1 turns 7 into 0, which lets tests send replies
  // that do not match.
  f.number = quint8((q.number + behaviour.messageNumberDelta) & 7);
  f.address.mode = q.address.mode;
  answerAddress(f.address, q.address, config);
  f.data = replyData;
  const QByteArray wire = Encode(f);
  return encrypts(request.transport) ? EncryptFrame(wire, config.AesKey) : wire;
}

QByteArray StationSim::buildMessage(const QByteArray &data, SimTransport transport, quint8 kind,
                                    quint8 number) const {
  Frame f;
  f.header = quint8(WithCrc | (kind & 3));
  f.number = number;
  // A large network's address cannot stand in extended addressing (a
  // receiver drops such a frame): its stations send in large addressing,
  // with the IA in two bytes.
  const quint16 na = config.NA;
  // NA 0x1234 sends in large addressing and 0x8001 in extended. The destination stays 0, as no
  // request is being answered.
  if ((na >= 0x0001 && na <= 0x3FFF) || (na >= 0x6000 && na <= 0x7FFE)) {
    f.address.mode = NetLarge;
    f.address.src = config.IA;
  } else {
    f.address.mode = NetExt;
    f.address.srcNet = na;
    f.address.src = quint16(config.IA & 0xFF);
  }
  f.data = data;
  const QByteArray wire = Encode(f);
  return encrypts(transport) ? EncryptFrame(wire, config.AesKey) : wire;
}

void StationSim::sendServiceMessage(SimTransport transport) {
  QByteArray d("\x01\x0C", 2);
  d.append(char(config.Port)).append(char(config.ModuleId));
  PutTriple(d, config.SN);
  PutWord(d, config.FwVersion);
  d.append(char(config.FwBuild)).append(char(config.FwFlags));
  // Goes out only if a channel of this transport is known; without one nothing is sent.
  sendRaw(transport, buildMessage(d, transport));
}

void StationSim::sendErrorMessage(SimTransport transport, quint8 kind) {
  sendRaw(transport, buildMessage(ErrorReply(kind), transport));
}

void StationSim::send(int channel, const QByteArray &bytes, int delayMs) {
  // Asked for now and not when the timer fires: answer clears carrier_ as soon as the station
  // behind has returned.
  StationSim *link = out();
  if (delayMs <= 0) {
    link->writeNow(channel, bytes);
    return;
  }
  // The timer holds the channel's number, so a channel closed in the meantime is simply not found;
  // if the link is destroyed, the call is dropped.
  QTimer::singleShot(delayMs, link, [link, channel, bytes] { link->writeNow(channel, bytes); });
}

bool StationSim::addressedBy(const SimRequest &r) const {
  if (r.oldRadio) return false;
  const Address &a = r.frame.address;
  switch (a.mode) {
    case NetLarge:
      return a.dest == config.IA;
    case NetBase:
    case NetExt:
      // Short addressing compares the low byte alone: IA 0x0102 takes frames for 2.
      return a.dest == (config.IA & 0xFF);
    case SnPath:
      // The last entry of a request's path is the station it is meant for.
      return !a.path.isEmpty() && SameSn(a.path.back(), config.SN);
  }
  return false;
}

void StationSim::writeNow(int channel, const QByteArray &bytes) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  const Channel &c = it->second;
  switch (c.transport) {
    case SimTransport::Udp:
      // Prefers the socket on the station's own address, so the reply's source is right.
      if (QUdpSocket *s = udpOwn_ ? udpOwn_.get() : udp_.get())
        s->writeDatagram(bytes, QHostAddress(c.ip), c.port);
      break;
    case SimTransport::Tcp:
      if (c.socket) c.socket->write(bytes);
      break;
    case SimTransport::Pty:
      if (pty_) pty_->write(bytes);
      break;
  }
}

int StationSim::channelFor(SimTransport t) {
  // The channel heard last wins if it has the right transport; otherwise the first one found does.
  if (lastChannel_ && channels_.count(lastChannel_) && channels_.at(lastChannel_).transport == t)
    return lastChannel_;
  for (const auto &[id, c] : channels_)
    if (c.transport == t) return id;
  return 0;
}

// Lets the station speak first over UDP. Datagrams that later come from this address and port use
// the same channel.
void StationSim::setUdpPeer(const QHostAddress &ip, quint16 port) {
  const int id = nextChannel_++;
  channels_[id] = Channel{SimTransport::Udp, {}, ip.toIPv4Address(), port, nullptr};
  lastChannel_ = id;
}

void StationSim::sendRaw(const QByteArray &bytes) {
  // Written at once and as given: no delay, splitting or corruption applies.
  if (lastChannel_) writeNow(lastChannel_, bytes);
}

void StationSim::sendRaw(SimTransport transport, const QByteArray &bytes) {
  if (const int id = channelFor(transport)) writeNow(id, bytes);
}

}  // namespace testsupport

// --- data packets for a peer behind the station ---------------------------

namespace testsupport {

// Unlike buildReply this sets no response bit and leaves the message number 0, so the program
// receives a packet in its own right, sent back to the request's source.
QByteArray StationSim::buildDataPacket(const SimRequest &request, const QByteArray &data) const {
  const Frame &q = request.frame;
  Frame f;
  f.header = quint8(WithCrc | DataKind);
  f.address.mode = q.address.mode;
  answerAddress(f.address, q.address, config);
  f.data = data;
  const QByteArray wire = Encode(f);
  return encrypts(request.transport) ? EncryptFrame(wire, config.AesKey) : wire;
}

}  // namespace testsupport
