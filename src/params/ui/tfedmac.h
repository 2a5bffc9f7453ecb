#pragma once
// MAC address of a parameter, edited in six fields.

#include "params/ui/valuedialog.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace controls {
class TMACEdit;
}

namespace params {

class TfEdMac : public TValueDialog {
 public:
  explicit TfEdMac(QWidget *parent = nullptr);
  void Prepare(const TEditPar &par);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Button1Click() override;

  QGroupBox *Hlavicka_;
  QLabel *Label2_;
  QLabel *Implic_;
  controls::TMACEdit *MACEdit_;
  QPushButton *Button1_;
  QPushButton *Button2_;
};

// True when the address was stored.
bool EditMacParam(const TEditPar &par);

}  // namespace params
