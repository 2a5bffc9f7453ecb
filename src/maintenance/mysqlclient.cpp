/*
 * Finds a MySQL client library at run time and offers its functions as a table of pointers, so the
 * program needs no link-time dependency on one. Loading tries the candidates in order and keeps
 * the first that opens with every wanted symbol. Handle, name and table sit in one static record,
 * and the handle alone decides whether a library counts as loaded.
 */
#include "maintenance/mysqlclient.h"

#include <dlfcn.h>

#include <QFile>

#include "core/corelog.h"
#include "core/startup.h"
#include "maintenance/tmydb.h"

namespace maintenance {

namespace {

struct Loaded {
  void *handle = nullptr;
  QString name;
  MySqlApi api;
};

Loaded &loaded() {
  static Loaded l;
  return l;
}

template <typename Fn>
bool bind(void *handle, Fn &slot, const char *symbol, QStringList &missing) {
  slot = reinterpret_cast<Fn>(::dlsym(handle, symbol));
  if (!slot) missing.append(QString::fromLatin1(symbol));
  return slot != nullptr;
}

bool bindAll(void *h, MySqlApi &api, QStringList &missing) {
// One token serves as both field and symbol name, so a field of MySqlApi must be spelt exactly as
// the library exports it. Binding goes on after a failure, so the log can list all the missing
// symbols.
#define QX_BIND(name) bind(h, api.name, #name, missing)
  QX_BIND(mysql_init);
  QX_BIND(mysql_options);
  QX_BIND(mysql_real_connect);
  QX_BIND(mysql_select_db);
  QX_BIND(mysql_ping);
  QX_BIND(mysql_query);
  QX_BIND(mysql_store_result);
  QX_BIND(mysql_fetch_row);
  QX_BIND(mysql_free_result);
  QX_BIND(mysql_insert_id);
  QX_BIND(mysql_errno);
  QX_BIND(mysql_error);
  QX_BIND(mysql_close);
  QX_BIND(mysql_num_fields);
  QX_BIND(mysql_fetch_lengths);
  QX_BIND(mysql_real_escape_string);
  QX_BIND(mysql_thread_id);
#undef QX_BIND
  return missing.isEmpty();
}

}  // namespace

QStringList DefaultMySqlLibraries() {
  return {QStringLiteral("libmariadb.so.3"),      QStringLiteral("libmysqlclient.so.21"),
          QStringLiteral("libmysqlclient.so.20"), QStringLiteral("libmysqlclient.so.18"),
          QStringLiteral("libmariadb.so"),        QStringLiteral("libmysqlclient.so")};
}

bool LoadMySqlLibrary(const QStringList &candidates) {
  Loaded &l = loaded();
  // A repeated call keeps the library already loaded and ignores its candidates.
  if (l.handle) return true;
  QStringList failures;
  for (const QString &name : candidates) {
    // RTLD_NOW makes unresolved references fail here, where the next candidate can still be tried,
    // not at a later call; RTLD_LOCAL keeps the client's symbols out of libraries loaded
    // afterwards.
    void *h = ::dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      failures.append(QString::fromLocal8Bit(::dlerror()));
      continue;
    }
    MySqlApi api;
    QStringList missing;
    if (!bindAll(h, api, missing)) {
      // A partly bound client would crash on its first missing call.
      failures.append(name + QStringLiteral(" lacks ") + missing.join(u", "));
      ::dlclose(h);
      continue;
    }
    l.handle = h;
    l.name = name;
    l.api = api;
    return true;
  }
  core::CoreLog(QStringLiteral("MySQL client library not loaded; the central database is unavailable (%1)")
                    .arg(failures.join(u"; ")));
  return false;
}

// While calls are under way this returns with nothing changed, so the library stays loaded and
// MySql() still gives its table.
void UnloadMySqlLibrary() {
  Loaded &l = loaded();
  if (!l.handle) return;
  // A call whose wait was given up may still run in the library's code.
  if (CentralDbCallsUnderWay() > 0) return;
  // The client keeps global state from its first use; it is released before
  // its code goes away.
  if (auto end = reinterpret_cast<void (*)()>(::dlsym(l.handle, "mysql_server_end"))) end();
  l.api = MySqlApi();
  ::dlclose(l.handle);
  l.handle = nullptr;
  l.name.clear();
}

// Null before a successful load and again after an unload, so callers must check the result.
const MySqlApi *MySql() { return loaded().handle ? &loaded().api : nullptr; }

QString MySqlLibraryName() { return loaded().name; }

void RegisterStartupModules() {
  core::RegisterModule(
      core::modMySQL, QStringLiteral("uMySQL"), [] { LoadMySqlLibrary(); }, &UnloadMySqlLibrary);
  // The date bounds are constants; the module has nothing left to do.
  core::RegisterModule(core::modMyDB, QStringLiteral("uMyDB"), {});
}

}  // namespace maintenance
