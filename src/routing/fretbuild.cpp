/*
 * Builds a relay table for each station from the link matrix, writes the tables to a text file and
 * a file of fixed-size records, and can then store those records in the station database. A record
 * holds only a length byte and the table, so its station is known just from FretRecordStation,
 * which lists the stations in record order. StoreFretToDb therefore needs the list and the record
 * file of the same run.
 */
#include "routing/fretbuild.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cmath>

#include "core/cp1250.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "link/connection.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "routing/fretgenerator.h"
#include "routing/relaytables.h"

namespace routing {

namespace {

using core::Tr;

// A number, hexadecimal when it ends with "H"; the valid prefix counts.
int hexSuffixToInt(const QString &text) {
  QString t = text.trimmed().toUpper();
  const bool hex = t.endsWith(u'H');
  if (hex) t.chop(1);
  // Reading stops at the first character that is no digit: "1FH" gives 31, "12X" gives 12, and
  // text without digits gives 0.
  int i = 0;
  while (i < t.size() && (hex ? QStringLiteral("0123456789ABCDEF").contains(t[i]) : t[i].isDigit())) ++i;
  return t.left(i).toInt(nullptr, hex ? 16 : 10);
}

}  // namespace

QString AmbiguousLinkText(int from, int to, const TFirstHops &hops,
                          const std::function<QString(int)> &shortcut) {
  QString text = Tr("Error: ambiguous link from") + u' ' + shortcut(from) + Tr(" to ") + shortcut(to);
  QStringList through;
  int last = 0;
  for (const int c : std::as_const(hops.Candidates))
    if (c != last) {  // each neighbour comes once per path, in a run
      last = c;
      if (!through.contains(shortcut(c))) through << shortcut(c);
    }
  if (through.size() > 1)
    text += QStringLiteral(": ") + Tr("equally short paths lead there through") + u' ' +
            through.join(QStringLiteral(", ")) + u'.';
  return text + u' ' +
         Tr("Add or remove a link so that one path is the shortest, then build again; until then the station "
            "keeps its table.");
}

// The two lists run in parallel: ports[i] is the port of ias[i]. They are emptied first, so a
// module without an address format leaves both empty.
void CollectStationPorts(network::TDBXML &db, quint16 activeNa, QList<quint8> &ias, QList<quint8> &ports) {
  ias.clear();
  ports.clear();
  const int moduleId = db.GetByte("VF", "MODUL");
  params::TAddrFormat format;
  // A module the table does not list is read as its first entry, as every
  // module query does (the address format below falls back the same way).
  const int entry = qMax(1, params::FindModuleEntry(quint32(moduleId)));
  if (!params::GetAddrFormat(quint32(moduleId), format)) return;
  const params::TModuleEntry &m = params::ModuleTable[size_t(entry - 1)];
  const int total = m.com + m.eth;
  for (int n = 1; n <= 20 && ias.size() < MaxStationEntries; ++n) {
    const QByteArray k = QByteArray::number(n);
    QString naText = db.GetPol("VF", "ADR" + k).trimmed();
    if (naText.endsWith(u'H', Qt::CaseInsensitive)) naText.chop(1);
    const quint16 na = quint16(naText.left(4).toUInt(nullptr, 16));
    const int ia = hexSuffixToInt(db.GetPol("VF", "LADR" + k));
    const int route = hexSuffixToInt(db.GetPol("VF", "ROUTTAB" + k));
    // The masked route bits count ports from 0, while ports here run from 1 to the module's total
    // of com and eth.
    const int port = (route & format.RouteMask) + 1;
    if (port >= 1 && port <= total && na == activeNa && ia <= 254) {
      ias << quint8(ia);
      ports << quint8(port);
    }
  }
}

int CollectModuleKind(network::TDBXML &db) { return qlink::GetModuleKind(db.GetByte("VF", "MODUL")); }

bool TFretBuild::Run(network::TDBXML &db, const network::TLinkMatrix &matrix, int n, quint16 activeNa,
                     const QString &folder, QString *error) {
  FretRecordStation.clear();
  Cancelled = false;
  WithoutTable = Unreachable = 0;
  n = qBound(0, n, MaxFretStations);
  TFretGenerator g;
  g.RetrGenInit(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) g.RetrGenAddLink(i, j, matrix(i, j));
  if (!db.Active()) db.SetActive(true);
  db.First();
  // The record at place s in the database is taken as station s of the matrix, so both must be in
  // the same order.
  for (int s = 1; s <= n && !db.Eof(); ++s, db.Next()) {
    QList<quint8> ias, ports;
    CollectStationPorts(db, activeNa, ias, ports);
    g.RetrGenAddStation(s, ias, ports, CollectModuleKind(db));
  }
  g.RetrGenPrepare();

  // Written whole or not at all: a cancelled or failed build keeps the
  // files of the last one.
  QSaveFile text(QDir(folder).filePath(QString::fromLatin1(FretTextFile)));
  QSaveFile records(QDir(folder).filePath(QString::fromLatin1(FretRecordFile)));
  if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      !records.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error) *error = Tr("File can not be created") + u' ' + (text.isOpen() ? records : text).fileName();
    return false;
  }
  const double total = double(n) * n - n;
  double done = 0;
  auto shortcut = [this](int s) { return Shortcut ? Shortcut(s) : QString::number(s); };
  int from = 0;
  // Runs inside RetrGenRoute and reads from, which must be set to the current station before that
  // call.
  const auto callback = [&](int kind, int j) {
    if (kind == 1 && ShowPair) ShowPair(from, j);
    if (kind != 2) return;
    ++Unreachable;
    if (Message) Message(Tr("Path not found from ") + shortcut(from) + Tr(" to ") + shortcut(j));
  };
  bool written = true;
  for (int k = 1; k <= n; ++k) {
    if (shortcut(k) == QString::fromUtf16(core::kSeparatorShortcut)) continue;
    from = k;
    QString line;
    QByteArray bytes;
    // A negative result means the build was stopped, 0 that the table is complete, and a positive
    // one is the station to which the path is ambiguous.
    const int r = g.RetrGenRoute(k, callback, line, bytes, Stopped);
    if (r < 0) {
      Cancelled = true;
      FretRecordStation.clear();
      text.cancelWriting();
      records.cancelWriting();
      return false;
    }
    // Each station adds n, though it has only n - 1 partners, so the last one overshoots: with 10
    // stations the ninth reaches 90 of 90 and the tenth 111 percent, which qMin holds at 100. A
    // single station has a total of 0 and reports 100 at once.
    done += n;
    if (Progress) Progress(total > 0 ? qMin(100, int(std::lround(done * 100 / total))) : 100);
    if (r == 0 && bytes.size() > MaxRelayBytes) {
      // The record cannot hold it; a cut table would lose its end token.
      ++WithoutTable;
      if (Message)
        Message(Tr("Error: relay table too long for") + u' ' + shortcut(k) + u' ' + u'(' +
                QString::number(bytes.size()) + u' ' + Tr("bytes") + u')');
    } else if (r == 0) {
      written = written && text.write(core::ToCp1250(line) + "\r\n") >= 0;
      // A table of 3 bytes becomes the byte 3, the table and zeros up to FretRecordSize; the fixed
      // size lets StoreFretToDb find record r by multiplying.
      QByteArray record(FretRecordSize, '\0');
      record[0] = char(bytes.size());
      record.replace(1, bytes.size(), bytes);
      written = written && records.write(record) == FretRecordSize;
      if (FretRecordStation.size() < 255) FretRecordStation << k;
    } else {
      ++WithoutTable;
      if (Message) {
        TFirstHops hops;
        g.FirstHops(k, r, hops);
        Message(AmbiguousLinkText(k, r, hops, shortcut));
      }
    }
  }
  // The old files are replaced only here, and the records are not committed when the text file
  // fails.
  written = written && text.commit() && records.commit();
  if (!written && error) *error = Tr("File can not be created") + u' ' + records.fileName();
  return written;
}

bool StoreFretToDb(const QString &recordFile, const QList<int> &recordStation, network::TDBXML &db,
                   quint16 activeNa, int dbStationCount, QString *error) {
  QFile file(recordFile);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = Tr("File can not be loaded") + u' ' + recordFile;
    return false;
  }
  const QByteArray all = file.readAll();
  if (!db.Active()) db.SetActive(true);
  db.First();
  // Stops at the shorter of file and list, and an incomplete record at the end of the file is
  // ignored.
  for (int r = 0; (r + 1) * FretRecordSize <= all.size() && r < recordStation.size(); ++r) {
    const int s = recordStation[r];
    if (s == 0 || s > dbStationCount) continue;
    const QByteArray record = all.mid(r * FretRecordSize, FretRecordSize);
    db.First();
    db.MoveBy(s - 1);
    // The shared RelayTableList is loaded from this station, changed and saved back before the
    // next one, so the station's records of other networks are kept.
    LoadRelayTablesFromDb(db);
    params::ValidateRelayRecords();
    quint8 flags = 0;
    int index = 0;
    // The records found for the active network make way for the new one, which takes over the
    // flags of the last one removed, or 0 when there was none.
    while (params::FindRelayRecord(activeNa, index)) {
      flags = quint8(params::RelayTableList[index][1]);
      params::RelayTableList.removeAt(index);
    }
    // The cast keeps a length above 127 from being read as negative where char is signed.
    params::RelayTableList.append(BuildRelayRecord(activeNa, record.mid(1, quint8(record[0])), flags));
    SaveRelayTablesToDb(false, db);
  }
  return db.Post(error);  // the caller shows why
}

}  // namespace routing
