#pragma once
// What the small value dialogs of the parameter editor share: a copy of the
// description, the result flag and Esc closing without writing.

#include <QDialog>

#include "params/editpar.h"

namespace params {

class TValueDialog : public QDialog {
 public:
  explicit TValueDialog(QWidget *parent = nullptr) : QDialog(parent) {}

  TEditPar Par;
  bool AkceOk = false;  // Ok succeeded

 protected:
  // "Popis [Jednotka]"; the brackets only with a unit unless always is set.
  static QString Heading(const TEditPar &par, bool always = false);
};

}  // namespace params
