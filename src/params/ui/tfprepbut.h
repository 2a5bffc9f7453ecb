#pragma once
// One bit (or masked bits) of a parameter byte as a check box.

#include "params/ui/valuedialog.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace params {

class TfPrepBut : public TValueDialog {
 public:
  explicit TfPrepBut(QWidget *parent = nullptr);
  void Prepare(const TEditPar &par);

 private:
  void Button1Click();

  QGroupBox *GroupBox1_;
  QCheckBox *CheckBox1_;
  QPushButton *Button1_;
  QPushButton *Button2_;
};

bool EditBitParam(const TEditPar &par);

}  // namespace params
