#include "params/ui/tfmaskedit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "params/paramformat.h"
#include "params/storeparamvalue.h"

namespace params {

TfMaskEdit::TfMaskEdit(QWidget *parent)
    : TValueDialog(parent),
      Hlavicka_(core::Named<QGroupBox>(this, u"Hlavicka")),
      Label2_(core::Named<QLabel>(Hlavicka_, u"Label2")),
      Implic_(core::Named<QLabel>(Hlavicka_, u"Implic")),
      eM_(core::Named<QLineEdit>(Hlavicka_, u"eM")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fMaskEdit"));
  setWindowTitle(QStringLiteral("Edit configuration"));
  Label2_->setText(QStringLiteral("Init. hodnota :"));
  eM_->setInputMask(QStringLiteral("99:99;_"));
  auto *grid = new QGridLayout(Hlavicka_);
  grid->addWidget(Label2_, 0, 0);
  grid->addWidget(Implic_, 0, 1);
  grid->addWidget(eM_, 1, 0, 1, 2);
  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  Button2_->setText(QStringLiteral("&Cancel"));
  connect(Button1_, &QPushButton::clicked, this, &TfMaskEdit::Button1Click);
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  buttons->addWidget(Button2_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Hlavicka_);
  layout->addLayout(buttons);
  setMinimumWidth(320);
}

void TfMaskEdit::Prepare(const TEditPar &par) {
  Par = par;
  AkceOk = false;
  QString text;
  int width = 0;
  ParamValueText(Par, text, width);
  // "h:mm" to the mask's "hh:mm".
  eM_->setText(text.trimmed().rightJustified(5, u'0'));
  Hlavicka_->setTitle(Heading(par, true));
  Implic_->setText(par.StrInit + u' ' + par.Jednotka);
}

QString TfMaskEdit::Value() const { return BlanksToZeros(eM_->displayText().replace(u'_', u' ')); }

void TfMaskEdit::showEvent(QShowEvent *event) {
  TValueDialog::showEvent(event);
  eM_->setFocus();
  eM_->selectAll();
}

void TfMaskEdit::Button1Click() {
  AkceOk = true;
  accept();
}

QString BlanksToZeros(const QString &text) { return QString(text).replace(u' ', u'0'); }

bool EditHourMinParam(const TEditPar &par, int /*fileIndex*/) {
  TfMaskEdit dialog;
  dialog.Prepare(par);
  core::RunForm(dialog);
  if (!dialog.AkceOk) return false;
  bool error = false;
  StoreParamValue(dialog.Value(), par, error);
  if (error)
    core::ShowError(core::TranslateText(QStringLiteral("Valid range is ")) + par.StrMin +
                    QStringLiteral("..") + par.StrMax);
  return !error;
}

}  // namespace params
