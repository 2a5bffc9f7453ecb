#pragma once
// Binary station data of the service records as blob texts (a small MIME
// attachment with base64 content), the packed extended configurations of
// the ports, and the offline queue of INSERT statements with its transfer.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace network {
class TDBXML;
}

namespace maintenance {

class TMyDB;

// Most data bytes a blob holds; decoding stops there.
inline constexpr int MaxServiceBlob = 90000;

// The header lines (CR LF each), an empty line and the data in base64
// without padding on one line.
QByteArray EncodeServiceBlob(const QByteArray &data, const QByteArray &name);
// Everything up to the first empty line is dropped; characters outside the
// alphabet count as 0; at most MaxServiceBlob bytes.
QByteArray DecodeServiceBlob(const QByteArray &text);
inline constexpr char ServiceContentIdField[] = "Content-ID: <";
// The blob with a "Content-ID: <id>" line at the end of its header, which
// decoding drops with the rest of the header; and the id a blob carries
// (empty when none).
QByteArray ServiceBlobWithContentId(const QByteArray &blob, const QByteArray &id);
QByteArray ServiceBlobContentId(const QByteArray &blob);

// One entry per port 1..portCount (15 at most) whose record holds
// P<n>.EXTCONF: port byte, big-endian length, the 8-bit text.
QByteArray PackExtConf(network::TDBXML &db, int portCount);
// Stores the entries as P<n>.EXTCONF of the current record. The walk ends
// at an entry whose port is not 1..15.
void UnpackExtConfEntries(const QByteArray &packed, network::TDBXML &db);

// "SERVICE_SQL.Ofl" of the working folder (the name is translated).
QString ServiceQueueFileName();

// Appends "<length> <statement>"; False when the file cannot be written.
bool QueueServiceStatement(const QString &fileName, const QByteArray &statement);

// The statements of a queue text, in order. A damaged entry (no length or
// no blank) ends the list; from there on the text is given to `damaged`
// when it is longer than 10 characters.
QList<QByteArray> ParseServiceQueue(const QByteArray &text, QByteArray *damaged = nullptr);
QByteArray ServiceQueueEntry(const QByteArray &statement);

struct TTransferResult {
  bool Connected = false;
  int Attempts = 0;
  int Sent = 0;
  quint32 FirstId = 0;  // of the first statement that went in
};

// Sends every queued statement over the connected client; errors go to
// `status` as "Error: " lines. The file is deleted when all went in (or
// none was queued), else rewritten with the failed entries. Without a
// connection nothing is sent and the file stays. A damaged remainder stays
// in the file too. Each record of the program's own gets a key in its
// PARAMS header, kept in the file before it is sent, and is sent under the
// server's named lock of that key, given back once the insert's answer has
// come. A record that was never sent goes as a plain insert; one that may
// have been (it has a key already) waits for any session holding its lock,
// ending it only when it is this user's and has sat idle, or in an insert,
// for the whole wait (a copy that may still deliver it), and is inserted
// only when no row holds its key: whatever copy of it reaches the server,
// and whenever, the record is stored once. A record found stored after
// another live session gave its lock back is reported as sent by another
// connection. A send the server refused for a lock or deadlock is tried
// again a few times. Once the line is lost nothing more is sent; a record
// never sent is kept without a key.
TTransferResult TransferServiceQueue(TMyDB &db, bool connected, const QString &fileName,
                                     const std::function<void(const QString &)> &status);
// A new key for a queued record.
QByteArray NewServiceQueueKey();

}  // namespace maintenance
