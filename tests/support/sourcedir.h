#pragma once
// The source and build folders, found at run time from the executable's
// place (<build>/bin) and the build's CMakeCache.txt. Compiled-in paths would
// make every object differ between two clones and defeat the compiler cache.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace qxtest {

inline QString BinaryDir() {
  static const QString dir = [] {
    QDir d = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    d.cdUp();
    return d.absolutePath();
  }();
  return dir;
}

inline QString SourceDir() {
  static const QString dir = [] {
    QFile cache(BinaryDir() + QStringLiteral("/CMakeCache.txt"));
    if (cache.open(QIODevice::ReadOnly)) {
      const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
      while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(key)) return QString::fromUtf8(line.mid(key.size()));
      }
    }
    return QDir(BinaryDir()).absoluteFilePath(QStringLiteral(".."));
  }();
  return dir;
}

// A file or folder under the source tree, Rel starting with "/".
inline QString SourcePath(const char *rel) { return SourceDir() + QString::fromUtf8(rel); }

// Copies a folder of the source tree (Rel starting with "/") with its
// subfolders into To, as an install puts data beside the program.
inline void CopySourceTree(const char *rel, const QString &to) {
  const QDir from(SourcePath(rel));
  QDir().mkpath(to);
  QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + u'/' + from.relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy(file, target);
  }
}

}  // namespace qxtest
