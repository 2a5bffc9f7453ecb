/*
 * Splits a text file's lines into grid rows and, for monitoring files, record headings, and finds
 * the record a grid row belongs to. BuildViewerContent moves the current record's last row along
 * as it adds rows; RecordAtRow later reads those numbers as ranges, so the records must keep the
 * order they were built in.
 */
#include "core/viewerfile.h"

#include <QFileInfo>

#include "core/translate.h"

namespace core {

bool IsMonitoringFile(const QString &fileName) { return QFileInfo(fileName).suffix().toUpper() == u"MON"; }

TViewerContent BuildViewerContent(const QStringList &lines, bool monitoring) {
  TViewerContent c;
  int current = -1;
  auto addRow = [&](const QString &text) {
    c.Rows.append(text);
    if (current >= 0) c.PopisMon[current].MaxRadek = int(c.Rows.size());
  };
  if (!monitoring) {
    for (const QString &line : lines) addRow(line);
    return c;
  }
  // The monitoring run writes its run line through the dictionary; a file
  // recorded in English is still known by the text as written.
  const QString runLine = QStringLiteral("MOnitoring at station nr. :");
  const QString translated = TranslateText(runLine);
  auto startsRecord = [&](const QString &line) {
    const QString t = line.trimmed();
    return t.startsWith(runLine) || (!translated.isEmpty() && t.startsWith(translated));
  };
  bool headerDue = false;
  for (const QString &line : lines) {
    // Tested first, so the line after a station line is the header even when it is empty or looks
    // like another station line.
    if (headerDue) {
      c.PopisMon[current].Hlavicka = line;
      if (current > 0) addRow(QString());
      headerDue = false;
    } else if (startsRecord(line)) {
      // With 5 rows so far the new record gets 6, the number its separator row then takes.
      c.PopisMon.append({line, QString(), int(c.Rows.size()) + 1});
      current = int(c.PopisMon.size()) - 1;
      headerDue = true;
    } else if (!line.isEmpty()) {
      addRow(line);
    }
  }
  return c;
}

int RecordAtRow(const QList<TPopisMon> &records, int topRow) {
  if (records.isEmpty()) return -1;
  if (records.size() == 1) return 0;
  for (int i = 0; i < records.size(); ++i) {
    // Neighbouring ranges share a row and the earlier record wins: with last rows 5 and 9, row 5
    // gives record 0 and row 6 gives record 1.
    const int from = i == 0 ? 1 : records[i - 1].MaxRadek;
    if (topRow >= from && topRow <= records[i].MaxRadek) return i;
  }
  return -1;
}

}  // namespace core
