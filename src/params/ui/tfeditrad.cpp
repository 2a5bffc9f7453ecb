#include "params/ui/tfeditrad.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/conversions.h"
#include "core/ui/forms.h"

namespace params {

TfEditRad::TfEditRad(QWidget *parent)
    : TValueDialog(parent, QStringLiteral("fEditRad")),
      Hlavicka_(core::Named<QGroupBox>(this, u"Hlavicka")),
      Label1_(core::Named<QLabel>(Hlavicka_, u"Label1")),
      Implic_(core::Named<QLabel>(Hlavicka_, u"Implic")),
      eHodnota_(core::Named<QLineEdit>(Hlavicka_, u"eHodnota")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  Hlavicka_->setTitle(QStringLiteral("Parameter name"));
  Label1_->setText(QStringLiteral("Default value:"));
  auto *defaults = new QHBoxLayout;
  defaults->addWidget(Label1_);
  defaults->addWidget(Implic_, 1);
  auto *inner = new QVBoxLayout(Hlavicka_);
  inner->addLayout(defaults);
  inner->addWidget(eHodnota_);
  LayOut({{Hlavicka_}}, Button1_, Button2_);
}

void TfEditRad::Prepare(const TEditPar &par, int idxRam, int idxAppend, int maxLen, const QString &text) {
  AkceOk = false;
  Par = par;
  AIdxRam = idxRam;
  IdxAppend = idxAppend;
  // 0 means no limit, as it does for the edit this dialog was designed with.
  eHodnota_->setMaxLength(maxLen > 0 ? maxLen : 32767);
  eHodnota_->setText(core::TrimBlanks(text));
  Hlavicka_->setTitle(Heading(par));
  Implic_->setText(DefaultValueText(par));
}

QString TfEditRad::Value() const { return eHodnota_->text(); }

void TfEditRad::Button1Click() {
  // A free value is taken as typed; a parameter of a loaded file would be
  // checked against its range and stored here.
  AkceOk = true;
  accept();
}

void TfEditRad::showEvent(QShowEvent *event) {
  TValueDialog::showEvent(event);
  eHodnota_->setFocus();
}

bool EditParamValue(const TEditPar &par, int fileIndex, int appendIndex, int maxLen, QString &text) {
  TfEditRad dialog;
  dialog.Prepare(par, fileIndex, appendIndex, maxLen, text);
  if (!dialog.Run()) return false;
  text = dialog.Value();
  return true;
}

}  // namespace params
