#pragma once
// A lock that one window or reader takes on the main window: its functions
// (a function hold) and the controls it names. Locks count: a control gets
// back the state it had before the first lock only when the last lock on it
// is released, so a reader that locks and unlocks inside a window that keeps
// the main window locked leaves that window's lock standing.

#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/globprom.h"

namespace core {

class TMainWindowLock {
 public:
  TMainWindowLock() = default;
  ~TMainWindowLock() { Release(); }
  TMainWindowLock(const TMainWindowLock &) = delete;
  TMainWindowLock &operator=(const TMainWindowLock &) = delete;
  // Takes the function hold and disables the controls; a lock already taken
  // adds the controls it did not hold yet.
  void Take(const QList<QWidget *> &controls = {});
  void Release();
  bool Taken() const { return hold_.Taken(); }

 private:
  TFunctionHold hold_;
  QList<QPointer<QWidget>> controls_;
};

}  // namespace core
