#pragma once
// Waiting on a real display: conditions that come true through the event
// loop, and the real pointer moved to a place and left resting there.
#include <QCursor>
#include <QElapsedTimer>
#include <QPoint>
#include <QTest>

namespace testsupport {

// Runs the event loop until Done holds or ms pass; answers Done.
template <class Pred>
bool WaitFor(Pred done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(10);
  return done();
}

// Moves the real pointer and waits until the server reports it there.
inline void PointerTo(QPoint global) {
  QCursor::setPos(global);
  WaitFor([global] { return QCursor::pos() == global; }, 1000);
  QTest::qWait(50);
}

}  // namespace testsupport
