#pragma once
// Rejects every window of a class that comes modal while a step runs, for a
// step that must open no such window, or only the ones it names. Header
// only: it needs the windows library, which the shared test support does
// not link.

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>

namespace testsupport {

// Every window of class W that comes modal while it watches is rejected
// and its title noted. Stop ends the watch before the end of its scope.
template <class W>
class RejectModals {
 public:
  RejectModals() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto *w = dynamic_cast<W *>(QApplication::activeModalWidget())) {
        titles << w->windowTitle();
        static_cast<QDialog *>(w)->reject();
      }
    });
    timer_.start();
  }
  void stop() { timer_.stop(); }
  QStringList titles;

 private:
  QTimer timer_;
};

}  // namespace testsupport
