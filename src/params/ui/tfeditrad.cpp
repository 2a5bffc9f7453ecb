#include "params/ui/tfeditrad.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/conversions.h"
#include "core/ui/translateform.h"

namespace params {

TfEditRad::TfEditRad(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fEditRad"));
  setWindowTitle(QStringLiteral("Edit configuration"));

  Hlavicka = new QGroupBox(QStringLiteral("Parameter name"), this);
  Hlavicka->setObjectName(QStringLiteral("Hlavicka"));
  Label1 = new QLabel(QStringLiteral("Default value:"), Hlavicka);
  Label1->setObjectName(QStringLiteral("Label1"));
  Implic = new QLabel(Hlavicka);
  Implic->setObjectName(QStringLiteral("Implic"));
  eHodnota = new QLineEdit(Hlavicka);
  eHodnota->setObjectName(QStringLiteral("eHodnota"));
  auto *defaults = new QHBoxLayout;
  defaults->addWidget(Label1);
  defaults->addWidget(Implic, 1);
  auto *inner = new QVBoxLayout(Hlavicka);
  inner->addLayout(defaults);
  inner->addWidget(eHodnota);

  Button1 = new QPushButton(QStringLiteral("&Ok"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  connect(Button1, &QPushButton::clicked, this, &TfEditRad::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Hlavicka);
  layout->addLayout(buttons);
}

void TfEditRad::Prepare(const TEditPar &par, int idxRam, int idxAppend, int maxLen, const QString &text) {
  AkceOk = false;
  Par = par;
  AIdxRam = idxRam;
  IdxAppend = idxAppend;
  // 0 means no limit, as it does for the edit this dialog was designed with.
  eHodnota->setMaxLength(maxLen > 0 ? maxLen : 32767);
  eHodnota->setText(core::TrimBlanks(text));
  QString heading = par.Popis;
  if (!par.Jednotka.isEmpty()) heading += QStringLiteral(" [") + par.Jednotka + u']';
  Hlavicka->setTitle(heading);
  Implic->setText(par.StrInit + u' ' + par.Jednotka);
}

void TfEditRad::Button1Click() {
  // A free value is taken as typed; a parameter of a loaded file would be
  // checked against its range and stored here.
  AkceOk = true;
  accept();
}

void TfEditRad::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  eHodnota->setFocus();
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
  core::TranslateForm(&dialog);
  dialog.Prepare(par, fileIndex, appendIndex, maxLen, text);
  dialog.exec();
  if (dialog.AkceOk) text = dialog.eHodnota->text();
  return dialog.AkceOk;
}

}  // namespace params
