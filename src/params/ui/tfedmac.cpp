/*
 * Edits a parameter that holds a MAC address. EditMacParam builds the dialog, and Prepare loads
 * the parameter's current text into the address field. Button1Click stores the typed address and
 * sets AkceOk, which becomes the result; after a refused value the dialog stays open.
 */
#include "params/ui/tfedmac.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/ui/tmacedit.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "params/paramformat.h"
#include "params/storeparamvalue.h"

namespace params {

TfEdMac::TfEdMac(QWidget *parent)
    : TValueDialog(parent, QStringLiteral("fEdMac")),
      Hlavicka_(core::Named<QGroupBox>(this, u"Hlavicka")),
      Label2_(core::Named<QLabel>(Hlavicka_, u"Label2")),
      Implic_(core::Named<QLabel>(Hlavicka_, u"Implic")),
      MACEdit_(core::Named<controls::TMACEdit>(Hlavicka_, u"MACEdit")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fEdMac"));
  setWindowTitle(QStringLiteral("Edit configuration"));
  Label2_->setText(QStringLiteral("Init. hodnota :"));
  auto *grid = new QGridLayout(Hlavicka_);
  grid->addWidget(Label2_, 0, 0);
  grid->addWidget(Implic_, 0, 1);
  grid->addWidget(MACEdit_, 1, 0, 1, 2);
  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  Button2_->setText(QStringLiteral("&Cancel"));
  // Ok goes through Button1Click rather than accept, so that a refused address can keep the dialog
  // open.
  connect(Button1_, &QPushButton::clicked, this, &TfEdMac::Button1Click);
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  buttons->addWidget(Button2_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Hlavicka_);
  layout->addLayout(buttons);
  setMinimumWidth(320);
  core::FormBuilt(this);
}

void TfEdMac::Prepare(const TEditPar &par) {
  Par = par;
  AkceOk = false;
  QString text;
  int width = 0;
  ParamValueText(Par, text, width);
  const QStringList parts = text.split(u':');
  // Only a text of six parts split by colons is loaded, such as 00:11:22:33:44:55. With any other
  // count the field keeps what it held.
  if (parts.size() == 6) MACEdit_->setText(text.trimmed());
  Hlavicka_->setTitle(Heading(par));
  Implic_->setText(par.StrInit + u' ' + par.Jednotka);
}

void TfEdMac::showEvent(QShowEvent *event) {
  TValueDialog::showEvent(event);
  MACEdit_->setFocus();
}

void TfEdMac::Button1Click() {
  bool error = false;
  // Checking and storing are one call: the error flag is the only sign of a refusal, so it has to
  // be read before AkceOk is set.
  StoreParamValue(MACEdit_->Text(), Par, error);
  if (error) {
    core::ShowError(core::TranslateText(QStringLiteral("Valid range is ")) + Par.StrMin +
                    QStringLiteral("..") + Par.StrMax);
    return;
  }
  AkceOk = true;
  accept();
}

bool EditMacParam(const TEditPar &par) {
  TfEdMac dialog;
  dialog.Prepare(par);
  core::RunForm(dialog);
  // AkceOk is false from Prepare on, so Cancel or closing the window returns false.
  return dialog.AkceOk;
}

}  // namespace params
