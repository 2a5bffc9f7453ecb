// Sending queued service records into a table STATIONS of 200,000 rows of
// about 2 KB, all of one station, on a private MariaDB server (its 16 MB
// buffer pool holds a small part of the table), per record: the transfer
// of records never sent before, against the plain insert alone and against
// the insert that stores nothing when a row holds the record's key, which
// reads the whole table; and records that may be stored already (a lost
// answer, a second copy), looked for without the key's index as before and
// by it, with the time the index takes to make once. Counter "per_record"
// (seconds) compares them. Skipped when no server starts.
#include <benchmark/benchmark.h>
#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "benchsmoke.h"
#include "maintenance/mariadbserver.h"
#include "maintenance/mysqlclient.h"
#include "maintenance/servicedata.h"
#include "maintenance/servicerecords.h"
#include "maintenance/stationstable.h"
#include "maintenance/tmydb.h"

using namespace maintenance;

namespace {

// A smoke run fills a small table: it only shows the benchmarks still work.
const int kRows = qxbench::SmokeOr(200000, 2000);
constexpr quint32 kSerial = 4194561;

TServiceCheckIn CheckIn(int n) {
  TServiceCheckIn d;
  d.VyrCislo = kSerial;
  d.Na[0] = 0x8001;
  d.Ia[0] = 7;
  d.Params.resize(1000);
  for (int i = 0; i < d.Params.size(); ++i) d.Params[i] = char((i * 31 + n) & 0xFF);
  d.StatAir = QByteArray(200, '\x11');
  d.StatPort = QByteArray(100, '\x22');
  d.Notes = QStringLiteral("record %1").arg(n);
  return d;
}

void Skip(benchmark::State &state, const QString &why) { state.SkipWithError(why.toStdString().c_str()); }

// The connected client of the benchmark's server, its table filled once;
// nullptr, the benchmark skipped with the reason, when there is none.
TMyDB *Database(benchmark::State &state) {
  static QString failed;
  static TMyDB *db = []() -> TMyDB * {
    if (!LoadMySqlLibrary()) {
      failed = QStringLiteral("no MySQL client library");
      return nullptr;
    }
    static const testsupport::MariaDbServer *server = testsupport::MariaDbIn(QStringLiteral("mariadb-bench"));
    auto client = std::make_unique<TMyDB>();
    if (!server || !client->Connect(server->host.toUtf8(), server->port, 600, server->user.toUtf8(),
                                    server->password.toUtf8(), false, server->db.toUtf8())) {
      failed = QStringLiteral("the MariaDB server did not start (tests/support/mariadb-server.sh)");
      return nullptr;
    }
    const QByteArray create = centraltest::CreateStationsStatement() + " ENGINE=InnoDB";
    const QByteArray columns = centraltest::StationsColumns();
    std::fprintf(stderr, "Filling STATIONS with %d rows...\n", kRows);
    bool ok = client->ExecQuery(QByteArray("DROP TABLE IF EXISTS STATIONS")) && client->ExecQuery(create);
    // Earlier records, each with a key of its own.
    const QByteArray seed =
        WithQueuedInsertKey(ServiceInsertStatement(CheckIn(0)), NewServiceQueueKey()).value_or("");
    // The server's statistics, recounted after rows change, take the table
    // for moments too.
    ok = ok && client->ExecQuery(QByteArray("ALTER TABLE STATIONS STATS_AUTO_RECALC=0"));
    ok = ok && client->ExecQuery(RebuildQueuedInsert(*client, seed).value_or(""));
    for (int rows = 1; ok && rows < kRows; rows *= 2) {
      ok = client->ExecQuery("INSERT INTO STATIONS (" + columns + ") SELECT " + columns +
                             " FROM STATIONS LIMIT " + QByteArray::number(std::min(rows, kRows - rows)));
    }
    if (!ok) {
      failed = client->GetErrorText();
      return nullptr;
    }
    return client.release();
  }();
  if (!db) Skip(state, failed);
  return db;
}

// Waits until InnoDB's purge of the rows the earlier benchmarks changed is
// done: while it runs it holds the table for moments, and the index, made
// without waiting for the table, would be given up (as the program does, to
// try again on its next transfer). Only the server's owner
// (over its socket) may wait for it.
bool PurgeDone(benchmark::State &state) {
  static const testsupport::MariaDbServer *server = testsupport::MariaDbIn(QStringLiteral("mariadb-bench"));
  const passwd *pw = getpwuid(geteuid());
  TMyDB owner;
  if (!server || !pw ||
      !owner.Connect(server->socket.toUtf8(), 0, 600, pw->pw_name, "", false, server->db.toUtf8()) ||
      !owner.ExecQuery(QByteArray("SET GLOBAL innodb_max_purge_lag_wait = 0"))) {
    Skip(state, QStringLiteral("purge not awaited: ") + owner.GetErrorText());
    return false;
  }
  return true;
}

// A record never sent, with its key as a transfer gives it.
QByteArray Keyed(int n) {
  return WithQueuedInsertKey(ServiceInsertStatement(CheckIn(n)), NewServiceQueueKey()).value_or("");
}

void Report(benchmark::State &state, int perIteration) {
  state.SetItemsProcessed(state.iterations() * perIteration);
  state.counters["per_record"] = benchmark::Counter(
      double(state.iterations() * perIteration), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The insert of the record alone, as the program writes it.
void BM_PlainInsert(benchmark::State &state) {
  TMyDB *db = Database(state);
  if (!db) return;
  const int records = int(state.range(0));
  int n = 1;
  for (auto _ : state) {
    for (int i = 0; i < records; ++i)
      if (!db->ExecQuery(RebuildQueuedInsert(*db, Keyed(n++)).value_or("")))
        return Skip(state, db->GetErrorText());
  }
  Report(state, records);
}

// A queue of records never sent, as the program queues them, transferred:
// taken off the file under their locks, inserted, the file removed.
void BM_TransferNeverSent(benchmark::State &state) {
  TMyDB *db = Database(state);
  if (!db) return;
  const int records = int(state.range(0));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("SERVICE_SQL.Ofl"));
  int n = 1;
  for (auto _ : state) {
    state.PauseTiming();
    QByteArray queue;
    for (int i = 0; i < records; ++i)
      queue += ServiceQueueEntry(QueuedServiceStatement(ServiceInsertStatement(CheckIn(n++))));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(queue) != queue.size())
      return state.SkipWithError("queue not written");
    f.close();
    state.ResumeTiming();
    const TTransferResult r = TransferServiceQueue(*db, true, file, [](const QString &) {});
    if (r.Sent != records) return state.SkipWithError("not every record was stored");
  }
  Report(state, records);
}

// The insert that stores nothing when a row holds the record's key: its
// condition reads every row of the table.
void BM_InsertUnlessKeyStored(benchmark::State &state) {
  TMyDB *db = Database(state);
  if (!db) return;
  const int records = int(state.range(0));
  int n = 1;
  for (auto _ : state) {
    for (int i = 0; i < records; ++i) {
      const int m = n++;
      const QByteArray keyed = Keyed(m);
      const QByteArray insert = RebuildQueuedInsert(*db, keyed).value_or("");
      // The condition reads the header of PARAMS up to the key.
      const QByteArray key = QueuedInsertKey(keyed);
      const QByteArray params = ServiceBlobWithContentId(EncodeServiceBlob(CheckIn(m).Params, "PARAMS"), key);
      const QByteArray head = params.left(params.indexOf(key) + key.size() + 1);
      const qsizetype values = insert.indexOf(" VALUES (");
      const QByteArray once = insert.left(values) + " SELECT " + insert.mid(values + 9).chopped(1) +
                              " FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM STATIONS WHERE UNI_ADDR = " +
                              QByteArray::number(kSerial) + " AND LEFT(PARAMS, " +
                              QByteArray::number(head.size()) + ") = " + db->Quote(head) + ")";
      if (!db->ExecQuery(once)) return Skip(state, db->GetErrorText());
    }
  }
  Report(state, records);
}

// A record that may be stored already looked for by a scan, as before the
// key's index.
void BM_LookupWithoutIndex(benchmark::State &state) {
  TMyDB *db = Database(state);
  if (!db) return;
  if (!db->ExecQuery(QByteArray("ALTER TABLE STATIONS DROP INDEX IF EXISTS QX_SERVICE_KEY")))
    return Skip(state, db->GetErrorText());
  const int records = int(state.range(0));
  int n = 1;
  for (auto _ : state) {
    for (int i = 0; i < records; ++i) {
      const QByteArray lookup = QueuedInsertLookup(*db, Keyed(n++)).value_or("");
      if (!db->ExecQuery(lookup)) return Skip(state, db->GetErrorText());
      MYSQL_RES *result = db->StoreResult();
      db->FreeMyResult(result);
    }
  }
  Report(state, records);
}

// The key's index made on the full table, once.
void BM_MakeKeyIndex(benchmark::State &state) {
  TMyDB *db = Database(state);
  if (!db) return;
  for (auto _ : state) {
    state.PauseTiming();
    const bool dropped =
        db->ExecQuery(QByteArray("ALTER TABLE STATIONS DROP INDEX IF EXISTS QX_SERVICE_KEY"));
    if (!PurgeDone(state)) return;
    state.ResumeTiming();
    QString why;
    if (!dropped || !EnsureServiceKeyIndex(*db, &why)) return Skip(state, why);
  }
}

// A queue of records that may be stored already (keyed, not marked as never
// sent), half of them stored, transferred with the key's index.
void BM_TransferMayBeStored(benchmark::State &state) {
  TMyDB *db = Database(state);
  if (!db) return;
  if (!PurgeDone(state)) return;
  QString why;
  if (!EnsureServiceKeyIndex(*db, &why)) return Skip(state, why);
  const int records = int(state.range(0));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("SERVICE_SQL.Ofl"));
  int n = 1;
  for (auto _ : state) {
    state.PauseTiming();
    QByteArray queue;
    for (int i = 0; i < records; ++i) {
      const QByteArray keyed = Keyed(n++);
      if (i % 2 == 0 && !db->ExecQuery(RebuildQueuedInsert(*db, keyed).value_or("")))
        return Skip(state, db->GetErrorText());
      queue += ServiceQueueEntry(keyed);
    }
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(queue) != queue.size())
      return state.SkipWithError("queue not written");
    f.close();
    state.ResumeTiming();
    const TTransferResult r = TransferServiceQueue(*db, true, file, [](const QString &) {});
    if (r.Sent != records) return state.SkipWithError("not every record was stored");
  }
  Report(state, records);
}

}  // namespace

BENCHMARK(BM_PlainInsert)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferNeverSent)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertUnlessKeyStored)->Arg(3)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupWithoutIndex)->Arg(3)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeKeyIndex)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferMayBeStored)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);
