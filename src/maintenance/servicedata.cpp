#include "maintenance/servicedata.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cstring>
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
  QList<QByteArray> statements = ParseServiceQueue(text, &damaged);
  // Each record carries a key of its own into its row, written to the file
  // before anything is sent, and is only ever sent as an insert that stores
  // nothing once a row holds that key: an answer lost with the line, or a
  // request that reaches the server after the client gave up, never stores
  // a record twice, and an identical record is never taken for it.
  bool keyed = false;
  for (QByteArray &statement : statements) {
    if (!QueuedInsertKey(statement).isEmpty()) continue;
    if (const std::optional<QByteArray> withKey = WithQueuedInsertKey(statement, NewServiceQueueKey())) {
      statement = *withKey;
      keyed = true;
    }
  }
  auto wholeFile = [&](const QList<QByteArray> &entries) {
    QByteArray out;
    for (const QByteArray &e : entries) out += ServiceQueueEntry(e);
    return out + damaged;
  };
  if (keyed && !saveQueue(fileName, wholeFile(statements))) {
    status(core::TranslateText(QStringLiteral("Data can not save to local disc")));
    return r;
  }
  QList<QByteArray> kept;
  for (const QByteArray &statement : std::as_const(statements)) {
    ++r.Attempts;
    // Only the program's own service record inserts run, written again
    // from their values; anything else put into the file is kept but never
    // executed.
    const std::optional<QByteArray> insert = QueuedInsertOnce(db, statement);
    if (!insert) {
      status(core::TranslateText(QStringLiteral("Not a service record, not transferred: ")) +
             QString::fromLatin1(statement.left(60)));
      kept.append(statement);
      continue;
    }
    quint32 id = 0;
    bool stored = false;
    if (db.ExecQuery(*insert)) {
      id = db.GetLastInsertID();
      stored = id != 0;
      // Nothing inserted: an earlier attempt stored it; its row tells the ID.
      // Until that is read the record stays queued.
      const std::optional<QByteArray> lookup = stored ? std::nullopt : QueuedInsertLookup(db, statement);
      if (lookup && db.ExecQuery(*lookup)) {
        MYSQL_RES *result = db.StoreResult();
        const std::optional<QList<QByteArray>> row = db.FetchRow(result);
        db.FreeMyResult(result);
        if (row) {
          stored = true;
          id = row->value(0).toUInt();
        }
      }
    }
    if (stored) {
      ++r.Sent;
      if (r.Sent == 1) r.FirstId = id;
    } else {
      // Its key stays with it: an attempt that went in after all is found
      // by it at the next transfer.
      status(QStringLiteral("Error: ") + db.GetErrorText());
      kept.append(statement);
    }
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
