#include "maintenance/ui/centralsession.h"

#include <QApplication>
#include <QDateTime>
#include <QWidget>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/translate.h"
#include "core/waits.h"
#include "maintenance/centralnetworks.h"
#include "maintenance/registrystatements.h"
#include "maintenance/tmydb.h"
#include "network/ui/kestun.h"

namespace maintenance {

namespace {
using core::Tr;

// The client keeps its handle when the server drops the line (a restart,
// a kill, a time-out); every statement on it fails from then on.
bool LineLost(TMyDB &db) {
  const unsigned int e = db.LastErrorNumber();
  return e == 2006 || e == 2013;
}
}  // namespace

bool CentralLineLost(TMyDB &db) { return !db.Connected() || LineLost(db); }

namespace {
bool ConnectOnce(TMyDB &db, bool &connected, const StatusLine &status) {
  const auto &p = core::Settings.ParQelEvid;
  if (db.Connected() && LineLost(db)) db.Disconnect();
  if (!db.Connected()) {
    status(Tr("Connecting to server.."));
    QCoreApplication::processEvents();
    const core::TDbServer server = core::SplitDbServer(p.kQelEvidHostname);
    if (!db.Connect(core::ToCp1250(server.Host), server.Port, 30, core::ToCp1250(p.kQelEvidUzivatel),
                    core::ToCp1250(p.kQelEvidHeslo), true, core::ToCp1250(p.kQelEvidJmenoSQLDB)) ||
        !db.Connected()) {
      status(db.GetErrorText());
      connected = false;
      return false;
    }
  }
  connected = true;
  status(Tr("Connected"));
  if (!db.ExecQuery(SqlCharacterSet())) {
    status(db.GetErrorText());
    // Pressed again, the button connects anew (the client may have closed
    // the line itself when its pings went unanswered).
    if (LineLost(db) || !db.Connected()) {
      if (db.Connected()) db.Disconnect();
      connected = false;
    }
    return false;
  }
  status(QString::fromLatin1(SqlCharacterSet()));
  return true;
}
}  // namespace

bool ConnectCentralDb(TMyDB &db, bool &connected, const StatusLine &status) {
  // A line left open by an earlier press may have been dropped by the server
  // meanwhile; the character set, the press's first statement, finds that
  // out, and the press goes on over a new line.
  const bool wasOpen = db.Connected() && !LineLost(db);
  if (ConnectOnce(db, connected, status)) return true;
  if (!wasOpen || db.Left() || !CentralLineLost(db)) return false;
  return ConnectOnce(db, connected, status);
}

bool ReadCentralServerTime(TMyDB &db, qint64 &utc, const StatusLine &status) {
  status(Tr("Time findings.."));
  QList<QList<QByteArray>> rows;
  if (!SelectRows(db, SqlServerTime(), rows, status)) return false;
  utc = rows.isEmpty() ? 0 : core::TextToIntDef(rows.first().value(0), 0);
  status(QStringLiteral("UTC server : ") + UtcText(utc));
  return true;
}

bool CheckCentralServerTime(TMyDB &db, const StatusLine &status) {
  qint64 server = 0;
  if (!ReadCentralServerTime(db, server, status)) return false;
  const qint64 pc = QDateTime::currentSecsSinceEpoch();
  status(QStringLiteral("UTC PC      : ") + UtcText(pc));
  const QString question = ServerTimeQuestion(pc, server);
  if (question.isEmpty()) {
    status(QStringLiteral("Čas ok"));
    return true;
  }
  status(question);
  return core::AskYesNo(question);
}

QString UtcText(qint64 secs) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(t.date().year())
      .arg(t.date().month())
      .arg(t.date().day())
      .arg(t.time().hour())
      .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
      .arg(t.time().second(), 2, 10, QLatin1Char('0'));
}

network::TKestun *FindMainWindow() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *main = qobject_cast<network::TKestun *>(w)) return main;
  return nullptr;
}

}  // namespace maintenance
