#pragma once
// A central database server that takes connections and never answers them.

#include <gtest/gtest.h>

#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

#include "maintenance/tmydb.h"
#include "support/testutil.h"

namespace testsupport {

// How soon a window left while it waits for the server gives the program
// back: far below the client's own time-out of 30 s, far above what leaving
// takes on a loaded machine.
constexpr int kBackFromStallMs = 10000;

// Takes connections and never answers them; or first passes a number of
// them on to a real server, as a server that stalls in the middle of a run.
class StalledServer {
 public:
  // The first `relayed` connections go on to the server on loopback at
  // `upstreamPort` (relayed on this thread: its waits must process events).
  explicit StalledServer(int relayed = 0, quint16 upstreamPort = 0) : relayed_(relayed) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this, upstreamPort] {
      while (QTcpSocket *s = server_.nextPendingConnection()) {
        if (relayed_ > 0) {
          --relayed_;
          relay(s, upstreamPort);
        } else {
          held_.emplace_back(s);
        }
      }
    });
  }
  // Closing its connections ends the calls still waiting for it; the test
  // ends only once they have.
  ~StalledServer() {
    server_.close();
    for (auto &s : relays_) s->abort();
    for (auto &s : held_) s->abort();
    EXPECT_TRUE(testsupport::WaitUntil([] { return maintenance::CentralDbCallsUnderWay() == 0; }, 60000));
  }
  QString Host() const { return QStringLiteral("127.0.0.1:") + QString::number(server_.serverPort()); }
  // A connection is held (one past those relayed).
  bool Connected() const { return !held_.empty(); }
  // How many connections are held.
  int Held() const { return int(held_.size()); }

 private:
  void relay(QTcpSocket *client, quint16 upstreamPort) {
    auto *up = new QTcpSocket;
    relays_.emplace_back(client);
    relays_.emplace_back(up);
    QObject::connect(client, &QTcpSocket::readyRead, up, [client, up] { up->write(client->readAll()); });
    QObject::connect(up, &QTcpSocket::readyRead, client, [client, up] { client->write(up->readAll()); });
    QObject::connect(client, &QTcpSocket::disconnected, up, &QTcpSocket::disconnectFromHost);
    QObject::connect(up, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    up->connectToHost(QHostAddress::LocalHost, upstreamPort);
  }

  int relayed_;
  QTcpServer server_;
  std::vector<std::unique_ptr<QTcpSocket>> relays_;
  std::vector<std::unique_ptr<QTcpSocket>> held_;
};

}  // namespace testsupport
