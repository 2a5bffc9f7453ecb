#include "params/ui/tfeditrad.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "controls/ui/keychar.h"
#include "core/conversions.h"
#include "core/ui/forms.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/storeparamvalue.h"

namespace params {

QString PadBcdWithF(const QString &text, const TEditPar &par) {
  return text.leftJustified(2 * par.Delka, u'F');
}

QString StripBcdPadding(const QString &text) {
  const qsizetype f = text.indexOf(u'F');
  return f < 0 ? text : text.left(f);
}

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
  // A key a number or an address cannot take is refused aloud, as in the
  // other value edits (texts beep through their code page check).
  connect(eHodnota_, &QLineEdit::inputRejected, this, [this] {
    if (Par.Format != zText && Par.Format != zChar) controls::Beep();
  });
  core::FormBuilt(this);
}

void TfEditRad::Prepare(const TEditPar &par, int idxRam, int idxAppend, int maxLen, const QString &text) {
  AkceOk = false;
  Par = par;
  AIdxRam = idxRam;
  IdxAppend = idxAppend;
  // 0 means no limit, as it does for the edit this dialog was designed with.
  eHodnota_->setInputMask(QString());
  eHodnota_->setValidator(nullptr);
  eHodnota_->setMaxLength(maxLen > 0 ? maxLen : 32767);
  QString shown = core::TrimBlanks(text);
  if (par.Format == zText || par.Format == zChar) {
    // Any characters the station's 8-bit text can hold, up to the length.
    controls::KeepToCodePage(eHodnota_);
  } else if (par.Format == zIP) {
    // Each part three digits wide, under a mask of four such parts.
    const QStringList parts = shown.split(u'.');
    if (parts.size() == 4) {
      QStringList padded;
      for (const QString &part : parts) padded << part.trimmed().rightJustified(3, u'0');
      shown = padded.join(u'.');
    }
    eHodnota_->setInputMask(QStringLiteral("999.999.999.999"));
  } else {
    // A number: as many decimals as the value shows, written with the
    // locale's decimal separator.
    if (par.Format == zBcd && par.Delka > 3) shown = StripBcdPadding(shown);
    const qsizetype point = shown.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(shown.size() - point - 1);
    const QString separator = QLocale().decimalPoint();
    if (point >= 0) shown.replace(point, 1, separator);
    if (par.Format != zH) {
      bool ok = false;
      QLocale().toDouble(shown, &ok);
      if (!ok) shown = QStringLiteral("0");
      QString pattern = QStringLiteral("[+-]?\\d*");
      if (decimals > 0)
        pattern += QStringLiteral("(%1\\d{0,%2})?").arg(QRegularExpression::escape(separator)).arg(decimals);
      eHodnota_->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), eHodnota_));
    }
  }
  eHodnota_->setText(shown);
  Hlavicka_->setTitle(Heading(par));
  Implic_->setText(DefaultValueText(par));
}

QString TfEditRad::Value() const { return eHodnota_->text(); }

namespace {

// The typed text into the parameter and, when it has one, its appended
// parameter. False when a part lies outside its range; a BCD main part
// already stored then stays stored.
bool storeTyped(const TEditPar &par, int fileIndex, int appendIndex, QString text) {
  bool error = false;
  const bool number = par.Format != zText && par.Format != zChar;
  const bool longBcd = par.Format == zBcd && par.Delka > 3;
  if (number) {
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0) text[comma] = u'.';
  }
  if (par.Format == zH) text = text.rightJustified(2 * par.Delka, u'0');
  if (number && !longBcd && !text.contains(u'.')) text += u'.';
  if (longBcd) text = PadBcdWithF(text, par);
  if (par.JmenoAppend.isEmpty()) {
    StoreParamValue(text, par, error);
    return !error;
  }
  const TSeznamParametru *file = ParamFile(fileIndex);
  if (appendIndex < 1 || !file || appendIndex > file->PocetParam()) return true;  // nothing to store into
  const TEditPar &appended = file->Par[appendIndex - 1];
  if (par.Format == zBcd) {
    const int first = 2 * par.Delka + (text.contains(u'.') ? 1 : 0);
    text = text.leftJustified(first + 2 * appended.Delka, u'0');
    StoreParamValue(text.left(first), par, error);
    if (!error) StoreParamValue(text.mid(first), appended, error);
    return !error;
  }
  StoreParamValue(text.left(par.Delka - 1), par, error);
  if (!error && appended.Pozice + appended.Delka - 1 <= StationImage.ExtendedLength)
    StoreParamValue(text.mid(par.Delka - 1), appended, error);
  return !error;
}

}  // namespace

void TfEditRad::Button1Click() {
  // A free value is taken as typed; a parameter's value is stored here and
  // the dialog stays open while it is out of range.
  if (AIdxRam >= 0 && !storeTyped(Par, AIdxRam, IdxAppend, eHodnota_->text().left(255))) {
    ShowRangeError(Par);
    eHodnota_->setFocus();
    return;
  }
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
