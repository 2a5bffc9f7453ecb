#pragma once
// The commands of a window's main menu, as a user sees them.

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

namespace testsupport {

namespace menucommands_detail {
inline void CollectEnabled(const QList<QAction *> &actions, QStringList &names) {
  for (QAction *a : actions) {
    if (a->menu())
      CollectEnabled(a->menu()->actions(), names);
    else if (!a->isSeparator() && a->isEnabled())
      names << (a->objectName().isEmpty() ? a->text() : a->objectName());
  }
}
}  // namespace menucommands_detail

// The commands of the menu bar that can be chosen now (items without a
// submenu, separators left out), in menu order, by object name or, for an
// item without one, by its text.
inline QStringList EnabledMenuCommands(const QMenuBar *bar) {
  QStringList names;
  menucommands_detail::CollectEnabled(bar->actions(), names);
  return names;
}

}  // namespace testsupport
