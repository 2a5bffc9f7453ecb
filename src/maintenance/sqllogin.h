#pragma once
// The operator's login against the list of persons of the central login
// database: a person is accepted when the SHA-1 of the ID followed by the
// password equals the person's stored hash.

#include <QByteArray>
#include <QList>
#include <QString>

namespace maintenance {

class TMyDB;

// SHA-1 of the bytes as 40 lower-case hexadecimal digits.
QByteArray Sha1Hex(const QByteArray &data);

struct TSqlPerson {
  QString Id;       // trimmed
  QString Name;     // trimmed full name
  QByteArray Hash;  // as stored
};

// Connects with the login account of Settings and reads table TD_PERSON,
// ordered by name. Empty when the database cannot be reached or read; the
// client's reason then goes to `error`.
QList<TSqlPerson> ReadSqlPersons(TMyDB &db, QString *error = nullptr);

// Whether the password is the person's: the hash is compared exactly, so
// a hash stored in upper case never matches.
bool SqlPasswordMatches(const TSqlPerson &person, const QString &password);

}  // namespace maintenance
