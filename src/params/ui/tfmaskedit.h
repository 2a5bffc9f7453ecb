#pragma once
// Hour:minute value of a parameter in a masked edit "9999:99".

#include "params/ui/valuedialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace params {

class TfMaskEdit : public TValueDialog {
 public:
  explicit TfMaskEdit(QWidget *parent = nullptr);
  void Prepare(const TEditPar &par);
  QString Value() const;
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Button1Click() override;

  QGroupBox *Hlavicka_;
  QLabel *Label2_;
  QLabel *Implic_;
  QLineEdit *eM_;
  QPushButton *Button1_;
  QPushButton *Button2_;
};

// Every blank becomes "0".
QString BlanksToZeros(const QString &text);
// True when a value was stored; a value the parameter refuses is not stored
// and reported as false.
bool EditHourMinParam(const TEditPar &par, int fileIndex);

}  // namespace params
