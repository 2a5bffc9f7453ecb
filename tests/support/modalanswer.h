#pragma once
// Answers a modal window from a test. The window is found once it is the
// active modal window; the test's answer runs on it. Nothing waits forever:
// a window that is answered but not closed within the time-out is
// rejected, and the test fails. The answer stays armed as long as its test
// runs: a window that comes only after the time-out is closed unanswered,
// and the test fails; an answer whose window never came fails the test when
// it ends (the test main calls EndModalAnswers). Header only: it needs the
// windows library, which the shared test support does not link.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

namespace modalanswer {

struct Armed {
  std::string window;  // the class of the expected window
  int timeoutMs = 0;
  bool answered = false;  // answered, or closed unanswered when late
  bool late = false;      // the time ran out before it came
  QPointer<QTimer> timer;
};

// The answers armed in the running test.
inline std::vector<std::shared_ptr<Armed>> &ArmedAnswers() {
  static std::vector<std::shared_ptr<Armed>> armed;
  return armed;
}

inline void Close(QWidget *w) {
  if (auto *d = qobject_cast<QDialog *>(w))
    d->reject();
  else if (w)
    w->close();
}

}  // namespace modalanswer

// With Ready the window is answered only once Ready holds for it (a window
// that reads what it shows after it opens).
template <class W>
void AnswerModal(std::function<void(W *)> answer, int timeoutMs = 60000,
                 std::function<bool(W *)> ready = {}) {
  auto armed = std::make_shared<modalanswer::Armed>();
  armed->window = W::staticMetaObject.className();
  armed->timeoutMs = timeoutMs;
  auto *timer = new QTimer(qApp);
  armed->timer = timer;
  modalanswer::ArmedAnswers().push_back(armed);
  auto clock = std::make_shared<QElapsedTimer>();
  auto answered = std::make_shared<QPointer<QWidget>>();
  clock->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [=] {
    QWidget *modal = QApplication::activeModalWidget();
    if (!armed->answered) {
      if (W *w = dynamic_cast<W *>(modal); w && (!ready || ready(w))) {
        armed->answered = true;
        if (armed->late) {
          ADD_FAILURE() << armed->window << " came after the time-out of " << timeoutMs
                        << " ms and was closed unanswered";
          modalanswer::Close(w);
          timer->stop();
          return;
        }
        *answered = w;
        clock->restart();
        answer(w);
        return;
      }
      if (!armed->late && clock->elapsed() > timeoutMs) {
        // Still armed: a window that comes later is closed.
        armed->late = true;
        ADD_FAILURE() << "no modal window to answer (" << armed->window << ") appeared within " << timeoutMs
                      << " ms";
        modalanswer::Close(modal);
      }
      return;
    }
    if (answered->isNull() || !(*answered)->isVisible()) {
      timer->stop();
    } else if (clock->elapsed() > timeoutMs) {
      ADD_FAILURE() << "the answered window " << armed->window << " did not close";
      modalanswer::Close(*answered);
      clock->restart();
    }
  });
  timer->start();
}

// At the end of a test: an answer whose window never came fails it, and
// every answer of the test is disarmed.
inline void EndModalAnswers() {
  std::vector<std::shared_ptr<modalanswer::Armed>> armed;
  armed.swap(modalanswer::ArmedAnswers());
  for (const auto &a : armed) {
    if (!a->answered && !a->late)
      ADD_FAILURE() << "no modal window to answer (" << a->window << ") appeared before the test ended";
    if (a->timer) {
      a->timer->stop();
      a->timer->deleteLater();
    }
  }
}

// Answers every message box that comes while it lives, one at a time, with
// Button (a box without it is rejected); Texts keeps their texts in the
// order they came.
class EveryMessageBox {
 public:
  explicit EveryMessageBox(QMessageBox::StandardButton button) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, button] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box || !box->isVisible() || box == last_) return;
      last_ = box;
      texts << box->text();
      if (QAbstractButton *b = box->button(button))
        b->click();
      else
        box->reject();
    });
    timer_.start();
  }
  QStringList texts;

 private:
  QTimer timer_;
  QPointer<QMessageBox> last_;
};

// Closes every modal window that is open (the watchdog's way out of a
// stuck test).
inline void CloseModalWindows() {
  for (int i = 0; i < 20; ++i) {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal) return;
    modalanswer::Close(modal);
  }
}

}  // namespace testsupport
