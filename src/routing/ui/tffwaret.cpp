/*
 * Decides whether an ARET function may go on with the connected station. CheckAretFirmware lets it
 * run without asking when no station index is valid or the firmware is compatible; otherwise it
 * opens the dialog. Old and New set Vystup and record the choice in OldAretFormat, which outlives
 * the window, while Cancel leaves both as they were and makes the check return false.
 */
#include "routing/ui/tffwaret.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/forms.h"
#include "link/linkstate.h"
#include "routing/aretcheck.h"
#include "routing/aretfile.h"

namespace routing {

TfFW_ARET::TfFW_ARET(QWidget *parent)
    : QDialog(parent),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      Label2_(core::Named<QLabel>(this, u"Label2")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")),
      Button3_(core::Named<QPushButton>(this, u"Button3")) {
  setObjectName(QStringLiteral("fFW_ARET"));
  setWindowTitle(QStringLiteral("Incompatible firmware in station"));
  Label1_->setText(
      QStringLiteral("Firmware in connected station is not compatible \r\nwith new ARET format."));
  Label2_->setText(QStringLiteral("Are you try to use old version to show ARET?"));
  Button1_->setText(QStringLiteral("Old"));
  Button2_->setText(QStringLiteral("New"));
  Button3_->setText(QStringLiteral("Cancel"));
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {Button1_, Button2_, Button3_}) {
    // Dialog push buttons are auto-default unless told otherwise; switched off here so that Enter
    // does not pick a format by accident.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto *main = new QVBoxLayout(this);
  main->addWidget(Label1_);
  main->addWidget(Label2_);
  main->addLayout(buttons);
  connect(Button1_, &QPushButton::clicked, this, [this] {
    Vystup = true;
    OldAretFormat = true;
    accept();
  });
  connect(Button2_, &QPushButton::clicked, this, [this] {
    Vystup = true;
    OldAretFormat = false;
    accept();
  });
  connect(Button3_, &QPushButton::clicked, this, &QDialog::reject);
}

bool CheckAretFirmware() {
  const qlink::TLinkState &st = qlink::State();
  const quint32 i = st.ActiveStationIndex;
  // Stations are indexed from 1, so 0 or an index above MaxConnectedStations has no entry to
  // check, and the caller is let through.
  if (i < 1 || i > quint32(qlink::MaxConnectedStations)) return true;
  if (AretFirmwareCompatible(st.ConnectedStations[i])) return true;
  TfFW_ARET dialog;
  dialog.Vystup = false;
  core::RunForm(dialog);
  return dialog.Vystup;
}

}  // namespace routing
