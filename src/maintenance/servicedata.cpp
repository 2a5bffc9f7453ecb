#include "maintenance/servicedata.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "core/translate.h"
#include "maintenance/servicerecords.h"
#include "maintenance/tmydb.h"
#include "network/tdbxml.h"

namespace maintenance {

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

QByteArray EncodeServiceBlob(const QByteArray &data, const QByteArray &name) {
  QByteArray out = "MIME-Version: 1.0\r\nContent-Type: application/octet-stream; name=\"" + name +
                   "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
                   name + "\"\r\n\r\n";
  out += data.toBase64(QByteArray::OmitTrailingEquals);
  return out;
}

QByteArray DecodeServiceBlob(const QByteArray &text) {
  qsizetype start = text.indexOf("\r\n\r\n");
  start = start < 0 ? 0 : start + 4;
  QByteArray out;
  quint32 bits = 0;
  int count = 0;
  for (qsizetype i = start; i < text.size() && out.size() < MaxServiceBlob; ++i) {
    const char *at = text[i] ? std::strchr(Alphabet, text[i]) : nullptr;
    bits = (bits << 6) | (at ? quint32(at - Alphabet) : 0u);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.append(char((bits >> count) & 0xFF));
    }
  }
  return out;
}

QByteArray ServiceBlobWithContentId(const QByteArray &blob, const QByteArray &id) {
  const QByteArray line = QByteArray(ServiceContentIdField) + id + ">\r\n";
  const qsizetype end = blob.indexOf("\r\n\r\n");
  // Without a header the whole text was data: it gets one of its own.
  if (end < 0) return line + "\r\n" + blob;
  return blob.left(end + 2) + line + blob.mid(end + 2);
}

QByteArray ServiceBlobContentId(const QByteArray &blob) {
  const qsizetype end = blob.indexOf("\r\n\r\n");
  if (end < 0) return {};
  const QByteArray head = "\r\n" + blob.left(end + 2);
  const qsizetype at = head.indexOf("\r\n" + QByteArray(ServiceContentIdField));
  if (at < 0) return {};
  const qsizetype from = at + 2 + QByteArray(ServiceContentIdField).size(),
                  close = head.indexOf(">\r\n", from);
  return close < 0 ? QByteArray() : head.mid(from, close - from);
}

QByteArray PackExtConf(network::TDBXML &db, int portCount) {
  QByteArray out;
  for (int port = 1; port <= std::min(portCount, 15); ++port) {
    const QByteArray section = "P" + QByteArray::number(port);
    if (!db.PolExist(section, "EXTCONF")) continue;
    const QByteArray text = db.GetPolBytes(section, "EXTCONF").left(0xFFFF);
    out.append(char(port));
    out.append(char(text.size() >> 8));
    out.append(char(text.size() & 0xFF));
    out.append(text);
  }
  return out;
}

void UnpackExtConfEntries(const QByteArray &packed, network::TDBXML &db) {
  qsizetype i = 0;
  while (packed.size() - i >= 2) {
    const int port = quint8(packed[i]);
    if (port < 1 || port > 15) break;
    int n = quint8(packed[i + 1]) << 8;
    if (i + 2 < packed.size()) n |= quint8(packed[i + 2]);
    i += 3;
    const QByteArray text = packed.mid(i, n);
    i += text.size();
    db.SetPol("P" + QByteArray::number(port), "EXTCONF", text);
  }
}

QString ServiceQueueFileName() {
  return QDir::current().filePath(core::TranslateText(QStringLiteral("SERVICE_SQL.Ofl")));
}

QByteArray ServiceQueueEntry(const QByteArray &statement) {
  return QByteArray::number(statement.size()) + ' ' + statement;
}

namespace {

// The queue is replaced whole or not at all: a failed write never leaves a
// cut entry that would spoil the ones after it.
bool saveQueue(const QString &fileName, const QByteArray &bytes) {
  const bool fresh = !QFile::exists(fileName);
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // It holds the stations' configurations read back: a new queue is the
  // owner's only, an existing one keeps the mode it was given.
  if (fresh && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
  return f.write(bytes) == bytes.size() && f.commit();
}

}  // namespace

bool QueueServiceStatement(const QString &fileName, const QByteArray &statement) {
  QByteArray bytes;
  QFile old(fileName);
  if (old.exists()) {
    if (!old.open(QIODevice::ReadOnly)) return false;
    bytes = old.readAll();
    if (old.error() != QFileDevice::NoError) return false;
    old.close();
  }
  return saveQueue(fileName, bytes + ServiceQueueEntry(statement));
}

QList<QByteArray> ParseServiceQueue(const QByteArray &text, QByteArray *damaged) {
  QList<QByteArray> out;
  if (damaged) damaged->clear();
  qsizetype i = 0;
  while (text.size() - i > 10) {
    const qsizetype blank = text.indexOf(' ', i);
    bool ok = false;
    const qint64 n = blank < 0 ? 0 : text.mid(i, blank - i).trimmed().toLongLong(&ok);
    // The length comes from the file: one past the end marks a damaged entry.
    if (!ok || n <= 0 || n > text.size() - (blank + 1)) {
      if (damaged) *damaged = text.mid(i);
      break;
    }
    out.append(text.mid(blank + 1, n));
    i = blank + 1 + n;
  }
  return out;
}

QByteArray NewServiceQueueKey() { return QUuid::createUuid().toByteArray(QUuid::WithoutBraces); }

namespace {

// How often a refused send (a deadlock, its key still taken) is tried in
// one transfer before it stays queued.
constexpr int kSendTries = 4;
// Seconds a send waits for a session that holds its key before it looks at
// which one that is, and for one of this user's that it ended; both below
// the client's read time-out.
constexpr int kLockWait = 2;
constexpr int kEndedWait = 5;
// Fresh keys locked by one statement.
constexpr int kLockBatch = 64;

// Server errors after which the same send may well go through.
bool retryable(unsigned int error) {
  return error == 1213      // deadlock
         || error == 1467;  // auto-increment read failed: a deadlock, too
}
// The client's own errors (2xxx): the line is gone, or the client cannot
// go on with it; nothing more is sent on it.
bool lineLost(TMyDB &db) {
  const unsigned int error = db.LastErrorNumber();
  return !db.Connected() || (error >= 2000 && error < 3000);
}

// The first row of the answer, empty when there is none; none when the
// statement failed.
std::optional<QList<QByteArray>> firstRow(TMyDB &db, const QByteArray &query) {
  if (!db.ExecQuery(query)) return std::nullopt;
  MYSQL_RES *result = db.StoreResult();
  const std::optional<QList<QByteArray>> row = db.FetchRow(result);
  db.FreeMyResult(result);
  return row.value_or(QList<QByteArray>());
}

// The first column of the first row, empty for NULL or no row; none when
// the statement failed.
std::optional<QByteArray> scalar(TMyDB &db, const QByteArray &query) {
  const std::optional<QList<QByteArray>> row = firstRow(db, query);
  return row ? std::optional(row->value(0)) : std::nullopt;
}

// How a record's lock came to this session.
enum class TLockGot {
  Free,       // nobody held it
  GivenBack,  // the session that held it let it go
  Ended,      // its holder was ended
};

// A queued record on its way.
struct TQueued {
  QByteArray original;   // as the file held it
  QByteArray statement;  // with its key
  QByteArray lock;       // the name of its key's lock; empty: not a record of ours
  // Never sent under a key before this transfer: no copy of it can be
  // stored, and a plain insert is all it needs.
  bool fresh = false;
  bool locked = false;     // this session holds its key's lock
  bool attempted = false;  // its insert went to the client in this transfer
  TLockGot got = TLockGot::Free;
};

enum class TSent { Stored, Refused, LineLost };
struct TSendResult {
  TSent how = TSent::Refused;
  quint32 id = 0;
  QString error;
  bool unlocked = false;   // refused before its lock was got: tried again
  bool byAnother = false;  // found stored after another session sent it
};

TSendResult failure(TMyDB &db) {
  return {lineLost(db) ? TSent::LineLost : TSent::Refused, 0, db.GetErrorText()};
}

// Takes the locks of the fresh records from `from` on, a batch in one
// statement. Nobody else knows their keys: each is free. False when the
// line was lost.
bool lockFresh(TMyDB &db, QList<TQueued> &queue, qsizetype from) {
  QList<TQueued *> batch;
  QList<QByteArray> calls;
  for (qsizetype i = from; i < queue.size() && batch.size() < kLockBatch; ++i) {
    TQueued &q = queue[i];
    if (!q.fresh || q.locked || q.lock.isEmpty()) continue;
    batch.append(&q);
    calls.append("GET_LOCK(" + db.Quote(q.lock) + ", 0)");
  }
  if (batch.isEmpty()) return true;
  const std::optional<QList<QByteArray>> row = firstRow(db, "SELECT " + calls.join(','));
  if (!row && lineLost(db)) return false;
  // A record whose lock is not known to be held is sent as one that may be
  // stored already.
  for (qsizetype i = 0; i < batch.size(); ++i) {
    batch[i]->locked = row && row->value(i) == "1";
    batch[i]->fresh = batch[i]->locked;
  }
  return true;
}

// Takes the lock of a record that an earlier transfer may have sent. A
// transfer holds a key's lock from before its insert goes out until the
// answer has come, so a live one soon gives it back: a holder is waited for
// first. A session of this user's that still holds it, idle or in an insert
// all that while, sent a copy whose answer never came and may still deliver
// it, however late: it is ended, and the server frees the lock only once
// whatever it was running is over. A session busy with anything else (a
// live transfer) and another user's are never ended.
TSendResult lockSent(TMyDB &db, TQueued &q) {
  const QByteArray name = db.Quote(q.lock);
  auto getLock = [&](int seconds) {
    return scalar(db, "SELECT GET_LOCK(" + name + ", " + QByteArray::number(seconds) + ")");
  };
  std::optional<QByteArray> got = getLock(0);
  if (got == "0") {
    if (q.got == TLockGot::Free) q.got = TLockGot::GivenBack;
    got = getLock(kLockWait);
  }
  if (got == "0") {
    const std::optional<QByteArray> holder =
        scalar(db, "SELECT ID FROM information_schema.PROCESSLIST WHERE ID = IS_USED_LOCK(" + name +
                       ") AND ID <> CONNECTION_ID() AND USER = LEFT(USER(), CHAR_LENGTH(USER()) - "
                       "CHAR_LENGTH(SUBSTRING_INDEX(USER(), '@', -1)) - 1) AND TIME >= " +
                       QByteArray::number(kLockWait) + " AND (COMMAND = 'Sleep' OR INFO LIKE 'INSERT%')");
    if (!holder && lineLost(db)) return failure(db);
    bool ours = false;
    const qulonglong id = holder ? holder->toULongLong(&ours) : 0;
    if (ours) {
      // A failed KILL (the session ended meanwhile) leaves the wait below.
      if (!db.ExecQuery("KILL CONNECTION " + QByteArray::number(id)) && lineLost(db)) return failure(db);
      q.got = TLockGot::Ended;
      got = getLock(kEndedWait);
    }
  }
  if (got == "1") return {TSent::Stored, 0, {}};
  if (!got) return failure(db);
  return {TSent::Refused, 0,
          got == "0"
              ? QStringLiteral("Lock wait timeout exceeded; the record is being sent by another connection")
              : db.GetErrorText()};
}

// One try: under its key's lock, a record that may be stored already is
// looked for, and inserted when it is not there.
TSendResult sendOnce(TMyDB &db, TQueued &q, const QByteArray &insert) {
  if (!q.locked) {
    TSendResult lock = lockSent(db, q);
    lock.unlocked = true;
    if (lock.how != TSent::Stored) return lock;
    q.locked = true;
  }
  if (!q.fresh) {
    const std::optional<QByteArray> lookup = QueuedInsertLookup(db, q.statement);
    const std::optional<QList<QByteArray>> row = lookup ? firstRow(db, *lookup) : std::nullopt;
    if (!row) return failure(db);
    if (!row->isEmpty()) {
      TSendResult found{TSent::Stored, row->value(0).toUInt(), {}};
      found.byAnother = q.got == TLockGot::GivenBack;
      return found;
    }
  }
  q.attempted = true;
  if (!db.ExecQuery(insert)) return failure(db);
  return {TSent::Stored, db.GetLastInsertID(), {}};
}

TSendResult send(TMyDB &db, TQueued &q, const QByteArray &insert) {
  TSendResult r;
  for (int tries = 0; tries < kSendTries; ++tries) {
    if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 * tries));
    r = sendOnce(db, q, insert);
    if (r.how != TSent::Refused) break;
    // Refused by the server on this try only, or still locked.
    if (!r.unlocked && !retryable(db.LastErrorNumber())) break;
  }
  // Its answer has come: whoever sends it next need not wait for this
  // session. A lock whose answer was lost stays with its session.
  if (q.locked && r.how != TSent::LineLost && db.ExecQuery("DO RELEASE_LOCK(" + db.Quote(q.lock) + ")"))
    q.locked = false;
  return r;
}

}  // namespace

TTransferResult TransferServiceQueue(TMyDB &db, bool connected, const QString &fileName,
                                     const std::function<void(const QString &)> &status) {
  TTransferResult r;
  r.Connected = connected;
  if (!connected) return r;
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return r;
  const QByteArray text = f.readAll();
  f.close();
  QByteArray damaged;
  QList<TQueued> queue;
  for (const QByteArray &statement : ParseServiceQueue(text, &damaged))
    queue.append({statement, statement, QueuedInsertLockName(statement)});
  // Each record carries a key of its own into its row, written to the file
  // before anything is sent: a record whose answer was lost with the line,
  // or whose request reached the server after the client gave up, is found
  // by it at the next transfer, and an identical record is never taken for
  // it. A record with a key in the file may be stored already; one without
  // was never sent, and gets a fresh key.
  bool keyed = false;
  for (TQueued &q : queue) {
    if (!q.lock.isEmpty()) continue;
    if (const std::optional<QByteArray> withKey = WithQueuedInsertKey(q.statement, NewServiceQueueKey())) {
      q.statement = *withKey;
      q.lock = QueuedInsertLockName(q.statement);
      q.fresh = keyed = true;
    }
  }
  auto wholeFile = [&](const QList<QByteArray> &entries) {
    QByteArray out;
    for (const QByteArray &e : entries) out += ServiceQueueEntry(e);
    return out + damaged;
  };
  if (keyed) {
    QList<QByteArray> all;
    for (const TQueued &q : std::as_const(queue)) all.append(q.statement);
    if (!saveQueue(fileName, wholeFile(all))) {
      status(core::TranslateText(QStringLiteral("Data can not save to local disc")));
      return r;
    }
  }
  // A record is sent under its key's named lock, which its session holds
  // until the insert's answer has come, or until it ends when that answer
  // was lost: a later send of the same record waits for that session, or
  // ends it, so whatever copy it may still deliver is in before the row is
  // looked for, and never after. A fresh record is sent with a plain
  // insert; only one that may be stored already is looked for in the table.
  bool lost = false;
  QList<QByteArray> kept;
  for (qsizetype i = 0; i < queue.size(); ++i) {
    TQueued &q = queue[i];
    ++r.Attempts;
    // Only the program's own service record inserts run, written again
    // from their values; anything else put into the file is kept but never
    // executed.
    const std::optional<QByteArray> insert =
        q.lock.isEmpty() ? std::nullopt : RebuildQueuedInsert(db, q.statement);
    if (!insert) {
      status(core::TranslateText(QStringLiteral("Not a service record, not transferred: ")) +
             QString::fromLatin1(q.statement.left(60)));
      kept.append(q.statement);
      continue;
    }
    if (!lost && q.fresh && !q.locked) lost = !lockFresh(db, queue, i);
    const TSendResult sent = lost ? TSendResult{TSent::LineLost, 0, db.GetErrorText()} : send(db, q, *insert);
    if (sent.how == TSent::Stored) {
      if (sent.byAnother)
        status(core::TranslateText(QStringLiteral("Stored already, sent by another connection: ")) +
               QString::number(sent.id));
      ++r.Sent;
      if (r.Sent == 1) r.FirstId = sent.id;
      continue;
    }
    // Once the line is lost nothing more goes out: the records after it stay
    // as they were, and a record never sent goes back without its key.
    lost = lost || sent.how == TSent::LineLost;
    status(QStringLiteral("Error: ") + sent.error);
    kept.append(q.fresh && !q.attempted ? q.original : q.statement);
  }
  if (!damaged.isEmpty())
    status(QStringLiteral("Damaged entry kept in ") + QDir::toNativeSeparators(fileName));
  if (kept.isEmpty() && damaged.isEmpty()) {
    QFile::remove(fileName);
  } else if (!saveQueue(fileName, wholeFile(kept))) {
    status(core::TranslateText(QStringLiteral("Data can not save to local disc")));
  }
  return r;
}

}  // namespace maintenance
