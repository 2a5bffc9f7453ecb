/*
 * Edits the clock kept in a station image through two masked text fields. EditStationTime runs the
 * dialog: Prepare copies the edit parameters and fills the fields, then either Button1Click checks
 * and stores the typed texts or Button3Click stores the PC's UTC time. Both set Vysledek before
 * closing, and that flag is what the caller gets back.
 */
#include "params/ui/tfzadrtc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "params/stationtime.h"

namespace params {

TfZadRTC::TfZadRTC(QWidget *parent)
    : QDialog(parent),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      eDatum_(core::Named<QLineEdit>(this, u"eDatum")),
      Label4_(core::Named<QLabel>(this, u"Label4")),
      eCas_(core::Named<QLineEdit>(this, u"eCas")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")),
      Button3_(core::Named<QPushButton>(this, u"Button3")) {
  setObjectName(QStringLiteral("fZadRTC"));
  setWindowTitle(QStringLiteral("Station time"));
  Label1_->setText(QStringLiteral("Date"));
  Label4_->setText(QStringLiteral("Time"));
  // The character after the semicolon is the mask's blank, so a digit not filled in shows as a
  // space.
  eDatum_->setInputMask(QStringLiteral("99.99.9999; "));
  eCas_->setInputMask(QStringLiteral("99:99:99; "));
  Button1_->setText(QStringLiteral("&Ok"));
  Button2_->setText(QStringLiteral("&Cancel"));
  Button3_->setText(QStringLiteral("UTC by PC"));
  Button1_->setDefault(true);
  connect(Button1_, &QPushButton::clicked, this, &TfZadRTC::Button1Click);
  connect(Button2_, &QPushButton::clicked, this, [this] {
    Vysledek = false;
    reject();
  });
  connect(Button3_, &QPushButton::clicked, this, &TfZadRTC::Button3Click);
  auto *fields = new QGridLayout;
  fields->addWidget(Label1_, 0, 0);
  fields->addWidget(eDatum_, 0, 1);
  fields->addWidget(Label4_, 1, 0);
  fields->addWidget(eCas_, 1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(Button3_);
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  buttons->addWidget(Button2_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  eDatum_->setMinimumWidth(120);
  core::FormBuilt(this);
}

void TfZadRTC::Prepare(const TEditPar &par) {
  Parametry = par;
  // Closing the dialog by any way other than the two storing buttons leaves this false.
  Vysledek = false;
  eCas_->setText(StationClockTimeText());
  eDatum_->setText(StationClockDateText());
}

void TfZadRTC::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  eDatum_->setFocus();
}

void TfZadRTC::Button1Click() {
  // A typed month 13 or hour 25 is refused, not sent to the station.
  if (int field = 0; !ClockTextsInRange(eDatum_->displayText(), eCas_->displayText(), field)) {
    // Field 0 means the date, another value the time. The dialog stays open with both texts as
    // typed, and the focus goes to the wrong one.
    core::ShowError(core::Tr("Invalid value."));
    (field == 0 ? eDatum_ : eCas_)->setFocus();
    return;
  }
  // displayText keeps the mask's blanks, which text() would drop, so the texts stored are exactly
  // those that were checked above.
  SetStationClockFromTexts(Parametry, eDatum_->displayText(), eCas_->displayText());
  Vysledek = true;
  accept();
}

void TfZadRTC::Button3Click() {
  // The typed fields are not read here, so they need no range check.
  SetStationClockFrom(Parametry, QDateTime::currentDateTimeUtc());
  Vysledek = true;  // the PC's time is stored: that is a change
  accept();
}

bool EditStationTime(const TEditPar &par) {
  TfZadRTC dialog;
  dialog.Prepare(par);
  core::RunForm(dialog);
  return dialog.Vysledek;
}

}  // namespace params
