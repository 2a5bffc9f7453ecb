#pragma once
// The per-network result files in the statistics folder, small file
// operations, the list of recently opened networks and the input histories
// kept in Settings.

#include <QString>

namespace core {

// The statistics folder (NormalizeDir) followed by the open database's file
// name with the extension replaced, or by a fixed name when no database
// file with data is open.
QString GetStaFileName();  // ".STA", "NONAME.STA"
QString GetLogFileName();  // ".LOG", "NONAME.LOG"
QString GetGsmFileName();  // ".GSM", "NODBF.GSM"
QString GetMerFileName();  // ".MER", "NENI.MER"
QString GetSouFileName();  // ".SOU", "NENI.SOU"

// The file's size in bytes, 0 when it cannot be opened.
qint32 GetFileSizeOrZero(const QString &path);
// When Source has data: Target is created or overwritten with Source's
// lines, each ended by CR LF. False with the reason in Error when the
// system refuses.
bool CopyTextFile(const QString &source, const QString &target, QString *error = nullptr);
// Deletes the file when it holds data (an empty file stays). False with
// the reason in Error when the system refuses.
bool DeleteFileIfData(const QString &path, QString *error = nullptr);

// --- recently opened networks (Settings.Hist, newest first)
bool IsRecentFile(const QString &path);      // ignores ASCII letter case
void AddRecentFile(const QString &path);     // a known path stays where it is
void RemoveRecentFile(const QString &path);  // exact case; gaps close

// --- input histories: 0 AT tunnelling, 1 general messages, 2 phone
// numbers, 3 AT commands; positions count from 1, entry 1 is the newest
enum HistoryList : int { HistoryAt = 0, HistoryObecZpr = 1, HistoryTelCis = 2, HistoryAtCmd = 3 };
// Position of the first entry equal to Text, 0 when absent.
quint8 FindHistoryEntry(int list, const QString &text);
// Text becomes entry 1; the oldest of 20 drops out.
void AddHistoryEntry(int list, const QString &text);
// Entries above Position move down over it and Text becomes entry 1 (lists
// 0 and 1 only); the count stays.
void MoveHistoryEntryToTop(int list, const QString &text, int position);

}  // namespace core
