#pragma once
// IP address of a parameter, edited in four fields.

#include "params/ui/valuedialog.h"

class QGroupBox;
class QLabel;
class QPushButton;
namespace controls {
class TIPEdit;
}

namespace params {

class TfEdIp : public TValueDialog {
 public:
  explicit TfEdIp(QWidget *parent = nullptr);
  void Prepare(const TEditPar &par);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Button1Click();

  QGroupBox *Hlavicka_;
  QLabel *Label2_;
  QLabel *Implic_;
  controls::TIPEdit *IPEdit_;
  QPushButton *Button1_;
  QPushButton *Button2_;
};

// True when a valid address was stored.
bool EditIpParam(const TEditPar &par);

}  // namespace params
