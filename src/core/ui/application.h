#pragma once
// The application object. An exception that no caller catches (a range
// error of the shared arrays, a refused file operation) is shown in a
// message box and the program goes on. Pastes into fields pass its paste
// guard (pasteguard.h).

#include <QApplication>

namespace core {

class TApplication : public QApplication {
 public:
  TApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;
};

// The text shown for an uncaught exception.
QString UncaughtErrorText(const std::exception &e);

}  // namespace core
