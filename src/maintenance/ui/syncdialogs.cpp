/*
 * Builds and runs two small question dialogs over the main window. The free functions at the end
 * are the way in: each puts a dialog on the stack, seeds it with the caller's value, runs it
 * through core::RunForm and then reads the answer from the object, which is still alive. The
 * button handlers record a positive answer in a public flag that starts false, so leaving a dialog
 * in another way counts as no.
 */
#include "maintenance/ui/syncdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ui/tnumedit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "network/ui/kestun.h"

namespace maintenance {

namespace {

QWidget *MainWindow() {
  // Found by type, not by name or window order; without a TKestun the dialogs are built with a
  // null parent.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<network::TKestun *>(w)) return w;
  return nullptr;
}

}  // namespace

TfIdSynchro::TfIdSynchro(QWidget *parent)
    : QDialog(parent),
      eId_(core::Named<controls::TNumEdit>(this, u"eId")),
      butOk_(core::Named<QPushButton>(this, u"butOk")),
      butCancel_(core::Named<QPushButton>(this, u"butCancel")) {
  setObjectName(QStringLiteral("fIdSynchro"));
  setWindowTitle(QStringLiteral("Change ID"));
  // An ID is 0 to 65535: a digit that would take it past is refused as it
  // is typed, as in every number edit.
  eId_->setDigits(5);
  eId_->setMinValue(0);
  eId_->setMaxValue(65535);
  eId_->setAllowEmpty(true);
  butOk_->setText(QStringLiteral("&Ok"));
  butOk_->setDefault(true);
  butCancel_->setText(QStringLiteral("&Cancel"));
  connect(butOk_, &QPushButton::clicked, this, [this] {
    // The number parsed here is dropped: Id serves only as a check, and ShowChangeIdDialog reads
    // the field again after the dialog has ended. If either check fails, the dialog stays open
    // with Ok still false.
    int id = 0;
    if (!controls::NoNumEditEmpty({{eId_, core::TranslateText(QStringLiteral("ID"))}}) || !Id(id)) return;
    Ok = true;
    accept();
  });
  connect(butCancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto *grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("ID"), this), 0, 0);
  grid->addWidget(eId_, 0, 1, 1, 2);
  grid->addWidget(butOk_, 1, 1);
  grid->addWidget(butCancel_, 1, 2);
  resize(233, 101);
}

void TfIdSynchro::SetId(int id) { eId_->setText(QString::number(id)); }

bool TfIdSynchro::Id(int &id) const {
  bool ok = false;
  const int v = eId_->text().trimmed().toInt(&ok);
  // On failure the caller's id is left as it was: an empty text already fails in toInt and 65536
  // fails the range, while 65535 passes.
  if (!ok || v < 0 || v > 65535) return false;
  id = v;
  return true;
}

void TfIdSynchro::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The old ID is selected whole, so the first digit typed replaces it instead of being added to
  // it.
  eId_->setFocus();
  eId_->selectAll();
}

TfDotazVse::TfDotazVse(const QString &question, const QString &checkCaption, bool forAll, QWidget *parent)
    : QDialog(parent),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      butUlozit_(core::Named<QPushButton>(this, u"butUlozit")),
      butNeukladat_(core::Named<QPushButton>(this, u"butNeukladat")),
      chVse_(core::Named<QCheckBox>(this, u"chVse")) {
  setObjectName(QStringLiteral("fDotazVse"));
  setWindowTitle(QStringLiteral("Quendrax"));
  auto *image = core::Named<QLabel>(this, u"Image1");
  image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(41, 41));
  Label1_->setText(question);
  Label1_->setWordWrap(true);
  Label1_->setMinimumSize(322, 57);
  butUlozit_->setText(QStringLiteral("&Save"));
  butNeukladat_->setText(QStringLiteral("&Neukládat"));
  chVse_->setText(checkCaption);
  chVse_->setChecked(forAll);
  connect(butUlozit_, &QPushButton::clicked, this, [this] {
    Vysledek = true;
    accept();
  });
  // Vysledek keeps its initial false here, as it does for Esc and the close box.
  connect(butNeukladat_, &QPushButton::clicked, this, &QDialog::reject);
  auto *text = new QHBoxLayout;
  text->addWidget(image, 0, Qt::AlignTop);
  text->addWidget(Label1_, 1);
  // The check box has a row of its own: its caption comes from the caller
  // and is read whole, not cut off by the buttons.
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butUlozit_);
  buttons->addWidget(butNeukladat_);
  auto *top = new QVBoxLayout(this);
  top->addLayout(text);
  top->addWidget(chVse_, 0, Qt::AlignLeft);
  top->addLayout(buttons);
  resize(419, 144);
}

bool TfDotazVse::ForAll() const { return chVse_->isChecked(); }

bool ShowChangeIdDialog(int &id) {
  TfIdSynchro dialog(MainWindow());
  dialog.SetId(id);
  core::RunForm(dialog);
  // Without a confirmation the caller's id is not touched.
  if (dialog.Ok) dialog.Id(id);
  return dialog.Ok;
}

bool AskSaveForAll(const QString &question, const QString &checkCaption, bool &forAll) {
  TfDotazVse dialog(question, checkCaption, forAll, MainWindow());
  core::RunForm(dialog);
  // Copied without regard to Vysledek, so that a refusal can also stand for the stations that
  // follow.
  forAll = dialog.ForAll();
  return dialog.Vysledek;
}

}  // namespace maintenance
