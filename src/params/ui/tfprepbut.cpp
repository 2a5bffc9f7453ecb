#include "params/ui/tfprepbut.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/forms.h"
#include "params/paramconversions.h"
#include "params/stationimage.h"

namespace params {

TfPrepBut::TfPrepBut(QWidget *parent)
    : TValueDialog(parent),
      GroupBox1_(core::Named<QGroupBox>(this, u"GroupBox1")),
      CheckBox1_(core::Named<QCheckBox>(GroupBox1_, u"CheckBox1")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fPrepBut"));
  setWindowTitle(QStringLiteral("Edit configuration"));
  (new QVBoxLayout(GroupBox1_))->addWidget(CheckBox1_);
  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  Button2_->setText(QStringLiteral("&Cancel"));
  connect(Button1_, &QPushButton::clicked, this, &TfPrepBut::Button1Click);
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  buttons->addWidget(Button2_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1_);
  layout->addLayout(buttons);
  setMinimumWidth(320);
}

void TfPrepBut::Prepare(const TEditPar &par) {
  Par = par;
  AkceOk = false;
  GroupBox1_->setTitle(par.Popis);
  CheckBox1_->setText(par.KrizekText);
  const quint8 *b = ConfigBytes(AdjustedParamPos(par), 1);
  const bool set = b && (b[0] & par.BitMaska) != 0;
  CheckBox1_->setChecked(par.KrizekAktiv == 1 ? set : !set);
}

void TfPrepBut::Button1Click() {
  if (quint8 *b = ConfigBytes(AdjustedParamPos(Par), 1)) {
    const bool setBits = Par.KrizekAktiv == 1 ? CheckBox1_->isChecked() : !CheckBox1_->isChecked();
    b[0] = setBits ? quint8(b[0] | Par.BitMaska) : quint8(b[0] & ~Par.BitMaska);
  }
  AkceOk = true;
  accept();
}

bool EditBitParam(const TEditPar &par) {
  TfPrepBut dialog;
  dialog.Prepare(par);
  core::RunForm(dialog);
  return dialog.AkceOk;
}

}  // namespace params
