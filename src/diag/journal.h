#pragma once
// Station journals: the request and answer of class 0x01 code 0x27, the
// records and their raw copy, the two description files that name events
// and lay out their data, the text line of each record, and the date,
// group and order rules of the journal view. The window is ui/tfzurnal.h.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace diag {

// --- description files

// "ZURNAL.PAR" and "ZURNAL_E.PAR" (the English one while the program runs in
// English), and "Zurdata.par", all in the configuration folder.
inline constexpr const char16_t *JournalFileNames[2] = {u"ZURNAL.PAR", u"ZURNAL_E.PAR"};
inline constexpr const char16_t *JournalFormatFileName = u"Zurdata.par";

struct TJournalDescriptions {
  QStringList ListKod;                         // the event description file's lines as read
  QStringList ListFormatKod, ListFormatPopis;  // Zurdata.par: codes and field lists

  // Reads both files from Folder (found case-insensitively); a missing file
  // leaves its lists empty.
  void Load(const QString &folder, bool english);
  void SetFormatLines(const QStringList &lines);
};

// The name part (starting with its blank) of the first
// description line that begins with Code; False when none does.
bool FindJournalName(const QStringList &listKod, const QString &code, QString &name);
// The value of one field description (Spec) over Data,
// whose consumed bytes are removed; False only for a reserved (RES) field.
bool FormatJournalField(const QString &spec, QByteArray &data, QString &value);
// The data column of a record with a described code;
// Name loses its parameter list when the data were decoded by it.
QString DecodeJournalData(const TJournalDescriptions &d, const QString &code, const QByteArray &data,
                          QString &name);

// --- records and answers

constexpr int JournalAnswerLimit = 4000;  // bytes of the reply buffer
constexpr int JournalRawCapacity = 65535;
constexpr quint16 JournalAllRecords = 0xFFFF;

// The request bytes: 01 27, first index, count (both big-endian).
QByteArray BuildJournalRequest(quint16 start, quint16 count);

struct TJournalAnswer {
  quint16 Total = 0;
  quint16 UsedMemory = 0;  // as sent: 0 is shown as 65336
  quint16 First = 0;
  quint16 Count = 0;  // records the answer claims
  int Parsed = 0;     // records it held
  QStringList Lines;  // one journal line per parsed record
};

enum class TJournalParse { Complete, Incomplete, Bad };
// Parses an answer (class byte first, at most the first 4000 bytes are
// looked at) into lines and appends its records to Raw, which never grows
// past 65,535 bytes. Incomplete when the answer or the raw copy ended
// before the claimed count: the records before stay parsed. Bad for
// another message or fewer than the 10 header bytes.
TJournalParse ParseJournalAnswer(const QByteArray &answer, const TJournalDescriptions &d, TJournalAnswer &out,
                                 QByteArray &raw);
// The raw copy back into lines, indexes from 0; a record cut off at the
// end of the copy is not shown.
QStringList ParseRawJournal(const QByteArray &raw, const TJournalDescriptions &d);

// The journal line of one record: index (5 digits), time, type column,
// data column, joined by tabs.
QString JournalLine(int index, quint32 time, quint8 type, quint8 subtype, const QByteArray &data,
                    const TJournalDescriptions &d);

// Bytes of journal memory with their share of 64 KiB: "32768 (50 %)",
// "0 (0 %)".
QString MemoryUseText(int bytes);
// The used memory an answer reports; the station's 0 is shown as
// "65336 (100 %)".
QString UsedMemoryText(quint16 used);

// The index before the first tab of a journal line; 0 when not a number.
int JournalLineIndex(const QString &line);
// Replaces the lines of List whose indexes fall in the
// page's index range by the page and keeps List ordered, without repeats.
void MergeJournalPage(QStringList &list, const QStringList &page);
// Adds Lines to List ordered by text, ignoring repeats.
void AddSortedUnique(QStringList &list, const QStringList &lines);

// The blocks of the journal log file (its text) whose heading starts with
// "Station journal " + Name: their lines in file order, empty lines skipped.
QStringList StoredJournalLines(const QStringList &logLines, const QString &name);
// The block closing the on-line window appends to the journal log file.
QByteArray JournalLogBlock(const QString &caption, const QStringList &list);

// --- view: date filter, groups, order

struct TDateFilter {
  bool Active = false;
  int From = 0, To = 0;  // year * 10000 + month * 100 + day
};
// False when a day part is not a number.
bool ParseDateFilter(const QString &text, TDateFilter &out);

struct TJournalGroup {
  quint8 Code = 0;
  QString Name;  // at most 80 characters
};
constexpr int MaxJournalGroups = 50;
// "All" followed by the group headings (codes ending in "00") of the file.
std::vector<TJournalGroup> BuildGroupTable(const QStringList &listKod);
// "All" followed by the subgroups directly under the group's first heading.
std::vector<TJournalGroup> BuildSubgroupTable(const QStringList &listKod, quint8 groupCode);

// Group and Subgroup are entries of the tables, null
// for "All".
bool PassesGroupFilter(const QString &code, const TJournalGroup *group, const TJournalGroup *subgroup);
// Orders List by the record time, repeats dropped;
// time texts come back as "dd.mm.yyyy h:mm:ss".
void SortJournalByTime(QStringList &list);

// The rows the grid shows: index + 1 (5 digits), time, type, data.
using TJournalRow = std::array<QString, 4>;
struct TJournalView {
  TDateFilter Date;
  const TJournalGroup *Group = nullptr;
  const TJournalGroup *Subgroup = nullptr;
  int Order = 0;  // 0 as they are, 1 by the time, 2 by index (text)
};
// Orders List as the option says (in place) and returns the passing rows.
std::vector<TJournalRow> FilterJournal(QStringList &list, const TJournalView &view);

}  // namespace diag
