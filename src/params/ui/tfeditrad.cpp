#include "params/ui/tfeditrad.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/conversions.h"
#include "core/ui/forms.h"

namespace params {

TfEditRad::TfEditRad(QWidget *parent)
    : QDialog(parent),
      Hlavicka_(core::Named<QGroupBox>(this, u"Hlavicka")),
      Label1_(core::Named<QLabel>(Hlavicka_, u"Label1")),
      Implic_(core::Named<QLabel>(Hlavicka_, u"Implic")),
      eHodnota_(core::Named<QLineEdit>(Hlavicka_, u"eHodnota")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fEditRad"));
  setWindowTitle(QStringLiteral("Edit configuration"));

  Hlavicka_->setTitle(QStringLiteral("Parameter name"));
  Label1_->setText(QStringLiteral("Default value:"));
  auto *defaults = new QHBoxLayout;
  defaults->addWidget(Label1_);
  defaults->addWidget(Implic_, 1);
  auto *inner = new QVBoxLayout(Hlavicka_);
  inner->addLayout(defaults);
  inner->addWidget(eHodnota_);

  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  Button2_->setText(QStringLiteral("&Cancel"));
  connect(Button1_, &QPushButton::clicked, this, &TfEditRad::Button1Click);
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  buttons->addWidget(Button2_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Hlavicka_);
  layout->addLayout(buttons);
}

void TfEditRad::Prepare(const TEditPar &par, int idxRam, int idxAppend, int maxLen, const QString &text) {
  AkceOk = false;
  Par = par;
  AIdxRam = idxRam;
  IdxAppend = idxAppend;
  // 0 means no limit, as it does for the edit this dialog was designed with.
  eHodnota_->setMaxLength(maxLen > 0 ? maxLen : 32767);
  eHodnota_->setText(core::TrimBlanks(text));
  QString heading = par.Popis;
  if (!par.Jednotka.isEmpty()) heading += QStringLiteral(" [") + par.Jednotka + u']';
  Hlavicka_->setTitle(heading);
  Implic_->setText(par.StrInit + u' ' + par.Jednotka);
}

QString TfEditRad::Value() const { return eHodnota_->text(); }

void TfEditRad::Button1Click() {
  // A free value is taken as typed; a parameter of a loaded file would be
  // checked against its range and stored here.
  AkceOk = true;
  accept();
}

void TfEditRad::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  eHodnota_->setFocus();
}

void TfEditRad::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool EditParamValue(const TEditPar &par, int fileIndex, int appendIndex, int maxLen, QString &text) {
  TfEditRad dialog;
  dialog.Prepare(par, fileIndex, appendIndex, maxLen, text);
  core::RunForm(dialog);
  if (dialog.AkceOk) text = dialog.Value();
  return dialog.AkceOk;
}

}  // namespace params
