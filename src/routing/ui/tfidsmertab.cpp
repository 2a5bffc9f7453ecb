/*
 * Holds two separate dialogs on routing tables. EditRoutingTableId checks the port, lets
 * TfIdSmerTab load the current ID and on Ok applies the new one directly to the port's table in
 * the station image. TfChybyStab lists the errors handed to ShowRouteTableErrors and changes
 * nothing.
 */
#include "routing/ui/tfidsmertab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "controls/ui/spinentry.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "network/stationtables.h"
#include "params/stationimage.h"
#include "routing/routingtables.h"
#include "routing/stationroutingtable.h"

namespace routing {

TfIdSmerTab::TfIdSmerTab(QWidget *parent)
    : QDialog(parent),
      SpinEdit1_(core::Named<QSpinBox>(this, u"SpinEdit1")),
      butOk_(core::Named<QPushButton>(this, u"butOk")),
      butStorno_(core::Named<QPushButton>(this, u"butStorno")) {
  setObjectName(QStringLiteral("fIdSmerTab"));
  setWindowTitle(QStringLiteral("Routing table ID"));
  SpinEdit1_->setRange(0, 9);
  controls::KeepTypedText(SpinEdit1_);
  butOk_->setText(QStringLiteral("&Ok"));
  butOk_->setDefault(true);
  butStorno_->setText(QStringLiteral("&Cancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(butOk_);
  buttons->addWidget(butStorno_);
  auto *main = new QVBoxLayout(this);
  main->addWidget(SpinEdit1_);
  main->addLayout(buttons);
  connect(butOk_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(butStorno_, &QPushButton::clicked, this, [this] {
    Potvrzeno = false;
    reject();
  });
}

// Must run before the dialog is shown, because OkClick writes to the table selected by EditPort.
// The ID found now is kept in OldCisloST, so OkClick can hand over both the old and the new one
// after the spin box has changed.
void TfIdSmerTab::Prepare(int port, bool fromStation) {
  Potvrzeno = false;
  EditPort = quint8(port);
  ParStanice = fromStation;
  OldCisloST = quint8(CurrentRoutingTableId(params::StationImage.RouteTables[size_t(port)]));
  SpinEdit1_->setValue(OldCisloST);
}

void TfIdSmerTab::OkClick() {
  // A refused entry returns before the image is touched and leaves the dialog open.
  if (!controls::SpinEditsTaken({{SpinEdit1_, core::Tr("Routing table ID")}})) return;
  params::TDataST1 &t = params::StationImage.RouteTables[size_t(EditPort)];
  // t refers to the image's own table, so the change needs no copying back. The lambda supplies
  // the search by ID in the Dbf1 database, which leaves ApplyRoutingTableId itself free of any tie
  // to it.
  ApplyRoutingTableId(t, SpinEdit1_->value(), OldCisloST, ParStanice, [](quint8 id, QByteArray &table) {
    return FindRoutingTableById(network::Dbf1, id, table);
  });
  Potvrzeno = true;
  accept();
}

bool EditRoutingTableId(int port, bool fromStation) {
  // A port outside 1..PortConfigBlockCount gives False without a window, the same answer as
  // Cancel; this check also keeps the index into RouteTables valid.
  if (port < 1 || port > params::PortConfigBlockCount) return false;
  TfIdSmerTab dialog;
  dialog.Prepare(port, fromStation);
  core::RunForm(dialog);
  return dialog.Potvrzeno;
}

// Keeps its own copies of both lists; the list widget is filled from them only when the window is
// shown.
TfChybyStab::TfChybyStab(const QStringList &errors, const QStringList &inputErrors, QWidget *parent)
    : QDialog(parent),
      ASeznam(errors),
      ASeznamVstupni(inputErrors),
      List_(core::Named<QListWidget>(this, u"List")),
      butClose_(core::Named<QPushButton>(this, u"Button1")) {
  setObjectName(QStringLiteral("fChybyStab"));
  setWindowTitle(QStringLiteral("Error's list in route table"));
  butClose_->setText(QStringLiteral("Close"));
  auto *main = new QVBoxLayout(this);
  main->addWidget(new QLabel(QStringLiteral("Error description"), this));
  main->addWidget(List_, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butClose_);
  main->addLayout(buttons);
  resize(520, 320);
  connect(butClose_, &QPushButton::clicked, this, &QDialog::accept);
}

void TfChybyStab::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;  // restored from the task bar: the row chosen stays
  // Cleared first so that showing the window again does not double the rows. Input errors come
  // before the generator's errors.
  List_->clear();
  List_->addItems(ASeznamVstupni);
  List_->addItems(ASeznam);
}

void ShowRouteTableErrors(const QStringList &errors, const QStringList &inputErrors) {
  core::RunForm<TfChybyStab>(errors, inputErrors);
}

}  // namespace routing
