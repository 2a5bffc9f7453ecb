/*
 * Loads the MariaDB client library at run time and checks the table of entry points bound from it.
 * Loading tries a list of file names in order; success makes MySql() return the table, and
 * unloading makes it null again. The loaded library is state of the whole process, so the fixture
 * unloads it before and after each test. The last test reaches the same state through the startup
 * modules instead of a direct call.
 */
#include "maintenance/mysqlclient.h"

#include <gtest/gtest.h>

#include "core/corelog.h"
#include "core/startup.h"
#include "support/logcapture.h"

using namespace maintenance;

namespace {

class MySqlClientLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    UnloadMySqlLibrary();
    testsupport::CaptureLog(log);
  }
  void TearDown() override {
    // The capturing writer fills the member log, so it is replaced before the fixture is
    // destroyed.
    core::SetLogWriter({});
    UnloadMySqlLibrary();
  }
  QStringList log;
};

}  // namespace

TEST_F(MySqlClientLibrary, TheInstalledClientIsLoadedAndEveryEntryPointWorks) {
  ASSERT_TRUE(LoadMySqlLibrary());
  EXPECT_EQ(MySqlLibraryName(), QStringLiteral("libmariadb.so.3"));
  const MySqlApi *api = MySql();
  ASSERT_NE(api, nullptr);
  for (auto fn :
       {reinterpret_cast<void *>(api->mysql_options), reinterpret_cast<void *>(api->mysql_real_connect),
        reinterpret_cast<void *>(api->mysql_select_db), reinterpret_cast<void *>(api->mysql_ping),
        reinterpret_cast<void *>(api->mysql_query), reinterpret_cast<void *>(api->mysql_store_result),
        reinterpret_cast<void *>(api->mysql_fetch_row), reinterpret_cast<void *>(api->mysql_free_result),
        reinterpret_cast<void *>(api->mysql_insert_id)})
    EXPECT_NE(fn, nullptr);
  // A real call through the bound entry points: a client that was never
  // connected reports no error yet, and a ping fails.
  MYSQL *m = api->mysql_init(nullptr);
  // Fatal, because the calls below would otherwise run on a null handle.
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(api->mysql_errno(m), 0u);
  EXPECT_STREQ(api->mysql_error(m), "");
  EXPECT_NE(api->mysql_ping(m), 0);
  EXPECT_NE(api->mysql_errno(m), 0u);
  api->mysql_close(m);
  EXPECT_TRUE(log.isEmpty());

  UnloadMySqlLibrary();
  EXPECT_EQ(MySql(), nullptr);
  EXPECT_TRUE(MySqlLibraryName().isEmpty());
}

TEST_F(MySqlClientLibrary, AMissingOrWrongLibraryIsLoggedAndTheProgramGoesOn) {
  EXPECT_FALSE(
      LoadMySqlLibrary({QStringLiteral("libquendrax-no-such-client.so.1"), QStringLiteral("libz.so.1")}));
  EXPECT_EQ(MySql(), nullptr);
  // Two failed names give one log entry that covers both; the size is asserted first because
  // log[0] is read next.
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("libquendrax-no-such-client.so.1")));
  // libz opens but has no mysql_init, so opening a file is not enough to count as loaded.
  EXPECT_TRUE(log[0].contains(QStringLiteral("libz.so.1 lacks mysql_init")));
  // The next name of the list is tried after a failing one.
  EXPECT_TRUE(LoadMySqlLibrary({QStringLiteral("libz.so.1"), QStringLiteral("libmariadb.so.3")}));
  EXPECT_EQ(MySqlLibraryName(), QStringLiteral("libmariadb.so.3"));
}

TEST_F(MySqlClientLibrary, RegisteredAsModulesEightAndNine) {
  // The module list is global: emptied first so that StartedModules() holds just these two, and
  // again at the end for later tests.
  core::ClearModules();
  RegisterStartupModules();
  core::InitializeModules();
  EXPECT_EQ(core::StartedModules(), QStringList({QStringLiteral("uMySQL"), QStringLiteral("uMyDB")}));
  EXPECT_NE(MySql(), nullptr);
  core::FinalizeModules();
  EXPECT_EQ(MySql(), nullptr);
  core::ClearModules();
  EXPECT_EQ(QString::fromUtf16(MyDbDateMin), QStringLiteral("1900-01-01 00:00:00"));
  EXPECT_EQ(QString::fromUtf16(MyDbDateMax), QStringLiteral("9999-12-31 00:00:00"));
}
