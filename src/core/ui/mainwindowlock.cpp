#include "core/ui/mainwindowlock.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>

namespace core {

namespace {
// On a locked control or menu item: how many locks hold it (controls), its
// own state, and for an item the state the menu's lock gives it.
const char *const kControlLocks = "qxMainWindowLocks";
const char *const kOwnEnabled = "qxOwnEnabled";
const char *const kMenuHeldEnabled = "qxEnabledWhileMenuLocked";
// On the menu bar: how many locks restrict it; its child of this name
// watches the items while they are.
const char *const kMenuLockCount = "qxMenuLocks";
const char *const kMenuWatchName = "qxMenuLockWatch";
// The menu items a lock leaves usable carry this bit in their "Tag".
constexpr int kLockedMenuMask = 2;

// The locks taken now, in the order they were taken.
QList<const TMainWindowLock *> &takenLocks() {
  static QList<const TMainWindowLock *> locks;
  return locks;
}

void forEachItem(const QList<QAction *> &items, const std::function<void(QAction *)> &f) {
  for (QAction *a : items) {
    f(a);
    if (a->menu()) forEachItem(a->menu()->actions(), f);
  }
}

// Restricts the items not restricted yet: every item of the menu bar's
// tree keeps its own state aside and is usable only when its tag has the
// lock's bit or it opens a submenu. While the lock holds, a change of an
// item's state made past SetOwnEnabled is taken as its own state, and the
// lock's state is put back. A hidden item reads as disabled whatever it
// was given, so its own state is kept only once it changes.
void restrictMenu(QMenuBar *menu) {
  auto *watch = menu->findChild<QObject *>(QString::fromLatin1(kMenuWatchName), Qt::FindDirectChildrenOnly);
  if (!watch) {
    watch = new QObject(menu);
    watch->setObjectName(QString::fromLatin1(kMenuWatchName));
  }
  forEachItem(menu->actions(), [watch](QAction *a) {
    if (a->property(kMenuHeldEnabled).isValid()) return;
    const bool sub = a->menu() && !a->menu()->actions().isEmpty();
    const bool held = (kLockedMenuMask & a->property("Tag").toInt()) != 0 || sub;
    if (a->isVisible()) a->setProperty(kOwnEnabled, a->isEnabled());
    a->setProperty(kMenuHeldEnabled, held);
    QObject::connect(a, &QAction::enabledChanged, watch, [a](bool on) {
      const QVariant lockState = a->property(kMenuHeldEnabled);
      if (!lockState.isValid() || on == lockState.toBool()) return;
      a->setProperty(kOwnEnabled, on);
      a->setEnabled(lockState.toBool());
    });
    if (a->property(kOwnEnabled).isValid()) a->setEnabled(held);
  });
}

void freeMenu(QMenuBar *menu) {
  delete menu->findChild<QObject *>(QString::fromLatin1(kMenuWatchName), Qt::FindDirectChildrenOnly);
  forEachItem(menu->actions(), [](QAction *a) {
    const QVariant own = a->property(kOwnEnabled);
    a->setProperty(kMenuHeldEnabled, QVariant());
    a->setProperty(kOwnEnabled, QVariant());
    if (own.isValid()) a->setEnabled(own.toBool());
  });
}

}  // namespace

void TMainWindowLock::Take(const QList<QWidget *> &controls, QMenuBar *menu, bool functions, int kind) {
  if (!taken_) {
    takenLocks().append(this);
    kind_ = kind;
  }
  taken_ = true;
  if (functions) hold_.Take();
  for (QWidget *w : controls) {
    if (!w || controls_.contains(w)) continue;
    const int locks = w->property(kControlLocks).toInt();
    if (locks == 0) w->setProperty(kOwnEnabled, !w->testAttribute(Qt::WA_ForceDisabled));
    w->setProperty(kControlLocks, locks + 1);
    w->setEnabled(false);
    controls_.append(w);
  }
  if (menu && !menu_) {
    menu_ = menu;
    menu->setProperty(kMenuLockCount, menu->property(kMenuLockCount).toInt() + 1);
  }
  // Also the items added since an earlier lock.
  if (menu_) restrictMenu(menu_);
}

void TMainWindowLock::Release() {
  for (const QPointer<QWidget> &w : std::as_const(controls_)) {
    if (!w) continue;
    const int locks = w->property(kControlLocks).toInt() - 1;
    if (locks > 0) {
      w->setProperty(kControlLocks, locks);
      continue;
    }
    const bool enabled = w->property(kOwnEnabled).toBool();
    w->setProperty(kControlLocks, QVariant());
    w->setProperty(kOwnEnabled, QVariant());
    w->setEnabled(enabled);
  }
  controls_.clear();
  if (menu_) {
    const int locks = menu_->property(kMenuLockCount).toInt() - 1;
    menu_->setProperty(kMenuLockCount, locks > 0 ? QVariant(locks) : QVariant());
    if (locks <= 0) freeMenu(menu_);
  }
  menu_.clear();
  hold_.Release();
  takenLocks().removeOne(this);
  taken_ = false;
}

void SetOwnEnabled(QWidget *control, bool on) {
  if (!control) return;
  if (LocksOn(control) > 0)
    control->setProperty(kOwnEnabled, on);
  else
    control->setEnabled(on);
}

void SetOwnEnabled(QAction *item, bool on) {
  if (!item) return;
  if (item->property(kOwnEnabled).isValid())
    item->setProperty(kOwnEnabled, on);
  else
    item->setEnabled(on);  // not locked, or hidden: the lock's watch keeps it
}

int LocksOn(const QWidget *control) { return control ? control->property(kControlLocks).toInt() : 0; }

QList<int> FunctionLockKinds() {
  QList<int> kinds;
  for (const TMainWindowLock *lock : std::as_const(takenLocks()))
    if (lock->HoldsFunctions()) kinds.append(lock->Kind());
  return kinds;
}

}  // namespace core
