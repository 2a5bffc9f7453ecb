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

// Takes connections and never answers them.
class StalledServer {
 public:
  StalledServer() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket *s = server_.nextPendingConnection()) held_.emplace_back(s);
    });
  }
  // Closing its connections ends the calls still waiting for it; the test
  // ends only once they have.
  ~StalledServer() {
    server_.close();
    for (auto &s : held_) s->abort();
    EXPECT_TRUE(testsupport::WaitUntil([] { return maintenance::CentralDbCallsUnderWay() == 0; }, 60000));
  }
  QString Host() const { return QStringLiteral("127.0.0.1:") + QString::number(server_.serverPort()); }
  bool Connected() const { return !held_.empty(); }

 private:
  QTcpServer server_;
  std::vector<std::unique_ptr<QTcpSocket>> held_;
};

}  // namespace testsupport
