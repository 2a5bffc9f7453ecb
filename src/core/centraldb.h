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

// A hostname setting holds "host" or "host:port"; an IPv6 address is
// written "[address]:port", or bare without a port (a bare name with more
// than one ":" is an address without a port, as older files hold it).
struct TDbServer {
  QString Host;  // without brackets
  int Port = DefaultCentralDbPort;
  bool PortGiven = false;  // the setting names a port
};
TDbServer SplitDbServer(const QString &setting);
// The setting's text for a host and a port: the bare host for the usual
// port. A port written into Host is replaced by Port.
QString JoinDbServer(const QString &host, int port);
// "host:port" (or "[address]:port") for messages.
QString DbServerText(const QString &setting);

using CentralDbFactory = std::function<std::unique_ptr<CentralDbClient>()>;
void SetCentralDbFactory(CentralDbFactory factory);
bool CentralDbFactoryInstalled();
// A new unconnected client, or nullptr when none is installed.
std::unique_ptr<CentralDbClient> NewCentralDbClient();

}  // namespace core
