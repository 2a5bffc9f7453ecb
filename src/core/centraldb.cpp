#include "core/centraldb.h"

namespace core {

namespace {
CentralDbFactory &Factory() {
  static CentralDbFactory f;
  return f;
}
}  // namespace

TDbServer SplitDbServer(const QString &setting) {
  TDbServer s;
  s.Host = setting.trimmed();
  const qsizetype colon = s.Host.lastIndexOf(u':');
  if (colon > 0 && s.Host.count(u':') == 1) {
    bool ok = false;
    const int port = s.Host.mid(colon + 1).toInt(&ok);
    if (ok && port > 0 && port < 65536) {
      s.Port = port;
      s.Host.truncate(colon);
    }
  }
  return s;
}

QString JoinDbServer(const QString &host, int port) {
  const QString h = host.trimmed();
  if (port <= 0 || port > 65535 || port == DefaultCentralDbPort || h.count(u':') > 0) return h;
  return h + u':' + QString::number(port);
}

QString DbServerText(const QString &setting) {
  const TDbServer s = SplitDbServer(setting);
  return s.Host + u':' + QString::number(s.Port);
}

bool CentralDbFactoryInstalled() { return bool(Factory()); }
void SetCentralDbFactory(CentralDbFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<CentralDbClient> NewCentralDbClient() { return Factory() ? Factory()() : nullptr; }

}  // namespace core
