#pragma once
// Collecting the program log's lines in a test.

#include <QString>
#include <QStringList>
#include <mutex>

#include "core/corelog.h"

namespace testsupport {

// Installs a writer that appends every log line to Into (from any thread).
// Lines logged before any writer was installed are held for the first one;
// in a shuffled run they are an earlier test's, so they are let go first.
inline void CaptureLog(QStringList &into) {
  core::SetLogWriter([](const QString &) {});
  static std::mutex mutex;
  core::SetLogWriter([&into](const QString &line) {
    const std::lock_guard lock(mutex);
    into.append(line);
  });
}

}  // namespace testsupport
