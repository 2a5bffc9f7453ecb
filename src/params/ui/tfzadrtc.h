#pragma once
// "Station time": the clock held in the station image, typed or taken
// from the PC's UTC clock; stored in the image only (the write sends it).

#include <QDialog>

#include "params/editpar.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace params {

class TfZadRTC : public QDialog {
 public:
  explicit TfZadRTC(QWidget *parent = nullptr);
  void Prepare(const TEditPar &par);

  TEditPar Parametry;
  bool Vysledek = false;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Button1Click();
  void Button3Click();

  QLabel *Label1_;
  QLineEdit *eDatum_;
  QLabel *Label4_;
  QLineEdit *eCas_;
  QPushButton *Button1_;
  QPushButton *Button2_;
  QPushButton *Button3_;
};

// True when a new time was stored (typed and confirmed, or taken from the PC).
bool EditStationTime(const TEditPar &par);

}  // namespace params
