/*
 * Builds the SQL text for the registry tables and decides which rows of a station count as
 * projection data. The builders only return text; GenerateStationId alone sends a statement.
 * Numbers go in through N and variable text through the connection's Quote. A station is rewritten
 * by SqlBulkDelete followed by SqlBulkInsert with the same keepProjection, so that the rows spared
 * by the one are left out by the other.
 */
#include "maintenance/registrystatements.h"

#include "maintenance/centralnetworks.h"
#include "maintenance/tmydb.h"

namespace maintenance {

namespace {

QByteArray N(qint64 v) { return QByteArray::number(v); }

// Sections of a bulk insert, in their order.
QList<QByteArray> BulkSections() {
  // The insert takes only these sections, so a field of another one is dropped. A section added
  // here must also go into SqlBulkDelete, or its old rows stay beside the new ones.
  QList<QByteArray> s = {"ZM", "VF", "EX"};
  for (int p = 1; p <= 15; ++p) s.append("P" + N(p));
  s.append("RT");
  s.append("ST");
  return s;
}

}  // namespace

bool IsProjectionModule(int moduleCode) {
  static const int codes[] = {3, 6, 8, 24, 35, 38, 40, 56, 67, 70, 72, 88, 99, 104};
  for (int c : codes)
    if (c == moduleCode) return true;
  return false;
}

bool IsProjectionField(const QByteArray &field, int moduleCode) {
  if (!IsProjectionModule(moduleCode)) return false;
  // The bound leaves out DATUM, POSUN and POZNAMKA, so the order of ZmFieldNames matters: a name
  // moved across the eighth place changes what is kept centrally.
  for (int i = 0; i < ProjectionFieldCount; ++i)
    if (ZmFieldNames[i] == field) return true;
  return false;
}

bool IsProjectionRow(const QByteArray &rowName, int moduleCode) {
  return rowName.startsWith("ZM.") && IsProjectionField(rowName.mid(3), moduleCode);
}

std::pair<QByteArray, QByteArray> SplitRowName(const QByteArray &rowName) {
  const qsizetype dot = rowName.indexOf('.');
  if (dot < 0) return {QByteArray(), rowName};
  return {rowName.left(dot), rowName.mid(dot + 1)};
}

// The first part that differs decides, from the year down. A text that ends early leaves its
// remaining parts at 0, so "2024-03-05 10:20" equals "2024-03-05 10:20:00". A part that is no
// number counts as 0, and an empty text is therefore older than any real time.
int CompareTimestamps(const QString &local, const QString &central) {
  auto parts = [](const QString &t) {
    // Each part compared as an unsigned 16-bit number, as the registry's
    // stations have been compared so far.
    std::array<quint16, 6> p{};
    const QChar seps[] = {u'-', u'-', u' ', u':', u':'};
    QString rest = t;
    for (int i = 0; i < 6; ++i) {
      QString part = rest;
      bool last = true;
      if (i < 5) {
        const qsizetype at = rest.indexOf(seps[i]);
        if (at >= 0) {
          part = rest.left(at);
          rest = rest.mid(at + 1);
          last = false;
        }
      }
      p[i] = static_cast<quint16>(part.trimmed().toUInt());
      if (last) break;
    }
    return p;
  };
  const auto l = parts(local), c = parts(central);
  for (int i = 0; i < 6; ++i) {
    if (c[i] > l[i]) return 0;
    if (l[i] > c[i]) return 1;
  }
  return 2;
}

QByteArray Na4(quint16 na) { return QByteArray::number(na, 16).toUpper().rightJustified(4, '0'); }

QByteArray SqlCharacterSet() { return "SET CHARACTER SET cp1250_latin2"; }
QByteArray SqlServerTime() { return "SELECT UNIX_TIMESTAMP()"; }
// NULL rather than an empty text: a strict server refuses "" for an integer.
QByteArray SqlNewStationId() { return "INSERT INTO stanice (ID) VALUES (NULL)"; }
// While the lock is held, the server refuses this session every table not named here. Taking it
// also commits a running transaction.
QByteArray SqlLockTables() { return "LOCK TABLES parametry WRITE,stanice WRITE,synchro_log WRITE"; }
QByteArray SqlUnlockTables() { return "UNLOCK TABLES"; }
QByteArray SqlStationRows(int id) { return "SELECT nazev,hodnota FROM parametry WHERE ID=" + N(id); }

// IDs of 0 or below are skipped: {5, 0, 7} gives "ID=5 OR ID=7". The order by ID keeps the rows of
// one station together.
QByteArray SqlRowsOfStations(const QList<int> &ids) {
  QList<QByteArray> terms;
  for (int id : ids)
    if (id > 0) terms.append("ID=" + N(id));
  if (terms.isEmpty()) return {};
  return "SELECT id,nazev,hodnota FROM parametry WHERE " + terms.join(" OR ") + " ORDER BY ID";
}

// A station may have several matching address rows; the grouping yields its ID once. For 0x2B the
// value looked for is "002BH".
QByteArray SqlNetworkStationIds(quint16 na) {
  return "SELECT ID FROM parametry WHERE nazev LIKE \"VF.ADR%\" AND hodnota LIKE \"" + Na4(na) +
         "H\" GROUP BY ID ORDER BY ID";
}

// The dot in each pattern keeps P1 from taking the rows of P10 to P15. The OR list is closed
// before the exceptions are added, so they limit all of it. No module is checked here:
// keepProjection belongs only with a central module that IsProjectionModule accepts, else the
// insert adds the spared rows again.
QByteArray SqlBulkDelete(int id, bool keepProjection) {
  QByteArray q =
      "DELETE FROM parametry WHERE ID = " + N(id) + " AND (nazev LIKE \"ZM.%\" OR nazev LIKE \"VF.%\"";
  for (int p = 1; p <= 15; ++p) q += " OR nazev LIKE \"P" + N(p) + ".%\"";
  q += " OR nazev LIKE \"EX.%\" OR nazev LIKE \"RT.%\" OR nazev LIKE \"ST.%\" OR nazev=\"TIMESTAMP\")";
  if (keepProjection)
    for (int i = 0; i < ProjectionFieldCount; ++i) q += " AND (nazev<>\"ZM." + ZmFieldNames[i] + "\")";
  return q;
}

QByteArray SqlBulkInsert(TMyDB &db, int id, const QByteArray &timestamp, const QList<TRegistryField> &fields,
                         bool keepProjection, int centralModule) {
  QList<QByteArray> groups;
  // Running over the sections outside and the fields inside gives the section order, with record
  // order kept within each section.
  for (const QByteArray &section : BulkSections())
    for (const TRegistryField &f : fields) {
      if (f.Section != section) continue;
      if (keepProjection && section == "ZM" && IsProjectionField(f.Field, centralModule)) continue;
      groups.append("(" + N(id) + "," + db.Quote(section + '.' + f.Field) + "," + db.Quote(f.Value) + ")");
    }
  // Tested before TIMESTAMP is put in front, so a station never gets a time stamp as its only row.
  if (groups.isEmpty()) return {};
  groups.prepend("(" + N(id) + ",'TIMESTAMP'," + db.Quote(timestamp) + ")");
  return "INSERT INTO parametry (ID,nazev,hodnota) VALUES" + groups.join(",");
}

QByteArray SqlCentralTimestamp(int id) {
  return "SELECT hodnota FROM parametry WHERE id=" + N(id) + " AND nazev='TIMESTAMP';";
}

// The server's clock sets the time. Without a TIMESTAMP row nothing is changed, as an UPDATE adds
// none.
QByteArray SqlTouchTimestamp(int id) {
  return "UPDATE parametry SET hodnota=NOW() WHERE id=" + N(id) + " AND nazev='TIMESTAMP';";
}

QByteArray DeleteTermRow(TMyDB &db, const QByteArray &rowName) { return "nazev=" + db.Quote(rowName); }
QByteArray DeleteTermSection(TMyDB &db, const QByteArray &section) {
  return "nazev LIKE " + db.Quote(section + ".%");
}
// "[.]" rather than an escaped dot: it reads the same whether or not the
// server takes backslashes as escapes.
QByteArray DeleteTermAllPorts() { return "nazev REGEXP '^P[0-9]+[.]'"; }

// The brackets tie every OR term to this station; without them the later terms would delete rows
// of all stations. At least one term is needed for a valid statement.
QByteArray SqlDetailDelete(int id, const QList<QByteArray> &terms) {
  return "DELETE FROM parametry WHERE id=" + N(id) + " AND (" + QByteArrayList(terms).join(" OR ") + ");";
}

QByteArray SqlDetailInsert(TMyDB &db, int id, const QList<std::pair<QByteArray, QByteArray>> &rows) {
  QList<QByteArray> groups;
  for (const auto &[name, value] : rows)
    groups.append(" (" + N(id) + "," + db.Quote(name) + "," + db.Quote(value) + ")");
  return "INSERT INTO parametry (id,nazev,hodnota) VALUES" + groups.join(",") + ";";
}

QByteArray SqlPortSection(int id, int port) {
  return "SELECT nazev,hodnota FROM parametry WHERE id=" + N(id) + " AND (nazev LIKE 'P" + N(port) + ".%');";
}

QByteArray SqlModuleSections(int id) {
  return "SELECT nazev,hodnota FROM parametry WHERE id=" + N(id) +
         " AND (nazev LIKE 'VF.%' OR nazev LIKE 'EX.%' OR nazev LIKE 'RT.%' OR nazev LIKE 'ST.%' OR nazev "
         "REGEXP 'P[0-9]+[.]');";
}

QByteArray SqlCentralName(int id) {
  return "SELECT hodnota FROM parametry WHERE ID=" + N(id) + " AND nazev=\"ZM.NAZEV\"";
}

QByteArray SqlStationRowCount(int id) { return "SELECT COUNT(*) FROM parametry WHERE ID=" + N(id); }

quint32 GenerateStationId(TMyDB &db, const std::function<void(const QString &)> &status) {
  status(QStringLiteral("Generování unikátního ID .."));
  if (!db.ExecQuery(SqlNewStationId())) {
    status(db.GetErrorText());
    return 0;
  }
  // Read straight after the insert, since the value belongs to the connection's latest one.
  const quint32 id = db.GetLastInsertID();
  status(QStringLiteral("ID = ") + QString::number(id));
  return id;
}

}  // namespace maintenance
