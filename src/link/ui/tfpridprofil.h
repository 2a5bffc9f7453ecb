#pragma once
// The small dialog that asks for a profile name.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qlink {

class TfPridProfil : public QDialog {
  Q_OBJECT
 public:
  explicit TfPridProfil(QWidget *parent = nullptr);

  QLabel *Label1 = nullptr;
  QLineEdit *eJmeno = nullptr;
  QPushButton *Button1 = nullptr;
  QPushButton *Button2 = nullptr;
  QString Ajmeno;  // the name returned

 private:
  void Button1Click();
};

// Shows the dialog with Caption and Name; Ok returns the typed name, Cancel
// and Esc the initial one.
QString AskProfileName(const QString &caption, const QString &name, QWidget *parent = nullptr);

}  // namespace qlink
