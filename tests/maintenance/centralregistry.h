#pragma once
// The central registry tables on the test MariaDB server, with two stations
// of network 1A2B, one of 0099 and three rows in table site.

#include <gtest/gtest.h>

#include <memory>

#include "core/cp1250.h"
#include "maintenance/mariadbserver.h"
#include "maintenance/mysqlclient.h"
#include "maintenance/stationstable.h"
#include "maintenance/tmydb.h"
#include "support/testwatchdog.h"

namespace centraltest {

inline void FillRegistry(maintenance::TMyDB &db) {
  using namespace Qt::StringLiterals;
  for (const char *q :
       {"DROP TABLE IF EXISTS parametry", "DROP TABLE IF EXISTS stanice", "DROP TABLE IF EXISTS synchro_log",
        "DROP TABLE IF EXISTS site", "CREATE TABLE parametry (ID INT, nazev VARCHAR(64), hodnota TEXT)",
        "CREATE TABLE stanice (ID INT AUTO_INCREMENT PRIMARY KEY)",
        "CREATE TABLE synchro_log (autor VARCHAR(40), kod INT, sit_cislo VARCHAR(10), "
        "sit_jmeno VARCHAR(64), popis VARCHAR(128), datum DATETIME)",
        "CREATE TABLE site (projekt VARCHAR(40), jmeno VARCHAR(40), cislo VARCHAR(10), "
        "povoleni VARCHAR(40), titul1 VARCHAR(40), kmitocet VARCHAR(20))"})
    ASSERT_TRUE(db.ExecQuery(QByteArray(q))) << q << db.GetErrorText().toStdString();
  ASSERT_TRUE(db.ExecQuery(core::ToCp1250(
      u"INSERT INTO parametry VALUES "
      "(7,'TIMESTAMP','2024-05-06 07:08:09'),(7,'ZM.NAZEV','Žďár'),(7,'ZM.ZKRATKA','ZD'),"
      "(7,'VF.ADR1','1A2BH'),(7,'VF.LADR1','5'),(7,'P3.RYCHLOST','9600'),(7,'ZP.ZARIZENI','Q'),"
      "(7,'ZP.JINE','no'),(7,'XX.Y','no'),"
      "(3,'TIMESTAMP','2023-01-01 00:00:00'),(3,'ZM.NAZEV','Three'),(3,'VF.ADR2','1A2BH'),"
      "(3,'VF.LADR2','1A2B'),"
      "(9,'ZM.NAZEV','Other'),(9,'VF.ADR1','0099H'),(9,'VF.LADR1','1A2BH')"_s)));
  ASSERT_TRUE(
      db.ExecQuery(QByteArray("INSERT INTO site VALUES ('Proj','Sit','1A2BH','ok','T1','F1'),"
                              "('Proj','SIT','4444H','','',''),('Alpha','Druha','0099','','',''),"
                              "('Beta','xTest','0055H','','','')")));
}

inline bool Connect(maintenance::TMyDB &db, const testsupport::MariaDbServer &s) {
  return db.Connect(s.host.toUtf8(), s.port, 10, s.user.toUtf8(), s.password.toUtf8(), false, s.db.toUtf8());
}

// The result rows of a query; none when it failed.
inline QList<QList<QByteArray>> Rows(maintenance::TMyDB &db, const char *query) {
  QList<QList<QByteArray>> rows;
  if (!db.ExecQuery(QByteArray(query))) return rows;
  maintenance::MYSQL_RES *r = db.StoreResult();
  while (auto row = db.FetchRow(r)) rows << *row;
  db.FreeMyResult(r);
  return rows;
}

// A fresh service-record table STATIONS; False with the server's text on failure.
inline bool CreateStationsTable(maintenance::TMyDB &db) {
  return db.ExecQuery(QByteArray("DROP TABLE IF EXISTS STATIONS")) && db.ExecQuery(CreateStationsStatement());
}

// The registry tables have fixed names and CTest runs tests in parallel:
// a test holds the server's named lock on its own connection while it uses
// them.
class RegistryLock {
 public:
  explicit RegistryLock(const testsupport::MariaDbServer &s) {
    // Its own connection waits as long as the lock may: a loaded machine
    // queues many tests behind it, longer than a statement's time-out. The
    // wait is not the test's own time. The lock goes with the connection,
    // also when the test's process ends.
    testsupport::WatchdogPause pause;
    if (!db_.Connect(s.host.toUtf8(), s.port, 280, s.user.toUtf8(), s.password.toUtf8(), false,
                     s.db.toUtf8()) ||
        !db_.ExecQuery(QByteArray("SELECT GET_LOCK('qx_central_registry', 270)")))
      return;
    maintenance::MYSQL_RES *r = db_.StoreResult();
    if (auto row = db_.FetchRow(r)) held_ = row->value(0) == "1";
    db_.FreeMyResult(r);
  }
  ~RegistryLock() {
    if (held_) db_.ExecQuery(QByteArray("DO RELEASE_LOCK('qx_central_registry')"));
  }
  bool Held() const { return held_; }

 private:
  maintenance::TMyDB db_;
  bool held_ = false;
};

// The client library, the test server, and the registry's lock held while
// the test runs: the start of every test of the shared tables.
class CentralServer {
 protected:
  void ReachServer() {
    ASSERT_TRUE(maintenance::LoadMySqlLibrary());
    server = testsupport::TestMariaDb();
    ASSERT_NE(server, nullptr);
    lock = std::make_unique<RegistryLock>(*server);
    ASSERT_TRUE(lock->Held());
  }

  const testsupport::MariaDbServer *server = nullptr;
  std::unique_ptr<RegistryLock> lock;
};

// What a test of the shared tables starts with, after Base's own start: the
// server reached, and a connection of the test's own.
template <class Base = ::testing::Test>
class CentralDbTest : public Base, protected CentralServer {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Base::SetUp());
    ASSERT_NO_FATAL_FAILURE(ReachServer());
    ASSERT_TRUE(Connect(db, *server)) << db.GetErrorText().toStdString();
  }

  maintenance::TMyDB db;
};

}  // namespace centraltest
