#include "core/ui/mainwindowlock.h"

namespace core {

namespace {
// On a locked control: how many locks hold it, and whether it was enabled of
// its own (not only through its parent) before the first.
const char *const kLocks = "qxMainWindowLocks";
const char *const kEnabledBefore = "qxEnabledBeforeMainWindowLock";
}  // namespace

void TMainWindowLock::Take(const QList<QWidget *> &controls) {
  hold_.Take();
  for (QWidget *w : controls) {
    if (!w || controls_.contains(w)) continue;
    const int locks = w->property(kLocks).toInt();
    if (locks == 0) w->setProperty(kEnabledBefore, !w->testAttribute(Qt::WA_ForceDisabled));
    w->setProperty(kLocks, locks + 1);
    w->setEnabled(false);
    controls_.append(w);
  }
}

void TMainWindowLock::Release() {
  for (const QPointer<QWidget> &w : std::as_const(controls_)) {
    if (!w) continue;
    const int locks = w->property(kLocks).toInt() - 1;
    if (locks > 0) {
      w->setProperty(kLocks, locks);
      continue;
    }
    const bool enabled = w->property(kEnabledBefore).toBool();
    w->setProperty(kLocks, QVariant());
    w->setProperty(kEnabledBefore, QVariant());
    w->setEnabled(enabled);
  }
  controls_.clear();
  hold_.Release();
}

}  // namespace core
