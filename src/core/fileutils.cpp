/*
 * Answers questions about files and folders before other code uses them, and shows the messages
 * for a missing file or a parameter syntax error. The size and content checks share one helper
 * that turns away anything but a regular file before opening it. Windows-1250 names are converted
 * and passed to the QString overloads. NormalizeDir changes the process-wide current folder, so
 * relative paths used afterwards resolve from the program folder.
 */
#include "core/fileutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <limits>

#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/translate.h"

namespace core {

namespace {

// Only regular files are opened: a FIFO would block the open and a device
// or folder has no length worth reporting.
bool openRegular(QFile &file, QIODevice::OpenMode mode) {
  const QFileInfo info(file.fileName());
  if (!info.exists() || !info.isFile()) return false;
  return file.open(mode);
}

// A longer file reports the largest qint32 instead of wrapping to a wrong value: 3000000000 bytes
// give 2147483647.
qint32 clampedSize(qint64 size) {
  return size > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(size);
}

}  // namespace

bool QueryFileSize(const QString &fileName, qint32 &size) {
  if (fileName.isEmpty()) return false;
  QFile file(fileName);
  // ReadWrite alone would create an empty file if the name vanished after the check; ExistingOnly
  // makes the open fail instead.
  if (!openRegular(file, QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
  size = clampedSize(file.size());
  file.close();
  return true;
}

// The errno test separates a refused write from other failures: a missing file gives ENOENT and so
// does not count as read-only.
bool ReadOnlyFile(const QString &path) {
  if (path.isEmpty()) return false;
  // The identity the file system checks (the effective one), so root may
  // still write what root may write.
  return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0 &&
         (errno == EACCES || errno == EPERM || errno == EROFS);
}

QByteArray SaveTarget(const QByteArray &path) {
  QByteArray p = path;
  // At most 40 links are followed, so a circle ends with ELOOP instead of looping forever.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    QByteArray to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(p.constData(), to.data(), size_t(to.size()));
    // readlink cuts a long target silently, so a completely filled buffer counts as a failure.
    if (n <= 0 || n >= to.size()) return {};
    to.truncate(qsizetype(n));
    // A relative target is relative to the link's folder; joined as it
    // stands, the system resolves any ".." the way it would for the link.
    if (!to.startsWith('/')) to.prepend(p.left(p.lastIndexOf('/') + 1));
    // From "cfg/a.ini", a link to "../b.ini" leads to "cfg/../b.ini", which the next pass tests in
    // turn.
    p = to;
  }
  errno = ELOOP;
  return {};
}

bool FileHasData(const QString &fileName) {
  if (fileName.isEmpty()) return false;
  QFile file(fileName);
  if (!openRegular(file, QIODevice::ReadOnly)) return false;
  const bool hasData = file.size() >= 1;
  file.close();
  return hasData;
}

bool FileHasData(const QByteArray &fileName) { return FileHasData(FromCp1250(fileName)); }

void ShowFileNotFound(const QString &fileName) {
  ShowInfo(TranslateText(QStringLiteral("File not found ")) + fileName + u'.');
}

void ShowFileNotFound(const QByteArray &fileName) { ShowFileNotFound(FromCp1250(fileName)); }

void ShowParSyntaxError(const ParReadPosition &state) {
  const QString &name = state.JeInclude ? state.JmenoInc : state.JmenoNormal;
  const quint16 line = state.JeInclude ? state.NumLineInc : state.NumLineNormal;
  ShowInfo(TranslateText(QStringLiteral("Syntactic error in file ")) + name +
           TranslateText(QStringLiteral(" at line ")) + QString::number(line) + u'.');
}

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

QString NormalizeDir(const QString &dir) {
  const QString program = ProgramFolder();
  // Must come before the folder tests, which resolve a relative name against the current folder.
  if (!program.isEmpty()) QDir::setCurrent(program);
  if (dir.isEmpty()) return QString();
  QString found = dir;
  if (!QFileInfo(found).isDir()) found = FindPathCaseInsensitive(dir);
  if (!QFileInfo(found).isDir()) return QString();
  return found.endsWith(u'/') ? found : found + u'/';
}

// Walks the path part by part, keeping parts that exist as given and replacing others by the first
// entry that differs only in case: with "Data/maps" on disk, "DATA/maps" becomes "Data/maps". A
// part without a match returns the original path, not a half-corrected one.
QString FindPathCaseInsensitive(const QString &path) {
  if (path.isEmpty() || QFileInfo::exists(path)) return path;
  const bool absolute = path.startsWith(u'/');
  const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  QString current = absolute ? QStringLiteral("/") : QString();
  for (const QString &part : parts) {
    const QString base = current.isEmpty() ? QStringLiteral(".") : current;
    QString next = current.isEmpty() || current.endsWith(u'/') ? current + part : current + u'/' + part;
    if (!QFileInfo::exists(next)) {
      // The listing below leaves out the dot entries, so these could not match.
      if (part == u"." || part == u"..") return path;
      const QStringList entries =
          QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      auto it = std::find_if(entries.begin(), entries.end(),
                             [&](const QString &e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
      if (it == entries.end()) return path;
      next = current.isEmpty() || current.endsWith(u'/') ? current + *it : current + u'/' + *it;
    }
    current = next;
  }
  // The split dropped a trailing slash; it is put back.
  if (path.endsWith(u'/') && !current.endsWith(u'/')) current += u'/';
  return current;
}

}  // namespace core
