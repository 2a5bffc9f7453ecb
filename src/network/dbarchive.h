#pragma once
// The network file on disk: the ZIP archive with one entry, and the atomic
// replacement of the file that keeps the previous version as its backup.

#include <QByteArray>
#include <QString>
#include <functional>

namespace network {

// Largest entry (uncompressed) the reader accepts.
constexpr qint64 MaxZipEntrySize = qint64(512) * 1024 * 1024;

// The uncompressed contents of the archive's first entry that is a file,
// whatever its name; folder entries before it are passed over. HasEntry is
// False (and the result True) for an archive without entries; one of
// folders alone, or whose first file is empty, is not readable.
// False with the reason when the file is not a readable archive or the
// entry is damaged.
bool ReadFirstZipEntry(const QString &path, QByteArray &data, bool &hasEntry, QString &error);
// The same in steps, for a reader that starts before the entry is all
// there: Place(Size) answers where the entry's Size bytes go, then Filled(N)
// is told after each step how many are there, and stops the reading by
// answering false.
bool ReadFirstZipEntry(const QString &path, const std::function<char *(qint64)> &place,
                       const std::function<bool(qint64)> &filled, bool &hasEntry, QString &error);

// Writes an archive holding one entry named EntryName (8-bit, stored as
// given), deflated at the default level and stamped with the current time.
bool WriteSingleEntryZip(const QString &path, const QByteArray &entryName, const QByteArray &data,
                         QString &error);

// The file name with its extension replaced by Ext (".BAK"); appended when
// the name has none.
QString ChangeFileExt(const QString &path, const QString &ext);

// Replaces Path by what Write puts into a new file of the same folder: the
// new file is written and flushed to disk first, then the current file (when
// there is one) becomes the backup BackupPath, and the new file is renamed
// over Path. At every moment Path holds either the old or the new contents.
// When writing fails nothing is touched; False with the reason. Without
// MakeBackup the backup stays as it is and the current file simply goes.
using FileWriter = std::function<bool(const QString &tempPath, QString &error)>;
bool ReplaceFileKeepingBackup(const QString &path, const QString &backupPath, const FileWriter &write,
                              QString &error, bool makeBackup = true);

// Removes what saves of Path killed long enough ago left beside it and its
// backup: the saves' own marked temporaries, this user's, mode 0600 and
// unchanged for ten minutes; a save still running elsewhere keeps its files,
// and every other file stays. Each removal is logged.
void RemoveStaleSaveTemps(const QString &path, const QString &backupPath);

}  // namespace network
