#pragma once
// The monitoring text file: its name for the open network, and reading it
// back into runs of messages for the viewer, with the viewer's filters,
// times and the search for messages a station's numbers show as missing.

#include <QList>
#include <QString>
#include <QStringList>

namespace diag {

// Text that starts every monitoring run in the file.
inline constexpr char16_t MonitorRunText[] = u"MOnitoring at station nr. :";

// The monitoring folder with the open network's name and ".MON" when the
// network file ends in ".DBR", else "MONITOR.MON".
QString MonitorFileName();

struct TZpravaMon {
  QString Obsah;  // the header line, trimmed
  QString Data;   // the data lines after it, joined
  bool operator==(const TZpravaMon &) const = default;
};
using TZpravyMon = QList<TZpravaMon>;

struct TMonHlavicky {
  QString Popis;     // the run line without its leading text
  QString Hlavicka;  // the column header line
  TZpravyMon Zprava;
};

// Runs of the file's lines in file order; lines before the first run line
// are ignored, a last run without messages is dropped.
QList<TMonHlavicky> LoadMonitorLines(const QStringList &lines, const QString &runText);
// The same over a Windows-1250 file; False with the reason when unreadable.
bool LoadMonitorFile(const QString &path, QList<TMonHlavicky> &runs, QString *error = nullptr);

QStringList SplitMonitorLine(const QString &line);

struct TCasMon {
  int Hod = 0, Min = 0, Sec = 0, MSec = 0;
  qint64 Ms() const { return ((qint64(Hod) * 60 + Min) * 60 + Sec) * 1000 + MSec; }
};
TCasMon GetMonitorLineTime(const QString &line);
// "-" for a negative difference, else a blank, then hh:mm:ss.zzz.
QString MonitorTimeDifference(qint64 ms);

// The viewer's filter edits; empty ones let everything pass.
struct TViewerFilter {
  QString Na, IaRx, IaTx, IaSrc, IaDest;
};
bool PassesViewerFilter(const QString &header, const TViewerFilter &filter);

int MessageNumberDistance(int previous, int next);

// Gaps in the message numbers of the frames each station sent itself,
// from message From on; the TYPE token must contain TypeText.
struct TMissingResult {
  int Gaps = 0;
  int Missing = 0;
  QList<int> Marked;  // message indexes to mark
  int FirstRow = -1;  // the first message of the source of the first gap
};
TMissingResult FindMissingMessages(const TZpravyMon &messages, int from, const QString &typeText);

}  // namespace diag
