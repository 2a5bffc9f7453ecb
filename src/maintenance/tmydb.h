#pragma once
// Access to the central MySQL database through the client library loaded at
// start-up (mysqlclient.h). Texts travel as Windows-1250. Passwords are
// never logged.

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/centraldb.h"
#include "maintenance/mysqlclient.h"

namespace maintenance {

class TMyDB : public core::CentralDbClient {
 public:
  TMyDB();
  ~TMyDB() override;
  TMyDB(const TMyDB &) = delete;
  TMyDB &operator=(const TMyDB &) = delete;

  // Disconnects when connected, connects (compressed when MyComp) and
  // selects the database. MyTout in seconds. A host of the form
  // "name:port" or "[address]:port" overrides MyPort; a port is reached
  // over TCP, "localhost" too. A host that is a path names the server's
  // local socket. False on any failure, without a message; the client is
  // then not connected and GetErrorText tells why.
  bool Connect(const QByteArray &myHost, int myPort, int myTout, const QByteArray &myUser,
               const QByteArray &myPass, bool myComp, const QByteArray &myDbName);
  void Disconnect();
  // Connects with the parameters of `other`'s last Connect: a second
  // session to the same server and database.
  bool ConnectLike(const TMyDB &other);
  // The client's number of the last error (2006 and 2013: the connection
  // was lost); 0 when none.
  unsigned int LastErrorNumber();
  // True only after a successful Connect (the database selected).
  bool Connected() const { return mysql_ != nullptr; }
  // The time-out of the last Connect in seconds: no answer is waited for
  // longer.
  int Timeout() const { return last_.tout; }

  // Pings the server up to five times until it answers, then runs Query.
  // When none is answered the client is disconnected (GetErrorText tells
  // why).
  bool ExecQuery(const QByteArray &query);
  // The text as a quoted string literal for this connection's server,
  // escaped by the client library, which follows the server's mode (quotes
  // doubled under NO_BACKSLASH_ESCAPES). Without a connection a
  // hexadecimal literal, which every mode reads alike.
  QByteArray Quote(const QByteArray &text);
  MYSQL_RES *StoreResult();
  // The next row as column texts (a NULL column as an empty text); none at
  // the end.
  std::optional<QList<QByteArray>> FetchRow(MYSQL_RES *result);
  void FreeMyResult(MYSQL_RES *&result);
  // The AUTO_INCREMENT value of the last INSERT; 0 when unknown or beyond
  // 32 bits.
  quint32 GetLastInsertID();
  // The last error of the client; "MySQL server has gone away" when even
  // that is unavailable.
  QString GetErrorText() override;

  // The last call's wait was given up: the window that waited was left, or
  // the operator ended the wait window shown meanwhile (Enter, Esc, its
  // close box). The client is then
  // not connected and nothing is to be reported.
  bool Left() const { return left_; }

  // The core's view of the client.
  bool Connect(const QString &host, int port, int timeoutSeconds, const QString &user,
               const QString &password, bool compress, const QString &database) override;
  bool ExecQuery(const QString &query) override;
  bool StoreRows(QList<QStringList> &rows) override;

  // One call to the server, which may run on a thread of its own.
  struct TCall;

 private:
  bool failed();
  // Inside a window's wait (core::WindowWait) runs Work (which talks to the
  // server) on a thread of its own while this thread's events are
  // processed; elsewhere it runs in place. The wait ends at once when the
  // window is left or the operator ends the wait window: the call then
  // finishes alone and closes its handle, and null is returned. A statement
  // that changes data and was under way is killed on the server over a
  // second session; the program log tells it was not stored, or, when the
  // server carried it out all the same, the user is told it was stored.
  std::shared_ptr<TCall> run(const std::function<void(TCall &)> &work, const QByteArray &statement = {});

  MYSQL *mysql_ = nullptr;
  bool busy_ = false;  // a call's wait is under way: no second call meanwhile
  bool left_ = false;
  QString failText_;  // why the last Connect failed
  struct Params {
    QByteArray host, user, pass, db;
    int port = 0, tout = 0;
    bool comp = false;
  } last_;
};

// Calls running on threads of their own; one whose wait was given up runs
// on until its server answers or its time-out ends it.
int CentralDbCallsUnderWay();
// Counts a thread of the caller's own that uses the client, for as long as
// it lives: the library stays loaded until such a thread has ended.
class CentralDbCallUnderWay {
 public:
  CentralDbCallUnderWay();
  ~CentralDbCallUnderWay();
  CentralDbCallUnderWay(const CentralDbCallUnderWay &) = delete;
  CentralDbCallUnderWay &operator=(const CentralDbCallUnderWay &) = delete;
};

// Lets the core's windows make central database clients.
void InstallCentralDb();

}  // namespace maintenance
