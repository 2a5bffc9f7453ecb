#include "core/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/translate.h"

namespace core {

namespace {

enum class TTry { Got, Busy, Error };

TTry tryLock(int fd) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // Owned by this open file: two holders in one process exclude each other
  // too, and closing any other descriptor of the file does not drop it.
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return TTry::Got;
  if (errno == EAGAIN || errno == EACCES) return TTry::Busy;
  if (errno != EINVAL) return TTry::Error;
  // A file system without them.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return TTry::Got;
  return errno == EWOULDBLOCK ? TTry::Busy : TTry::Error;
}

// The name still leads to the held file: it was neither replaced nor
// removed while this waited for it.
bool stillNamed(int fd, const QByteArray &name) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::stat(name.constData(), &named) == 0 &&
         held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

QString lastErrno() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A pause before the next try: on the user-interface thread its window
// messages are processed meanwhile, elsewhere the thread sleeps.
void pauseBeforeRetry() {
  constexpr int kStepMs = 10;
  QCoreApplication *app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    QThread::msleep(kStepMs);
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(kStepMs, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

TFileLock::TFileLock(QString path) : path_(std::move(path)) {}

TFileLock::~TFileLock() { Release(); }

TFileLock::TTaken TFileLock::Take(bool create, int waitMs, const std::function<bool()> &givenUp) {
  Release();
  error_.clear();
  const QByteArray name = QFile::encodeName(path_);
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    created_ = false;
    int fd = -1;
    if (create) {
      fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0600);
      if (fd >= 0) {
        created_ = true;
      } else if (errno != EEXIST) {
        error_ = lastErrno();
        return TTaken::Failed;
      }
    }
    if (fd < 0) {
      fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) {
        if (errno != ENOENT) {
          error_ = lastErrno();
          return TTaken::Failed;
        }
        if (!create) return TTaken::Missing;
        // Removed between the two opens: made afresh.
        if (waited.elapsed() >= waitMs) {
          error_ = Tr("in use by another program");
          return TTaken::Busy;
        }
        continue;
      }
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      error_ = QStringLiteral("not a file");
      ::close(fd);
      return TTaken::Failed;
    }
    TTry got = tryLock(fd);
    bool gaveUp = false;
    while (got == TTry::Busy && waited.elapsed() < waitMs) {
      pauseBeforeRetry();
      if (givenUp && givenUp()) {
        gaveUp = true;
        break;
      }
      got = tryLock(fd);
    }
    if (gaveUp) {
      error_ = Tr("given up");
      ::close(fd);
      created_ = false;
      return TTaken::GivenUp;
    }
    if (got != TTry::Got) {
      error_ = got == TTry::Error ? lastErrno() : Tr("in use by another program");
      ::close(fd);
      created_ = false;
      return got == TTry::Busy ? TTaken::Busy : TTaken::Failed;
    }
    if (stillNamed(fd, name)) {
      fd_ = fd;
      return TTaken::Held;
    }
    // Replaced or removed by the holder this waited for: the name's file now.
    ::close(fd);
  }
}

bool TFileLock::Read(QByteArray &bytes) {
  bytes.clear();
  if (fd_ < 0) {
    error_ = Tr("not held");
    return false;
  }
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = lastErrno();
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, n);
    at += n;
  }
}

qint64 TFileLock::Size() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : -1;
}

bool TFileLock::Remove() {
  const QByteArray name = QFile::encodeName(path_);
  bool removed = false;
  if (fd_ < 0)
    error_ = Tr("not held");
  else if (!stillNamed(fd_, name))
    error_ = Tr("replaced by another program");
  else if (::unlink(name.constData()) != 0)
    error_ = lastErrno();
  else
    removed = true;
  Release();
  return removed;
}

void TFileLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace core
