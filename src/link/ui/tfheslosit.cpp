/*
 * Asks for the network password in a modal dialog and puts its scrambled form into the shared link
 * state. Ok converts the entry to CP1250 and checks its length; a rejected entry leaves the dialog
 * open and the state untouched, while Cancel closes it without a change.
 */
#include "link/ui/tfheslosit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "controls/ui/tpasswordedit.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "link/accesscode.h"
#include "link/linkstate.h"

namespace qlink {

TfHesloSit::TfHesloSit(QWidget *parent)
    : QDialog(parent), Heslo1_(core::Named<controls::TPasswordEdit>(this, u"Heslo1")) {
  setObjectName(QStringLiteral("fHesloSit"));
  setWindowTitle(QStringLiteral("Enter pass. to network"));
  auto *label = core::Named<QLabel>(this, u"Label1");
  label->setText(QStringLiteral("Password"));
  label->setBuddy(Heslo1_);
  Heslo1_->setMinimumWidth(160);
  auto *ok = core::Named<QPushButton>(this, u"bOk");
  ok->setText(QStringLiteral("&Ok"));
  ok->setDefault(true);
  auto *cancel = core::Named<QPushButton>(this, u"bCancel");
  cancel->setText(QStringLiteral("&Cancel"));
  auto *lay = new QGridLayout(this);
  lay->addWidget(label, 0, 0);
  lay->addWidget(Heslo1_, 0, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  lay->addLayout(buttons, 1, 0, 1, 2);
  connect(ok, &QPushButton::clicked, this, &TfHesloSit::okClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfHesloSit::okClick() {
  const QByteArray entry = core::ToCp1250(Heslo1_->Password());
  // The limit counts CP1250 bytes: 8 still pass, and so does an empty entry.
  if (entry.size() > 8) {
    core::ShowError(core::TranslateText(QStringLiteral("Password has to have 8 chars.")));
    return;
  }
  QByteArray padded = entry;
  while (padded.size() < 8) padded.append('*');
  // The field shows the filled form, abc becoming abc*****, while the scrambling below is given
  // the entry as typed, without the asterisks.
  Heslo1_->setPassword(core::FromCp1250(padded));
  State().NetworkPassword = ScrambledPasswordFromEntry(entry);
  accept();
}

void ShowNetworkPasswordDialog() { core::RunForm<TfHesloSit>(); }

}  // namespace qlink
