#pragma once
// A small broadcast-capable UDP endpoint: binds one local port, announces
// arriving datagrams through OnReceive (the handler takes them with
// ReadBuffer), sends datagrams to the remote host and port, and resolves
// names and dotted addresses. Datagrams this socket sent itself (its
// broadcasts coming back) are dropped unannounced.
//
// IPv4 addresses are 32-bit numbers with the first octet in the high byte.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <vector>

class QUdpSocket;

namespace qlink {

// (Sender, NumberBytes, FromIP, Port)
using TRecieveEvent = std::function<void(QObject *sender, quint32 numberBytes, quint32 fromIp, quint16 port)>;
// (Sender, ErrNum): ErrNum is a system error number (errno).
using TErrorEvent = std::function<void(QObject *sender, int errNum)>;

// "1.2.3.4" for 0x01020304.
QString IpToStr(quint32 ip);
// Four dot-separated decimal numbers; each keeps its low 8 bits. False for
// an empty text, a missing or non-numeric part, or text after the fourth.
bool ParseDottedIp(const QString &text, quint32 &ip);

class TUDPSock : public QObject {
  Q_OBJECT
 public:
  // Datagrams longer than this are discarded with an error report.
  static constexpr int MaxDatagram = 8192;

  explicit TUDPSock(QObject *parent = nullptr);
  ~TUDPSock() override;

  bool OpenUDP();
  void CloseUDP();
  bool Bound() const { return FBind; }

  quint16 LocalPort() const { return FLocalPort; }
  void SetLocalPort(quint16 port);
  // The port actually bound (the system's choice when LocalPort is 0).
  quint16 BoundPort() const;
  quint16 RemotePort() const { return FRemotePort; }
  void SetRemotePort(quint16 port) { FRemotePort = port; }
  QString RemoteHost() const { return FRemoteHost; }
  void SetRemoteHost(const QString &host);
  quint32 RemoteHostIP() const { return FRemoteHostIP; }
  void SetRemoteHostIP(quint32 ip);
  int LastError() const { return FLastError; }
  // Why the last OpenUDP failed (empty after a bind that worked).
  QString BindError() const { return FBindError; }

  bool SendBuffer(const void *buffer, int length);
  bool SendBuffer(const QByteArray &data) { return SendBuffer(data.constData(), int(data.size())); }
  // Takes the announced datagram: at most length bytes into buffer; length
  // becomes the bytes read.
  bool ReadBuffer(void *buffer, int &length);

  bool DNSLookUp(const QString &location, quint32 &ip);
  bool ReverseDNSLookUp(quint32 ip, QString &name);

  TRecieveEvent OnReceive;
  TErrorEvent OnError;

 private:
  QString FBindError;
  struct Datagram {
    QByteArray data;
    quint32 fromIp = 0;
    quint16 port = 0;
    quint64 seq = 0;
  };
  void ReadPending();
  void Announce();
  bool IsOwnDatagram(quint32 fromIp, quint16 port);
  void ReportSocketError(int errNum);

  QUdpSocket *FSocketHandle = nullptr;
  bool FBind = false;
  quint16 FLocalPort = 0;
  quint16 FRemotePort = 0;
  QString FRemoteHost;
  quint32 FRemoteHostIP = 0;
  bool FRemoteHostResolved = false;
  int FLastError = 0;
  std::deque<Datagram> FPending;  // arrived, not yet taken by ReadBuffer
  bool FAnnouncing = false;
  quint64 FNextSeq = 0;
  std::vector<quint32> FOwnAddresses;  // this host's IPv4 addresses
  QElapsedTimer FOwnAddressesAge;
};

}  // namespace qlink
