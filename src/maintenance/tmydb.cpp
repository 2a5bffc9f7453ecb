#include "maintenance/tmydb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/waits.h"

namespace maintenance {

namespace {

// Option numbers of the client library's mysql_options.
enum : int {
  kOptConnectTimeout = 0,
  kOptCompress = 1,
  kOptSetCharsetName = 7,
  kOptProtocol = 9,
  kOptReadTimeout = 11,
  kOptWriteTimeout = 12,
};

// The client library's protocol for kOptProtocol.
constexpr unsigned int kProtocolTcp = 1;

std::atomic<int> callsUnderWay{0};

// Where a host text of the settings leads: a local socket, or a host and a
// port over TCP.
struct ServerAddress {
  QByteArray host, socket;
  unsigned int port = 0;
};

ServerAddress AddressOf(const QByteArray &myHost, int myPort) {
  ServerAddress a;
  a.host = myHost.trimmed();
  a.port = unsigned(qMax(0, myPort));
  if (a.host.startsWith('/')) {
    a.socket = a.host;
    a.host = "localhost";
  } else {
    const core::TDbServer server = core::SplitDbServer(core::FromCp1250(a.host));
    a.host = core::ToCp1250(server.Host);
    if (server.PortGiven) a.port = unsigned(server.Port);
  }
  return a;
}

// A fresh handle with the session's options; null when the library fails.
MYSQL *NewHandle(const MySqlApi *api, const ServerAddress &a, int myTout, bool myComp) {
  MYSQL *h = api->mysql_init(nullptr);
  if (!h) return nullptr;
  const unsigned int timeout = unsigned(qMax(1, myTout));
  api->mysql_options(h, kOptConnectTimeout, &timeout);
  api->mysql_options(h, kOptReadTimeout, &timeout);
  api->mysql_options(h, kOptWriteTimeout, &timeout);
  api->mysql_options(h, kOptSetCharsetName, "cp1250");
  if (myComp) api->mysql_options(h, kOptCompress, nullptr);
  // The library takes "localhost" for its local socket and ignores the
  // port; a port asks for the server that listens on it.
  if (a.socket.isEmpty() && a.port != 0) api->mysql_options(h, kOptProtocol, &kProtocolTcp);
  return h;
}

QByteArray FirstWord(const QByteArray &statement) {
  QByteArray s = statement.trimmed();
  while (s.startsWith('(')) s = s.mid(1).trimmed();
  qsizetype end = 0;
  while (end < s.size() && std::isalpha(static_cast<unsigned char>(s[end]))) ++end;
  return s.left(end).toUpper();
}

// Taking or giving back table locks stores nothing; a lock request left
// waiting is still called off, so that it holds no place in the queue.
bool TakesLocks(const QByteArray &statement) {
  const QByteArray word = FirstWord(statement);
  return word == "LOCK" || word == "UNLOCK";
}

// Statements other than those that only read, set the session, lock, open
// or undo a transaction, or end another session's statement.
bool ChangesData(const QByteArray &statement) {
  const QByteArray word = FirstWord(statement);
  for (const char *read : {"SELECT", "SHOW", "DESC", "DESCRIBE", "EXPLAIN", "SET", "USE", "START", "BEGIN",
                           "ROLLBACK", "DO", "KILL"})
    if (word == read) return false;
  return !word.isEmpty() && !TakesLocks(statement);
}

// The statement's first words, for the log: its values may hold personal
// data or PINs.
QString StatementHead(const QByteArray &statement) {
  const QList<QByteArray> words = statement.simplified().split(' ');
  return core::FromCp1250(words.mid(0, 3).join(' '));
}

}  // namespace

struct TMyDB::TCall {
  std::mutex m;
  bool done = false;
  bool left = false;           // its wait was given up: the call cleans up alone
  bool sent = false;           // the statement has gone to the server
  QEventLoop *loop = nullptr;  // the wait, while it waits
  const MySqlApi *api = nullptr;
  MYSQL *handle = nullptr;
  MYSQL_RES *result = nullptr;
  bool ok = false;
  bool lost = false;  // no ping was answered: the session is gone
  QByteArray statement;
  bool write = false;
  bool locks = false;
  unsigned long sessionId = 0;  // the server's id of the handle's session
  // Under the lock: false once the wait was given up, and the statement is
  // then not sent.
  bool Send() {
    const std::lock_guard<std::mutex> lock(m);
    if (left) return false;
    sent = true;
    return true;
  }
};

int CentralDbCallsUnderWay() { return callsUnderWay.load(); }
CentralDbCallUnderWay::CentralDbCallUnderWay() { ++callsUnderWay; }
CentralDbCallUnderWay::~CentralDbCallUnderWay() { --callsUnderWay; }

namespace {

// Tells on the user-interface thread what became of a statement changing
// data whose wait was given up.
void ReportLeftWrite(const QByteArray &statement, bool stored) {
  QCoreApplication *app = QCoreApplication::instance();
  if (!app) return;
  const QString head = StatementHead(statement);
  QMetaObject::invokeMethod(
      app,
      [head, stored] {
        if (stored) {
          const QString text = core::Tr(
              "The data sent to the central database before the window was left "
              "have been stored after all.");
          core::CoreLog(text + QStringLiteral(" (") + head + u')');
          core::ShowWarning(text);
        } else {
          core::CoreLog(
              core::Tr(
                  "The data sent to the central database before the window was left have not been stored.") +
              QStringLiteral(" (") + head + u')');
        }
      },
      Qt::QueuedConnection);
}

// Kills the call's statement over a session of its own, again while the
// call runs on (the statement may reach the server after the first kill),
// for at most the client's time-out.
void KillLeftStatement(std::shared_ptr<TMyDB::TCall> call, const QByteArray &myHost, int myPort, int myTout,
                       const QByteArray &user, const QByteArray &pass) {
  const MySqlApi *api = call->api;
  const ServerAddress a = AddressOf(myHost, myPort);
  MYSQL *h = NewHandle(api, a, myTout, false);
  if (!h) return;
  if (api->mysql_real_connect(h, a.host.constData(), user.constData(), pass.constData(), nullptr, a.port,
                              a.socket.isEmpty() ? nullptr : a.socket.constData(), 0)) {
    const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(call->sessionId));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      api->mysql_query(h, kill.constData());
      {
        const std::lock_guard<std::mutex> lock(call->m);
        if (call->done) break;
      }
      if (clock.elapsed() > qint64(qMax(1, myTout)) * 1000) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  api->mysql_close(h);
}

}  // namespace

std::shared_ptr<TMyDB::TCall> TMyDB::run(const std::function<void(TCall &)> &work,
                                         const QByteArray &statement) {
  auto call = std::make_shared<TCall>();
  call->api = MySql();
  call->handle = mysql_;
  call->statement = statement;
  call->write = ChangesData(statement);
  call->locks = TakesLocks(statement);
  left_ = false;
  QCoreApplication *app = QCoreApplication::instance();
  // Only a window's wait can be given up; other callers wait in place.
  if (!app || QThread::currentThread() != app->thread() || !core::WindowWaitUnderWay()) {
    work(*call);
    return call;
  }
  const bool abortedBefore = core::WaitAborted;
  auto giveUp = [this] {
    mysql_ = nullptr;
    left_ = true;
    failText_ = QStringLiteral("The wait for the server was given up");
    return nullptr;
  };
  // A wait left already sends nothing; a call under way keeps the handle.
  if (core::WaitLeft() || busy_) {
    if (busy_) return nullptr;
    Disconnect();
    return giveUp();
  }
  // Enter in the wait window ends the wait under way, as the station
  // requests' waits do; an earlier wait's Enter does not end this one.
  core::WaitEndedByUser = false;
  busy_ = true;
  QEventLoop loop;
  call->loop = &loop;
  ++callsUnderWay;
  if ((call->write || call->locks) && call->handle)
    call->sessionId = call->api->mysql_thread_id(call->handle);
  std::thread([call, work] {
    work(*call);
    const std::lock_guard<std::mutex> lock(call->m);
    call->done = true;
    if (call->left) {
      if (call->result) call->api->mysql_free_result(call->result);
      if (call->handle) call->api->mysql_close(call->handle);
      if (call->write && call->sent) ReportLeftWrite(call->statement, call->ok);
    } else if (call->loop) {
      QMetaObject::invokeMethod(call->loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    --callsUnderWay;
  }).detach();
  // The way out of the window that waits is seen as soon as it is taken.
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
    if (core::WaitLeft() || (!abortedBefore && core::WaitAborted) || core::WaitEndedByUser) loop.quit();
  });
  watch.start();
  loop.exec();
  watch.stop();
  std::unique_lock<std::mutex> lock(call->m);
  call->loop = nullptr;
  busy_ = false;
  if (call->done) return call;
  call->left = true;
  const bool kill = (call->write || call->locks) && call->sent && call->sessionId != 0;
  lock.unlock();
  if (kill) {
    ++callsUnderWay;
    std::thread([call, p = last_] {
      KillLeftStatement(call, p.host, p.port, p.tout, p.user, p.pass);
      --callsUnderWay;
    }).detach();
  }
  return giveUp();
}

TMyDB::TMyDB() = default;

TMyDB::~TMyDB() { Disconnect(); }

void TMyDB::Disconnect() {
  if (mysql_ && MySql()) MySql()->mysql_close(mysql_);
  mysql_ = nullptr;
  failText_.clear();
}

bool TMyDB::failed() {
  // The error text outlives the handle, which is closed: a failed client is
  // not connected, and the next Connect starts afresh.
  const QString text = GetErrorText();
  Disconnect();
  failText_ = text;
  return false;
}

bool TMyDB::Connect(const QByteArray &myHost, int myPort, int myTout, const QByteArray &myUser,
                    const QByteArray &myPass, bool myComp, const QByteArray &myDbName) {
  Disconnect();
  last_ = {myHost, myUser, myPass, myDbName, myPort, myTout, myComp};
  const MySqlApi *api = MySql();
  if (!api) return false;
  const ServerAddress a = AddressOf(myHost, myPort);
  mysql_ = NewHandle(api, a, myTout, myComp);
  if (!mysql_) {
    failText_ = QStringLiteral("MySQL client could not be initialised");
    return false;
  }
  // The call may outlive this function: it holds copies of what it sends.
  const auto call = run([host = a.host, socket = a.socket, port = a.port, user = myUser, pass = myPass,
                         dbName = myDbName](TCall &c) {
    c.ok = c.api->mysql_real_connect(c.handle, host.constData(), user.constData(), pass.constData(), nullptr,
                                     port, socket.isEmpty() ? nullptr : socket.constData(), 0) &&
           c.api->mysql_select_db(c.handle, dbName.constData()) == 0;
  });
  if (!call) return false;
  return call->ok || failed();
}

bool TMyDB::ConnectLike(const TMyDB &other) {
  const Params p = other.last_;
  return Connect(p.host, p.port, p.tout, p.user, p.pass, p.comp, p.db);
}

unsigned int TMyDB::LastErrorNumber() {
  const MySqlApi *api = MySql();
  return api && mysql_ ? api->mysql_errno(mysql_) : 0;
}

bool TMyDB::ExecQuery(const QByteArray &query) {
  const MySqlApi *api = MySql();
  if (!api || !mysql_) return false;
  const auto call = run(
      [query](TCall &c) {
        bool alive = false;
        for (int i = 0; i < 5 && !alive; ++i) alive = c.api->mysql_ping(c.handle) == 0;
        c.lost = !alive;
        c.ok = alive && c.Send() && c.api->mysql_query(c.handle, query.constData()) == 0;
      },
      query);
  // A session the server dropped (restarted, timed out, killed) never comes
  // back: the client is no longer connected, so the next Connect starts a
  // new one instead of reporting "Connected" over a dead line.
  if (call && call->lost) return failed();
  return call && call->ok;
}

QByteArray TMyDB::Quote(const QByteArray &text) {
  const MySqlApi *api = MySql();
  if (!api || !mysql_) return "X'" + text.toHex() + "'";
  QByteArray out(text.size() * 2 + 1, '\0');
  const unsigned long n = api->mysql_real_escape_string(mysql_, out.data(), text.constData(),
                                                        static_cast<unsigned long>(text.size()));
  if (n == static_cast<unsigned long>(-1)) return "X'" + text.toHex() + "'";
  out.truncate(qsizetype(n));
  return '\'' + out + '\'';
}

MYSQL_RES *TMyDB::StoreResult() {
  const MySqlApi *api = MySql();
  if (!api || !mysql_) return nullptr;
  const auto call = run([](TCall &c) { c.result = c.api->mysql_store_result(c.handle); });
  return call ? call->result : nullptr;
}

std::optional<QList<QByteArray>> TMyDB::FetchRow(MYSQL_RES *result) {
  const MySqlApi *api = MySql();
  if (!api || !result) return std::nullopt;
  MYSQL_ROW row = api->mysql_fetch_row(result);
  if (!row) return std::nullopt;
  const unsigned int n = api->mysql_num_fields(result);
  const unsigned long *lengths = api->mysql_fetch_lengths(result);
  QList<QByteArray> cols;
  cols.reserve(n);
  for (unsigned int i = 0; i < n; ++i)
    cols << (row[i] ? QByteArray(row[i], lengths ? qsizetype(lengths[i]) : qsizetype(std::strlen(row[i])))
                    : QByteArray());
  return cols;
}

void TMyDB::FreeMyResult(MYSQL_RES *&result) {
  if (result && MySql()) MySql()->mysql_free_result(result);
  result = nullptr;
}

quint32 TMyDB::GetLastInsertID() {
  const MySqlApi *api = MySql();
  if (!api || !mysql_) return 0;
  const unsigned long long id = api->mysql_insert_id(mysql_);
  return id > 0xFFFFFFFFULL ? 0 : static_cast<quint32>(id);
}

QString TMyDB::GetErrorText() {
  const MySqlApi *api = MySql();
  if (!mysql_ && !failText_.isEmpty()) return failText_;
  if (!api || !mysql_) return QStringLiteral("MySQL server has gone away");
  const char *e = api->mysql_error(mysql_);
  if (!e) return QStringLiteral("MySQL server has gone away");
  return core::FromCp1250(QByteArray(e));
}

bool TMyDB::Connect(const QString &host, int port, int timeoutSeconds, const QString &user,
                    const QString &password, bool compress, const QString &database) {
  return Connect(core::ToCp1250(host), port, timeoutSeconds, core::ToCp1250(user), core::ToCp1250(password),
                 compress, core::ToCp1250(database));
}

bool TMyDB::ExecQuery(const QString &query) { return ExecQuery(core::ToCp1250(query)); }

bool TMyDB::StoreRows(QList<QStringList> &rows) {
  rows.clear();
  MYSQL_RES *result = StoreResult();
  if (!result) return false;
  while (auto row = FetchRow(result)) {
    QStringList r;
    for (const QByteArray &c : *row) r << core::FromCp1250(c);
    rows << r;
  }
  FreeMyResult(result);
  return true;
}

void InstallCentralDb() {
  core::SetCentralDbFactory([] { return std::make_unique<TMyDB>(); });
}

}  // namespace maintenance
