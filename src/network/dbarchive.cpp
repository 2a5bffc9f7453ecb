#include "network/dbarchive.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "core/corelog.h"
#include "core/fileutils.h"
#include "network/freshmemory.h"

namespace network {

namespace {

QString ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
  zip_error_fini(&e);
  return text;
}

QString ZipErrorText(zip_t *za) { return QString::fromLocal8Bit(zip_error_strerror(zip_get_error(za))); }

QString SysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// What a save writes through: "." + Base + this mark + six characters of
// mkstemp's, beside Base. No name a person gives a file carries the mark, so
// a file that does, is this user's and mode 0600, was made by a save.
constexpr char kTempMark[] = ".qxtmp.";

// A new, empty file of this user's with a unique name beside Base, mode
// 0600 whatever the umask; empty on failure.
QString MakeTempBeside(const QString &dir, const QString &base) {
  QByteArray tmpl = QFile::encodeName(dir + QStringLiteral("/.") + base) + kTempMark + "XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return {};
  const bool made = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  if (!made) {
    ::unlink(tmpl.constData());
    return {};
  }
  return QFile::decodeName(tmpl);
}

bool SyncPath(const QString &path, bool directory) {
  const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void RemoveQuietly(const QString &path) { ::unlink(QFile::encodeName(path).constData()); }

// The folder of a path as the system reads it ("." for a bare name).
QString FolderOf(const QString &path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// A save that was killed leaves its new file behind: a marked file beside
// Base, or the ZIP library's own temporary beside that one (the same name
// and a second suffix), made with the first one's mode. One unchanged for
// ten minutes belongs to no save still running (a save here takes no lock:
// the ZIP library replaces the file while writing it) and goes.
void RemoveStaleTemps(const QString &dir, const QString &base) {
  const time_t limit = std::time(nullptr) - 600;
  const QString pattern = u'.' + base + QLatin1String(kTempMark) + QStringLiteral("??????");
  const QStringList names =
      QDir(dir).entryList({pattern, pattern + QStringLiteral(".??????")},
                          QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
  for (const QString &n : names) {
    const QString path = QDir(dir).filePath(n);
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 07777) != 0600 || st.st_mtime > limit || ::unlink(name.constData()) != 0)
      continue;
    core::CoreLog(QStringLiteral("Removed %1: the temporary file of a network save that did not end "
                                 "(unchanged since %2)")
                      .arg(path, QDateTime::fromSecsSinceEpoch(st.st_mtime).toString(Qt::ISODate)));
  }
}

// zlib's own default level; libzip's default would be the slowest one.
constexpr zip_uint32_t kDeflateLevel = 6;

}  // namespace

bool ReadFirstZipEntry(const QString &path, const std::function<char *(qint64)> &place,
                       const std::function<bool(qint64)> &filled, bool &hasEntry, QString &error) {
  hasEntry = false;
  int code = 0;
  zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!za) {
    error = ZipErrorText(code);
    return false;
  }
  bool ok = true;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  // A folder entry (zip -r, Python's zipfile) holds no data: the network is
  // the first entry that is a file.
  zip_uint64_t index = 0;
  while (zip_int64_t(index) < count) {
    const char *name = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    if (!name || !*name || name[std::strlen(name) - 1] != '/') break;
    ++index;
  }
  if (count > 0 && zip_int64_t(index) == count) {
    error = QStringLiteral("the archive holds folders and no file");
    ok = false;
  } else if (count > 0) {
    hasEntry = true;
    zip_stat_t st;
    zip_stat_init(&st);
    char *data = nullptr;
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
      error = ZipErrorText(za);
      ok = false;
    } else if (st.size > quint64(MaxZipEntrySize)) {
      error = QStringLiteral("the entry is larger than %1 bytes").arg(MaxZipEntrySize);
      ok = false;
    } else if (st.size == 0) {
      // Never written so by a save: what the archive holds is not a network.
      error = QStringLiteral("the archive's first file is empty");
      ok = false;
    } else if (zip_file_t *zf = zip_fopen_index(za, index, 0)) {
      const qint64 size = qint64(st.size);
      data = place(size);
      // Steps small enough for a reader behind to keep up, large enough to
      // cost nothing.
      constexpr qint64 kStep = qint64(64) << 10;
      qint64 got = 0;
      bool stopped = !data && size > 0;
      while (got < size && !stopped) {
        const zip_int64_t n = zip_fread(zf, data + got, zip_uint64_t(qMin(size - got, kStep)));
        if (n <= 0) break;
        got += n;
        stopped = filled && !filled(got);
      }
      // Reading on to the end makes libzip check the CRC.
      char extra;
      const zip_int64_t tail = got == size ? zip_fread(zf, &extra, 1) : -1;
      if (stopped) {
        error = QStringLiteral("the reading was stopped");
        ok = false;
      } else if (got != size || tail != 0) {
        zip_error_t *why = zip_file_get_error(zf);
        // libzip ends a stream that stops short of the header's size as if
        // it were whole, and names no fault.
        error = got == size && tail > 0 ? QStringLiteral("the entry is longer than its header says")
                : zip_error_code_zip(why) == ZIP_ER_OK
                    ? QStringLiteral("the entry is shorter than its header says")
                    : QString::fromLocal8Bit(zip_error_strerror(why));
        ok = false;
      }
      zip_fclose(zf);
    } else {
      error = ZipErrorText(za);
      ok = false;
    }
  }
  zip_discard(za);
  return ok;
}

bool ReadFirstZipEntry(const QString &path, QByteArray &data, bool &hasEntry, QString &error) {
  data.clear();
  const bool ok = ReadFirstZipEntry(
      path,
      [&](qint64 size) {
        data.resize(qsizetype(size));
        // Megabytes written once while inflating: backed in one go first.
        AskHugePages(data.data(), size_t(data.size()));
        BackFreshMemory(data.data(), size_t(data.size()));
        return data.data();
      },
      {}, hasEntry, error);
  if (!ok) data.clear();
  return ok;
}

bool WriteSingleEntryZip(const QString &path, const QByteArray &entryName, const QByteArray &data,
                         QString &error) {
  int code = 0;
  zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) {
    error = ZipErrorText(code);
    return false;
  }
  zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
  zip_int64_t idx = src ? zip_file_add(za, entryName.constData(), src, ZIP_FL_ENC_CP437) : -1;
  if (idx < 0) {
    if (src) zip_source_free(src);
  }
  if (idx < 0 || zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      zip_file_set_mtime(za, zip_uint64_t(idx), std::time(nullptr), 0) != 0 || zip_close(za) != 0) {
    error = ZipErrorText(za);
    zip_discard(za);
    return false;
  }
  return true;
}

QString ChangeFileExt(const QString &path, const QString &ext) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return (dot > slash ? path.left(dot) : path) + ext;
}

bool ReplaceFileKeepingBackup(const QString &path, const QString &backupPath, const FileWriter &write,
                              QString &error, bool makeBackup) {
  const QByteArray target = core::SaveTarget(QFile::encodeName(path));
  if (target.isEmpty()) {
    error = QStringLiteral("cannot follow the links of %1: %2").arg(path, SysError());
    return false;
  }
  const QString file = QFile::decodeName(target);
  const QString dir = FolderOf(file);
  struct stat st;
  const bool exists = ::lstat(target.constData(), &st) == 0;
  // A file the user made read-only stays as it is, as a write into it would.
  if (exists && S_ISREG(st.st_mode) && core::ReadOnlyFile(file)) {
    errno = EACCES;
    error = QStringLiteral("cannot replace %1: %2").arg(file, SysError());
    return false;
  }
  // The new file keeps the old one's permissions; a network file holds the
  // stations' keys, so a file made now, or one in the place of something
  // that was no regular file, is the owner's only. It is written as 0600
  // and given them just before it takes the file's place.
  const mode_t mode = exists && S_ISREG(st.st_mode) ? st.st_mode & 07777 : 0600;
  const QString tmp = MakeTempBeside(dir, QFileInfo(file).fileName());
  if (tmp.isEmpty()) {
    error = QStringLiteral("cannot create a file in %1: %2").arg(dir, SysError());
    return false;
  }
  if (!write(tmp, error)) {
    RemoveQuietly(tmp);
    return false;
  }
  if (!SyncPath(tmp, false)) {
    error = QStringLiteral("cannot flush %1: %2").arg(tmp, SysError());
    RemoveQuietly(tmp);
    return false;
  }
  const QString bakDir = FolderOf(backupPath);
  if (exists && makeBackup) {
    // The backup is made beside its place and renamed into it, so the old
    // backup is only replaced once the new one is complete. It is the old
    // file itself (a second name for it) or, across file systems, a copy.
    const QString bakTmp = MakeTempBeside(bakDir, QFileInfo(backupPath).fileName());
    bool made = false;
    if (!bakTmp.isEmpty()) {
      RemoveQuietly(bakTmp);
      made = ::link(target.constData(), QFile::encodeName(bakTmp).constData()) == 0;
      if (!made) made = QFile::copy(file, bakTmp) && SyncPath(bakTmp, false);
    }
    if (!made ||
        ::rename(QFile::encodeName(bakTmp).constData(), QFile::encodeName(backupPath).constData()) != 0) {
      error = QStringLiteral("cannot make the backup %1: %2").arg(backupPath, SysError());
      if (!bakTmp.isEmpty()) RemoveQuietly(bakTmp);
      RemoveQuietly(tmp);
      return false;
    }
  }
  if ((mode != 0600 && ::chmod(QFile::encodeName(tmp).constData(), mode) != 0) ||
      ::rename(QFile::encodeName(tmp).constData(), target.constData()) != 0) {
    error = QStringLiteral("cannot replace %1: %2").arg(file, SysError());
    RemoveQuietly(tmp);
    return false;
  }
  SyncPath(dir, true);
  if (bakDir != dir) SyncPath(bakDir, true);
  RemoveStaleSaveTemps(path, backupPath);
  return true;
}

void RemoveStaleSaveTemps(const QString &path, const QString &backupPath) {
  // A save writes beside the file the links lead to.
  const QByteArray target = core::SaveTarget(QFile::encodeName(path));
  const QFileInfo info(target.isEmpty() ? path : QFile::decodeName(target));
  RemoveStaleTemps(info.absolutePath(), info.fileName());
  RemoveStaleTemps(QFileInfo(backupPath).absolutePath(), QFileInfo(backupPath).fileName());
}

}  // namespace network
