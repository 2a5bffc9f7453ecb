#pragma once
// The private MariaDB server of the central database tests. Under CTest the
// fixture has started it (build/mariadb-test/server.env); a test program run
// on its own starts it here and stops it when it ends. The benchmarks start
// one of their own the same way.

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdlib>

#include "support/sourcedir.h"

namespace testsupport {

struct MariaDbServer {
  QString host, socket, user, password, db;
  int port = 0;
};

// The server of <build>/<folder>: the one running there, or one started
// here and stopped when the program ends; nullptr when none starts.
inline const MariaDbServer *MariaDbIn(const QString &folder) {
  const QByteArray dir = (qxtest::BinaryDir() + u'/' + folder).toUtf8();
  const QByteArray script = qxtest::SourcePath("/tests/support/mariadb-server.sh").toUtf8();
  if (!QFile::exists(QString::fromUtf8(dir + "/server.env"))) {
    if (std::system(("sh '" + script + "' start '" + dir + "'").constData()) != 0) return nullptr;
    static QList<QByteArray> stops;
    if (stops.isEmpty())
      std::atexit([] {
        for (const QByteArray &stop : std::as_const(stops)) (void)std::system(stop.constData());
      });
    stops.append("sh '" + script + "' stop '" + dir + "'");
  }
  QFile f(QString::fromUtf8(dir + "/server.env"));
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  QMap<QString, QString> v;
  for (const QByteArray &line : f.readAll().split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) v[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1).trimmed());
  }
  auto *s = new MariaDbServer;
  s->host = v.value(QStringLiteral("QX_MYSQL_HOST"));
  s->port = v.value(QStringLiteral("QX_MYSQL_PORT")).toInt();
  s->socket = v.value(QStringLiteral("QX_MYSQL_SOCKET"));
  s->user = v.value(QStringLiteral("QX_MYSQL_USER"));
  s->password = v.value(QStringLiteral("QX_MYSQL_PASSWORD"));
  s->db = v.value(QStringLiteral("QX_MYSQL_DB"));
  return s;
}

inline const MariaDbServer *TestMariaDb() {
  static const MariaDbServer *server = MariaDbIn(QStringLiteral("mariadb-test"));
  return server;
}

}  // namespace testsupport
