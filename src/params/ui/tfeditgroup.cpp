/*
 * Holds two dialogs: one edits a group parameter as a comma-separated list, the other shows
 * missing and added parameters. EditGroupValues fills the first through Prepare, and its
 * Button1Click closes it only after TextToGroupValues has taken the whole list. ShowMissingParams
 * only displays its two lists and returns nothing.
 */
#include "params/ui/tfeditgroup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "params/storeparamvalue.h"

namespace params {

TfEditGroup::TfEditGroup(QWidget *parent)
    : TValueDialog(parent, QStringLiteral("fEditGroup")),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      Memo_(core::Named<QPlainTextEdit>(this, u"Memo")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  // Return starts a new line in the list, so Ok is no default button.
  LayOut({{Label1_}, {Memo_, 1}}, Button1_, Button2_, false);
  resize(380, 220);
  core::FormBuilt(this);
}

void TfEditGroup::Prepare(const TEditPar &par) {
  Par = par;
  AkceOk = false;
  Label1_->setText(par.Popis);
  Memo_->setPlainText(GroupValuesToText(par));
}

// The base class handles the event first; the focus is set afterwards, so that typing starts in
// the list.
void TfEditGroup::showEvent(QShowEvent *event) {
  TValueDialog::showEvent(event);
  Memo_->setFocus();
}

void TfEditGroup::Button1Click() {
  // Blanks and line breaks around a value go; inside one ("10", Return,
  // "20") they are no separator, and the value is refused rather than read
  // as 1020.
  QStringList pieces = Memo_->toPlainText().split(u',');
  bool joined = false;
  for (QString &piece : pieces) {
    piece = piece.trimmed();
    // The ends are already trimmed, so a blank found here lies inside a value: "10 20" is refused,
    // " 10 " is not.
    joined = joined || piece.contains(QRegularExpression(QStringLiteral("\\s")));
  }
  // TextToGroupValues is not reached when a value was joined, so such a list stores nothing. It
  // takes one text, hence the trimmed pieces are put together again.
  if (joined || !TextToGroupValues(pieces.join(u','), Par)) {
    // Bytes per value: a length of 8 for at most 4 values gives 2, and so a largest value of
    // 65535. A GroupMax of 0 would otherwise divide by zero.
    const int size = Par.GroupMax > 0 ? Par.Delka / Par.GroupMax : 0;
    // Computed in 64 bits because 4 bytes need a shift by 32, giving 4294967295. For sizes outside
    // 1 to 4 the message shows 0.
    const qint64 largest = size >= 1 && size <= 4 ? (qint64(1) << (8 * size)) - 1 : 0;
    core::ShowError(core::TranslateText(QStringLiteral("At most %1 values from 0 to %2 can be entered."))
                        .arg(Par.GroupMax)
                        .arg(largest));
    // The dialog stays open with the text as typed, and AkceOk stays false.
    return;
  }
  AkceOk = true;
  accept();
}

TfChybParam::TfChybParam(QWidget *parent)
    : QDialog(parent),
      lExplanation_(core::Named<QLabel>(this, u"lExplanation")),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      ListPort_(core::Named<QListWidget>(this, u"ListPort")),
      Label2_(core::Named<QLabel>(this, u"Label2")),
      ListExt_(core::Named<QListWidget>(this, u"ListExt")),
      Button1_(core::Named<QPushButton>(this, u"Button1")) {
  setObjectName(QStringLiteral("fChybParam"));
  setWindowTitle(QStringLiteral("List of missing and added parameters"));
  lExplanation_->setText(QStringLiteral(
      "Parameters the record lacks (now at their initial values) or holds beyond the description:"));
  lExplanation_->setWordWrap(true);
  Label1_->setText(QStringLiteral("Port parameters"));
  Label2_->setText(QStringLiteral("Basic and extended configuration"));
  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  // Nothing is entered here, so Ok goes straight to accept without a handler of its own.
  connect(Button1_, &QPushButton::clicked, this, &QDialog::accept);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lExplanation_);
  layout->addWidget(Label1_);
  layout->addWidget(ListPort_, 1);
  layout->addWidget(Label2_);
  layout->addWidget(ListExt_, 1);
  layout->addLayout(buttons);
  resize(460, 420);
  core::FormBuilt(this);
}

// Mind the order: the basic list comes first as an argument but fills the lower box. Both boxes
// are cleared, so a second call replaces the contents.
void TfChybParam::Prepare(const QStringList &basic, const QStringList &ports) {
  ListPort_->clear();
  ListPort_->addItems(ports);
  ListExt_->clear();
  ListExt_->addItems(basic);
}

bool EditGroupValues(const TEditPar &par) {
  TfEditGroup dialog;
  dialog.Prepare(par);
  return dialog.Run();
}

void ShowMissingParams(const QStringList &basic, const QStringList &ports) {
  if (basic.isEmpty() && ports.isEmpty()) return;
  TfChybParam dialog;
  dialog.Prepare(basic, ports);
  core::RunForm(dialog);
}

}  // namespace params
