#pragma once
// Small file routines that almost every window uses before it opens a file,
// and the two standard messages about files.

#include <QByteArray>
#include <QString>

namespace core {

// Opens the file for reading and writing. False (Size untouched) when the
// name is empty or the open fails (missing, not a regular file, not
// writable); otherwise Size is the length in bytes.
bool QueryFileSize(const QString &fileName, qint32 &size);

// True when Path names an existing file that this process may not write (a
// read-only file). A save that would put a new file in its place refuses,
// as a write into it would fail: the mark is the user's, not the program's.
bool ReadOnlyFile(const QString &path);

// The file a path names once its symbolic links are followed: a file reached
// through a link is saved where the link leads, so the link stays one and
// the file it names gets the new contents. The file need not exist. Empty,
// with errno set, when the links lead round in a circle.
QByteArray SaveTarget(const QByteArray &path);

// True when the name is not empty and the file opens read-only and holds at
// least one byte.
bool FileHasData(const QString &fileName);
bool FileHasData(const QByteArray &fileName);  // Windows-1250 name

// "File not found <name>." in an information box.
void ShowFileNotFound(const QString &fileName);
void ShowFileNotFound(const QByteArray &fileName);

// Where the reader of a parameter description file stands: the main file
// and, while one is read, its include file. The parameter descriptions'
// reading state builds on it.
struct ParReadPosition {
  bool JeInclude = false;
  quint16 NumLineNormal = 0;
  quint16 NumLineInc = 0;
  QString JmenoNormal;
  QString JmenoInc;
};

// "Syntactic error in file <name> at line <n>." for the include file while
// one is read, else for the main file.
void ShowParSyntaxError(const ParReadPosition &state);

// The program folder (the folder of the program file).
QString ProgramFolder();

// Makes the program folder the current folder and returns Dir with a
// trailing "/" when Dir names an existing folder (relative to the program
// folder unless absolute); otherwise, and for an empty Dir, the empty text.
// A folder whose letter case differs is found as well.
QString NormalizeDir(const QString &dir);

// The path as it exists on disk when it only differs from an existing file
// or folder in letter case; the path unchanged when it exists as given or
// nothing matches.
QString FindPathCaseInsensitive(const QString &path);

}  // namespace core
