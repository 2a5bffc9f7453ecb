#pragma once
// The user's key in "Processing" while the program waits on a station.

#include <QTest>
#include <QTimer>
#include <functional>

#include "core/ui/waitwindows.h"

namespace testsupport {

// Presses Key in the wait window once it is shown (and Ready holds, e.g.
// the request has gone out); Pressed tells afterwards whether it came.
class KeyInTheWait {
 public:
  explicit KeyInTheWait(Qt::Key key, std::function<bool()> ready = {}) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this, key, ready] {
      core::TfWait *wait = core::CurrentWaitWindow();
      if (!wait || !wait->isVisible() || (ready && !ready())) return;
      timer_.stop();
      pressed_ = true;
      QTest::keyClick(wait, key);
    });
    timer_.start();
  }
  bool Pressed() const { return pressed_; }

 private:
  QTimer timer_;
  bool pressed_ = false;
};

}  // namespace testsupport
