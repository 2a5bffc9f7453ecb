#include "maintenance/tmydb.h"

#include <cstring>

#include "core/cp1250.h"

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

}  // namespace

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
  QByteArray host = myHost.trimmed();
  QByteArray socket;
  unsigned int port = unsigned(qMax(0, myPort));
  if (host.startsWith('/')) {
    socket = host;
    host = "localhost";
  } else {
    const core::TDbServer server = core::SplitDbServer(core::FromCp1250(host));
    host = core::ToCp1250(server.Host);
    if (server.PortGiven) port = unsigned(server.Port);
  }
  mysql_ = api->mysql_init(nullptr);
  if (!mysql_) {
    failText_ = QStringLiteral("MySQL client could not be initialised");
    return false;
  }
  const unsigned int timeout = unsigned(qMax(1, myTout));
  api->mysql_options(mysql_, kOptConnectTimeout, &timeout);
  api->mysql_options(mysql_, kOptReadTimeout, &timeout);
  api->mysql_options(mysql_, kOptWriteTimeout, &timeout);
  api->mysql_options(mysql_, kOptSetCharsetName, "cp1250");
  if (myComp) api->mysql_options(mysql_, kOptCompress, nullptr);
  // The library takes "localhost" for its local socket and ignores the
  // port; a port asks for the server that listens on it.
  if (socket.isEmpty() && port != 0) api->mysql_options(mysql_, kOptProtocol, &kProtocolTcp);
  if (!api->mysql_real_connect(mysql_, host.constData(), myUser.constData(), myPass.constData(), nullptr,
                               port, socket.isEmpty() ? nullptr : socket.constData(), 0))
    return failed();
  if (api->mysql_select_db(mysql_, myDbName.constData()) != 0) return failed();
  return true;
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
  bool alive = false;
  for (int i = 0; i < 5 && !alive; ++i) alive = api->mysql_ping(mysql_) == 0;
  if (!alive) return false;
  return api->mysql_query(mysql_, query.constData()) == 0;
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
  return api->mysql_store_result(mysql_);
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
