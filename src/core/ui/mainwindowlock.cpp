#include "core/ui/mainwindowlock.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <optional>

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
// On an item that locks hold by themselves: its child of this name watches
// it while they do.
const char *const kItemWatchName = "qxItemLockWatch";
// The menu items a lock leaves usable carry this bit in their "Tag".
constexpr int kLockedMenuMask = 2;

// The locks taken now, in the order they were taken.
QList<const TMainWindowLock *> &takenLocks() {
  static QList<const TMainWindowLock *> locks;
  return locks;
}

// The state the locks give an item now: disabled while a lock holds the
// item itself, else what the menu's lock gives it; none when free.
std::optional<bool> heldState(const QAction *a) {
  if (a->property(kControlLocks).toInt() > 0) return false;
  const QVariant menuState = a->property(kMenuHeldEnabled);
  if (menuState.isValid()) return menuState.toBool();
  return std::nullopt;
}

// A change of a held item's state made past SetOwnEnabled is taken as its
// own state, and the locks' state is put back.
void watchItem(QAction *a, QObject *watch) {
  QObject::connect(a, &QAction::enabledChanged, watch, [a](bool on) {
    const std::optional<bool> held = heldState(a);
    if (!held || on == *held) return;
    a->setProperty(kOwnEnabled, on);
    a->setEnabled(*held);
  });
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
    // An item held by itself has kept its own state already.
    const bool itemLocked = LocksOn(a) > 0;
    if (a->isVisible() && !itemLocked) a->setProperty(kOwnEnabled, a->isEnabled());
    a->setProperty(kMenuHeldEnabled, held);
    watchItem(a, watch);
    if (a->property(kOwnEnabled).isValid()) a->setEnabled(held && !itemLocked);
  });
}

void freeMenu(QMenuBar *menu) {
  delete menu->findChild<QObject *>(QString::fromLatin1(kMenuWatchName), Qt::FindDirectChildrenOnly);
  forEachItem(menu->actions(), [](QAction *a) {
    const QVariant own = a->property(kOwnEnabled);
    a->setProperty(kMenuHeldEnabled, QVariant());
    if (LocksOn(a) > 0) return;  // its own lock keeps it, and its state
    a->setProperty(kOwnEnabled, QVariant());
    if (own.isValid()) a->setEnabled(own.toBool());
  });
}

}  // namespace

void TMainWindowLock::Take(const QList<QWidget *> &controls, QMenuBar *menu, bool functions, int kind,
                           const QList<QAction *> &items) {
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
  for (QAction *a : items) {
    if (!a || items_.contains(a)) continue;
    const int locks = LocksOn(a);
    if (locks == 0) {
      // A hidden item reads as disabled: the program hides, it does not
      // disable, the items locked by themselves.
      if (!a->property(kOwnEnabled).isValid()) a->setProperty(kOwnEnabled, !a->isVisible() || a->isEnabled());
      auto *watch = new QObject(a);
      watch->setObjectName(QString::fromLatin1(kItemWatchName));
      watchItem(a, watch);
    }
    a->setProperty(kControlLocks, locks + 1);
    a->setEnabled(false);
    items_.append(a);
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
  for (const QPointer<QAction> &a : std::as_const(items_)) {
    if (!a) continue;
    const int locks = LocksOn(a) - 1;
    if (locks > 0) {
      a->setProperty(kControlLocks, locks);
      continue;
    }
    a->setProperty(kControlLocks, QVariant());
    delete a->findChild<QObject *>(QString::fromLatin1(kItemWatchName), Qt::FindDirectChildrenOnly);
    const QVariant menuState = a->property(kMenuHeldEnabled);
    if (menuState.isValid()) {
      a->setEnabled(menuState.toBool());  // the menu's lock keeps its own state
    } else {
      const QVariant own = a->property(kOwnEnabled);
      a->setProperty(kOwnEnabled, QVariant());
      if (own.isValid()) a->setEnabled(own.toBool());
    }
  }
  items_.clear();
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
int LocksOn(const QAction *item) { return item ? item->property(kControlLocks).toInt() : 0; }

QList<int> FunctionLockKinds() {
  QList<int> kinds;
  for (const TMainWindowLock *lock : std::as_const(takenLocks()))
    if (lock->HoldsFunctions()) kinds.append(lock->Kind());
  return kinds;
}

}  // namespace core
