/*
 * Buffers lines and characters between threads under one mutex, with a flag that marks an update
 * as already asked for. The reader calls BeginUpdate before it drains the queue, since clearing
 * the flag afterwards could lose the wake-up of a write made in between.
 */
#include "controls/terminalqueue.h"

#include <QMutexLocker>

namespace controls {

bool TerminalQueue::Signal() {
  const bool wake = !pending_;
  pending_ = true;
  return wake;
}

bool TerminalQueue::PushLine(const QString &line) {
  QMutexLocker locker(&lock_);
  lines_.append(line);
  return Signal();
}

bool TerminalQueue::PushChars(const QString &chars) {
  QMutexLocker locker(&lock_);
  chars_.append(chars);
  return Signal();
}

void TerminalQueue::BeginUpdate() {
  QMutexLocker locker(&lock_);
  pending_ = false;
}

bool TerminalQueue::TakeLine(QString &line) {
  QMutexLocker locker(&lock_);
  if (lines_.isEmpty()) return false;
  line = lines_.takeFirst();
  return true;
}

QString TerminalQueue::PeekChars() const {
  QMutexLocker locker(&lock_);
  return chars_;
}

void TerminalQueue::DropChars(int n) {
  QMutexLocker locker(&lock_);
  chars_.remove(0, n);
}

}  // namespace controls
