#include "link/tudpsock.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qlink {

namespace {

// Datagrams kept for a handler that does not take them.
constexpr size_t MaxPendingDatagrams = 256;

int ErrnoOf(QAbstractSocket::SocketError e) {
  switch (e) {
    case QAbstractSocket::AddressInUseError:
      return EADDRINUSE;
    case QAbstractSocket::SocketAccessError:
      return EACCES;
    case QAbstractSocket::SocketAddressNotAvailableError:
      return EADDRNOTAVAIL;
    case QAbstractSocket::DatagramTooLargeError:
      return EMSGSIZE;
    case QAbstractSocket::NetworkError:
      return ENETUNREACH;
    case QAbstractSocket::HostNotFoundError:
      return EHOSTUNREACH;
    case QAbstractSocket::SocketResourceError:
      return ENOBUFS;
    case QAbstractSocket::TemporaryError:
      return EAGAIN;
    case QAbstractSocket::UnsupportedSocketOperationError:
      return EOPNOTSUPP;
    case QAbstractSocket::ConnectionRefusedError:
      return ECONNREFUSED;
    default:
      return EIO;
  }
}

quint32 Ipv4Of(const QHostAddress &a) {
  bool ok = false;
  const quint32 ip = a.toIPv4Address(&ok);
  return ok ? ip : 0;
}

// Whether a socket of this computer holds the port for all its addresses or
// for one of them: the answers sent to us would go there.
bool PortTakesOurAnswers(quint16 port) {
  QList<QHostAddress> own{QHostAddress(QHostAddress::LocalHost)};
  for (const QHostAddress &a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !own.contains(a)) own.append(a);
  for (const QHostAddress &a : own) {
    QUdpSocket probe;
    if (!probe.bind(a, port, QAbstractSocket::DontShareAddress) &&
        probe.error() == QAbstractSocket::AddressInUseError)
      return true;
  }
  return false;
}

}  // namespace

QString IpToStr(quint32 ip) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(ip >> 24)
      .arg((ip >> 16) & 0xFF)
      .arg((ip >> 8) & 0xFF)
      .arg(ip & 0xFF);
}

bool ParseDottedIp(const QString &text, quint32 &ip) {
  if (text.isEmpty()) return false;
  const QString s = text + QLatin1Char('.');
  quint32 result = 0;
  qsizetype pos = 0;
  for (int part = 0; part < 4; ++part) {
    const qsizetype dot = s.indexOf(QLatin1Char('.'), pos);
    if (dot < 0) return false;
    const QStringView number = QStringView(s).mid(pos, dot - pos);
    if (number.isEmpty() || number.size() > 10) return false;
    for (QChar c : number)
      if (!c.isDigit() || c.unicode() > '9') return false;
    bool ok = false;
    const qulonglong value = number.toULongLong(&ok);
    if (!ok) return false;
    result = (result << 8) | quint32(value & 0xFF);
    pos = dot + 1;
  }
  if (pos != s.size()) return false;
  ip = result;
  return true;
}

TUDPSock::TUDPSock(QObject *parent) : QObject(parent) {}

TUDPSock::~TUDPSock() {
  OnReceive = nullptr;
  OnError = nullptr;
  CloseUDP();
}

bool TUDPSock::OpenUDP() {
  if (FBind) CloseUDP();
  auto *socket = new QUdpSocket(this);
  // Qt switches the broadcast option on for every UDP socket. The port is
  // this program's alone: where two programs share it, the answers sent to
  // it reach only the one that bound last, and the other waits in vain.
  bool bound = socket->bind(QHostAddress::AnyIPv4, FLocalPort, QAbstractSocket::DontShareAddress);
  if (!bound && socket->error() == QAbstractSocket::AddressInUseError && FLocalPort != 0 &&
      !PortTakesOurAnswers(FLocalPort)) {
    // Held only on an address that is not this computer's own (a station
    // simulator on a loopback alias): no answer to us reaches it, so the
    // port is shared with it.
    delete socket;
    socket = new QUdpSocket(this);
    bound = socket->bind(QHostAddress::AnyIPv4, FLocalPort,
                         QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
  }
  if (!bound) {
    const int e = ErrnoOf(socket->error());
    FBindError = socket->errorString();
    delete socket;
    ReportSocketError(e);
    return false;
  }
  FSocketHandle = socket;
  FBindError.clear();
  connect(socket, &QUdpSocket::readyRead, this, &TUDPSock::ReadPending);
  FBind = true;
  return true;
}

void TUDPSock::CloseUDP() {
  if (!FBind) return;
  FSocketHandle->disconnect(this);
  FSocketHandle->close();
  FSocketHandle->deleteLater();
  FSocketHandle = nullptr;
  FPending.clear();
  FBind = false;
}

void TUDPSock::SetLocalPort(quint16 port) {
  if (port == FLocalPort) return;
  FLocalPort = port;
  if (FBind) {
    CloseUDP();
    OpenUDP();
  }
}

quint16 TUDPSock::BoundPort() const { return FBind ? FSocketHandle->localPort() : 0; }

void TUDPSock::SetRemoteHost(const QString &host) {
  FRemoteHost = host;
  FRemoteHostIP = 0;
  FRemoteHostResolved = false;
}

void TUDPSock::SetRemoteHostIP(quint32 ip) {
  FRemoteHost = IpToStr(ip);
  FRemoteHostIP = ip;
  FRemoteHostResolved = true;
}

bool TUDPSock::SendBuffer(const void *buffer, int length) {
  if (!FBind || !buffer || length < 0) return false;
  if (!FRemoteHostResolved) FRemoteHostResolved = DNSLookUp(FRemoteHost, FRemoteHostIP);
  if (!FRemoteHostResolved) return false;
  const qint64 sent = FSocketHandle->writeDatagram(static_cast<const char *>(buffer), length,
                                                   QHostAddress(FRemoteHostIP), FRemotePort);
  if (sent != length) {
    ReportSocketError(ErrnoOf(FSocketHandle->error()));
    return false;
  }
  return true;
}

bool TUDPSock::ReadBuffer(void *buffer, int &length) {
  if (!FBind) {
    length = 0;
    return false;
  }
  if (FPending.empty()) {
    length = 0;
    ReportSocketError(EWOULDBLOCK);
    return false;
  }
  Datagram d = std::move(FPending.front());
  FPending.pop_front();
  if (!buffer || length < 0 || d.data.size() > length) {
    // The datagram does not fit: it is lost, as a cut frame would be wrong.
    length = 0;
    ReportSocketError(EMSGSIZE);
    return false;
  }
  std::memcpy(buffer, d.data.constData(), size_t(d.data.size()));
  length = int(d.data.size());
  return true;
}

void TUDPSock::ReadPending() {
  while (FBind && FSocketHandle->hasPendingDatagrams()) {
    const qint64 size = FSocketHandle->pendingDatagramSize();
    if (size > MaxDatagram) {
      FSocketHandle->receiveDatagram(0);  // read and discarded
      ReportSocketError(EMSGSIZE);
      continue;
    }
    const QNetworkDatagram dg = FSocketHandle->receiveDatagram(MaxDatagram);
    if (!dg.isValid()) break;
    const quint32 from = Ipv4Of(dg.senderAddress());
    const quint16 port = quint16(dg.senderPort());
    if (IsOwnDatagram(from, port)) continue;
    if (FPending.size() >= MaxPendingDatagrams) FPending.pop_front();
    FPending.push_back({dg.data(), from, port, ++FNextSeq});
  }
  Announce();
}

void TUDPSock::Announce() {
  // A handler that processes events may bring the next notification in;
  // the outer call goes on with it.
  if (FAnnouncing) return;
  FAnnouncing = true;
  while (FBind && !FPending.empty() && OnReceive) {
    const Datagram &front = FPending.front();
    const quint64 seq = front.seq;
    try {
      OnReceive(this, quint32(front.data.size()), front.fromIp, front.port);
    } catch (...) {
    }
    // Left unread: announced again with the next arrival.
    if (!FBind || FPending.empty()) break;
    if (FPending.front().seq == seq) break;
  }
  FAnnouncing = false;
}

bool TUDPSock::IsOwnDatagram(quint32 fromIp, quint16 port) {
  if (!FBind || port != FSocketHandle->localPort()) return false;
  // Stations answer from the same port, so this runs for every datagram:
  // the host's addresses are asked again only now and then.
  if (!FOwnAddressesAge.isValid() || FOwnAddressesAge.elapsed() > 5000) {
    FOwnAddresses.clear();
    const auto addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : addresses)
      if (a.protocol() == QAbstractSocket::IPv4Protocol) FOwnAddresses.push_back(Ipv4Of(a));
    FOwnAddressesAge.start();
  }
  return std::find(FOwnAddresses.begin(), FOwnAddresses.end(), fromIp) != FOwnAddresses.end();
}

bool TUDPSock::DNSLookUp(const QString &location, quint32 &ip) {
  if (ParseDottedIp(location, ip)) return true;
  const QString name = location.isEmpty() ? QHostInfo::localHostName() : location;
  const QHostInfo info = QHostInfo::fromName(name);
  const auto addresses = info.addresses();
  for (const QHostAddress &a : addresses) {
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
      ip = Ipv4Of(a);
      return true;
    }
  }
  ip = 0;
  ReportSocketError(EHOSTUNREACH);
  return false;
}

bool TUDPSock::ReverseDNSLookUp(quint32 ip, QString &name) {
  const QString dotted = IpToStr(ip);
  const QHostInfo info = QHostInfo::fromName(dotted);
  if (info.error() == QHostInfo::NoError && !info.hostName().isEmpty() && info.hostName() != dotted) {
    name = info.hostName();
    return true;
  }
  name.clear();
  ReportSocketError(EHOSTUNREACH);
  return false;
}

void TUDPSock::ReportSocketError(int errNum) {
  FLastError = errNum;
  if (errNum != 0 && OnError) OnError(this, errNum);
}

}  // namespace qlink
