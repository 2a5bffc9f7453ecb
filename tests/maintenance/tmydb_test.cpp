/*
 * Drives the MySQL client class against a real MariaDB server: opening connections in several host
 * forms, running statements, reading rows back and reporting errors. Each test starts from a
 * fixture that loads the client library and obtains the server, then opens its own client objects
 * with that server's host, port and credentials. A query runs first, its result is stored, and
 * rows are read either one at a time from the raw result or all together as text.
 */
#include "maintenance/tmydb.h"

#include <gtest/gtest.h>

#include "core/cp1250.h"
#include "maintenance/mariadbserver.h"

using namespace maintenance;

namespace {

class CentralDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadMySqlLibrary());
    // The fixture keeps only a pointer and never deletes the server. A fatal failure here makes
    // GoogleTest skip the test body, so the tests use server without a null check.
    server = testsupport::TestMariaDb();
    ASSERT_NE(server, nullptr) << "the test MariaDB server did not start";
  }
  QByteArray B(const QString &s) { return s.toUtf8(); }
  const testsupport::MariaDbServer *server = nullptr;
};

}  // namespace

TEST_F(CentralDb, ConnectsOverTcpAndSocketRunsStatementsAndFetchesRows) {
  TMyDB db;
  ASSERT_TRUE(db.Connect(B(server->host), server->port, 10, B(server->user), B(server->password), true,
                         B(server->db)))
      << db.GetErrorText().toStdString();
  // The table is left in place at the end, so a copy from an earlier run has to go before CREATE
  // can succeed.
  ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TABLE IF EXISTS T1")));
  ASSERT_TRUE(db.ExecQuery(QByteArray("CREATE TABLE T1 (ID INT, TXT VARCHAR(40))")));
  // Texts travel as Windows-1250 both ways.
  ASSERT_TRUE(db.ExecQuery(core::ToCp1250(QStringLiteral("INSERT INTO T1 VALUES (1,'Žluťoučký'),(2,NULL)"))));
  MYSQL_RES *r = nullptr;
  ASSERT_TRUE(db.ExecQuery(QByteArray("SELECT ID,TXT FROM T1 ORDER BY ID")));
  r = db.StoreResult();
  ASSERT_NE(r, nullptr);
  auto row = db.FetchRow(r);
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, (QList<QByteArray>{"1", core::ToCp1250(QStringLiteral("Žluťoučký"))}));
  row = db.FetchRow(r);
  ASSERT_TRUE(row);
  // The SQL NULL of row 2 comes back as an empty QByteArray. Qt compares null and empty byte
  // arrays as equal, so this does not tell the two apart.
  EXPECT_EQ(*row, (QList<QByteArray>{"2", QByteArray()}));
  // Both rows are consumed, so the third fetch gives the false value that ends a read loop.
  EXPECT_FALSE(db.FetchRow(r));
  db.FreeMyResult(r);
  // FreeMyResult also clears the caller's pointer, so the freed result can't be used again by
  // mistake.
  EXPECT_EQ(r, nullptr);

  // A failing statement leaves the server's text.
  EXPECT_FALSE(db.ExecQuery(QByteArray("SELECT * FROM NO_SUCH_TABLE")));
  EXPECT_TRUE(db.GetErrorText().contains(QStringLiteral("NO_SUCH_TABLE")));

  // "host:port" and the socket path reach the same server.
  TMyDB viaPort, viaSocket;
  // The port written in the host has to win over the 3306 passed beside it.
  EXPECT_TRUE(viaPort.Connect(B(server->host + u':' + QString::number(server->port)), 3306, 10,
                              B(server->user), B(server->password), false, B(server->db)));
  EXPECT_TRUE(viaSocket.Connect(B(server->socket), 3306, 10, B(server->user), B(server->password), false,
                                B(server->db)));
  QList<QStringList> rows;
  ASSERT_TRUE(viaSocket.ExecQuery(QStringLiteral("SELECT COUNT(*) FROM T1")));
  ASSERT_TRUE(viaSocket.StoreRows(rows));
  // The two rows were inserted through db, so counting them here shows that the socket leads to
  // the same database.
  EXPECT_EQ(rows, (QList<QStringList>{{QStringLiteral("2")}}));
}

TEST_F(CentralDb, FailuresGiveFalseAndNeverShowThePassword) {
  TMyDB db;
  const QByteArray wrong = "not-the-password-42";
  EXPECT_FALSE(db.Connect(B(server->host), server->port, 5, B(server->user), wrong, false, B(server->db)));
  EXPECT_FALSE(db.GetErrorText().isEmpty());
  EXPECT_FALSE(db.GetErrorText().contains(QString::fromLatin1(wrong)));
  EXPECT_FALSE(db.ExecQuery(QByteArray("SELECT 1")));
  // The credentials are right this time; a database that can't be selected is enough to make
  // Connect fail.
  EXPECT_FALSE(db.Connect(B(server->host), server->port, 5, B(server->user), B(server->password), false,
                          "no_such_database"));
  TMyDB never;
  // An object that was never connected still gives a readable error, and StoreResult gives null.
  EXPECT_EQ(never.GetErrorText(), QStringLiteral("MySQL server has gone away"));
  EXPECT_EQ(never.StoreResult(), nullptr);
}

TEST_F(CentralDb, AFailedConnectIsNotConnectedAndACorrectedOneIs) {
  struct Case {
    const char *name;
    QByteArray host;
    int port;
    QByteArray database;
  };
  // The first case fails before any server is reached, the second only once the server looks for
  // the database.
  const Case cases[] = {
      {"closed port", B(server->host), 1, B(server->db)},
      {"missing database", B(server->host), server->port, "no_such_database"},
  };
  for (const Case &c : cases) {
    TMyDB db;
    EXPECT_FALSE(db.Connect(c.host, c.port, 5, B(server->user), B(server->password), false, c.database))
        << c.name;
    EXPECT_FALSE(db.Connected()) << c.name;
    // Why it failed stays readable after the handle is gone.
    EXPECT_NE(db.GetErrorText(), QStringLiteral("MySQL server has gone away")) << c.name;
    EXPECT_FALSE(db.GetErrorText().isEmpty()) << c.name;
    // The corrected connection works on the same client.
    EXPECT_TRUE(db.Connect(B(server->host), server->port, 5, B(server->user), B(server->password), false,
                           B(server->db)))
        << c.name << db.GetErrorText().toStdString();
    EXPECT_TRUE(db.Connected()) << c.name;
    EXPECT_TRUE(db.ExecQuery(QByteArray("SELECT 1"))) << c.name;
  }
}

// "localhost" is the default host of every database setting; the library
// would take it for its local socket and ignore the port the user set.
TEST_F(CentralDb, LocalhostWithAPortIsReachedOnThatPort) {
  const QByteArray port = QByteArray::number(server->port);
  // In the last two rows 3306 is a decoy: the port inside the host text must be used.
  const struct {
    const char *what;
    QByteArray host;
    int port;
  } cases[] = {
      {"port given apart", "localhost", server->port},
      {"port in the host", "localhost:" + port, 3306},
      {"address in brackets", "[127.0.0.1]:" + port, 3306},
  };
  for (const auto &c : cases) {
    TMyDB db;
    EXPECT_TRUE(db.Connect(c.host, c.port, 10, B(server->user), B(server->password), false, B(server->db)))
        << c.what << ": " << db.GetErrorText().toStdString();
    QList<QStringList> rows;
    ASSERT_TRUE(db.ExecQuery(QStringLiteral("SELECT @@port"))) << c.what;
    ASSERT_TRUE(db.StoreRows(rows)) << c.what;
    // @@port is the answering server's own setting, so a match shows that the intended server was
    // reached.
    EXPECT_EQ(rows, (QList<QStringList>{{QString::fromLatin1(port)}})) << c.what;
  }
}
