/*
 * Lets the user pick one protocol for a port and applies it at once. SelectPortProtocol builds the
 * dialog, Prepare fills the list and looks up which ports already run the two protocols that may
 * be assigned only once, and Button1Click checks the choice, warns where needed and applies it.
 * The outcome travels back in AIdProt, which stays -1 unless a protocol was applied, so the caller
 * reads that and not the dialog's result code.
 */
#include "params/ui/tfvybprot.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "params/modulecheck.h"
#include "params/portprotocol.h"

namespace params {

TfVybProt::TfVybProt(QWidget *parent)
    : QDialog(parent),
      ListBox1_(core::Named<QListWidget>(this, u"ListBox1")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fVybProt"));
  setWindowTitle(QStringLiteral("Select protocol"));
  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  Button2_->setText(QStringLiteral("&Cancel"));
  connect(Button1_, &QPushButton::clicked, this, &TfVybProt::Button1Click);
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListBox1_, &QListWidget::itemDoubleClicked, this, &TfVybProt::Button1Click);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  buttons->addWidget(Button2_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(ListBox1_, 1);
  layout->addLayout(buttons);
  resize(320, 300);
  core::FormBuilt(this);
}

void TfVybProt::Prepare(int port, bool add, TParamPages *pages, bool fromStation) {
  EditovanyPort = port;
  Pridat = add;
  pages_ = pages;
  fromStation_ = fromStation;
  // Cleared before the run, so a cancelled or refused choice is reported as -1.
  AIdProt = -1;
  // The list rows below are added in the order of items_, so a row number serves directly as an
  // index into items_; sorting the list would break Button1Click.
  SuitableProtocols(port, items_);
  VardelPort = ProtocolUsedOnPorts(QStringLiteral("Vardel"));
  NetPort = ProtocolUsedOnPorts(QStringLiteral("Net *"));
  VardelExist = VardelPort != 0;
  NetExist = NetPort != 0;
  ListBox1_->clear();
  for (const TProtocolChoice &c : std::as_const(items_)) ListBox1_->addItem(c.Name);
  if (!items_.isEmpty()) ListBox1_->setCurrentRow(0);
}

void TfVybProt::Button1Click() {
  // The current row stays where a Ctrl+click took its highlight away: only
  // a highlighted row is a choice.
  const QList<QListWidgetItem *> highlighted = ListBox1_->selectedItems();
  const int row = highlighted.isEmpty() ? -1 : ListBox1_->row(highlighted.first());
  if (row < 0 || row >= items_.size()) {
    reject();  // nothing chosen: the port keeps its protocol
    return;
  }
  const TProtocolChoice &chosen = items_[row];
  // The edited port counts too: if port 2 runs Vardel and port 2 is being edited, choosing Vardel
  // again ends up here.
  if ((chosen.Name == u"Vardel" && VardelExist) || (chosen.Name == u"Net *" && NetExist)) {
    const QString refused = core::TranslateText(QStringLiteral("Protocol")) + u' ' + chosen.Name + u' ' +
                            core::TranslateText(QStringLiteral("can be assigned only once"));
    const int runningOn = chosen.Name == u"Vardel" ? VardelPort : NetPort;
    // Outside add mode the choice is refused only because another port has
    // it; the port's own protocol chosen again changes nothing to say.
    if (Pridat)
      core::ShowWarning(refused);
    else if (runningOn != EditovanyPort)
      core::ShowWarning(refused + QStringLiteral(". ") +
                        core::TranslateText(QStringLiteral("It already runs on port")) + u' ' +
                        QString::number(runningOn) + u'.');
    // Closes as accepted though nothing was applied; AIdProt is still -1, which tells the caller
    // that the port was left alone.
    accept();
    return;
  }
  if (const QString warning = DisallowedProtocolText(chosen.Id, fromStation_); !warning.isEmpty())
    core::ShowWarning(warning);
  // Runs after the warning, which informs but does not hold the assignment back.
  AIdProt = ApplyPortProtocol(EditovanyPort, chosen.Id, pages_);
  accept();
}

int SelectPortProtocol(int port, bool add, TParamPages *pages, bool fromStation) {
  TfVybProt dialog;
  dialog.Prepare(port, add, pages, fromStation);
  core::RunForm(dialog);
  return dialog.AIdProt;
}

}  // namespace params
