#include "core/updatearchive.h"

#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace core {

namespace {

struct ZipCloser {
  void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr OpenArchive(const QString &zipFile, QString *error) {
  int code = 0;
  zip_t *z = zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY, &code);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    if (error) *error = zipFile + QStringLiteral(": ") + QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
  }
  return ZipPtr(z);
}

// Entry names use "/"; some tools write "\".
QString EntryName(zip_t *z, zip_uint64_t i) {
  const char *raw = zip_get_name(z, i, ZIP_FL_ENC_GUESS);
  return raw ? QString::fromUtf8(raw) : QString();
}

}  // namespace

bool SafeArchiveEntryName(const QString &name) {
  if (name.isEmpty()) return false;
  QString n = name;
  n.replace(u'\\', u'/');
  if (n.startsWith(u'/')) return false;
  if (n.size() >= 2 && n[1] == u':') return false;  // drive letter
  for (const QString &part : n.split(u'/'))
    if (part == u"..") return false;
  return true;
}

QString ArchiveFirstEntry(const QString &zipFile) {
  ZipPtr z = OpenArchive(zipFile, nullptr);
  if (!z || zip_get_num_entries(z.get(), 0) <= 0) return QString();
  return EntryName(z.get(), 0);
}

namespace {

// Deeper or longer names are no part of any update package.
constexpr int kMaxNameLength = 1024;
constexpr int kMaxNameDepth = 32;

// Writes every entry under Root, which is new and empty. Nothing is
// written unless every name and the declared sizes pass.
bool Unpack(zip_t *z, const QString &zipFile, const QString &root, const TArchiveLimits &limits,
            QString *error) {
  auto fail = [&](const QString &why) {
    if (error) *error = why;
    return false;
  };
  // A fault of the archive's own bytes, not of the disk it is written to.
  auto damaged = [&](const QString &name, const QString &why) {
    return fail(QStringLiteral("Damaged archive %1: %2: %3").arg(zipFile, name, why));
  };
  const zip_int64_t count = zip_get_num_entries(z, 0);
  if (count > limits.MaxEntries)
    return fail(
        QStringLiteral("Too many entries in archive: %1 (at most %2)").arg(count).arg(limits.MaxEntries));
  qint64 declared = 0;
  QList<qint64> sizes;
  for (zip_int64_t i = 0; i < count; ++i) {
    const QString name = EntryName(z, zip_uint64_t(i));
    // Both separators make folders, so both count towards the depth.
    if (!SafeArchiveEntryName(name) || name.size() > kMaxNameLength ||
        name.count(u'/') + name.count(u'\\') > kMaxNameDepth)
      return fail(QStringLiteral("Unsafe entry name in archive: ") + name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      return fail(name + QStringLiteral(": ") + QString::fromLocal8Bit(zip_strerror(z)));
    if (st.size > zip_uint64_t(limits.MaxTotalBytes - declared))
      return fail(QStringLiteral("Archive too large unpacked (at most %1 bytes)").arg(limits.MaxTotalBytes));
    declared += qint64(st.size);
    sizes << qint64(st.size);
  }
  const QDir target(root);
  qint64 written = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    QString name = EntryName(z, zip_uint64_t(i));
    name.replace(u'\\', u'/');
    const QString path = target.filePath(name);
    if (name.endsWith(u'/')) {
      if (!QDir().mkpath(path)) return fail(QStringLiteral("Cannot create ") + path);
      continue;
    }
    if (!QDir().mkpath(QFileInfo(path).path())) return fail(QStringLiteral("Cannot create ") + path);
    zip_file_t *zf = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (!zf)
      return fail(QStringLiteral("Cannot read archive %1: %2: %3")
                      .arg(zipFile, name, QString::fromLocal8Bit(zip_strerror(z))));
    QFile out(path);
    if (QFileInfo(path).isSymLink() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      zip_fclose(zf);
      return fail(QStringLiteral("Cannot write ") + path);
    }
    char buf[65536];
    qint64 got = 0;
    bool wrote = true;
    QString damage;
    for (;;) {
      const zip_int64_t n = zip_fread(zf, buf, sizeof buf);
      if (n < 0) damage = QString::fromLocal8Bit(zip_file_strerror(zf));
      if (n <= 0) break;
      got += n;
      written += n;
      // The declared sizes are the archive's word; the bytes are counted too.
      if (written > limits.MaxTotalBytes) {
        zip_fclose(zf);
        return fail(
            QStringLiteral("Archive too large unpacked (at most %1 bytes)").arg(limits.MaxTotalBytes));
      }
      if (out.write(buf, n) != n) {
        wrote = false;
        break;
      }
    }
    // libzip ends a stream that stops short of the header's size as if it
    // were whole, and names no fault.
    if (damage.isEmpty() && wrote && got != sizes[i])
      damage = got < sizes[i] ? QStringLiteral("the entry is shorter than its header says")
                              : QStringLiteral("the entry is longer than its header says");
    zip_fclose(zf);
    if (!damage.isEmpty()) return damaged(name, damage);
    if (!wrote || !out.flush()) return fail(QStringLiteral("Cannot write ") + path);
  }
  return true;
}

// The files and folders under Root, relative to it, folders before what
// they hold.
QStringList TreeBelow(const QString &root, QDir::Filters kind) {
  QStringList out;
  QDirIterator it(root, kind | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  out.sort();
  return out;
}

}  // namespace

bool ExtractArchiveToNewFolder(const QString &zipFile, const QString &parent, const QString &prefix,
                               const TArchiveLimits &limits, QString &newFolder, QString *error) {
  newFolder.clear();
  ZipPtr z = OpenArchive(zipFile, error);
  if (!z) return false;
  if (!QDir().mkpath(parent)) {
    if (error) *error = QStringLiteral("Cannot create ") + parent;
    return false;
  }
  QTemporaryDir fresh(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
  if (!fresh.isValid()) {
    if (error) *error = QStringLiteral("Cannot create a folder in ") + parent;
    return false;
  }
  if (!Unpack(z.get(), zipFile, fresh.path(), limits, error)) return false;  // the folder goes with `fresh`
  fresh.setAutoRemove(false);
  newFolder = fresh.path();
  return true;
}

bool ExtractArchive(const QString &zipFile, const QString &folder, QString *error,
                    const TArchiveLimits &limits) {
  auto fail = [&](const QString &why) {
    if (error) *error = why;
    return false;
  };
  const QString target = QDir(folder).absolutePath();
  QString staged;
  const QString parent = QFileInfo(target).path();
  if (!ExtractArchiveToNewFolder(zipFile, parent, u'.' + QFileInfo(target).fileName() + u'-', limits, staged,
                                 error))
    return false;
  struct Remove {
    QString path;
    ~Remove() { QDir(path).removeRecursively(); }
  } removeStaged{staged};
  // Whatever the archive holds must fit what lies in the folder already:
  // no file over a folder, no folder over a file.
  const QStringList dirs = TreeBelow(staged, QDir::Dirs);
  const QStringList files = TreeBelow(staged, QDir::Files);
  const QDir to(target);
  // A link already lying where the package has a folder would take its
  // files elsewhere (QFileInfo looks at the link itself, as lstat does).
  for (const QString &d : dirs)
    if (QFileInfo f(to.filePath(d)); f.isSymLink() || (f.exists() && !f.isDir()))
      return fail(QStringLiteral("Cannot create ") + f.filePath());
  for (const QString &name : files)
    if (QFileInfo f(to.filePath(name)); f.isDir() && !f.isSymLink())
      return fail(QStringLiteral("Cannot write ") + f.filePath());
  if (!QDir().mkpath(target)) return fail(QStringLiteral("Cannot create ") + folder);
  for (const QString &d : dirs)
    if (!QDir().mkpath(to.filePath(d))) return fail(QStringLiteral("Cannot create ") + to.filePath(d));
  // rename() replaces a file or a link lying at the target, never follows it.
  for (const QString &name : files)
    if (std::rename(QFile::encodeName(QDir(staged).filePath(name)).constData(),
                    QFile::encodeName(to.filePath(name)).constData()) != 0)
      return fail(QStringLiteral("Cannot write ") + to.filePath(name));
  return true;
}

}  // namespace core
