#pragma once
// The TCP client of the station link: a client socket with the link's own
// connection state and a wait in milliseconds before the reconnect machine
// acts again. Its events are single handlers, bound by the communication
// window. Keep-alive is switched on per connection.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include "link/connection.h"

namespace qlink {

// Error events as the socket reports them.
enum TSocketErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, eeLookup };
QString ErrorEventName(TSocketErrorEvent e);

class TTavrimTcpSocket : public QObject {
  Q_OBJECT
 public:
  explicit TTavrimTcpSocket(QObject *parent = nullptr);
  ~TTavrimTcpSocket() override;

  TTcpSocketState State = TssDisconnected;
  quint32 Wait = 0;  // ms

  QString Address;
  quint16 Port = 0;

  // Opens the connection to Address:Port (asynchronous); throws nothing,
  // false when the address is not usable.
  bool Open();
  void Close();
  bool Active() const;
  qint64 SendBuf(const QByteArray &bytes);
  QByteArray ReceiveBuf(qint64 max = 4001);
  qintptr SocketHandle() const;

  // Keep-alive on the connected socket: first probe after timeMs of
  // silence, then every intervalMs (rounded up to whole seconds, at least 1).
  bool SetKeepAlive(quint32 timeMs, quint32 intervalMs);

  std::function<void(TTavrimTcpSocket &)> OnConnecting;
  std::function<void(TTavrimTcpSocket &)> OnConnect;
  std::function<void(TTavrimTcpSocket &)> OnDisconnect;
  std::function<void(TTavrimTcpSocket &)> OnRead;
  // Event and the system's error code; the handler's code 0 keeps the
  // component from raising it further (it never raises here).
  std::function<void(TTavrimTcpSocket &, TSocketErrorEvent, int &errorCode)> OnError;

 private:
  void Error(QAbstractSocket::SocketError e);
  std::unique_ptr<QTcpSocket> socket_;
  bool wasConnected_ = false;
};

}  // namespace qlink
