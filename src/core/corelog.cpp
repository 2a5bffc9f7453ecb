#include "core/corelog.h"

#include <QDebug>
#include <QStringList>
#include <mutex>

namespace core {

namespace {

// The lines of the start come before the program log is open (the settings
// are read before the log's writer is installed): they are kept for it.
constexpr qsizetype kHeldLines = 200;

struct LogState {
  std::mutex mutex;
  LogWriter writer;
  QStringList held;
  int dropped = 0;
  bool opened = false;  // a writer has been installed once
};

LogState &state() {
  static LogState s;
  return s;
}

}  // namespace

bool LogWriterInstalled() {
  LogState &s = state();
  const std::lock_guard lock(s.mutex);
  return bool(s.writer);
}

void SetLogWriter(LogWriter w) {
  LogState &s = state();
  QStringList held;
  int dropped = 0;
  {
    const std::lock_guard lock(s.mutex);
    s.writer = w;
    if (!w || s.opened) return;
    s.opened = true;
    held.swap(s.held);
    std::swap(dropped, s.dropped);
  }
  for (const QString &line : std::as_const(held)) w(line);
  if (dropped > 0) w(QStringLiteral("%1 more lines of the start are on standard error only").arg(dropped));
}

void CoreLog(const QString &line) {
  LogState &s = state();
  LogWriter w;
  {
    const std::lock_guard lock(s.mutex);
    w = s.writer;
    if (!w && !s.opened) {
      if (s.held.size() < kHeldLines)
        s.held << line;
      else
        ++s.dropped;
    }
  }
  if (w)
    w(line);
  else
    qWarning().noquote() << line;
}

}  // namespace core
