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
// The header line that marks a queued record as never sent; it stands after
// the key's line and goes before the record is sent.
inline constexpr char ServiceUnsentLine[] = "Content-Description: not sent";
// The blob with `line` added at the end of its header (a header of its own
// when it has none), without it, and whether its header holds it.
QByteArray ServiceBlobWithHeaderLine(const QByteArray &blob, const QByteArray &line);
QByteArray ServiceBlobWithoutHeaderLine(const QByteArray &blob, const QByteArray &line);
bool ServiceBlobHasHeaderLine(const QByteArray &blob, const QByteArray &line);

// One entry per port 1..portCount (15 at most) whose record holds
// P<n>.EXTCONF: port byte, big-endian length, the 8-bit text.
QByteArray PackExtConf(network::TDBXML &db, int portCount);
// Stores the entries as P<n>.EXTCONF of the current record. The walk ends
// at an entry whose port is not 1..15.
void UnpackExtConfEntries(const QByteArray &packed, network::TDBXML &db);

// "SERVICE_SQL.Ofl" of the working folder (the name is translated).
QString ServiceQueueFileName();

// Appends "<length> <statement>" under the file's lock (the file written
// aside and renamed, a new one the owner's only), as QueuedServiceStatement
// gives it; False when the file cannot be written. GivenUp ends the wait
// for another copy's hold (the window that queues went).
bool QueueServiceStatement(const QString &fileName, const QByteArray &statement,
                           const std::function<bool()> &givenUp = {});
// A service record insert without a key, as the queue keeps it: with a new
// key of its own, marked as never sent. Anything else stays as it is.
QByteArray QueuedServiceStatement(const QByteArray &statement);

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
  // Why records that may be stored already were looked for without the
  // key's index (EnsureServiceKeyIndex); empty when it was there or not
  // needed.
  QString NoKeyIndex;
};

// Sends every queued statement over the connected client; errors go to
// `status` as "Error: " lines. Without a connection nothing is sent and the
// file stays. The file is read and written only under its lock, which other
// program copies take too, and never held while the server is asked: once
// the records are sent, the ones stored are taken out of the file as it
// stands then, and what another copy queued meanwhile, or still sends,
// stays. The file goes once nothing else is left in it; a damaged remainder
// stays.
//
// Each record of the program's own carries a key in its PARAMS header, and
// is sent under the server's named lock of that key, given back once the
// insert's answer has come. A record queued by an earlier version without
// a key gets one under the file's lock first. Every record may be stored
// already (a record marked as never sent too: the file may be a copy put
// back from before an earlier transfer). It waits for
// any session holding its lock, ending it only when it is this user's and
// has sat idle far longer than a live copy uploading the queue's largest
// record on the slowest line could (a copy that may still deliver it; a
// session busy in a statement is never ended), and is inserted only when no
// row holds its key: whatever copy of it reaches the server, and whenever,
// the record is stored once. A record found stored after another live
// session gave its lock back is reported as sent by another connection. A
// send the server refused for a lock or deadlock is tried again a few times.
// Once the line is lost nothing more is sent, nor once `stopped` holds
// (asked before each record, and during a wait for the file another copy
// holds).
//
// `busy` is told of a step that may take long before it starts (the key's
// index added to the table).
//
// It runs on any one thread at a time with its own client; `status` and
// `busy` are called on that thread.
TTransferResult TransferServiceQueue(TMyDB &db, bool connected, const QString &fileName,
                                     const std::function<void(const QString &)> &status,
                                     const std::function<bool()> &stopped = {},
                                     const std::function<void(const QString &)> &busy = {});
// A new key for a queued record.
QByteArray NewServiceQueueKey();

}  // namespace maintenance
