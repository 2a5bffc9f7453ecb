#pragma once
// Building the fixed relay tables of the whole active network: the input
// of the generator collected from the network database, the tables written
// to "Retrtab.txt" (comma text, one line per station) and "Retr.tx1"
// (256-byte records: count, relay bytes), and the records stored back as
// the stations' relay-table records of the active network.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "network/linkmatrix.h"

namespace network {
class TDBXML;
}

namespace routing {

struct TFirstHops;

constexpr int FretRecordSize = 256;
inline constexpr char FretTextFile[] = "Retrtab.txt";
inline constexpr char FretRecordFile[] = "Retr.tx1";

// The address entries of the current record in the active network: IAs
// and the ports that carry them (at most 15).
void CollectStationPorts(network::TDBXML &db, quint16 activeNa, QList<quint8> &ias, QList<quint8> &ports);
int CollectModuleKind(network::TDBXML &db);

// The message of a station that gets no table because the first hop to a
// target is not unique: both stations, the neighbours the equal paths go
// through, and what to do about it.
QString AmbiguousLinkText(int from, int to, const TFirstHops &hops,
                          const std::function<QString(int)> &shortcut);

class TFretBuild {
 public:
  // What the window shows while the tables are computed.
  std::function<QString(int station)> Shortcut;
  std::function<void(int from, int to)> ShowPair;  // also processes window messages
  std::function<void(int percent)> Progress;
  std::function<void(const QString &)> Message;
  // Asked between pairs; True ends the build.
  std::function<bool()> Stopped;

  // Computes the tables of stations 1..N of Db from Matrix into the two
  // files of Folder. False with the reason when a file cannot be written;
  // False with Cancelled set, the files left as they were, when Stopped
  // ended it.
  bool Run(network::TDBXML &db, const network::TLinkMatrix &matrix, int n, quint16 activeNa,
           const QString &folder, QString *error);
  // Station of each record of the record file, in file order.
  QList<int> FretRecordStation;
  bool Cancelled = false;
  // Stations that got no table (an ambiguous first hop or a table too
  // long), and targets that could not be reached.
  int WithoutTable = 0;
  int Unreachable = 0;
};

// Every record of the record file into its station's relay-table records
// of the active network (an earlier record's flags kept), the database
// saved; the caller shows Error of a failure.
bool StoreFretToDb(const QString &recordFile, const QList<int> &recordStation, network::TDBXML &db,
                   quint16 activeNa, int dbStationCount, QString *error);

}  // namespace routing
