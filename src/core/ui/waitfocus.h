#pragma once
// The focus while a window's buttons are disabled for a wait. A disabled
// button that holds the focus hands it on to the next one, Quit as often as
// not, and Enter pressed during the wait then acts there. While this object
// lives the focus sits on the window itself; afterwards it goes back to the
// button that held it, or, when that one stays disabled, to the first of the
// buttons that is enabled again. A dialog hands Enter to its default
// button, and the focus leaving a button makes another the default (Quit
// as often as not): the window has none while this object lives.

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <initializer_list>
#include <vector>

namespace core {

class FocusDuringWait {
 public:
  FocusDuringWait(QWidget *window, std::initializer_list<QWidget *> buttons) : window_(window) {
    QWidget *focus = window ? window->focusWidget() : nullptr;
    for (QWidget *b : buttons) {
      buttons_.emplace_back(b);
      if (b && b == focus) held_ = b;
    }
    if (!held_) return;
    window->setFocus(Qt::OtherFocusReason);
    for (QPushButton *b : window->findChildren<QPushButton *>())
      if (b->window() == window && b->isDefault()) {
        defaults_.emplace_back(b);
        b->setDefault(false);
      }
  }
  ~FocusDuringWait() {
    for (const QPointer<QPushButton> &b : defaults_)
      if (b) b->setDefault(true);
    // The user may have moved the focus meanwhile, or left the window.
    if (!held_ || !window_ || !window_->isVisible()) return;
    QWidget *focus = window_->focusWidget();
    if (focus && focus != window_.data()) return;
    if (held_->isEnabled() && held_->isVisible()) {
      held_->setFocus(Qt::OtherFocusReason);
      return;
    }
    for (const QPointer<QWidget> &b : buttons_)
      if (b && b->isEnabled() && b->isVisible()) {
        b->setFocus(Qt::OtherFocusReason);
        return;
      }
  }
  FocusDuringWait(const FocusDuringWait &) = delete;
  FocusDuringWait &operator=(const FocusDuringWait &) = delete;

 private:
  QPointer<QWidget> window_, held_;
  std::vector<QPointer<QWidget>> buttons_;
  std::vector<QPointer<QPushButton>> defaults_;
};

}  // namespace core
