#include "core/corelog.h"

#include <QDebug>

namespace core {

namespace {
LogWriter &writer() {
  static LogWriter w;
  return w;
}
}  // namespace

bool LogWriterInstalled() { return bool(writer()); }
void SetLogWriter(LogWriter w) { writer() = std::move(w); }

void CoreLog(const QString &line) {
  if (writer())
    writer()(line);
  else
    qWarning().noquote() << line;
}

}  // namespace core
