#pragma once
// An enumeration of 1 to 16 items as radio buttons, and the same choice as
// a list. Both open on the stored item, or on the default item (with a
// message) when the stored value is no item.

#include <QList>

#include "params/ui/valuedialog.h"

class QGroupBox;
class QListWidget;
class QLabel;
class QPushButton;
class QRadioButton;

namespace params {

class TfRadBut : public TValueDialog {
 public:
  explicit TfRadBut(QWidget *parent = nullptr);
  // False when the enumeration has no item or more than 16.
  bool Prepare(const TEditPar &par);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Button1Click();

  QGroupBox *RadioGroup1_;
  QPushButton *Button1_;
  QPushButton *Button2_;
  QList<QRadioButton *> buttons_;
};

class TfListEd : public TValueDialog {
 public:
  explicit TfListEd(QWidget *parent = nullptr);
  void Prepare(const TEditPar &par);
  bool StavOk = false;

 private:
  void Button1Click();

  QLabel *Label1_;
  QListWidget *ListBox1_;
  QPushButton *Button1_;
  QPushButton *Button2_;
};

// The item to open on: the stored one, else the default item after the
// "not valid" message.
int CurrentEnumItem(const TEditPar &par);

bool EditEnumByRadio(const TEditPar &par);
bool EditEnumByList(const TEditPar &par);

}  // namespace params
