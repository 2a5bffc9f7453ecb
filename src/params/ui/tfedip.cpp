/*
 * Edits one IP address parameter in a dialog. Prepare must run before the dialog is shown: it
 * keeps the parameter that Button1Click later stores to and loads its present value into the edit
 * field.
 */
#include "params/ui/tfedip.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/ui/forms.h"
#include "params/paramformat.h"
#include "params/storeparamvalue.h"

namespace params {

TfEdIp::TfEdIp(QWidget *parent)
    : TValueDialog(parent, QStringLiteral("fEdIp")),
      Hlavicka_(core::Named<QGroupBox>(this, u"Hlavicka")),
      Label2_(core::Named<QLabel>(Hlavicka_, u"Label2")),
      Implic_(core::Named<QLabel>(Hlavicka_, u"Implic")),
      IPEdit_(core::Named<controls::TIPEdit>(Hlavicka_, u"IPEdit")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  IPEdit_->setText(QStringLiteral("255.255.255.255"));
  DefaultAboveEdit(Hlavicka_, Label2_, Implic_, IPEdit_);
  LayOut({{Hlavicka_}}, Button1_, Button2_);
  setMinimumWidth(320);
  core::FormBuilt(this);
}

void TfEdIp::Prepare(const TEditPar &par) {
  Par = par;
  AkceOk = false;
  QString text;
  int width = 0;
  ParamValueText(Par, text, width);
  const QStringList parts = text.split(u'.');
  if (parts.size() == 4) {
    IPEdit_->setField0(parts[0].trimmed().toInt());
    IPEdit_->setField1(parts[1].trimmed().toInt());
    IPEdit_->setField2(parts[2].trimmed().toInt());
    IPEdit_->setField3(parts[3].trimmed().toInt());
  }
  Hlavicka_->setTitle(Heading(par));
  Implic_->setText(DefaultValueText(par));
}

void TfEdIp::showEvent(QShowEvent *event) {
  TValueDialog::showEvent(event);
  IPEdit_->setFocus();
}

void TfEdIp::Button1Click() {
  // An octet left empty would go to the station as 0.
  if (!IPEdit_->IsValid()) {
    core::ShowError(controls::FieldIsEmpty(Par.Popis));
    IPEdit_->setFocus();
    return;
  }
  bool error = false;
  StoreParamValue(IPEdit_->Text(), Par, error);
  // A refused value leaves the dialog open with the typed address intact and AkceOk still false,
  // so the user can correct it; AkceOk turns true only after a successful store.
  if (error) {
    ShowRangeError(Par);
    return;
  }
  AkceOk = true;
  accept();
}

bool EditIpParam(const TEditPar &par) {
  TfEdIp dialog;
  dialog.Prepare(par);
  return dialog.Run();
}

}  // namespace params
