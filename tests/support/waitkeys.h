#pragma once
// The user's key in "Processing" while the program waits on a station.

#include <QTest>
#include <QTimer>
#include <functional>

#include "core/ui/waitwindows.h"

namespace testsupport {

// Does Act on the wait window once it is shown (and Ready holds, e.g. the
// request has gone out); Done tells afterwards whether it came.
class InTheWait {
 public:
  explicit InTheWait(std::function<void(core::TfWait *)> act, std::function<bool()> ready = {}) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act), ready = std::move(ready)] {
      core::TfWait *wait = core::CurrentWaitWindow();
      if (!wait || !wait->isVisible() || (ready && !ready())) return;
      timer_.stop();
      done_ = true;
      act(wait);
    });
    timer_.start();
  }
  bool Done() const { return done_; }

 private:
  QTimer timer_;
  bool done_ = false;
};

// Presses Key in the wait window once it is shown (and Ready holds);
// Pressed tells afterwards whether it came.
class KeyInTheWait {
 public:
  explicit KeyInTheWait(Qt::Key key, std::function<bool()> ready = {})
      : in_([key](core::TfWait *wait) { QTest::keyClick(wait, key); }, std::move(ready)) {}
  bool Pressed() const { return in_.Done(); }

 private:
  InTheWait in_;
};

}  // namespace testsupport
