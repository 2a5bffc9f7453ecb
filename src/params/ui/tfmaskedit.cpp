#include "params/ui/tfmaskedit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/ui/forms.h"
#include "params/paramformat.h"
#include "params/storeparamvalue.h"

namespace params {

TfMaskEdit::TfMaskEdit(QWidget *parent)
    : TValueDialog(parent, QStringLiteral("fMaskEdit")),
      Hlavicka_(core::Named<QGroupBox>(this, u"Hlavicka")),
      Label2_(core::Named<QLabel>(Hlavicka_, u"Label2")),
      Implic_(core::Named<QLabel>(Hlavicka_, u"Implic")),
      eM_(core::Named<QLineEdit>(Hlavicka_, u"eM")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  DefaultAboveEdit(Hlavicka_, Label2_, Implic_, eM_);
  LayOut({{Hlavicka_}}, Button1_, Button2_);
  setMinimumWidth(320);
  core::FormBuilt(this);
}

void TfMaskEdit::Prepare(const TEditPar &par) {
  Par = par;
  AkceOk = false;
  QString text;
  int width = 0;
  ParamValueText(Par, text, width);
  // Two bytes of minutes reach 1092:15: the mask has room for every hour
  // the field holds, so that none is cut off.
  const int hourDigits = int(QString::number(0xFFFF / 60).size());
  eM_->setInputMask(QString(hourDigits, u'9') + QStringLiteral(":99;_"));
  eM_->setText(text.trimmed().rightJustified(hourDigits + 3, u'0'));
  Hlavicka_->setTitle(Heading(par, true));
  Implic_->setText(DefaultValueText(par));
}

QString TfMaskEdit::Value() const {
  // Digits typed short of a part's width are the number they read as: the
  // hours "12__" are 12, not 1200, so "12:30" typed is kept as 12:30.
  QStringList parts = eM_->displayText().split(u':');
  for (QString &part : parts) {
    const int width = int(part.size());
    part = BlanksToZeros(part.remove(u'_').remove(u' ').rightJustified(width, u' '));
  }
  return parts.join(u':');
}

void TfMaskEdit::showEvent(QShowEvent *event) {
  TValueDialog::showEvent(event);
  eM_->setFocus();
}

void TfMaskEdit::setVisible(bool visible) {
  TValueDialog::setVisible(visible);
  // Showing a dialog hands its focus widget a tab focus, which puts a masked
  // edit's cursor on its first place; only after that can the text be
  // selected, so that what is typed replaces it.
  if (visible) eM_->selectAll();
}

void TfMaskEdit::Button1Click() {
  AkceOk = true;
  accept();
}

QString BlanksToZeros(const QString &text) { return QString(text).replace(u' ', u'0'); }

bool EditHourMinParam(const TEditPar &par, int /*fileIndex*/) {
  TfMaskEdit dialog;
  dialog.Prepare(par);
  if (!dialog.Run()) return false;
  bool error = false;
  StoreParamValue(dialog.Value(), par, error);
  if (error) TValueDialog::ShowRangeError(par);
  return !error;
}

}  // namespace params
