#pragma once
// The network password dialog: the password of the network, typed masked,
// kept scrambled for the access codes of the session.

#include <QDialog>

namespace controls {
class TPasswordEdit;
}

namespace qlink {

class TfHesloSit : public QDialog {
  Q_OBJECT
 public:
  explicit TfHesloSit(QWidget *parent = nullptr);

 private:
  void okClick();
  controls::TPasswordEdit *Heslo1_;
};

// Opens the dialog modally (main window menu).
void ShowNetworkPasswordDialog();

}  // namespace qlink
