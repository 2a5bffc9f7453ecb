#pragma once
// Networks kept in the central database: the list of table `site`, and a
// network's central stations copied into a local network database.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace network {
class TDBXML;
}

namespace maintenance {

class TMyDB;

// The statement listing table `site`, with the filter text (trimmed, ASCII
// letters upper-cased, matched anywhere in any column) and the option that
// skips networks whose name begins with "x".
QByteArray NetworkListQuery(TMyDB &db, const QString &filter, bool skipX);

struct TCentralNetwork {
  QString Projekt, Jmeno, Cislo, Povoleni, Titul1, Kmitocet;
  bool Empty() const { return Jmeno.isEmpty() && Cislo.isEmpty() && Projekt.isEmpty(); }
};

// One grid row per result row: a row is kept only when its number is not
// empty and no earlier row has the same name (letter case aside); otherwise
// its row stays empty.
QList<TCentralNetwork> NetworkListRows(const QList<QList<QByteArray>> &rows);

// The network address of a network number: a trailing "H" removed, up to
// four hex digits read.
quint16 NetworkNa(const QString &cislo);

// The rows of one statement; False with the server's text given to `status`.
bool SelectRows(TMyDB &db, const QByteArray &query, QList<QList<QByteArray>> &rows,
                const std::function<void(const QString &)> &status);

// Whether a central row of that section and field belongs in a local record.
// The PC's and the server's UTC seconds: empty while they differ by at
// most MaxServerTimeDifference, else the question whether to go on (the PC
// clock is never set from the server).
constexpr qint64 MaxServerTimeDifference = 600;
QString ServerTimeQuestion(qint64 pc, qint64 server);

bool IsSynchronizedField(const QByteArray &section, const QByteArray &field);

// Appends to `target` every central station of the network address, with
// its ID, its TIMESTAMP and its synchronised rows, under the table lock.
// Progress and errors go to `status`. False when the tables could not be
// locked or the stations not read; what was added stays.
bool TakeCentralStations(TMyDB &db, network::TDBXML &target, quint16 na,
                         const std::function<void(const QString &)> &status);

// A row of table synchro_log (author, action code, network number and name,
// description), with the server's time.
bool WriteSynchroLog(TMyDB &db, const QString &author, int kod, const QString &sitCislo,
                     const QString &sitJmeno, const QString &popis);

}  // namespace maintenance
