#pragma once
// The locks that functions and windows take on the main window. One
// mechanism serves every locker, and locks count:
// - each locked control and the main menu count the locks on them; the last
//   release gives a control back its own state;
// - a control's own state is what the program sets through SetOwnEnabled,
//   also while it is locked (a network opened meanwhile enables the map
//   button): that is what the last release applies, not what the control
//   showed when the first lock came;
// - a lock may hold the main window's functions (a TFunctionHold), so that
//   FunctionRunning stays set while any such lock lives.
// A reader that locks and unlocks inside a window that keeps the main window
// locked therefore leaves that window's lock standing, and a window closed
// last gives back what the others left.

#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/globprom.h"

class QAction;
class QMenuBar;

namespace core {

class TMainWindowLock {
 public:
  TMainWindowLock() = default;
  ~TMainWindowLock() { Release(); }
  TMainWindowLock(const TMainWindowLock &) = delete;
  TMainWindowLock &operator=(const TMainWindowLock &) = delete;
  // Disables the controls and the items, restricts the menu (when given) to
  // the items of tag 2 and, with functions, takes a function hold. A lock
  // already taken adds what it did not hold yet. Kind says who took it (the
  // taker's own numbering, -1 for none), so that the main window can name
  // what holds it. The items count their locks as the controls do.
  void Take(const QList<QWidget *> &controls, QMenuBar *menu = nullptr, bool functions = true, int kind = -1,
            const QList<QAction *> &items = {});
  // Gives up the function hold alone; the controls and the menu stay locked.
  void ReleaseFunctions() { hold_.Release(); }
  void Release();
  bool Taken() const { return taken_; }
  int Kind() const { return kind_; }
  bool HoldsFunctions() const { return hold_.Taken(); }

 private:
  bool taken_ = false;
  int kind_ = -1;
  TFunctionHold hold_;
  QList<QPointer<QWidget>> controls_;
  QList<QPointer<QAction>> items_;
  QPointer<QMenuBar> menu_;
};

// Sets a control's or a menu item's own enabled state: at once when no lock
// holds it, otherwise when the last lock on it goes.
void SetOwnEnabled(QWidget *control, bool on);
void SetOwnEnabled(QAction *item, bool on);
// How many locks hold the control or the item now.
int LocksOn(const QWidget *control);
int LocksOn(const QAction *item);
// The kinds of the locks taken now that hold the main window's functions,
// in the order they were taken.
QList<int> FunctionLockKinds();

}  // namespace core
