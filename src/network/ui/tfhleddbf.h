#pragma once
// "Serching of station": finds a station of the open network by name,
// shortcut, interface address or serial number.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace network {

class TfHledDbf : public QDialog {
  Q_OBJECT
 public:
  explicit TfHledDbf(QWidget *parent = nullptr);
  int IdxHledani = 0;  // station found, 0 = none
  void butHledatClick();
  // Cancel, Esc and the close box find nothing; the window lives on, and
  // the station of an earlier search must not be chosen again.
  void reject() override;

 private:
  QLineEdit *eNazev_, *eZkratka_, *eLog_, *eUni_;
  QGroupBox *VyberOd_;
  QRadioButton *odZacatku_, *odDalsi_;
  QCheckBox *VelikostPismen_;
  QPushButton *butHledat_, *butStorno_;
};

// The station number found, 0 without stations or when cancelled.
int SearchStation();

}  // namespace network
