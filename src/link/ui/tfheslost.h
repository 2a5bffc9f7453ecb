#pragma once
// The station password dialog: a new password typed twice and stored into
// the target station.

#include <QDialog>

namespace controls {
class TPasswordEdit;
}
class QPushButton;

namespace qlink {

class TfHesloST : public QDialog {
  Q_OBJECT
 public:
  explicit TfHesloST(QWidget *parent = nullptr);
  void ClearEntries();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void saveClick();
  controls::TPasswordEdit *Heslo1_;
  controls::TPasswordEdit *Heslo2_;
  QPushButton *bSave_ = nullptr;
};

// Clears both entries and shows the dialog modally; log lines meanwhile
// carry "Password-store to station".
void ShowStationPasswordDialog();

}  // namespace qlink
