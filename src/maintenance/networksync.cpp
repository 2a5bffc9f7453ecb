/*
 * Compares the stations of the local network file with their rows in the central database and
 * copies the differences one way or the other. CompareOrSynchronize runs twice: a compare pass
 * fills Rows and States, the user marks or reverses stations there, and a synchronise pass acts on
 * the marked ones by the recorded states. OpenDetails and DetailSynchronize do the same for the
 * fields of one station, through the list Shown. Both ways rest on SynchroDetailDB, which reads
 * the currently selected local record, so a station must be selected before it is called. Central
 * writes happen between LockCentralTables and UnlockCentralTables with autocommit off, and the
 * unlock commits, so a failed step must be rolled back first.
 */
#include "maintenance/networksync.h"

#include <QCoreApplication>
#include <algorithm>

#include "core/conversions.h"
#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/textformats.h"
#include "maintenance/centralnetworks.h"
#include "maintenance/registrystatements.h"
#include "maintenance/tmydb.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/moduletable.h"
#include "params/paramconversions.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"

namespace maintenance {

namespace {

QString T(const QByteArray &b) { return core::FromCp1250(b); }

// Blanks and control characters off both ends.
QByteArray Trim(const QByteArray &s) {
  // The bytes are compared as unsigned values; as signed ones the accented Cp1250 letters above
  // 0x7F would be negative and be cut off as blanks.
  qsizetype a = 0, b = s.size();
  while (a < b && quint8(s[a]) <= ' ') ++a;
  while (b > a && quint8(s[b - 1]) <= ' ') --b;
  return s.mid(a, b - a);
}

// Hex with a trailing "H", else decimal.
quint16 NumberOrHex(const QByteArray &text) { return network::TDBXML::ParseProtoId(Trim(text)); }

// A text that is not hex is no address (never a network it does not name).
quint16 NaOf(const QByteArray &adr) {
  QByteArray s = Trim(adr);
  if (s.endsWith('H') || s.endsWith('h')) s.chop(1);
  quint16 na = 0;
  // CentralIaList gives an entry without an ADR row this same value, so unreadable and missing
  // addresses are treated alike.
  if (!network::ReadOpenedNa(T(s), na)) return 0x8200;
  return na;
}

// Joins the numbers in the order found, so 3 and 7 become "3,7"; an empty list gives an empty
// text.
QString JoinIas(const QList<quint16> &ias) {
  QStringList parts;
  for (quint16 ia : ias) parts << QString::number(ia);
  return parts.join(u',');
}

// The first value of every synchronised row, by name, and the names in
// order.
QMap<QByteArray, QByteArray> SynchronisedRows(const TCentralRows &rows, QList<QByteArray> *order = nullptr) {
  // A repeated name keeps its first value and enters the order list once, so map and list hold the
  // same names. The map itself sorts by name, which is why the order of the rows needs a list of
  // its own.
  QMap<QByteArray, QByteArray> m;
  for (const auto &[name, value] : rows) {
    const auto [section, field] = SplitRowName(name);
    if (section.isEmpty() || !IsSynchronizedField(section, field) || m.contains(name)) continue;
    m.insert(name, value);
    if (order) order->append(name);
  }
  return m;
}

// The first row of that name wins, as in SynchronisedRows. An empty result can mean an empty value
// or no row at all; only the found flag tells the two apart.
QByteArray RowValue(const TCentralRows &rows, const QByteArray &name, bool *found = nullptr) {
  for (const auto &[n, v] : rows)
    if (n == name) {
      if (found) *found = true;
      return v;
    }
  if (found) *found = false;
  return {};
}

// "d.m.y" with three numbers above 0.
bool ValidDate(const QByteArray &text) {
  // Checks the form and not the calendar: "1.2.2003" and "99.99.1" pass, while "1.2" and
  // "0.2.2003" do not.
  const QList<QByteArray> parts = text.split('.');
  if (parts.size() != 3) return false;
  for (const QByteArray &p : parts) {
    bool ok = false;
    if (p.trimmed().toInt(&ok) <= 0 || !ok) return false;
  }
  return true;
}

// Returns the names as Cp1250 bytes, the form used for row names. It is a separate list, so the
// caller may go on reading fields of the record while it walks the names.
QList<QByteArray> LocalFieldNames(network::TDBXML &db, const QByteArray &section) {
  QStringList names, values;
  db.VyberSeznam(section, names, values);
  QList<QByteArray> out;
  for (const QString &n : std::as_const(names)) out << core::ToCp1250(n);
  return out;
}

const params::TModuleEntry *ModuleEntry(int code) {
  // The found position counts from 1 and 0 means no entry, hence the e - 1 below. Codes of 0 or
  // less are not looked up. The result points into the shared table, so equal pointers mean the
  // same module.
  const int e = code > 0 ? params::FindModuleEntry(quint32(code)) : 0;
  return e > 0 ? &params::ModuleTable[e - 1] : nullptr;
}

// Ports of the module, at most 15.
int PortCount(const params::TModuleEntry *m) { return m ? qMin(15, int(m->com) + int(m->eth)) : 0; }

}  // namespace

// Collects the LADR value of each of the 20 numbered entries whose ADR names this network. An
// entry counts only when both its fields exist.
QString LocalIaList(network::TDBXML &db, quint16 na) {
  QList<quint16> ias;
  for (int n = 1; n <= 20; ++n) {
    const QByteArray adr = "ADR" + QByteArray::number(n), ladr = "LADR" + QByteArray::number(n);
    if (!db.PolExist("VF", adr) || !db.PolExist("VF", ladr)) continue;  // an unused entry, not the end
    if (NaOf(db.GetPolBytes("VF", adr)) == na) ias << NumberOrHex(db.GetPolBytes("VF", ladr));
  }
  return JoinIas(ias);
}

// The counterpart of LocalIaList over central rows. It walks the entries in the same order, so
// equal addresses give equal texts in the two columns of the grid.
QString CentralIaList(const TCentralRows &rows, quint16 na) {
  QList<quint16> ias;
  for (int n = 1; n <= 20; ++n) {
    bool hasAdr = false, hasLadr = false;
    const QByteArray adr = RowValue(rows, "VF.ADR" + QByteArray::number(n), &hasAdr);
    const QByteArray ladr = RowValue(rows, "VF.LADR" + QByteArray::number(n), &hasLadr);
    const quint16 rowNa = hasAdr ? NaOf(adr) : 0x8200;
    if (hasLadr && rowNa == na) ias << NumberOrHex(ladr);
  }
  return JoinIas(ias);
}

TNetworkSync::TNetworkSync(TMyDB &db, network::TDBXML &local, TSyncCallbacks hooks)
    : db_(db), local_(local), callbacks_(std::move(hooks)) {}

// Reports a failure but rolls nothing back; a caller inside a transaction has to do that itself.
bool TNetworkSync::exec(const QByteArray &q) {
  if (db_.ExecQuery(q)) return true;
  status(db_.GetErrorText());
  return false;
}

namespace {
// The server answered the statement with an error: it was not carried
// out. Errors of the client itself (the line lost, no answer) leave that
// open.
bool ServerRefused(TMyDB &db) {
  const unsigned int e = db.LastErrorNumber();
  // By the client library's numbering, 2000 to 2999 are its own errors. A duplicate key, 1062, is
  // therefore a refusal, while a connection lost during the query, 2013, leaves the outcome open.
  return db.Connected() && e != 0 && (e < 2000 || e >= 3000);
}
}  // namespace

// Settles records that still carry a pending ID. For a record with ID 0 and pending 57, central
// rows under 57 prove that the COMMIT arrived, and the record takes ID 57; with no rows it keeps
// ID 0 and can be registered afresh. If the question itself fails, the pending ID stays for the
// next run.
bool TNetworkSync::resolvePendingRegistrations(bool &changed) {
  network::TDBXML &db = local_;
  for (db.First(); !db.Eof(); db.Next()) {
    const int pending = db.GetPendingID();
    if (pending <= 0) continue;
    // A record that already has its ID needs no question to the server; only the left-over mark is
    // removed.
    if (db.GetID() > 0) {
      db.SetPendingID(0);
      changed = true;
      continue;
    }
    // The lock is held: the session that sent the COMMIT has ended, and its
    // outcome is final.
    QList<QList<QByteArray>> rows;
    if (!SelectRows(db_, SqlStationRowCount(pending), rows, callbacks_.Status) || rows.isEmpty())
      return false;
    if (rows.first().value(0).toLongLong() > 0) {
      db.SetID(pending);
      status(QStringLiteral("ID = ") + QString::number(pending));
    }
    db.SetPendingID(0);
    changed = true;
  }
  return true;
}

// Writes the ID a station is about to get into the network file. True means the COMMIT may be
// sent; a network without a file name has nothing to save and passes too.
bool TNetworkSync::keepPending(int id) {
  network::TDBXML &db = local_;
  db.SetPendingID(id);
  if (db.TableName().isEmpty() || db.Save()) return true;
  // The ID did not reach the file, so the mark is taken back, and the caller then sends no COMMIT.
  db.SetPendingID(0);
  status(db.LastError());
  return false;
}

bool TNetworkSync::commit() { return exec("COMMIT"); }
// The result is ignored, as the caller is already handling a failure. Callers that report the
// error text read it before this call, because another statement can replace it.
void TNetworkSync::rollback() { db_.ExecQuery(QByteArray("ROLLBACK")); }

// Takes the first two columns as a pair. A query with a single column leaves the second half
// empty, and its callers read only the first. The list is emptied first, so a failed query leaves
// no old rows behind.
bool TNetworkSync::readRows(const QByteArray &query, TCentralRows &rows) {
  rows.clear();
  QList<QList<QByteArray>> raw;
  if (!SelectRows(db_, query, raw, callbacks_.Status)) return false;
  for (const QList<QByteArray> &r : std::as_const(raw)) rows.append({r.value(0), r.value(1)});
  return true;
}

bool TNetworkSync::LockCentralTables() {
  status(QStringLiteral("Zakmnutí tabulky parametry"));
  // The writes of a station are one transaction inside the lock; a
  // rollback undoes them, a commit keeps the lock.
  if (!exec("SET autocommit=0")) return false;
  if (exec(SqlLockTables())) return true;
  // No lock was obtained, so the session returns to autocommit here; callers do not unlock after a
  // false result.
  db_.ExecQuery(QByteArray("SET autocommit=1"));
  return false;
}

// The commit comes first, so whatever is still open is kept. Code that must discard its writes has
// to roll back before calling this, after which the commit has nothing to do.
void TNetworkSync::UnlockCentralTables() {
  commit();
  status(QStringLiteral("Odemknutí tabulky parametry"));
  exec(SqlUnlockTables());
  db_.ExecQuery(QByteArray("SET autocommit=1"));
}

// With synchronise false it only records what differs; with true it acts on the marked stations
// and relies on the States left by the compare pass. False means that the pass did not start or
// met an error, but stations finished before the error stay synchronised.
bool TNetworkSync::CompareOrSynchronize(bool synchronise) {
  network::TDBXML &db = local_;
  if (!synchronise) Rows.clear();
  if (!db.Active() && !db.TableName().isEmpty()) db.SetActive(true);
  if (db.Count() == 0 || !db.Active()) {
    if (callbacks_.Warning)
      callbacks_.Warning(
          QStringLiteral("Operaci nelze provést. Lokální databáze neobsahuje žádné stanice. Je možné "
                         "provést nový výběr z centrální databáze."));
    return false;
  }
  // A pass saves the network more than once (a registration's ID before
  // its COMMIT, then the result); the backup stays the network as it was
  // before the pass.
  struct BackupHold {
    // The destructor releases the hold on each way out of the function, the early returns below
    // included.
    network::TDBXML &db;
    explicit BackupHold(network::TDBXML &d) : db(d) { db.HoldBackup(true); }
    ~BackupHold() { db.HoldBackup(false); }
  } backupHold(db);
  bool error = false, changed = false;
  if (!synchronise) {
    // Only a new compare starts afresh. The synchronise pass needs the marks, directions and known
    // IDs of the compare before it.
    localIds_.clear();
    States.clear();
  }
  if (!LockCentralTables()) return false;
  // A registration whose COMMIT answer was lost is settled before anything
  // is written again.
  if (!resolvePendingRegistrations(changed)) {
    UnlockCentralTables();
    return false;
  }
  QList<int> localIds;
  for (db.First(); !db.Eof(); db.Next())
    if (db.GetID() > 0) localIds << db.GetID();
  // This is a global setting, so its value is kept and put back at the end. From here on errors
  // leave the loops through flags and not by return, so that the unlock and this restore are
  // reached.
  const bool stamp = network::DbStampOnChange;
  if (synchronise) network::DbStampOnChange = false;
  projectionForAll_ = false;

  // What a compare pass records for a station, and its grid row.
  auto meet = [&](const TSyncKey &key, quint8 dir, bool projection, bool gone, const TSyncRow &row) {
    // The synchronise pass must not alter the states: they hold what the user saw and marked, and
    // later decisions compare against them.
    if (synchronise) return;
    TSyncState &s = States[key];
    s.Direction = dir;
    // Only the two copying directions lie below 2. A station found equal gets a state but cannot
    // be marked and has no grid row.
    s.Flags = dir < 2 ? kSyncMarkable : 0;
    s.CentralGone = gone;
    if (dir == kToCentral || projection) s.Projection = projection;
    if (dir < 2) Rows.append(row);
  };

  QMap<int, TCentralRows> bulk;
  // The rows of all registered stations are read by one query, at the first station that needs
  // them, instead of one query for each station.
  bool bulkRead = false;
  bulkRows_.clear();
  int index = 0;
  while (!error && index < db.Count()) {
    // The position is set from the index in every round, so it does not depend on where the work
    // on the previous station left the cursor.
    db.First();
    db.MoveBy(index);
    const int id = db.GetID();
    const QString name = network::GetStationField(db, "NAZEV");
    const QByteArray localTime = core::ToCp1250(db.GetTimeStamp());
    status(QStringLiteral("Porovnávám :") + name);
    // Unregistered stations all have ID 0, so the record's node is part of the key and tells them
    // apart.
    const TSyncKey key{qMax(id, 0), db.GetAktuNode()};
    // Looked up by count first, because indexing an absent key would add an entry. A station
    // without a state counts as unmarked and is left alone when synchronising.
    const TSyncState before = States.count(key) ? States[key] : TSyncState{};
    TSyncRow row{key, id, name, LocalIaList(db, ActiveNa), T(localTime), {}, {}, {}};
    // Advanced before any continue below, so no branch can loop on one station; the deletion takes
    // the step back.
    ++index;

    if (id > 0 && (!synchronise || before.Marked())) {
      if (!bulkRead) {
        bulkRead = true;
        TCentralRows all;
        QList<QList<QByteArray>> raw;
        const QByteArray q = SqlRowsOfStations(localIds);
        // An empty query means there is nothing to ask, not a failure.
        if (!q.isEmpty() && !SelectRows(db_, q, raw, callbacks_.Status)) {
          error = true;
          continue;
        }
        for (const QList<QByteArray> &r : std::as_const(raw))
          bulk[core::TextToInt(r.value(0))].append({r.value(1), r.value(2)});
        // Kept for OpenDetails, which can then show a station without asking the server again.
        bulkRows_ = bulk;
      }
      TCentralRows central = bulk.value(id);
      // A station missing from the bulk result is asked for once more by itself before it is taken
      // as removed, since that can lead to the deletion of its local record.
      if (central.isEmpty() && !readRows(SqlStationRows(id), central)) {
        error = true;
        continue;
      }
      if (central.isEmpty()) {
        // Removed centrally: the local record goes, but only when the
        // compare saw it gone too (a row marked for upload is never deleted).
        meet(key, kToLocal, false, true, row);
        if (synchronise) {
          // The rows vanished after the compare, or the user was never shown that they were gone.
          // The station is only reported, and a new compare has to offer the deletion.
          if (!before.CentralGone) {
            status(QStringLiteral("ID %1: ").arg(id) + name +
                   QStringLiteral(" - nenalezeno v centrální databázi"));
            continue;
          }
          db.Delete();
          changed = true;
          --index;  // the record after it moved into its place
        }
        continue;
      }
      // Marks the station as known locally, so the search for new central stations below does not
      // take it for one the network lacks.
      localIds_.insert(id);
      bool hasTime = false;
      const QByteArray centralTime = RowValue(central, "TIMESTAMP", &hasTime);
      // Without a central time stamp there is nothing to compare with, and the local record is
      // taken as the newer.
      int dir = hasTime ? CompareTimestamps(T(localTime), T(centralTime)) : kToCentral;
      // A direction the user reversed overrides the time stamps, which would otherwise bring back
      // the first suggestion.
      if (synchronise && (before.Flags & kSyncReversed))
        dir = before.Direction == kToLocal ? kToLocal : kToCentral;
      int centralModule = 0;
      QString centralIa;
      const QList<TDifference> diffs = SynchroDetailDB(central, &centralIa, &centralModule);
      // The stamps only choose a direction; the rows decide whether there is anything to copy.
      // Different stamps with equal rows mean equal. Equal stamps with different rows go to the
      // centre, unless ZP.ZARIZENI is the sole difference, which is taken from the centre.
      if (diffs.isEmpty())
        dir = kSyncEqual;
      else if (dir == kSyncEqual)
        dir = diffs.size() == 1 && diffs.first().Name == "ZP.ZARIZENI" ? kToLocal : kToCentral;
      row.CentralTime = T(centralTime);
      row.CentralIa = centralIa;
      row.CentralName = T(RowValue(central, "ZM.NAZEV"));

      if (dir == kToCentral) {
        // If all differences are projection rows, the station is offered as a copy to the local
        // side. With a mixture it goes to the centre, with the projection noted in its state.
        bool allProjection = true, anyProjection = false;
        for (const TDifference &d : diffs) {
          const bool p = IsProjectionRow(d.Name, centralModule);
          allProjection = allProjection && p;
          anyProjection = anyProjection || p;
        }
        meet(key, allProjection ? kToLocal : kToCentral, allProjection || anyProjection, false, row);
        if (!synchronise) continue;
        // The projection data of such a module belong to the centre.
        const bool keepProjection = anyProjection;
        if (keepProjection) {
          bool save = projectionForAllAnswer_;
          // The answer is reused for the following stations once the user has chosen so. Without a
          // callback the answer is no, and the local projection data stay as they are.
          if (!projectionForAll_) {
            bool forAll = true;
            save =
                callbacks_.AskSaveForAll &&
                callbacks_.AskSaveForAll(QStringLiteral("Projekční údaje v lokální a centrální databázi jsou "
                                                        "odlišné. Chcete je přepsat v lokální databázi?"),
                                         QStringLiteral("Provést pro všechny následující stanice"), forAll);
            projectionForAll_ = forAll;
            projectionForAllAnswer_ = save;
          }
          if (save) {
            // Cutting three characters removes the section and the dot, so "ZM.NAZEV" becomes
            // "NAZEV". This runs before the fields are gathered for the insert, which therefore
            // sees the values just copied.
            for (const TDifference &d : diffs)
              if (IsProjectionRow(d.Name, centralModule))
                network::SetStationField(db, d.Name.mid(3), T(RowValue(central, d.Name)));
            changed = true;
          }
        }
        // The delete and the insert of one station commit together.
        if (!exec(SqlBulkDelete(id, keepProjection))) {
          rollback();
          error = true;
          continue;
        }
        QList<TRegistryField> fields;
        QStringList sections;
        db.VyberSeznamSekci(sections);
        for (const QString &s : std::as_const(sections)) {
          const QByteArray sec = core::ToCp1250(s);
          for (const QByteArray &f : LocalFieldNames(db, sec))
            fields.append({sec, f, db.GetPolBytes(sec, f)});
        }
        const QByteArray insert = SqlBulkInsert(db_, id, localTime, fields, keepProjection, centralModule);
        if (!insert.isEmpty() && !db_.ExecQuery(insert)) {
          // Read before the rollback, whose own statement could replace the text.
          const QString why = db_.GetErrorText();
          rollback();
          status(QStringLiteral("Chyba - nelze přidat záznamy."));
          status(why);
          core::CoreLog(QStringLiteral("Synchronizace ID %1: ").arg(id) + why);
          error = true;
          continue;
        }
        if (!commit()) {
          rollback();
          error = true;
          continue;
        }
        // The station is already committed here, so a failed log entry is only reported and does
        // not count as an error of the pass. The entry gets a commit of its own below.
        if (!WriteSynchroLog(db_, Author, 2, T(Na4(ActiveNa)), NetworkName,
                             name + u'(' + QString::number(id) + u')')) {
          status(QStringLiteral("Chyba - nelze přidat záznamy."));
          status(db_.GetErrorText());
        }
        commit();
      } else if (dir == kSyncEqual) {
        meet(key, kSyncEqual, false, false, row);
      } else {
        meet(key, kToLocal, false, false, row);
        if (!synchronise) continue;
        // No question is needed if the compare already pointed to the local side or the user
        // reversed the direction. Otherwise the centre became newer after the compare, and
        // overwriting the local record needs consent; without a callback the station is skipped.
        bool consent = before.Direction == kToLocal || (before.Flags & kSyncReversed);
        if (!consent)
          consent = callbacks_.AskYesNo &&
                    callbacks_.AskYesNo(QStringLiteral("Centrální záznam o stanici je oproti předchozí "
                                                       "situaci novější.Chcete provést synchronizaci?"));
        if (!consent) continue;
        changed = true;
        // The old parameters go first, so fields the centre does not have do not survive among the
        // new ones. The record then takes the centre's time stamp, and the next compare finds both
        // sides equally old.
        db.DeleteParam();
        db.SetID(id);
        db.SetTimeStamp(hasTime ? centralTime : network::NowTimeStamp());
        for (const auto &[rowName, value] : central) {
          const auto [section, field] = SplitRowName(rowName);
          if (!section.isEmpty() && IsSynchronizedField(section, field)) db.SetPol(section, field, value);
        }
        db.CloseAddressGaps();
      }
      continue;
    }

    if (id <= 0) {
      // Not registered yet: a new ID, and its rows, in one transaction.
      int newId = 0;
      // An ID is generated only for a marked station while synchronising. The compare pass shows
      // such a station with ID 0 and uses up no number.
      if (synchronise && before.Marked()) {
        newId = int(GenerateStationId(db_, callbacks_.Status));
        if (newId <= 0) {
          rollback();
          error = true;
          continue;
        }
      }
      row.Id = newId;
      meet(key, kToCentral, false, false, row);
      if (!(synchronise && before.Marked())) continue;
      QList<TRegistryField> fields;
      QStringList sections;
      db.VyberSeznamSekci(sections);
      for (const QString &s : std::as_const(sections)) {
        const QByteArray sec = core::ToCp1250(s);
        for (const QByteArray &f : LocalFieldNames(db, sec)) fields.append({sec, f, db.GetPolBytes(sec, f)});
      }
      const QByteArray insert = SqlBulkInsert(db_, newId, localTime, fields, false, 0);
      bool committed = false;
      // An empty insert means that there are no rows to write; the registration still goes on to
      // its COMMIT.
      if (insert.isEmpty() || db_.ExecQuery(insert)) {
        // The ID is in the network file before the COMMIT goes: when its
        // answer is lost, the next run asks for it instead of registering
        // the station again.
        changed = true;
        if (keepPending(newId)) {
          committed = db_.ExecQuery(QByteArray("COMMIT"));
          // A refusal is final, so the pending ID is dropped. After a lost answer it stays in the
          // record, and resolvePendingRegistrations finds out at the next run whether the rows
          // arrived.
          if (!committed && ServerRefused(db_)) db.SetPendingID(0);
        }
      }
      if (!committed) {
        // The record keeps ID 0 and is settled or registered at the next run.
        const QString why = db_.GetErrorText();
        rollback();
        status(QStringLiteral("Chyba - nelze přidat záznamy."));
        status(why);
        error = true;
        continue;
      }
      // The record gets its real ID only after a confirmed COMMIT, and the pending mark has then
      // served its purpose.
      db.SetPendingID(0);
      db.SetID(newId);
      changed = true;
      // Without this the search below would find the new rows in the centre and take the station
      // for one still missing locally.
      localIds_.insert(newId);
      if (!WriteSynchroLog(db_, Author, 3, T(Na4(ActiveNa)), NetworkName,
                           name + u'(' + QString::number(newId) + u')')) {
        status(QStringLiteral("Chyba - nelze přidat záznamy."));
        status(db_.GetErrorText());
      }
      commit();
    }
  }

  // Central stations the local network lacks.
  status(QStringLiteral("Zjištění nových stanic centrální databáze..."));
  QList<QList<QByteArray>> ids;
  if (!SelectRows(db_, SqlNetworkStationIds(ActiveNa), ids, callbacks_.Status)) error = true;
  for (const QList<QByteArray> &r : std::as_const(ids)) {
    const int id = core::TextToInt(r.value(0));
    if (id <= 0 || localIds_.contains(id)) continue;
    // There is no local record yet, so the key has no node. The synchronise pass builds the same
    // key and so finds the mark the user set.
    const TSyncKey key{id, nullptr};
    const TSyncState before = States.count(key) ? States[key] : TSyncState{};
    if (synchronise && !before.Marked()) continue;
    TCentralRows central;
    if (!readRows(SqlStationRows(id), central)) {
      error = true;
      continue;
    }
    status(QString::number(id));
    // Lets the window react during a long list of stations.
    QCoreApplication::processEvents();
    bool hasTime = false;
    QByteArray centralTime = RowValue(central, "TIMESTAMP", &hasTime);
    if (!hasTime) centralTime = network::NowTimeStamp();
    TSyncRow row{key,
                 id,
                 {},
                 {},
                 {},
                 T(centralTime),
                 CentralIaList(central, ActiveNa),
                 T(RowValue(central, "ZM.NAZEV"))};
    meet(key, kToLocal, false, false, row);
    if (!synchronise) continue;
    // The new record takes the centre's ID and time stamp along with its rows, so it counts as
    // registered from the start.
    db.Append();
    db.SetID(id);
    db.SetTimeStamp(centralTime);
    for (const auto &[rowName, value] : central) {
      const auto [section, field] = SplitRowName(rowName);
      if (!section.isEmpty() && IsSynchronizedField(section, field)) db.SetPol(section, field, value);
    }
    localIds_.insert(id);
    changed = true;
  }

  // The central tables are released before the network is saved and reloaded, so other clients do
  // not wait for that.
  UnlockCentralTables();
  network::DbStampOnChange = stamp;
  // This happens even after an error, because stations finished before it have already changed the
  // local records.
  if (synchronise && changed && callbacks_.SaveAndReload) callbacks_.SaveAndReload();
  return !error;
}

// A key with a node finds its record by the node, any other by ID. A new ID of 0 is accepted; the
// next compare then treats the station as not registered.
bool TNetworkSync::ChangeLocalId(const TSyncKey &key, int newId) {
  if (newId < 0) return false;
  for (local_.First(); !local_.Eof(); local_.Next())
    if (key.Record ? local_.GetAktuNode() == key.Record : local_.GetID() == key.Id) {
      local_.SetID(newId);
      return true;
    }
  return false;
}

bool TNetworkSync::ReverseDirection(int row) {
  if (row < 0 || row >= Rows.size()) return false;
  const TSyncRow &r = Rows[row];
  TSyncState &s = States[r.Key];
  // Only a marked station with a name on both sides can be turned round, since a missing side has
  // nothing to copy from.
  if (!(s.Flags & kSyncMarkable) || !s.Marked() || r.LocalName.isEmpty() || r.CentralName.isEmpty())
    return false;
  if (s.Direction > kToCentral) return false;
  s.Direction = s.Direction == kToLocal ? kToCentral : kToLocal;
  // The flag is toggled with the direction, so a second call restores both, and the time stamps
  // decide again.
  s.Flags ^= kSyncReversed;
  return true;
}

// The mark lives in the state under the row's key and not in the row, so the synchronise pass
// finds it without the grid.
void TNetworkSync::ToggleMark(int row) {
  if (row < 0 || row >= Rows.size()) return;
  TSyncState &s = States[Rows[row].Key];
  if (s.Flags & kSyncMarkable) s.Flags ^= kSyncMarked;
}

// Needs no test of kSyncMarkable, because only stations with a markable direction were put into
// Rows.
void TNetworkSync::MarkAll() {
  for (const TSyncRow &r : std::as_const(Rows)) States[r.Key].Flags |= kSyncMarked;
}

// Compares one section in two steps: first the local fields against the central rows, then the
// central rows of the section nobody has matched. The pending list is shared by the calls for all
// sections, and each call reports only the names of its own section. File index 0 means that no
// parameter descriptions exist; values are then compared as plain text.
void TNetworkSync::compareSection(const QByteArray &section, int port, int fileIndex, QList<TDifference> &out,
                                  const QMap<QByteArray, QByteArray> &central, QList<QByteArray> &pending) {
  auto describe = [&](const QByteArray &field, QString &display, QString &unit) {
    unit.clear();
    if (section == "RT" || section == "ST") {
      // Two characters are cut from the field name, so "RT5" is shown as "Relay table 5".
      display = QString::fromLatin1(section == "RT" ? "Relay table " : "Routing table ") + T(field.mid(2));
      return;
    }
    const params::TEditPar *par = fileIndex > 0 ? params::FindParam(fileIndex, T(field)) : nullptr;
    if (!par) {
      display = T(section) + u':' + T(field);
      return;
    }
    display = par->Popis;
    unit = par->Jednotka;
    if (port > 0 && par->OdkudBuf == params::bufCom)
      display = QStringLiteral("Port") + QString::number(port) + QStringLiteral(" - ") + display;
  };
  for (const QByteArray &field : LocalFieldNames(local_, section)) {
    const QByteArray name = section + '.' + field;
    const QByteArray l = local_.GetPolBytes(section, field);
    QString display, unit;
    describe(field, display, unit);
    if (central.contains(name)) {
      const QByteArray c = central.value(name);
      // Taken off the list even if the field is then skipped; otherwise the second step would
      // report CAS1, CAS4 or CAS7 as present only in the centre.
      pending.removeAll(name);
      if (field == "CAS1" || field == "CAS4" || field == "CAS7") continue;
      const params::TEditPar *par = fileIndex > 0 ? params::FindParam(fileIndex, T(field)) : nullptr;
      // A value emptied on one side is a change, whatever the format says
      // of an empty hex value (an address the centre cleared is no longer
      // the station's).
      const bool same = Trim(l).isEmpty() != Trim(c).isEmpty() ? false
                        : par ? params::SameParamValueByFormat(*par, T(Trim(l)), T(Trim(c)), true, false)
                              : Trim(l) == Trim(c);
      if (!same) out.append({name, display, Trim(l), Trim(c), unit, true, true});
    } else if (!(section == "VF" && network::IsAddressEntryField(field) && Trim(l).isEmpty())) {
      // An emptied address entry the central copy lacks is no address on
      // either side.
      out.append({name, display, l, {}, unit, true, false});
    }
  }
  // What is left here exists only in the centre, so the local value is empty and LocalHas is
  // false.
  for (const QByteArray &name : std::as_const(pending)) {
    if (SplitRowName(name).first != section) continue;
    QString display, unit;
    describe(SplitRowName(name).second, display, unit);
    out.append({name, display, {}, Trim(central.value(name)), unit, false, true});
  }
}

// Lists the differences between the selected local record and the given central rows, without
// changing either. General data come first, then the module type, then the module's sections and
// ports. When a step cannot be compared, the differences found up to there are returned.
QList<TDifference> TNetworkSync::SynchroDetailDB(const TCentralRows &rows, QString *centralIa,
                                                 int *centralModule, int *localModule) {
  network::TDBXML &db = local_;
  QList<TDifference> out;
  if (centralIa) *centralIa = CentralIaList(rows, ActiveNa);
  QList<QByteArray> order;
  const QMap<QByteArray, QByteArray> central = SynchronisedRows(rows, &order);
  const int cModule = core::TextToInt(Trim(central.value("VF.MODUL")));
  const int lModule = core::TextToInt(Trim(db.GetPolBytes("VF", "MODUL")));
  if (centralModule) *centralModule = cModule;
  if (localModule) *localModule = lModule;

  for (const QByteArray &f : ZmFieldNames) {
    const QByteArray name = "ZM." + f;
    QByteArray l = Trim(db.GetPolBytes("ZM", f));
    if (!central.contains(name)) {
      // A date that is not valid counts as empty, so its absence from the centre is no difference.
      if (f == "DATUM" && !ValidDate(l)) l.clear();
      if (!l.isEmpty()) out.append({name, T(f), l, {}, {}, true, false});
    } else if (const QByteArray c = Trim(central.value(name)); l != c) {
      out.append({name, T(f), l, c, {}, db.PolExist("ZM", f), true});
    }
  }
  // Compared only when the centre has the row; a value known only locally is not reported.
  if (central.contains("ZP.ZARIZENI")) {
    const QByteArray l = Trim(db.GetPolBytes("ZP", "ZARIZENI")), c = Trim(central.value("ZP.ZARIZENI"));
    if (l != c)
      out.append({"ZP.ZARIZENI", QStringLiteral("ZARIZENI"), l, c, {}, db.PolExist("ZP", "ZARIZENI"), true});
  }

  const params::TModuleEntry *lEntry = ModuleEntry(lModule), *cEntry = ModuleEntry(cModule);
  // Fields of different modules cannot be matched one by one, so the module type stands as a
  // single difference for all of them. With two unknown modules not even that is reported, and the
  // comparison ends with the general data.
  if (lEntry != cEntry || !lEntry) {
    if (lEntry || cEntry)
      out.append({"VF.MODUL",
                  QStringLiteral("Typ modulu"),
                  core::ToCp1250(lEntry ? lEntry->modname : QString()),
                  core::ToCp1250(cEntry ? cEntry->modname : QString()),
                  {},
                  lEntry != nullptr,
                  cEntry != nullptr});
    return out;
  }
  QString parName;
  int moduleFile = 0;
  if (!params::FindOrLoadModuleParFile(params::ModuleParFile, parName, quint32(lModule), moduleFile, true))
    return out;

  // A copy of the row names, from which compareSection strikes those it has matched. The map keeps
  // them all, so the port loop can still look up its rows.
  QList<QByteArray> pending = order;
  for (const QByteArray &s : {QByteArray("VF"), QByteArray("EX")})
    compareSection(s, 0, moduleFile, out, central, pending);
  // VF and EX rows stay findable for the ports.
  const int nrCom = lEntry->com, nrEvp = lEntry->eth;
  // Ports are numbered through: with two COM ports, port 3 is the first Ethernet port and its row
  // ends in EVP1. The loop stops at the first port without a protocol locally or without its row
  // in the centre.
  for (int p = 1; p <= PortCount(lEntry); ++p) {
    quint16 localProto = 0;
    if (!db.GetProtoId(p, nrCom, nrEvp, localProto)) break;
    QByteArray cName = p <= nrCom ? "VF.SOFTFUNKCECOM" + QByteArray::number(p)
                                  : "VF.SOFTFUNKCEEVP" + QByteArray::number(p - nrCom);
    if (!central.contains(cName) && p > nrCom) cName = "EX.SOFTFUNKCEEVP" + QByteArray::number(p - nrCom);
    if (!central.contains(cName)) break;
    // Parameters of different protocols do not correspond, so they are not compared.
    // DetailSynchronize moves the whole port section along with a difference in the VF.SOFTFUNKCE
    // row itself.
    if (NumberOrHex(central.value(cName)) != localProto) continue;
    int listCom = 0;
    if (!params::FindOrLoadParFile(params::ParConfigPath(QStringLiteral("LISTCOM.PAR")), params::ProtoParFile,
                                   listCom))
      continue;
    QString protFile;
    // LISTCOM.PAR leads from the protocol number to the file describing its parameters; the first
    // matching entry counts. Without such a file the port is passed over.
    if (const params::TSeznamParametru *f = params::ParamFile(listCom))
      for (const params::TEditPar &par : f->Par)
        if (par.ProtID == localProto) {
          protFile = par.ProtFile;
          break;
        }
    int protIndex = 0;
    if (protFile.isEmpty() ||
        !params::FindOrLoadParFile(params::ParConfigPath(protFile), params::ProtoParFile, protIndex))
      continue;
    compareSection("P" + QByteArray::number(p), p, protIndex, out, central, pending);
  }
  for (const QByteArray &s : {QByteArray("RT"), QByteArray("ST")})
    compareSection(s, 0, 0, out, central, pending);
  return out;
}

// Any failure gives kToCentral, and so do equal time stamps, so the caller gets a copying
// direction in each case.
int TNetworkSync::stationDirection(int id) {
  if (!local_.SelDevId(id)) return kToCentral;
  const QString localTime = local_.GetTimeStamp();
  TCentralRows rows;
  if (!readRows(SqlCentralTimestamp(id), rows) || rows.isEmpty()) return kToCentral;
  const int dir = CompareTimestamps(localTime, T(rows.first().first));
  return dir == kSyncEqual ? kToCentral : dir;
}

// Fills Shown with the differences of one station and a proposed direction for each. False means
// that nothing can be shown, whether through an error or because both sides agree; Shown is empty
// then.
bool TNetworkSync::OpenDetails(int id) {
  Shown.clear();
  DetailID = id;
  if (id <= 0 || !local_.SelDevId(id)) return false;
  const QString localTime = local_.GetTimeStamp();
  TCentralRows ts;
  if (localTime.isEmpty() || !readRows(SqlCentralTimestamp(id), ts) || ts.isEmpty()) return false;
  int dir = CompareTimestamps(localTime, T(ts.first().first));
  if (dir == kSyncEqual) dir = kToCentral;
  // Uses the rows kept from the last compare and asks the server only if there are none.
  TCentralRows central = bulkRows_.value(id);
  if (central.isEmpty() && !readRows(SqlStationRows(id), central)) return false;
  local_.SelDevId(id);
  int centralModule = 0;
  const QList<TDifference> diffs = SynchroDetailDB(central, nullptr, &centralModule);
  // A field one side lacks was removed there or added on the other: like
  // any other change, the newer record decides which, so a removal travels
  // and is never undone by the older copy's value.
  for (const TDifference &d : diffs) {
    // Projection rows go to the local side whatever the time stamps say, since DetailSynchronize
    // does not send them to the centre one by one.
    const quint8 direction = IsProjectionRow(d.Name, centralModule) ? quint8(kToLocal) : quint8(dir);
    Shown.append({d.Display, d.Local, d.Central, d.Unit, direction});
  }
  return !Shown.isEmpty();
}

// Compares the station again and updates Shown in place, so the directions of differences that
// remain are kept. True means that differences are left.
bool TNetworkSync::RebuildDifferenceView() {
  TCentralRows central;
  readRows(SqlStationRows(DetailID), central);
  // The kept copy may be older than the rows just read, so OpenDetails must not use it again.
  bulkRows_.remove(DetailID);
  if (!local_.SelDevId(DetailID)) return false;
  const QList<TDifference> diffs = SynchroDetailDB(central);
  QSet<QString> shownNames;
  for (TShownDifference &s : Shown) {
    shownNames.insert(s.Display.trimmed());
    // Entries are matched by their trimmed display text, the only name a shown difference carries.
    auto it = std::find_if(diffs.begin(), diffs.end(),
                           [&](const TDifference &d) { return d.Display.trimmed() == s.Display.trimmed(); });
    if (it != diffs.end()) {
      s.Local = it->Local;
      s.Central = it->Central;
    } else if (s.Direction != kSyncEqual) {
      // Resolved: both sides show the value it was copied with.
      const QByteArray v = s.Direction == kToLocal ? s.Central : s.Local;
      s.Local = s.Central = v;
      s.Direction = kSyncEqual;
    }
  }
  int stationDir = -1;
  for (const TDifference &d : diffs) {
    if (shownNames.contains(d.Display.trimmed())) continue;
    // A missing field is a change like any other: the newer record decides.
    if (stationDir < 0) stationDir = stationDirection(DetailID);
    Shown.append({d.Display, d.Local, d.Central, d.Unit, quint8(stationDir)});
  }
  local_.SelDevId(DetailID);
  return !diffs.isEmpty();
}

// A station without a central name row has nothing to log, and that counts as success. The entry
// is not committed here; the caller does that.
bool TNetworkSync::writeStationLog(int id) {
  TCentralRows rows;
  if (!readRows(SqlCentralName(id), rows)) return false;
  if (rows.isEmpty()) return true;
  const QString name = T(Trim(rows.first().first));
  if (!WriteSynchroLog(db_, Author, 2, T(Na4(ActiveNa)), NetworkName,
                       name + u'(' + QString::number(id) + u')')) {
    status(QStringLiteral("Chyba - nelze přidat záznamy."));
    status(db_.GetErrorText());
    return false;
  }
  return true;
}

// Carries out the directions in Shown: first the rows for the centre in one transaction, then its
// time stamp, then the fields for the local record. True means that a fresh compare finds nothing
// left.
bool TNetworkSync::DetailSynchronize() {
  network::TDBXML &db = local_;
  const int id = DetailID;
  if (id <= 0 || !db.SelDevId(id)) return false;
  auto fail = [&](const QString &text) {
    status(text);
    if (callbacks_.Error) callbacks_.Error(text);
  };
  if (!LockCentralTables()) {
    fail(QStringLiteral("Synchronizaci nelze provést. Chyba při uzamykání SQL databáze"));
    return false;
  }
  TCentralRows central;
  if (!readRows(SqlStationRows(id), central)) {
    UnlockCentralTables();
    return false;
  }
  db.SelDevId(id);
  int centralModule = 0, localModule = 0;
  const QList<TDifference> diffs = SynchroDetailDB(central, nullptr, &centralModule, &localModule);
  const params::TModuleEntry *entry = ModuleEntry(localModule);
  const int ports = entry ? int(entry->com) + int(entry->eth) : 0;
  auto find = [&](const QString &display) -> const TDifference * {
    for (const TDifference &d : diffs)
      if (d.Display == display) return &d;
    return nullptr;
  };
  // The sections a difference moves whole.
  auto sectionsOf = [&](const QByteArray &name, bool &allPorts, bool &handled) {
    // For VF.MODUL, handled is set because its sections already include the row itself. A
    // SOFTFUNKCE row lies in VF while its parameters lie in a port section, so both the section
    // and the single row must be moved.
    QList<QByteArray> sections;
    allPorts = false;
    handled = false;
    if (name == "VF.MODUL") {
      sections = {"VF", "EX", "RT", "ST"};
      allPorts = true;
      handled = true;
    } else if (name.contains("VF.SOFTFUNKCE")) {
      // On a module with 4 COM ports, SOFTFUNKCECOM2 leads to section P2 and SOFTFUNKCEEVP1 to P5,
      // the numbering SynchroDetailDB uses.
      const QByteArray field = SplitRowName(name).second;
      int port = 0;
      if (field.startsWith("SOFTFUNKCECOM"))
        port = core::TextToInt(field.mid(13));
      else if (field.startsWith("SOFTFUNKCEEVP"))
        port = (entry ? entry->com : 0) + core::TextToInt(field.mid(13));
      if (port > 0) sections = {"P" + QByteArray::number(port)};
    }
    return sections;
  };

  QList<QByteArray> terms;
  QList<std::pair<QByteArray, QByteArray>> groups;
  QSet<QByteArray> inserted;
  auto pushSection = [&](const QByteArray &s) {
    for (const QByteArray &f : LocalFieldNames(db, s)) {
      const QByteArray name = s + '.' + f;
      // A field can be reached through its section and as a difference of its own; the set makes
      // sure that it is inserted once.
      if (inserted.contains(name)) continue;
      inserted.insert(name);
      groups.append({name, db.GetPolBytes(s, f)});
    }
  };
  for (const TShownDifference &s : std::as_const(Shown)) {
    if (s.Direction != kToCentral) continue;
    // The comparison was just repeated under the lock, so an entry that no longer differs is
    // passed over.
    const TDifference *d = find(s.Display);
    if (!d) continue;
    bool allPorts = false, handled = false;
    const QList<QByteArray> sections = sectionsOf(d->Name, allPorts, handled);
    for (const QByteArray &sec : sections) {
      // The central section is emptied and then filled with all local fields, so rows the local
      // record does not have disappear.
      terms.append(DeleteTermSection(db_, sec));
      pushSection(sec);
    }
    if (allPorts) {
      terms.append(DeleteTermAllPorts());
      for (int p = 1; p <= ports; ++p) pushSection("P" + QByteArray::number(p));
    }
    if (handled) continue;
    const bool projection = IsProjectionRow(d->Name, centralModule);
    // A field cleared on one side is an empty value: it goes as one.
    if (d->CentralHas && !projection) terms.append(DeleteTermRow(db_, d->Name));
    // A difference without a local value adds only its delete term, which is how a local removal
    // reaches the centre.
    if (d->LocalHas && !inserted.contains(d->Name) && !projection) {
      inserted.insert(d->Name);
      groups.append({d->Name, d->Local});
    }
  }
  bool failed = false;
  // With nothing to send, the central time stamp stays as it is, so a mere download does not make
  // the central copy look newer.
  const bool wrote = !terms.isEmpty() || !groups.isEmpty();
  if (!terms.isEmpty() && !exec(SqlDetailDelete(id, terms))) failed = true;
  if (!failed && !groups.isEmpty() && !exec(SqlDetailInsert(db_, id, groups))) failed = true;
  // The delete and the insert stand or fall together.
  if (failed || !commit()) {
    rollback();
    db.SelDevId(id);
    if (RebuildDifferenceView())
      fail(QStringLiteral("Při práci s SQL databází došlo k chybě. Synchronizace nebyla dokončena"));
    UnlockCentralTables();
    return false;
  }
  // The central time stamp follows rows written there.
  bool stampFailed = false;
  // The stamp is a second transaction. If it fails, the rows already sent stay, and the failure is
  // reported at the end only if differences remain.
  if (wrote && !(exec(SqlTouchTimestamp(id)) && commit())) {
    rollback();
    stampFailed = true;
  }

  db.SelDevId(id);
  for (const TShownDifference &s : std::as_const(Shown)) {
    if (s.Direction != kToLocal) continue;
    const TDifference *d = find(s.Display);
    if (!d) continue;
    LocalChanged = true;
    bool allPorts = false, handled = false;
    const QList<QByteArray> sections = sectionsOf(d->Name, allPorts, handled);
    if (!sections.isEmpty() || allPorts) {
      // A module change fetches all its sections, any other case a single port: for "P5" the
      // digits after the letter give port 5. The rows are read before the local sections are
      // deleted, so a failed read costs no local data.
      TCentralRows pulled;
      const QByteArray q =
          allPorts ? SqlModuleSections(id) : SqlPortSection(id, sections.first().mid(1).toInt());
      if (!readRows(q, pulled)) {
        fail(QStringLiteral("Při práci s SQL databází došlo k chybě. Synchronizace nebyla dokončena"));
        UnlockCentralTables();
        return false;
      }
      for (const QByteArray &sec : sections) db.DelSekce(sec);
      // DelSekce is called for P1, P2 and so on until one reports that there was nothing to
      // delete.
      if (allPorts)
        for (int p = 1; db.DelSekce("P" + QByteArray::number(p)); ++p) {
        }
      for (const auto &[rowName, value] : pulled) {
        const auto [sec, field] = SplitRowName(rowName);
        if (!sec.isEmpty()) db.SetPol(sec, field, value);
      }
    }
    if (handled) continue;
    const auto [section, field] = SplitRowName(d->Name);
    // A field the centre does not have was removed there, so it is removed here and not set to an
    // empty value.
    if (d->CentralHas)
      db.SetPol(section, field, d->Central);
    else
      db.RemovePol(section, field);
  }
  // A removed entry below a kept one stays as empty fields.
  db.CloseAddressGaps();
  // The result comes from a fresh comparison and not from the success of the single steps.
  const bool remain = RebuildDifferenceView();
  if (stampFailed && remain)
    fail(QStringLiteral(
        "Při nastavování časového razítka v SQL databází došlo k chybě. Synchronizace nebyla dokončena"));
  writeStationLog(id);
  // Keeps the log entry even though the data were committed earlier; with autocommit off it would
  // otherwise still be open.
  commit();
  UnlockCentralTables();
  db.SelDevId(id);
  return !remain;
}

}  // namespace maintenance
