#pragma once
// Answers a modal window from a test. The window is found once it is the
// active modal window; the test's answer runs on it. Nothing waits forever:
// a window that is not answered and closed within the time-out is
// rejected, and the test fails. Header only: it needs the windows library,
// which the shared test support does not link.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace testsupport {

template <class W>
void AnswerModal(std::function<void(W *)> answer, int timeoutMs = 5000) {
  auto *timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  auto answered = std::make_shared<QPointer<QWidget>>();
  auto done = std::make_shared<bool>(false);
  clock->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [=] {
    QWidget *modal = QApplication::activeModalWidget();
    if (!*done) {
      if (W *w = dynamic_cast<W *>(modal)) {
        *done = true;
        *answered = w;
        answer(w);
        return;
      }
    } else if (answered->isNull() || !(*answered)->isVisible()) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << (*done ? "the answered window did not close" : "no modal window to answer appeared");
      if (auto *d = qobject_cast<QDialog *>(modal))
        d->reject();
      else if (modal)
        modal->close();
    }
  });
  timer->start();
}

}  // namespace testsupport
