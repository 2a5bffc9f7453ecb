#pragma once
// Network files as the main window creates, copies and names them.

#include <QDate>
#include <QString>

namespace network {

class TDBXML;

// A name that stays inside the folder it is joined to: not empty, no path
// separator, no "..", not absolute, no control character. Names from
// outside the program (the central database) must pass before they become a
// file name.
bool IsSafeNetworkName(const QString &name);
// The name as a message may show it: every control character a "?".
QString ShownNetworkName(const QString &name);

// The name with ".DBR" appended unless it already ends so (in any case).
QString WithDbrExtension(const QString &name);

// The date in the system's short date format (reports, file dates).
QString ShortDateText(const QDate &date);
// The date as a station record's DATUM holds it: day, month and year
// joined by full stops, which is how the record is read back.
QString RecordDateText(const QDate &date);

// Makes `file` (".DBR" appended when missing) a new network of one record
// whose DATUM is `date`, and leaves `dbf` closed on it. A file already there
// is kept as ".BAK". A name and a shortcut, when given, fill the record.
// Every failure has been shown to the user when this returns False.
bool CreateNetworkFile(TDBXML &dbf, QString &file, const QDate &date, QString *error = nullptr,
                       const QString &name = QString(), const QString &shortcut = QString());

// An empty network file named `name` in `folder`, for a network the central
// database names. A name that would leave the folder is refused (shown); a
// file already there is kept as ".BAK".
bool CreateEmptyNetworkFile(TDBXML &dbf, const QString &folder, const QString &name, QString *file,
                            QString *error = nullptr);

// Copies the network file through a temporary file beside the target, so a
// failed copy leaves the target as it was.
bool CopyNetworkFile(const QString &from, const QString &to, QString *error = nullptr);

}  // namespace network
