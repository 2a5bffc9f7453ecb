/*
 * Wraps a QTcpSocket and passes its signals on to single handler functions, each called only if it
 * is set. Open starts a connection without waiting, and its result arrives later through OnConnect
 * or OnError. The flag wasConnected_ links the events: it limits OnDisconnect to connections that
 * were really established and tells errors while connecting from errors on a running link.
 */
#include "link/tavrimtcpsocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <cerrno>

namespace qlink {

QString ErrorEventName(TSocketErrorEvent e) {
  switch (e) {
    case eeGeneral:
      return QStringLiteral("General");
    case eeSend:
      return QStringLiteral("Send");
    case eeReceive:
      return QStringLiteral("Receive");
    case eeConnect:
      return QStringLiteral("Connect");
    case eeDisconnect:
      return QStringLiteral("Disconnect");
    case eeAccept:
      return QStringLiteral("Accept");
    case eeLookup:
      return QStringLiteral("Lookup");
  }
  // Reached only by a value outside the enumeration.
  return QString();
}

TTavrimTcpSocket::TTavrimTcpSocket(QObject *parent)
    : QObject(parent), socket_(std::make_unique<QTcpSocket>()) {
  QTcpSocket *s = socket_.get();
  connect(s, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState st) {
    if (st == QAbstractSocket::ConnectingState && OnConnecting) OnConnecting(*this);
  });
  connect(s, &QAbstractSocket::connected, this, [this] {
    wasConnected_ = true;
    if (OnConnect) OnConnect(*this);
  });
  connect(s, &QAbstractSocket::disconnected, this, [this] {
    if (!wasConnected_) return;
    // Cleared before the handler runs, so a handler that calls Close does not get a second
    // disconnect.
    wasConnected_ = false;
    if (OnDisconnect) OnDisconnect(*this);
  });
  connect(s, &QIODevice::readyRead, this, [this] {
    if (OnRead) OnRead(*this);
  });
  connect(s, &QAbstractSocket::errorOccurred, this, &TTavrimTcpSocket::Error);
}

TTavrimTcpSocket::~TTavrimTcpSocket() {
  // Aborting a live connection emits disconnected at once; without the handlers removed first, the
  // owner would be called with an object that is being destroyed.
  OnConnecting = nullptr;
  OnConnect = nullptr;
  OnDisconnect = nullptr;
  OnRead = nullptr;
  OnError = nullptr;
  socket_->abort();
}

bool TTavrimTcpSocket::Open() {
  if (Address.isEmpty()) return false;
  // The abort comes before the flag is cleared, so a connection still open is reported through
  // OnDisconnect before the new one starts.
  socket_->abort();
  wasConnected_ = false;
  socket_->connectToHost(Address, Port);
  return true;
}

void TTavrimTcpSocket::Close() {
  // A closed connection reports its disconnect like a dropped one.
  if (socket_->state() == QAbstractSocket::ConnectedState) socket_->disconnectFromHost();
  // disconnectFromHost stays in the closing state while data is unsent; the abort drops that data,
  // so Close does not wait.
  if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
}

// Also true during host lookup, connecting and closing, not just when data can be sent.
bool TTavrimTcpSocket::Active() const { return socket_->state() != QAbstractSocket::UnconnectedState; }

qint64 TTavrimTcpSocket::SendBuf(const QByteArray &bytes) {
  if (socket_->state() != QAbstractSocket::ConnectedState) return 0;
  // Counts the bytes Qt accepted, not those the peer received; -1 is a write error.
  const qint64 n = socket_->write(bytes);
  socket_->flush();
  return n;
}

QByteArray TTavrimTcpSocket::ReceiveBuf(qint64 max) { return socket_->read(max); }

qintptr TTavrimTcpSocket::SocketHandle() const { return socket_->socketDescriptor(); }

bool TTavrimTcpSocket::SetKeepAlive(quint32 timeMs, quint32 intervalMs) {
  const qintptr fd = socket_->socketDescriptor();
  if (fd < 0) return false;
  // The socket options take whole seconds: 1500 ms becomes 2, 1000 ms stays 1, and 0 is raised to
  // 1.
  auto seconds = [](quint32 ms) { return int(qMax<quint32>(1, (ms + 999) / 1000)); };
  const int on = 1;
  const int idle = seconds(timeMs);
  const int interval = seconds(intervalMs);
  // Stops at the first option refused, and those already set stay set.
  return setsockopt(int(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
         setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
         setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0;
}

void TTavrimTcpSocket::Error(QAbstractSocket::SocketError e) {
  TSocketErrorEvent event = eeGeneral;
  int code = 0;
  switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
      event = eeConnect;
      code = ECONNREFUSED;
      break;
    case QAbstractSocket::HostNotFoundError:
      event = eeLookup;
      code = EHOSTUNREACH;
      break;
    case QAbstractSocket::RemoteHostClosedError:
      event = eeDisconnect;
      code = ECONNRESET;
      break;
    case QAbstractSocket::SocketTimeoutError:
      // The same error means a failed connection attempt before OnConnect and a broken link after
      // it.
      event = wasConnected_ ? eeReceive : eeConnect;
      code = ETIMEDOUT;
      break;
    case QAbstractSocket::NetworkError:
      event = wasConnected_ ? eeReceive : eeConnect;
      code = ENETUNREACH;
      break;
    case QAbstractSocket::SocketAccessError:
      code = EACCES;
      break;
    case QAbstractSocket::SocketResourceError:
      code = ENOBUFS;
      break;
    default:
      code = EIO;
      break;
  }
  // A peer closing a connection is its disconnect, reported there.
  if (e == QAbstractSocket::RemoteHostClosedError) return;
  if (OnError) OnError(*this, event, code);
}

}  // namespace qlink
