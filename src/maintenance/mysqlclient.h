#pragma once
// The MySQL client library, loaded at start-up by file name with its entry
// points bound by name. Without the library the program runs on; the central
// database is then unavailable.

#include <QString>
#include <QStringList>

namespace maintenance {

// The client's own handle types, used only through pointers.
struct MYSQL;
struct MYSQL_RES;
using MYSQL_ROW = char **;

// The entry points the central database access uses.
struct MySqlApi {
  MYSQL *(*mysql_init)(MYSQL *) = nullptr;
  int (*mysql_options)(MYSQL *, int option, const void *arg) = nullptr;
  MYSQL *(*mysql_real_connect)(MYSQL *, const char *host, const char *user, const char *passwd,
                               const char *db, unsigned int port, const char *unixSocket,
                               unsigned long clientFlag) = nullptr;
  int (*mysql_select_db)(MYSQL *, const char *db) = nullptr;
  int (*mysql_ping)(MYSQL *) = nullptr;
  int (*mysql_query)(MYSQL *, const char *query) = nullptr;
  MYSQL_RES *(*mysql_store_result)(MYSQL *) = nullptr;
  MYSQL_ROW (*mysql_fetch_row)(MYSQL_RES *) = nullptr;
  void (*mysql_free_result)(MYSQL_RES *) = nullptr;
  unsigned long long (*mysql_insert_id)(MYSQL *) = nullptr;
  unsigned int (*mysql_errno)(MYSQL *) = nullptr;
  const char *(*mysql_error)(MYSQL *) = nullptr;
  void (*mysql_close)(MYSQL *) = nullptr;
  unsigned int (*mysql_num_fields)(MYSQL_RES *) = nullptr;
  unsigned long *(*mysql_fetch_lengths)(MYSQL_RES *) = nullptr;
  unsigned long (*mysql_real_escape_string)(MYSQL *, char *to, const char *from,
                                            unsigned long length) = nullptr;
  unsigned long (*mysql_thread_id)(MYSQL *) = nullptr;
};

// File names tried in order.
QStringList DefaultMySqlLibraries();

// Loads the first library of the list that opens and has every entry point.
// False (logged) when none does. A library already loaded stays.
bool LoadMySqlLibrary(const QStringList &candidates = DefaultMySqlLibraries());
void UnloadMySqlLibrary();

// The bound entry points, nullptr while no library is loaded.
const MySqlApi *MySql();
// File name of the loaded library, empty when none.
QString MySqlLibraryName();

// Date bounds of the central database.
inline constexpr char16_t MyDbDateMin[] = u"1900-01-01 00:00:00";
inline constexpr char16_t MyDbDateMax[] = u"9999-12-31 00:00:00";

// Registers the start-up modules of this subsystem (the client library and
// the central database bounds).
void RegisterStartupModules();

}  // namespace maintenance
