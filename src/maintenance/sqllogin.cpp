/*
 * Fetches the persons who may log in over a short-lived connection, then checks a typed password
 * against the fetched hash without asking the database again.
 */
#include "maintenance/sqllogin.h"

#include <QCryptographicHash>

#include "core/cp1250.h"
#include "core/fcfg.h"
#include "maintenance/tmydb.h"

namespace maintenance {

QByteArray Sha1Hex(const QByteArray &data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
}

QList<TSqlPerson> ReadSqlPersons(TMyDB &db, QString *error) {
  QList<TSqlPerson> persons;
  if (error) error->clear();
  const core::TParQelEvid &p = core::Settings.ParQelEvid;
  const core::TDbServer server = core::SplitDbServer(p.kLoginSqlHostname);
  if (!db.Connect(core::ToCp1250(server.Host), server.Port, 30, core::ToCp1250(p.kLoginSqlUzivatel),
                  core::ToCp1250(p.kLoginSqlHeslo), true, core::ToCp1250(p.kLoginSqlJmenoDB))) {
    if (error) *error = db.GetErrorText();
    return persons;
  }
  // Set before the SELECT, because the names and IDs below are decoded as cp1250.
  db.ExecQuery(QByteArray("SET CHARACTER SET cp1250_latin2"));
  if (db.ExecQuery(QByteArray("SELECT ID,CELEJMENO,HASH, FUNKCE FROM TD_PERSON ORDER BY CELEJMENO"))) {
    MYSQL_RES *result = db.StoreResult();
    while (auto row = db.FetchRow(result)) {
      TSqlPerson person;
      person.Id = core::FromCp1250(row->value(0)).trimmed();
      person.Name = core::FromCp1250(row->value(1)).trimmed();
      person.Hash = row->value(2);
      persons.append(person);
    }
    db.FreeMyResult(result);
  } else if (error) {
    *error = db.GetErrorText();
  }
  // Comes after GetErrorText, since disconnecting drops both the handle and the kept error text.
  db.Disconnect();
  return persons;
}

bool SqlPasswordMatches(const TSqlPerson &person, const QString &password) {
  // ID "17" with password "abc" hashes the bytes of "17abc". The encoding is part of the rule:
  // accented letters in UTF-8 would give another hash. The ID must be the trimmed one from
  // ReadSqlPersons.
  return Sha1Hex(core::ToCp1250(person.Id + password)) == person.Hash;
}

}  // namespace maintenance
