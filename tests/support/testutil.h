#pragma once
// Small helpers shared by the tests.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QString>
#include <csignal>
#include <functional>

namespace testsupport {

// The bound of a wait for the link to come up with its station(s). A UDP
// round waits a second for answers and starts over when none came in time,
// and a loaded machine can need many rounds: a bound, not a margin.
constexpr int kLinkUpMs = 120000;

// Processes events until Done holds; false when Ms ran out first. The
// default bounds a wait for an event that comes, and so is far above what a
// loaded machine takes; a test that expects nothing names its own time.
inline bool WaitUntil(const std::function<bool()> &done, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Processes events for Ms milliseconds.
inline void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline void WriteFile(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

inline QString S(const char *utf8) { return QString::fromUtf8(utf8); }
inline QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// Bytes from hex digits (spaces between bytes allowed).
inline QByteArray H(const char *hex) { return QByteArray::fromHex(hex); }
inline QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }
inline QByteArray hex(const char *hex) { return QByteArray::fromHex(hex); }

// A file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file's permission bits (0600, 0644...); -1 when it cannot be read.
inline int FileMode(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The process's umask set to Mask while it lives, as a user's shell sets it.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask &) = delete;
  ScopedUmask &operator=(const ScopedUmask &) = delete;

 private:
  mode_t old_;
};

// The locale a user's machine gives set as the default while it lives:
// texts that follow the system's forms take this one's.
class ScopedLocale {
 public:
  explicit ScopedLocale(const QLocale &locale) { QLocale::setDefault(locale); }
  ~ScopedLocale() { QLocale::setDefault(old_); }
  ScopedLocale(const ScopedLocale &) = delete;
  ScopedLocale &operator=(const ScopedLocale &) = delete;

 private:
  QLocale old_;
};

// Runs Body while no file may grow past Bytes, as on a full disk (a write
// beyond fails; SIGXFSZ is ignored); Body's result.
template <class Body>
auto WithFileSizeLimit(rlim_t bytes, Body body) {
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = old;
  limited.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  auto result = body();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  return result;
}

}  // namespace testsupport
