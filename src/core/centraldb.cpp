/*
 * Splits and rebuilds the text of a database server setting, and holds the one factory that makes
 * database clients. JoinDbServer and DbServerText both parse through SplitDbServer, so a port
 * already in the text is not doubled. NewCentralDbClient gives nullptr until a factory is set.
 */
#include "core/centraldb.h"

namespace core {

namespace {
// Built on first use, so it exists even if a factory is set during static initialization.
CentralDbFactory &Factory() {
  static CentralDbFactory f;
  return f;
}

// A port number 1..65535, 0 when Text is none.
int DbPortNumber(QStringView text) {
  bool ok = false;
  const int port = text.toInt(&ok);
  return ok && port > 0 && port < 65536 ? port : 0;
}

// Host and port as one text: an IPv6 address in brackets.
QString DbHostAndPort(const QString &host, int port) {
  const QString h = host.contains(u':') ? u'[' + host + u']' : host;
  return h + u':' + QString::number(port);
}
}  // namespace

TDbServer SplitDbServer(const QString &setting) {
  TDbServer s;
  s.Host = setting.trimmed();
  if (s.Host.startsWith(u'[')) {
    const qsizetype close = s.Host.indexOf(u']');
    if (close < 0) return s;
    const QStringView rest = QStringView(s.Host).mid(close + 1);
    const int port = rest.startsWith(u':') ? DbPortNumber(rest.mid(1)) : 0;
    // Port 0 means either no port or a bad one; only a non-empty rest tells them apart. "[::1]"
    // goes on with the default port, "[::1]:x" is returned whole.
    if (!rest.isEmpty() && port == 0) return s;  // not a form of ours: kept as it stands
    if (port != 0) {
      s.Port = port;
      s.PortGiven = true;
    }
    // Rest is a view into Host, so Host may change only after the port was read.
    s.Host = s.Host.mid(1, close - 1);
    return s;
  }
  const qsizetype colon = s.Host.lastIndexOf(u':');
  // "db:3307" has one colon and is split; "::1" has two and stays whole.
  if (colon >= 0 && s.Host.count(u':') == 1) {
    if (const int port = DbPortNumber(QStringView(s.Host).mid(colon + 1))) {
      s.Port = port;
      s.PortGiven = true;
      s.Host.truncate(colon);
    }
  }
  return s;
}

QString JoinDbServer(const QString &host, int port) {
  const QString h = SplitDbServer(host).Host;
  if (port <= 0 || port > 65535 || port == DefaultCentralDbPort) return h;
  return DbHostAndPort(h, port);
}

QString DbServerText(const QString &setting) {
  const TDbServer s = SplitDbServer(setting);
  return DbHostAndPort(s.Host, s.Port);
}

bool CentralDbFactoryInstalled() { return bool(Factory()); }
void SetCentralDbFactory(CentralDbFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<CentralDbClient> NewCentralDbClient() { return Factory() ? Factory()() : nullptr; }

}  // namespace core
