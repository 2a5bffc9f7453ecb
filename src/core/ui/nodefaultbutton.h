#pragma once
// Enter in a field of Window clicks none of its buttons. Without this a
// dialog takes the first button of its tab order for its default.

#include <QPushButton>
#include <QWidget>

namespace core {

inline void NoDefaultButton(QWidget *window) {
  for (QPushButton *b : window->findChildren<QPushButton *>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
}

}  // namespace core
