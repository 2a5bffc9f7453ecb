#pragma once
// What writers on any thread hand to the terminal memo: whole lines and raw
// characters, kept under one lock until the user-interface thread takes
// them. A writer learns whether it has to wake the reader, so any number of
// writes between two updates costs one wake-up.

#include <QMutex>
#include <QString>
#include <QStringList>

namespace controls {

class TerminalQueue {
 public:
  // Both return true when the reader has to be woken: no update was due yet.
  bool PushLine(const QString &line);
  bool PushChars(const QString &chars);

  // Called by the reader as its update starts: writes from now on ask for
  // one more update.
  void BeginUpdate();
  // The first queued line, removed from the queue; false when none.
  bool TakeLine(QString &line);
  // The raw characters queued so far; DropChars removes the first N of them
  // once they are applied (characters queued meanwhile stay).
  QString PeekChars() const;
  void DropChars(int n);

 private:
  bool Signal();  // under the lock

  mutable QMutex lock_;
  QStringList lines_;
  QString chars_;
  bool pending_ = false;
};

}  // namespace controls
