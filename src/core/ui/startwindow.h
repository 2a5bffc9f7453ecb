#pragma once
// The start window shown while the program builds its windows.

#include <QDialog>

class QLabel;

namespace core {

class TfStart : public QDialog {
  Q_OBJECT
 public:
  explicit TfStart(QWidget *parent = nullptr);

  // The network-selection window reports here while it loads the network.
  void setVersionText(const QString &text);
  void setProgressText(const QString &text);

 private:
  QLabel *labName_;
  QLabel *labProgress_;
  QLabel *labVersion_;
};

// The start window while it is shown, nullptr otherwise.
extern TfStart *fStart;

}  // namespace core
