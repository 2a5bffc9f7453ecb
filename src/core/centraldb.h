#pragma once
// What the core's windows use of the central database client (subsystem 9,
// above the core). The central database subsystem installs its factory at
// start-up; without one no client can be made and every use fails.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace core {

class CentralDbClient {
 public:
  virtual ~CentralDbClient() = default;
  // Connects (disconnecting first); False on any failure, without a message.
  virtual bool Connect(const QString &host, int port, int timeoutSeconds, const QString &user,
                       const QString &password, bool compress, const QString &database) = 0;
  virtual bool ExecQuery(const QString &query) = 0;
  // The rows of the last statement's result; False when it has none.
  virtual bool StoreRows(QList<QStringList> &rows) = 0;
  virtual QString GetErrorText() = 0;
};

// The servers' usual port, taken when a hostname setting names none.
inline constexpr int DefaultCentralDbPort = 3306;

// A hostname setting holds "host" or "host:port" (a name with more than one
// ":" is an IPv6 address without a port).
struct TDbServer {
  QString Host;
  int Port = DefaultCentralDbPort;
};
TDbServer SplitDbServer(const QString &setting);
// The setting's text: the bare host for the usual port.
QString JoinDbServer(const QString &host, int port);
// "host:port" for messages.
QString DbServerText(const QString &setting);

using CentralDbFactory = std::function<std::unique_ptr<CentralDbClient>()>;
void SetCentralDbFactory(CentralDbFactory factory);
bool CentralDbFactoryInstalled();
// A new unconnected client, or nullptr when none is installed.
std::unique_ptr<CentralDbClient> NewCentralDbClient();

}  // namespace core
