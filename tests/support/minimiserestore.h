#pragma once
// Minimises a shown window and restores it as the task bar does; the
// restore reaches the window as a spontaneous show.
#include <QWidget>

#include "support/testutil.h"

namespace testsupport {

inline bool MinimiseAndRestore(QWidget *w) {
  w->showMinimized();
  if (!WaitUntil([&] { return w->isMinimized(); })) return false;
  w->showNormal();
  return WaitUntil([&] { return !w->isMinimized() && w->isVisible(); });
}

}  // namespace testsupport
