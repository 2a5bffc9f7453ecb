#pragma once
// The "Edit configuration" dialog in which the user types one parameter
// value. A free value (file index -1) is accepted unchanged, up to the
// maximum length; a parameter of a loaded file is stored by "&Ok" (with its
// appended parameter), which refuses a value outside its range.

#include "params/ui/valuedialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace params {

// No signals or slots of its own, so no meta-object either. Opened through
// core::RunForm, which translates it.
class TfEditRad : public TValueDialog {
 public:
  explicit TfEditRad(QWidget *parent = nullptr);

  // Takes the description, the indexes and the value text: the heading
  // shows the description and unit, the default value its text and unit,
  // and the edit the value without surrounding blanks, at most MaxLen long.
  void Prepare(const TEditPar &par, int idxRam, int idxAppend, int maxLen, const QString &text);

  // The text in the value edit.
  QString Value() const;

  int IdxAppend = 0;
  int AIdxRam = -1;  // -1: any text is accepted

 protected:
  void showEvent(QShowEvent *event) override;  // the focus goes to the value

 private:
  void Button1Click() override;

  QGroupBox *Hlavicka_;
  QLabel *Label1_;
  QLabel *Implic_;
  QLineEdit *eHodnota_;
  QPushButton *Button1_;
  QPushButton *Button2_;
};

// A BCD text padded with "F" to two digits per byte, and cut at its first
// "F" again.
QString PadBcdWithF(const QString &text, const TEditPar &par);
QString StripBcdPadding(const QString &text);

// Shows the dialog modally for one value. True when the user confirmed; Text
// then holds the entry. The dialog is released in every case.
bool EditParamValue(const TEditPar &par, int fileIndex, int appendIndex, int maxLen, QString &text);

}  // namespace params
