#include "core/updatearchive.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

bool ExtractArchive(const QString &zipFile, const QString &folder, QString *error) {
  auto fail = [&](const QString &why) {
    if (error) *error = why;
    return false;
  };
  ZipPtr z = OpenArchive(zipFile, error);
  if (!z) return false;
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  // Every name is checked before anything is written.
  for (zip_int64_t i = 0; i < count; ++i) {
    const QString name = EntryName(z.get(), zip_uint64_t(i));
    if (!SafeArchiveEntryName(name)) return fail(QStringLiteral("Unsafe entry name in archive: ") + name);
  }
  QDir target(folder);
  if (!target.exists() && !QDir().mkpath(folder)) return fail(QStringLiteral("Cannot create ") + folder);
  for (zip_int64_t i = 0; i < count; ++i) {
    QString name = EntryName(z.get(), zip_uint64_t(i));
    name.replace(u'\\', u'/');
    const QString path = target.filePath(name);
    if (name.endsWith(u'/')) {
      if (!QDir().mkpath(path)) return fail(QStringLiteral("Cannot create ") + path);
      continue;
    }
    if (!QDir().mkpath(QFileInfo(path).path())) return fail(QStringLiteral("Cannot create ") + path);
    zip_file_t *zf = zip_fopen_index(z.get(), zip_uint64_t(i), 0);
    if (!zf) return fail(name + QStringLiteral(": ") + QString::fromLocal8Bit(zip_strerror(z.get())));
    // A link already lying at the target is replaced, never followed.
    if (QFileInfo(path).isSymLink()) QFile::remove(path);
    QSaveFile out(path);
    bool ok = out.open(QIODevice::WriteOnly);
    char buf[65536];
    while (ok) {
      const zip_int64_t n = zip_fread(zf, buf, sizeof buf);
      if (n < 0) ok = false;
      if (n <= 0) break;
      ok = out.write(buf, n) == n;
    }
    zip_fclose(zf);
    if (!ok || !out.commit()) return fail(QStringLiteral("Cannot write ") + path);
  }
  return true;
}

}  // namespace core
