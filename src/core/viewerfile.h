#pragma once
// What the text file viewer shows of a file: its grid rows and, for a
// monitoring file (".MON"), the station and column header lines of each
// record, which stand above the grid instead of in it.

#include <QList>
#include <QString>
#include <QStringList>

namespace core {

struct TPopisMon {
  QString Popis;     // the record's station line
  QString Hlavicka;  // its column header line
  int MaxRadek = 0;  // the last grid row of the record
  bool operator==(const TPopisMon &) const = default;
};

struct TViewerContent {
  QStringList Rows;  // grid rows 1, 2, …
  QList<TPopisMon> PopisMon;
};

// The extension compared in upper case.
bool IsMonitoringFile(const QString &fileName);

// Plain files: every line, also an empty one, is a row. Monitoring files: a
// line beginning (after trimming) with "MOnitoring at station nr. :" or its
// translation starts a record and the line after it is the record's header;
// every record but the first begins with an empty separator row; other empty
// lines vanish.
TViewerContent BuildViewerContent(const QStringList &lines, bool monitoring);

// The record whose rows hold the grid row TopRow (record 0 from row 1 to its
// MaxRadek, record i from the MaxRadek of record i - 1 to its own); the only
// record when there is one; -1 when there are none or no range holds it.
int RecordAtRow(const QList<TPopisMon> &records, int topRow);

}  // namespace core
