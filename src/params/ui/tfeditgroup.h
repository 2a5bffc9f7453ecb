#pragma once
// A group parameter as a comma list, and the list of missing and added
// parameters.

#include <QStringList>

#include "params/ui/valuedialog.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace params {

class TfEditGroup : public TValueDialog {
 public:
  explicit TfEditGroup(QWidget *parent = nullptr);
  void Prepare(const TEditPar &par);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Button1Click() override;

  QLabel *Label1_;
  QPlainTextEdit *Memo_;
  QPushButton *Button1_;
  QPushButton *Button2_;
};

class TfChybParam : public QDialog {
 public:
  explicit TfChybParam(QWidget *parent = nullptr);
  void Prepare(const QStringList &basic, const QStringList &ports);

 private:
  QLabel *lExplanation_;
  QLabel *Label1_;
  QListWidget *ListPort_;
  QLabel *Label2_;
  QListWidget *ListExt_;
  QPushButton *Button1_;
};

// True after Ok stored the list.
bool EditGroupValues(const TEditPar &par);
// Nothing when both lists are empty.
void ShowMissingParams(const QStringList &basic, const QStringList &ports);

}  // namespace params
