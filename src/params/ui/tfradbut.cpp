/*
 * Lets the user pick one item of an enumerated parameter, by radio button or from a list. In both
 * dialogs Prepare keeps a copy of the parameter, creates one entry per item and preselects the one
 * CurrentEnumItem gives. Button1Click then passes the choice to SetEnumIndex as an index from 1.
 * EditEnumByRadio shows nothing when Prepare refuses the number of items; the list has no such
 * limit of 16.
 */
#include "params/ui/tfradbut.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "params/paramformat.h"

namespace params {

namespace {

// Takes the smallest of the declared count, MaxEnumItems and the entries really present, so that
// loops over the items stay inside ParVycetZobr: 5 declared with 3 present gives at most 3.
int itemCount(const TEditPar &par) {
  return qMin<int>(qMin<int>(par.PrvkuVyctu, MaxEnumItems), int(par.ParVycetZobr.size()));
}

}  // namespace

int CurrentEnumItem(const TEditPar &par) {
  int index = 0;
  qint64 value = 0;
  GetEnumIndex(par, index, value);
  if (index > 0) return index;
  bool found = false;
  // The stored value is no item, so the default is looked up by its rounded value: an Init of 2.6
  // searches for 3. If that is no item either, the first one is taken.
  FindEnumValue(par, std::llround(par.Init), found, index);
  if (!found) index = 1;
  // An empty enumeration arrives here with index 1 and count 0, and the test keeps it from reading
  // an entry. The index returned may thus lie past the count, which is why both Prepare methods
  // bound it.
  if (index <= itemCount(par)) {
    const TVycetItem &item = par.ParVycetZobr[index - 1];
    core::ShowWarning(core::TranslateText(QStringLiteral("Value ")) + QString::number(value) +
                      core::TranslateText(QStringLiteral(" not valid, new default value is ")) +
                      QString::number(item.Hodnota) + QStringLiteral(" (") + item.Popis + par.Jednotka +
                      QStringLiteral(")."));
  }
  return index;
}

TfRadBut::TfRadBut(QWidget *parent)
    : TValueDialog(parent, QStringLiteral("fRadBut")),
      RadioGroup1_(core::Named<QGroupBox>(this, u"RadioGroup1")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  new QVBoxLayout(RadioGroup1_);
  LayOut({{RadioGroup1_}}, Button1_, Button2_);
  setMinimumWidth(320);
  core::FormBuilt(this);
}

bool TfRadBut::Prepare(const TEditPar &par) {
  Par = par;
  AkceOk = false;
  const int items = itemCount(par);
  if (items < 1 || items > 16) return false;
  RadioGroup1_->setTitle(Heading(par));
  for (int i = 0; i < items; ++i) {
    auto *button = core::Named<QRadioButton>(RadioGroup1_, QStringLiteral("RadioButton%1").arg(i + 1));
    button->setText(par.ParVycetZobr[i].Popis);
    RadioGroup1_->layout()->addWidget(button);
    // The order of buttons_ is the order of the items: buttons_[i] stands for index i + 1. Prepare
    // only appends, so it is meant to run once per dialog object.
    buttons_ << button;
  }
  // An index of 7 among 5 items is bounded to 5 and checks buttons_[4]. A "not valid" warning
  // appears here, before the dialog is shown.
  buttons_[qBound(1, CurrentEnumItem(par), items) - 1]->setChecked(true);
  return true;
}

void TfRadBut::showEvent(QShowEvent *event) {
  TValueDialog::showEvent(event);
  for (QRadioButton *b : buttons_)
    if (b->isChecked()) b->setFocus();
}

void TfRadBut::Button1Click() {
  int index = 1;
  for (int i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->isChecked()) {
      index = i + 1;
      break;
    }
  SetEnumIndex(Par, index);
  AkceOk = true;
  accept();
}

TfListEd::TfListEd(QWidget *parent)
    : TValueDialog(parent, QStringLiteral("fListEd")),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      ListBox1_(core::Named<QListWidget>(this, u"ListBox1")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  connect(ListBox1_, &QListWidget::itemDoubleClicked, this, &TfListEd::Button1Click);
  LayOut({{Label1_}, {ListBox1_, 1}}, Button1_, Button2_);
  resize(360, 320);
  core::FormBuilt(this);
}

void TfListEd::Prepare(const TEditPar &par) {
  Par = par;
  StavOk = AkceOk = false;
  Label1_->setText(Heading(par).left(80));
  const int items = itemCount(par);
  for (int i = 0; i < items; ++i) ListBox1_->addItem(par.ParVycetZobr[i].Popis);
  // qBound needs a lower limit that is not above the upper one, which 1 and 0 would break, so an
  // empty enumeration just opens an empty list.
  if (items > 0) ListBox1_->setCurrentRow(qBound(1, CurrentEnumItem(par), items) - 1);
}

void TfListEd::Button1Click() {
  // A Ctrl+click leaves the current row without its highlight: only a
  // highlighted row is a choice, and without one nothing is written.
  const QList<QListWidgetItem *> highlighted = ListBox1_->selectedItems();
  StavOk = AkceOk = !highlighted.isEmpty();
  if (StavOk) SetEnumIndex(Par, ListBox1_->row(highlighted.first()) + 1);
  accept();
}

bool EditEnumByRadio(const TEditPar &par) {
  TfRadBut dialog;
  if (!dialog.Prepare(par)) return false;
  return dialog.Run();
}

bool EditEnumByList(const TEditPar &par) {
  TfListEd dialog;
  dialog.Prepare(par);
  core::RunForm(dialog);
  // Button1Click accepts the dialog even with nothing highlighted, so StavOk tells whether an item
  // was stored, not the dialog result.
  return dialog.StavOk;
}

}  // namespace params
