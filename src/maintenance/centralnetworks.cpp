/*
 * Reads networks and their stations from the central MySQL database and writes the synchronization
 * log. NetworkListQuery and NetworkListRows belong together: the first fixes the column order that
 * the second reads by position, with SelectRows fetching in between. TakeCentralStations copies
 * the stations of one network address into a local TDBXML under table locks. Texts cross the
 * database border in code page 1250 through the helpers B and T.
 */
#include "maintenance/centralnetworks.h"

#include <QSet>
#include <cstdlib>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/textformats.h"
#include "maintenance/tmydb.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"

namespace maintenance {

namespace {

QByteArray B(const QString &s) { return core::ToCp1250(s); }
QString T(const QByteArray &b) { return core::FromCp1250(b); }

// Changes only a to z; accented letters stay as they are.
QString AsciiUpper(QString s) {
  for (QChar &c : s)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return s;
}

}  // namespace

// Copies all rows out before freeing the result, so the caller owns plain data. On failure the
// rows are left empty and the database's error text goes to status, which must be callable.
bool SelectRows(TMyDB &db, const QByteArray &query, QList<QList<QByteArray>> &rows,
                const std::function<void(const QString &)> &status) {
  rows.clear();
  if (!db.ExecQuery(query)) {
    status(db.GetErrorText());
    return false;
  }
  MYSQL_RES *result = db.StoreResult();
  if (!result) {
    status(db.GetErrorText());
    return false;
  }
  while (auto row = db.FetchRow(result)) rows.append(*row);
  db.FreeMyResult(result);
  return true;
}

QByteArray NetworkListQuery(TMyDB &db, const QString &filter, bool skipX) {
  QByteArray condition;
  const QByteArray text = B(AsciiUpper(filter.trimmed()));
  if (!text.isEmpty()) {
    const QByteArray f = db.Quote('%' + text + '%');
    // The outer brackets hold the OR terms together, so that the AND added for skipX applies to
    // the whole search and not just to its last term.
    condition = "(( UPPER(projekt)  LIKE " + f + ") OR ( UPPER(jmeno)    LIKE " + f +
                ") OR ( UPPER(cislo)    LIKE " + f + ") OR ( UPPER(povoleni) LIKE " + f +
                ") OR ( UPPER(titul1)   LIKE " + f + ") OR ( UPPER(kmitocet) LIKE " + f + "))";
  }
  if (skipX) {
    if (!condition.isEmpty()) condition += " AND ";
    condition += " (jmeno NOT LIKE \"x%\") ";
  }
  // NetworkListRows takes these columns by index 0 to 5, so a change of order has to be made in
  // both places.
  QByteArray query = "SELECT projekt,jmeno,cislo,povoleni,titul1,kmitocet FROM site";
  if (!condition.isEmpty()) query += " WHERE " + condition;
  return query;
}

QList<TCentralNetwork> NetworkListRows(const QList<QList<QByteArray>> &rows) {
  QList<TCentralNetwork> list;
  QSet<QString> names;
  for (const QList<QByteArray> &r : rows) {
    TCentralNetwork n;
    const QString number = T(r.value(2));
    const QString key = AsciiUpper(T(r.value(1)));
    // Each row yields one list element, blank when it has no number or repeats a name, so list
    // positions keep matching the rows. Only rows with a number reserve their name: a numberless
    // "Abc" does not block a later "ABC" that has one.
    if (!number.isEmpty() && !names.contains(key)) {
      names.insert(key);
      n = {T(r.value(0)), T(r.value(1)), number, T(r.value(3)), T(r.value(4)), T(r.value(5))};
    }
    list.append(n);
  }
  return list;
}

quint16 NetworkNa(const QString &cislo) {
  QString s = cislo.trimmed();
  // The trailing H is a hex mark and no digit: "1A2BH" is read as 1A2B, which is 6699.
  if (s.endsWith(u'H') || s.endsWith(u'h')) s.chop(1);
  return core::Hex4ToWord(s);  // more than four digits: the first four
}

bool IsSynchronizedField(const QByteArray &section, const QByteArray &field) {
  // Takes "P1" or "P12", but neither "P" alone nor "P123".
  if ((section.size() == 2 || section.size() == 3) && section.startsWith('P')) return true;
  if (section == "ZM" || section == "VF" || section == "EX" || section == "RT" || section == "ST")
    return true;
  return section == "ZP" && field == "ZARIZENI";
}

bool TakeCentralStations(TMyDB &db, network::TDBXML &target, quint16 na,
                         const std::function<void(const QString &)> &status) {
  status(QStringLiteral("Zakmnutí tabulky parametry"));
  // MySQL lets a session holding table locks use only the tables it locked, so a query on a
  // further table placed before the unlock needs that table in this list.
  if (!db.ExecQuery(QByteArray("LOCK TABLES parametry WRITE,stanice WRITE,synchro_log WRITE"))) {
    status(db.GetErrorText());
    return false;
  }
  // The copied rows keep their central TIMESTAMP: no stamping while adding.
  const bool stamp = network::DbStampOnChange;
  // This switch is global. No path returns between here and the line restoring it; a failed read
  // leaves the loop by break for that reason, and the unlock is reached the same way.
  network::DbStampOnChange = false;
  bool ok = true;
  QList<QList<QByteArray>> ids, rows;
  const QByteArray na4 = core::WordToHex(na).toLatin1();
  // Several VF.ADR parameters of one station may hold the address; grouping by ID still gives each
  // station once.
  if (SelectRows(db,
                 "SELECT ID FROM parametry WHERE nazev LIKE \"VF.ADR%\" AND hodnota LIKE \"" + na4 +
                     "H\" GROUP BY ID ORDER BY ID",
                 ids, status)) {
    for (const QList<QByteArray> &idRow : std::as_const(ids)) {
      const int id = core::TextToInt(idRow.value(0));
      if (id <= 0) continue;
      if (!SelectRows(db, "SELECT nazev,hodnota FROM parametry WHERE ID=" + QByteArray::number(id), rows,
                      status)) {
        ok = false;
        break;
      }
      // Appended only after its parameters were read, so a failed read adds no empty station.
      // Stations appended earlier stay in the target even when the result is false.
      target.Append();
      target.SetID(id);
      QByteArray timestamp;
      for (const QList<QByteArray> &r : std::as_const(rows)) {
        const QByteArray name = r.value(0);
        // Split at the first dot: "VF.ADR1" gives section "VF" and field "ADR1". Of the names
        // without a dot only TIMESTAMP is used.
        const qsizetype dot = name.indexOf('.');
        if (dot < 0) {
          if (name == "TIMESTAMP") timestamp = r.value(1);
          continue;
        }
        const QByteArray section = name.left(dot), field = name.mid(dot + 1);
        if (IsSynchronizedField(section, field)) target.SetPol(section, field, r.value(1));
      }
      // A station the central database holds no time stamp for is as new
      // as this copy.
      target.SetTimeStamp(timestamp.isEmpty() ? network::NowTimeStamp() : timestamp);
      status(QStringLiteral("ID = ") + QString::number(id));
    }
  } else {
    ok = false;
  }
  network::DbStampOnChange = stamp;
  status(QStringLiteral("Odemknutí tabulky parametry"));
  // A failed unlock is reported through status but does not change the result of the copy.
  if (!db.ExecQuery(QByteArray("UNLOCK TABLES"))) status(db.GetErrorText());
  return ok;
}

bool WriteSynchroLog(TMyDB &db, const QString &author, int kod, const QString &sitCislo,
                     const QString &sitJmeno, const QString &popis) {
  // The date comes from the server's clock through NOW(), not from this PC. The error text is not
  // reported here, only the false result.
  const QByteArray q = "INSERT INTO synchro_log (autor,kod,sit_cislo,sit_jmeno,popis,datum) VALUES (" +
                       db.Quote(B(author)) + "," + QByteArray::number(kod) + "," + db.Quote(B(sitCislo)) +
                       "," + db.Quote(B(sitJmeno)) + "," + db.Quote(B(popis)) + ",NOW())";
  return db.ExecQuery(q);
}

QString ServerTimeQuestion(qint64 pc, qint64 server) {
  const qint64 difference = pc - server;
  // An empty text means there is nothing to ask; a difference equal to the limit still passes.
  // Both times are in seconds, and a positive difference means the PC is ahead: 1000 against 940
  // is 60 seconds ahead.
  if (std::llabs(difference) <= MaxServerTimeDifference) return {};
  return QStringLiteral("Čas vašeho počítače se liší od času na serveru o %1 sekund (%2). ")
             .arg(std::llabs(difference))
             .arg(difference > 0 ? QStringLiteral("PC napřed") : QStringLiteral("PC pozadu")) +
         QStringLiteral("Opravte čas počítače. Chcete přesto pokračovat?");
}

}  // namespace maintenance
