#include "maintenance/servicedata.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "core/filelock.h"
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

QByteArray ServiceBlobWithHeaderLine(const QByteArray &blob, const QByteArray &line) {
  const qsizetype end = blob.indexOf("\r\n\r\n");
  // Without a header the whole text was data: it gets one of its own.
  if (end < 0) return line + "\r\n\r\n" + blob;
  return blob.left(end + 2) + line + "\r\n" + blob.mid(end + 2);
}

QByteArray ServiceBlobWithContentId(const QByteArray &blob, const QByteArray &id) {
  return ServiceBlobWithHeaderLine(blob, QByteArray(ServiceContentIdField) + id + '>');
}

namespace {

// Where a whole line of the blob's header starts; -1 when it has none.
qsizetype headerLineAt(const QByteArray &blob, const QByteArray &line) {
  const qsizetype end = blob.indexOf("\r\n\r\n");
  if (end < 0) return -1;
  // Each line of the header is between two line ends.
  return ("\r\n" + blob.left(end + 2)).indexOf("\r\n" + line + "\r\n");
}

}  // namespace

bool ServiceBlobHasHeaderLine(const QByteArray &blob, const QByteArray &line) {
  return headerLineAt(blob, line) >= 0;
}

QByteArray ServiceBlobWithoutHeaderLine(const QByteArray &blob, const QByteArray &line) {
  QByteArray out = blob;
  for (qsizetype at = headerLineAt(out, line); at >= 0; at = headerLineAt(out, line))
    out.remove(at, line.size() + 2);
  return out;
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
// cut entry that would spoil the ones after it. An existing file keeps its
// mode; a new one was made the owner's only, as it holds the stations'
// configurations read back.
bool saveQueue(const QString &fileName, const QByteArray &bytes) {
  QSaveFile f(fileName);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

}  // namespace

QByteArray QueuedServiceStatement(const QByteArray &statement) {
  const TQueuedInsertMark mark = QueuedInsertMark(statement);
  if (!mark.Own || !mark.Key.isEmpty()) return statement;
  const std::optional<QByteArray> keyed = WithQueuedInsertKey(statement, NewServiceQueueKey());
  const std::optional<QByteArray> unsent = keyed ? WithQueuedInsertUnsent(*keyed, true) : std::nullopt;
  return unsent.value_or(statement);
}

bool QueueServiceStatement(const QString &fileName, const QByteArray &statement,
                           const std::function<bool()> &givenUp) {
  // Under the lock, so a copy that queues or sends at the same time keeps
  // this entry, and this one keeps what the other wrote.
  core::TFileLock file(fileName);
  if (file.Take(true, core::TFileLock::kDefaultWaitMs, givenUp) != core::TFileLock::TTaken::Held)
    return false;
  QByteArray bytes;
  if (file.Read(bytes) && saveQueue(fileName, bytes + ServiceQueueEntry(QueuedServiceStatement(statement))))
    return true;
  // The empty file this made goes again.
  if (file.Created() && bytes.isEmpty()) file.Remove();
  return false;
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
// which one that is, and for one of this user's that it ended.
constexpr int kLockWait = 2;
constexpr int kEndedWait = 5;
// A session of this user's that holds a key and sits idle is ended only
// once it has been idle far longer than a live copy can take between two
// statements: a wait for the queue file, and the upload of its largest
// record, which the server shows as idle too, on a line slower than any in
// use (a kilobyte a second).
constexpr int kIdleBase = 20;
constexpr int kIdleBytesPerSecond = 1000;
// The longest single wait for a lock, below the client's read time-out.
constexpr int kLockWaitStep = 20;
// Keys locked or given back by one statement.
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
  QByteArray statement;  // as the file holds it once taken, with its key
  QByteArray lock;       // the name of its key's lock; empty: not a record of ours
  bool locked = false;   // this session holds its key's lock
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

// Takes the locks of `names` that are free, a batch in one statement; none
// is waited for. False when the line was lost.
bool lockFree(TMyDB &db, const QList<QByteArray> &names, QSet<QByteArray> &held) {
  for (qsizetype from = 0; from < names.size(); from += kLockBatch) {
    const QList<QByteArray> batch = names.mid(from, kLockBatch);
    QList<QByteArray> calls;
    for (const QByteArray &name : batch) calls.append("GET_LOCK(" + db.Quote(name) + ", 0)");
    const std::optional<QList<QByteArray>> row = firstRow(db, "SELECT " + calls.join(','));
    if (!row && lineLost(db)) return false;
    // A lock not known to be held is taken again when its record is sent.
    for (qsizetype i = 0; row && i < batch.size(); ++i)
      if (row->value(i) == "1") held.insert(batch[i]);
  }
  return true;
}

void unlock(TMyDB &db, const QList<QByteArray> &names) {
  for (qsizetype from = 0; from < names.size(); from += kLockBatch) {
    QList<QByteArray> calls;
    for (const QByteArray &name : names.mid(from, kLockBatch))
      calls.append("RELEASE_LOCK(" + db.Quote(name) + ")");
    if (!db.ExecQuery("DO " + calls.join(','))) return;
  }
}

// Takes the lock of a record that an earlier transfer may have sent. A
// transfer holds a key's lock from before its insert goes out until the
// answer has come, so a live one gives it back: a holder is waited for. A
// session of this user's that holds it and sits idle for longer than a live
// copy can (`idleBound` seconds: the server shows a copy still uploading a
// slow insert as idle as well) sent a copy whose answer never came, and may
// still deliver it, however late: it is ended, and the server frees the
// lock only once whatever it was running is over. A session inside a
// statement, and another user's, are never ended; one the server ends by
// itself gives the lock back.
TSendResult lockSent(TMyDB &db, TQueued &q, int idleBound, const std::function<bool()> &stopped) {
  const QByteArray name = db.Quote(q.lock);
  auto getLock = [&](int seconds) {
    return scalar(db, "SELECT GET_LOCK(" + name + ", " + QByteArray::number(seconds) + ")");
  };
  // No single wait reaches the client's own read time-out.
  const int step = std::max(1, std::min(kLockWaitStep, db.Timeout() - 3));
  std::optional<QByteArray> got = getLock(0);
  if (got == "0") {
    if (q.got == TLockGot::Free) q.got = TLockGot::GivenBack;
    got = getLock(std::min(kLockWait, step));
  }
  // A transfer left meanwhile waits no further.
  while (got == "0" && !(stopped && stopped())) {
    // The holder when it is this user's and idle: how long it has been.
    const std::optional<QList<QByteArray>> holder =
        firstRow(db, "SELECT ID, TIME FROM information_schema.PROCESSLIST WHERE ID = IS_USED_LOCK(" + name +
                         ") AND ID <> CONNECTION_ID() AND USER = LEFT(USER(), CHAR_LENGTH(USER()) - "
                         "CHAR_LENGTH(SUBSTRING_INDEX(USER(), '@', -1)) - 1) AND COMMAND = 'Sleep' AND "
                         "(STATE IS NULL OR STATE = '')");
    if (!holder && lineLost(db)) return failure(db);
    bool ours = false, timed = false;
    const qulonglong id = holder ? holder->value(0).toULongLong(&ours) : 0;
    const qlonglong idle = holder ? holder->value(1).toLongLong(&timed) : 0;
    // Busy in a statement, gone meanwhile, or another user's: left to
    // itself, the record to a later transfer.
    if (!ours || !timed) break;
    if (idle < idleBound) {
      // Idle, but no longer than a live copy may be: waited for.
      got = getLock(int(std::min<qlonglong>(step, idleBound - idle)));
      continue;
    }
    // A failed KILL (the session ended meanwhile) leaves the wait below.
    if (!db.ExecQuery("KILL CONNECTION " + QByteArray::number(id)) && lineLost(db)) return failure(db);
    q.got = TLockGot::Ended;
    got = getLock(std::min(kEndedWait, step));
    break;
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
// What the sends of one transfer share.
struct TSendContext {
  int idleBound = kIdleBase;  // see lockSent
  bool indexLooked = false;   // the key's index was made sure of
  QString noIndex;            // why there is none
  std::function<bool()> stopped;
  std::function<void(const QString &)> busy;
};

TSendResult sendOnce(TMyDB &db, TQueued &q, const QByteArray &insert, TSendContext &ctx) {
  if (!q.locked) {
    TSendResult lock = lockSent(db, q, ctx.idleBound, ctx.stopped);
    lock.unlocked = true;
    if (lock.how != TSent::Stored) return lock;
    q.locked = true;
  }
  // Looked for also when the file marks it as never sent: a file put back
  // from a copy made before an earlier transfer still holds that mark.
  // The lookup reads the rows of the record's key by its index, which an
  // older table may lack yet.
  if (!ctx.indexLooked) {
    ctx.indexLooked = true;
    // Made once on a table of an earlier version, which may take a while.
    const auto building = [&] {
      if (ctx.busy)
        ctx.busy(core::TranslateText(
            QStringLiteral("Adding an index to table STATIONS (this may take a while)...")));
    };
    if (!EnsureServiceKeyIndex(db, &ctx.noIndex, building) && lineLost(db)) return failure(db);
  }
  const std::optional<QByteArray> lookup = QueuedInsertLookup(db, q.statement);
  const std::optional<QList<QByteArray>> row = lookup ? firstRow(db, *lookup) : std::nullopt;
  if (!row) return failure(db);
  if (!row->isEmpty()) {
    TSendResult found{TSent::Stored, row->value(0).toUInt(), {}};
    found.byAnother = q.got == TLockGot::GivenBack;
    return found;
  }
  if (!db.ExecQuery(insert)) return failure(db);
  return {TSent::Stored, db.GetLastInsertID(), {}};
}

TSendResult send(TMyDB &db, TQueued &q, const QByteArray &insert, TSendContext &ctx) {
  TSendResult r;
  for (int tries = 0; tries < kSendTries; ++tries) {
    if (tries > 0 && ctx.stopped && ctx.stopped()) break;
    if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 * tries));
    r = sendOnce(db, q, insert, ctx);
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

namespace {

// The queue file held under its lock, read and taken apart.
struct TQueueFile {
  explicit TQueueFile(const QString &fileName) : name(fileName), lock(fileName) {}
  // False when there is no file, or it cannot be held or read (then said).
  bool Open(const std::function<void(const QString &)> &status, const std::function<bool()> &givenUp = {}) {
    using core::TFileLock;
    const TFileLock::TTaken taken = lock.Take(false, TFileLock::kDefaultWaitMs, givenUp);
    if (taken == TFileLock::TTaken::Missing || taken == TFileLock::TTaken::GivenUp) return false;
    QByteArray text;
    if (taken == TFileLock::TTaken::Busy) {
      status(core::TranslateText(QStringLiteral("Offline data are in use by another program, try again: ")) +
             QDir::toNativeSeparators(name));
    } else if (taken != TFileLock::TTaken::Held || !lock.Read(text)) {
      status(core::TranslateText(QStringLiteral("Offline data can not be read: ")) +
             QDir::toNativeSeparators(name) + QStringLiteral(" ") + lock.LastError());
    } else {
      entries = ParseServiceQueue(text, &damaged);
      return true;
    }
    return false;
  }
  // Writes the entries back in place of the file, or removes it when
  // nothing is left; the hold ends.
  bool Close() {
    if (entries.isEmpty() && damaged.isEmpty()) return lock.Remove();
    QByteArray out;
    for (const QByteArray &e : std::as_const(entries)) out += ServiceQueueEntry(e);
    const bool saved = saveQueue(name, out + damaged);
    lock.Release();
    return saved;
  }

  QString name;
  core::TFileLock lock;
  QList<QByteArray> entries;
  QByteArray damaged;
};

}  // namespace

TTransferResult TransferServiceQueue(TMyDB &db, bool connected, const QString &fileName,
                                     const std::function<void(const QString &)> &status,
                                     const std::function<bool()> &stopped,
                                     const std::function<void(const QString &)> &busy) {
  TTransferResult r;
  r.Connected = connected;
  if (!connected) return r;
  auto notSaved = [&] { status(core::TranslateText(QStringLiteral("Data can not save to local disc"))); };
  // Each record carries a key of its own into its row: a record whose answer
  // was lost with the line, or whose request reached the server after the
  // client gave up, is found by it at the next transfer, and an identical
  // record is never taken for it. The key comes with the record into the
  // file; one queued by an earlier version without it gets it now, under
  // the lock, so every copy that reads the file after sees the same key.
  QList<QByteArray> unsent;
  {
    TQueueFile file(fileName);
    if (!file.Open(status, stopped)) return r;
    bool keyed = false;
    for (QByteArray &e : file.entries) {
      TQueuedInsertMark mark = QueuedInsertMark(e);
      if (mark.Own && mark.Key.isEmpty()) {
        e = QueuedServiceStatement(e);
        mark = QueuedInsertMark(e);
        keyed = true;
      }
      const QByteArray lock = mark.Unsent ? mark.LockName() : QByteArray();
      if (!lock.isEmpty() && !unsent.contains(lock)) unsent.append(lock);
    }
    if (keyed && !file.Close()) {
      notSaved();
      return r;
    }
  }
  // The records never sent are this transfer's to send once it holds their
  // locks, and has then taken their marks off the file: any other copy sees
  // them taken, and its sends of them wait for this one.
  // The file is not held while the server is asked.
  QSet<QByteArray> held;
  if (!lockFree(db, unsent, held)) {
    status(QStringLiteral("Error: ") + db.GetErrorText());
    return r;
  }
  QList<TQueued> queue;
  QByteArray damaged;
  {
    TQueueFile file(fileName);
    // Gone: another copy has stored every record.
    if (!file.Open(status, stopped)) {
      unlock(db, held.values());
      return r;
    }
    QSet<QByteArray> seen;
    bool taken = false;
    for (QByteArray &e : file.entries) {
      TQueuedInsertMark mark = QueuedInsertMark(e);
      // One queued by an earlier version since is taken as one that may be
      // stored already.
      if (mark.Own && mark.Key.isEmpty()) {
        e = QueuedServiceStatement(e);
        mark = QueuedInsertMark(e);
        taken = true;
      }
      const bool markedUnsent = mark.Unsent;
      if (markedUnsent) {
        e = WithQueuedInsertUnsent(e, false).value_or(e);
        taken = true;
      }
      TQueued q{e, mark.LockName()};
      // The same record twice in the file goes once; the second finds it.
      if (!q.lock.isEmpty() && !seen.contains(q.lock)) {
        seen.insert(q.lock);
        q.locked = held.contains(q.lock);
        // Another copy took it after this one read it: if it is stored, that
        // copy sent it.
        if (q.locked && !markedUnsent && unsent.contains(q.lock)) q.got = TLockGot::GivenBack;
      }
      queue.append(q);
    }
    damaged = file.damaged;
    if (taken && !file.Close()) {
      notSaved();
      unlock(db, held.values());
      return r;
    }
    // The locks of records another copy has stored and taken out meanwhile.
    QList<QByteArray> gone;
    for (const QByteArray &lock : std::as_const(held))
      if (!seen.contains(lock)) gone.append(lock);
    unlock(db, gone);
  }
  // A record is sent under its key's named lock, which its session holds
  // until the insert's answer has come, or until it ends when that answer
  // was lost: a later send of the same record waits for that session, or
  // ends it, so whatever copy it may still deliver is in before the row is
  // looked for, and never after. Every record is looked for in the table
  // by its key before it is inserted. Another copy of this queue uploads one of these records at a time.
  qsizetype largest = 0;
  for (const TQueued &q : std::as_const(queue)) largest = std::max(largest, q.statement.size());
  TSendContext ctx{kIdleBase + int(largest / kIdleBytesPerSecond), false, {}, stopped, busy};
  bool lost = false;
  QSet<QByteArray> stored;
  for (TQueued &q : queue) {
    // Left: the records not sent yet stay for the next transfer.
    if (stopped && stopped()) break;
    ++r.Attempts;
    // Only the program's own service record inserts run, written again
    // from their values; anything else put into the file is kept but never
    // executed.
    const std::optional<QByteArray> insert =
        q.lock.isEmpty() ? std::nullopt : RebuildQueuedInsert(db, q.statement);
    if (!insert) {
      status(core::TranslateText(QStringLiteral("Not a service record, not transferred: ")) +
             QString::fromLatin1(q.statement.left(60)));
      continue;
    }
    const TSendResult sent =
        lost ? TSendResult{TSent::LineLost, 0, db.GetErrorText()} : send(db, q, *insert, ctx);
    if (sent.how == TSent::Stored) {
      if (sent.byAnother)
        status(core::TranslateText(QStringLiteral("Stored already, sent by another connection: ")) +
               QString::number(sent.id));
      stored.insert(q.lock);
      ++r.Sent;
      if (r.Sent == 1) r.FirstId = sent.id;
      continue;
    }
    // Once the line is lost nothing more goes out; the records stay.
    lost = lost || sent.how == TSent::LineLost;
    status(QStringLiteral("Error: ") + sent.error);
  }
  r.NoKeyIndex = ctx.noIndex;
  if (!damaged.isEmpty())
    status(QStringLiteral("Damaged entry kept in ") + QDir::toNativeSeparators(fileName));
  // What was stored goes from the file as it stands now; what another copy
  // queued meanwhile, or keeps for itself, stays. The file goes only when
  // every record in it is stored (or it holds none).
  // Not given up: the stored records go from the file even after the
  // window was closed (a record left would be found stored next time).
  TQueueFile file(fileName);
  if (!file.Open(status)) return r;
  const qsizetype before = file.entries.size();
  // An entry as this transfer wrote it need not be taken apart again.
  QHash<QByteArray, QByteArray> lockOf;
  for (const TQueued &q : std::as_const(queue)) lockOf.insert(q.statement, q.lock);
  if (!stored.isEmpty())
    file.entries.removeIf([&](const QByteArray &e) {
      const auto known = lockOf.constFind(e);
      return stored.contains(known != lockOf.cend() ? *known : QueuedInsertMark(e).LockName());
    });
  const bool empty = file.entries.isEmpty() && file.damaged.isEmpty();
  if ((empty || file.entries.size() != before) && !file.Close()) notSaved();
  return r;
}

}  // namespace maintenance
