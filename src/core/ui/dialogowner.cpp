#include <QApplication>
#include <QMainWindow>

#include "core/ui/forms.h"

namespace core {

QWidget *DialogOwner() {
  // The program has one main window; while it is being destroyed it no
  // longer counts as one.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow *>(w)) return w;
  return nullptr;
}

}  // namespace core
