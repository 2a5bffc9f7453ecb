#include "maintenance/servicedata.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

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

bool QueuedRowStored(TMyDB &db, const QByteArray &statement, quint32 &id) {
  const unsigned int e = db.LastErrorNumber();
  if (db.Connected() && e != 2006 && e != 2013) return false;
  TMyDB probe;
  if (!probe.ConnectLike(db)) return false;
  const std::optional<QByteArray> q = QueuedInsertMatchQuery(probe, statement, 10);
  if (!q || !probe.ExecQuery(*q)) return false;
  MYSQL_RES *result = probe.StoreResult();
  const std::optional<QList<QByteArray>> row = probe.FetchRow(result);
  probe.FreeMyResult(result);
  if (!row) return false;
  id = row->value(0).toUInt();
  return true;
}

TTransferResult TransferServiceQueue(TMyDB &db, bool connected, const QString &fileName,
                                     const std::function<void(const QString &)> &status) {
  TTransferResult r;
  r.Connected = connected;
  if (!connected) return r;
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return r;
  const QByteArray text = f.readAll();
  f.close();
  QByteArray kept, damaged;
  const QList<QByteArray> statements = ParseServiceQueue(text, &damaged);
  for (const QByteArray &statement : statements) {
    ++r.Attempts;
    // Only the program's own service record inserts run, written again
    // from their values; anything else put into the file is kept but never
    // executed.
    const std::optional<QByteArray> insert = RebuildQueuedInsert(db, statement);
    if (!insert) {
      status(core::TranslateText(QStringLiteral("Not a service record, not transferred: ")) +
             QString::fromLatin1(statement.left(60)));
      kept += ServiceQueueEntry(statement);
      continue;
    }
    quint32 id = 0;
    const bool sent = db.ExecQuery(*insert);
    if (sent) id = db.GetLastInsertID();
    // The answer lost with the connection: the row may be in already, and
    // a second send would store it twice.
    const bool stored = sent || QueuedRowStored(db, statement, id);
    if (stored) {
      ++r.Sent;
      if (r.Sent == 1) r.FirstId = id;
    } else {
      status(QStringLiteral("Error: ") + db.GetErrorText());
      kept += ServiceQueueEntry(statement);
    }
  }
  kept += damaged;
  if (!damaged.isEmpty())
    status(QStringLiteral("Damaged entry kept in ") + QDir::toNativeSeparators(fileName));
  if (kept.isEmpty()) {
    QFile::remove(fileName);
  } else if (!saveQueue(fileName, kept)) {
    status(core::TranslateText(QStringLiteral("Data can not save to local disc")));
  }
  return r;
}

}  // namespace maintenance
