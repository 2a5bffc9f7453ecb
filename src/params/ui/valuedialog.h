#pragma once
// What the small value dialogs of the parameter editor share: a copy of the
// description, the result flag, the caption, the Ok/Cancel row, Esc closing
// without writing and the modal run.

#include <QDialog>
#include <initializer_list>

#include "params/editpar.h"

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace params {

class TValueDialog : public QDialog {
 public:
  TEditPar Par;
  bool AkceOk = false;  // Ok succeeded

  // Translates and shows the dialog modally; the result flag.
  bool Run();

  // "Valid range is min..max".
  static void ShowRangeError(const TEditPar &par);

 protected:
  // Names the dialog and gives it the common caption.
  TValueDialog(QWidget *parent, const QString &name);

  // What Ok does; Cancel and Esc only reject.
  virtual void Button1Click() = 0;

  // The dialog's body above the Ok/Cancel row; a widget with a stretch
  // takes the spare height.
  struct TBodyItem {
    QWidget *Widget;
    int Stretch = 0;
  };
  void LayOut(std::initializer_list<TBodyItem> body, QPushButton *ok, QPushButton *cancel,
              bool okDefault = true);

  // The heading box with the default value above the edit.
  static QGridLayout *DefaultAboveEdit(QGroupBox *box, QLabel *label, QLabel *implic, QWidget *edit);

  // "Popis [Jednotka]"; the brackets only with a unit unless always is set.
  static QString Heading(const TEditPar &par, bool always = false);
  // The default value with its unit.
  static QString DefaultValueText(const TEditPar &par);

  void keyPressEvent(QKeyEvent *event) override;
};

}  // namespace params
