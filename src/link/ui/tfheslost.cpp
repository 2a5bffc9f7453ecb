/*
 * Takes a new station password typed twice, scrambles its 8-byte form and sends it from saveClick.
 * ShowStationPasswordDialog installs its own log context around the modal run, so what is logged
 * during the sending falls under function 103. Saving leaves the dialog open, and the user can
 * send again or leave with Quit.
 */
#include "link/ui/tfheslost.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "controls/ui/tpasswordedit.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/waitfocus.h"
#include "core/waits.h"
#include "link/accesscode.h"
#include "link/programlog.h"
#include "link/stationpassword.h"

namespace qlink {

namespace {

// The running function is "Password-store to station" (103) while the
// dialog is open; everything else is asked of the view it stands in for.
struct PasswordStoreContext : LogContextView {
  int ActiveFunction() const override { return 103; }
  bool LoaderLogging() const override { return outer && outer->LoaderLogging(); }
  LogContextView *outer = nullptr;
};

}  // namespace

TfHesloST::TfHesloST(QWidget *parent)
    : QDialog(parent),
      Heslo1_(core::Named<controls::TPasswordEdit>(this, u"Heslo1")),
      Heslo2_(core::Named<controls::TPasswordEdit>(this, u"Heslo2")) {
  setObjectName(QStringLiteral("fHesloST"));
  setWindowTitle(QStringLiteral("Enter pass. into station"));
  auto *l1 = core::Named<QLabel>(this, u"Label1");
  l1->setText(QStringLiteral("Password"));
  l1->setBuddy(Heslo1_);
  auto *l2 = core::Named<QLabel>(this, u"Label2");
  l2->setText(QStringLiteral("Verify"));
  l2->setBuddy(Heslo2_);
  Heslo1_->setMinimumWidth(160);
  Heslo2_->setMinimumWidth(160);
  auto *save = bSave_ = core::Named<QPushButton>(this, u"bSave");
  save->setText(QStringLiteral("&Save"));
  save->setDefault(true);
  auto *quit = core::Named<QPushButton>(this, u"bQuit");
  quit->setText(QStringLiteral("&Quit"));
  auto *lay = new QGridLayout(this);
  lay->addWidget(l1, 0, 0);
  lay->addWidget(Heslo1_, 0, 1);
  lay->addWidget(l2, 1, 0);
  lay->addWidget(Heslo2_, 1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(quit);
  lay->addLayout(buttons, 2, 0, 1, 2);
  connect(save, &QPushButton::clicked, this, &TfHesloST::saveClick);
  connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfHesloST::ClearEntries() {
  Heslo1_->clear();
  Heslo2_->clear();
}

void TfHesloST::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The focus is set from the event loop, after the show handling has finished; with Heslo1_ as
  // the context, the call is dropped if the entry is destroyed first.
  QTimer::singleShot(0, Heslo1_, [e = Heslo1_] { e->setFocus(); });
}

void TfHesloST::saveClick() {
  const QString p1 = Heslo1_->Password();
  if (p1.isEmpty() || p1 != Heslo2_->Password()) {
    core::ShowError(core::TranslateText(QStringLiteral("Password must be same on both entry.")));
    return;
  }
  // Only the first 8 CP1250 bytes count: abcdefghij gives abcdefgh, and abc gives abc*****.
  QByteArray bytes = core::ToCp1250(p1).left(8);
  while (bytes.size() < 8) bytes.append('*');
  // Comes after the padding, so the asterisks are scrambled along with the typed characters.
  ScrambleNetPassword(bytes);
  // Quit, Esc or the close box give the station's answer up at once; Save
  // waits meanwhile, a second click would send the password again.
  const core::WindowWait wait(this);
  // Created before the button is disabled, because Qt moves the focus away from a widget that gets
  // disabled.
  core::FocusDuringWait focus(this, {bSave_});
  bSave_->setEnabled(false);
  SendStationPassword(bytes.left(8));  // the dialog stays open
  bSave_->setEnabled(true);
}

void ShowStationPasswordDialog() {
  TfHesloST dialog;
  dialog.ClearEntries();
  PasswordStoreContext context;
  // The previous view is kept both to answer LoaderLogging and to be put back after the dialog.
  context.outer = SetLogContextView(&context);
  core::RunForm(dialog);
  // context lives in this stack frame, so the former view has to be back before the function
  // returns.
  SetLogContextView(context.outer);
}

}  // namespace qlink
