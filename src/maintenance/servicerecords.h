#pragma once
// The statements on table STATIONS of the service-record database and the
// grid rows made from its result rows.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace maintenance {

class TMyDB;

// The columns every listing selects, in grid order.
inline constexpr char ServiceColumns[] =
    "ID, MES_DATE, UNI_ADDR, LOG,NET_ADDR1, AR1,NET_ADDR2, AR2,NET_ADDR3, AR3,NET_ADDR4, AR4,NET_ADDR5, "
    "AR5,NET_ADDR6, AR6,NET_ADDR7, AR7,NET_ADDR8, AR8,NET_ADDR9, AR9,NOTES";

// What a check-in stores: the raw data and the first nine addresses.
struct TServiceCheckIn {
  quint32 VyrCislo = 0;
  std::array<int, 9> Na{}, Ia{};
  QByteArray Params, ExtConf, StatAir, StatPort;
  std::optional<QByteArray> Journal;  // none when it could not be read
  QString Notes;
};

// The statement as the offline queue keeps it.
QByteArray ServiceInsertStatement(const TServiceCheckIn &d);
// A queued statement of that shape written again from its values, quoted
// for the server of `db`; none for anything else, which is never run.
std::optional<QByteArray> RebuildQueuedInsert(TMyDB &db, const QByteArray &statement);
// The key a queued insert carries in its PARAMS header (the row is stored
// with it); empty when it has none or is not of that shape.
QByteArray QueuedInsertKey(const QByteArray &statement);
// The queued insert with `key` in its PARAMS header; none for anything else.
std::optional<QByteArray> WithQueuedInsertKey(const QByteArray &statement, const QByteArray &key);
// The queued insert dated `when` (the check-in) instead of the server's time
// of the transfer, which may come days later; none for anything else.
std::optional<QByteArray> WithQueuedInsertTime(const QByteArray &statement, const QDateTime &when);
// The name of the server's named lock that guards the sending of the
// queued insert under its key (a plain name of 49 characters); empty
// without a key.
QByteArray QueuedInsertLockName(const QByteArray &statement);
// The query for the ID of the row stored with the insert's key; none
// without a key. It reads the rows the key's index gives (EnsureServiceKeyIndex),
// the whole table without it.
std::optional<QByteArray> QueuedInsertLookup(TMyDB &db, const QByteArray &statement);
// Adds the index on the serial number and the head of PARAMS, where the
// key stands, to table STATIONS when it lacks it, without holding up the
// table's other users. False, with the server's reason, when there is none
// (an account without the right, the table held too long); the lookup then
// reads the whole table. `building` is called just before an index is made,
// which takes seconds on a large table.
bool EnsureServiceKeyIndex(TMyDB &db, QString *error = nullptr, const std::function<void()> &building = {});
// What the queue reads of a statement, taken apart once: whether it is a
// queued insert of the program's own shape, its key (empty without) and
// whether it is marked as never sent.
struct TQueuedInsertMark {
  bool Own = false;
  QByteArray Key;
  bool Unsent = false;
  // As QueuedInsertLockName.
  QByteArray LockName() const;
};
TQueuedInsertMark QueuedInsertMark(const QByteArray &statement);
// A queued insert with a key that is marked as never sent.
bool QueuedInsertUnsent(const QByteArray &statement);
// The queued insert with or without that mark; none for anything else.
std::optional<QByteArray> WithQueuedInsertUnsent(const QByteArray &statement, bool unsent);
// The first 100 rows by ID.
QByteArray ServiceFirstRowsQuery();
// Rows of a condition (" WHERE …" or empty), ordered by ID when asked.
QByteArray ServiceRowsQuery(const QByteArray &condition, bool orderById);
// The Find condition of the filled fields, joined with " AND "; empty when
// none is filled. The serial number is taken as a quoted text.
QByteArray ServiceFindCondition(TMyDB &db, const QString &serial, std::optional<int> na,
                                std::optional<int> ia);
QByteArray ServiceNotesQuery(quint32 id);
QByteArray ServiceNotesUpdate(TMyDB &db, quint32 id, const QString &notes);
QByteArray ServiceBlobQuery(const QByteArray &column, quint32 id);

// The 22 grid cells of a result row: ID, date, serial number, "Yes"/"No"
// for LOG, then NA as four hex digits and IA per entry, both empty for
// NA 0 or 0x8200. The notes are the last column of the row.
QStringList ServiceGridCells(const QList<QByteArray> &row);
QStringList ServiceGridHeader();

// The station journal as the journal window reads and shows it, installed
// by that window at start-up: `read` gives the raw records of the target
// station (none when they did not come), `show` shows raw records. Without
// them a check-in stores no journal and the journal button stays hidden.
struct TServiceJournal {
  std::function<std::optional<QByteArray>()> read;
  // The journal of the station with this serial number (a record's, not
  // necessarily the main window's station).
  std::function<void(const QByteArray &raw, quint32 serial)> show;
};
void SetServiceJournal(TServiceJournal journal);
const TServiceJournal &ServiceJournal();

// The service-record account of Settings, taken where Settings live, for a
// connection made on another thread.
struct TServiceDbAccount {
  QByteArray Host;
  int Port = 0;
  QByteArray User, Password, Database;
};
TServiceDbAccount ServiceDbAccount();
bool ConnectServiceDb(TMyDB &db, const TServiceDbAccount &account);
// Connects with the service-record account of Settings.
bool ConnectServiceDb(TMyDB &db);

}  // namespace maintenance
