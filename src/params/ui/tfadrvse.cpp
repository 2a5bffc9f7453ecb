/*
 * Lists the station's addresses in a grid dialog and lets the user edit, add and remove them.
 * FillAddressList rebuilds the grid and, in step with it, two lists that lead from a grid row back
 * to its table entry and port. The button handlers work through those lists and refill after a
 * change. Filling has to come before SelectPort, which searches the port list that filling
 * produces.
 */
#include "params/ui/tfadrvse.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/globprom.h"
#include "core/ui/forms.h"
#include "core/ui/nodefaultbutton.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tstringgrid1.h"

namespace params {

namespace {
// The function-local static is built on first use, so an editor can be installed even while other
// static objects are still being constructed.
std::function<bool()> &relayEditor() {
  static std::function<bool()> editor;
  return editor;
}
}  // namespace

void SetRelayTableEditor(std::function<bool()> editor) { relayEditor() = std::move(editor); }

bool HasRelayTableEditor() { return bool(relayEditor()); }

// Calling an empty std::function throws, so it is tested first; with no editor installed the
// result is false.
bool RunRelayTableEditor() { return relayEditor() && relayEditor()(); }

TfAdrVse::TfAdrVse(QWidget *parent)
    : QDialog(parent),
      GridAdr_(core::Named<TStringGrid1>(this, u"GridAdr")),
      butEdit_(core::Named<QPushButton>(this, u"butEdit")),
      Button32_(core::Named<QPushButton>(this, u"Button32")),
      Button33_(core::Named<QPushButton>(this, u"Button33")),
      butRetrTab_(core::Named<QPushButton>(this, u"butRetrTab")),
      Button1_(core::Named<QPushButton>(this, u"Button1")) {
  setObjectName(QStringLiteral("fAdrVse"));
  setWindowTitle(QStringLiteral("List of network and interface addresses"));
  butEdit_->setText(QStringLiteral("&Edit"));
  Button32_->setText(QStringLiteral("A&dd"));
  Button33_->setText(QStringLiteral("Remo&ve"));
  butRetrTab_->setText(QStringLiteral("Relay &Table"));
  Button1_->setText(QStringLiteral("Close"));
  connect(butEdit_, &QPushButton::clicked, this, &TfAdrVse::butEditClick);
  connect(GridAdr_, &QAbstractItemView::doubleClicked, this, &TfAdrVse::butEditClick);
  connect(Button32_, &QPushButton::clicked, this, &TfAdrVse::Button32Click);
  connect(Button33_, &QPushButton::clicked, this, &TfAdrVse::Button33Click);
  connect(butRetrTab_, &QPushButton::clicked, this, &TfAdrVse::butRetrTabClick);
  connect(Button1_, &QPushButton::clicked, this, &QDialog::accept);
  GridAdr_->setColCount(6);
  GridAdr_->setFixedRows(1);
  const int widths[6] = {70, 40, 45, 60, 60, 150};
  for (int c = 0; c < 6; ++c) GridAdr_->setColWidths(c, widths[c]);
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {butEdit_, Button32_, Button33_, butRetrTab_}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(GridAdr_, 1);
  layout->addLayout(buttons);
  resize(500, 360);
  core::NoDefaultButton(this);
}

bool TfAdrVse::FillAddressList() {
  QList<TAddrListRow> rows;
  const bool ok = BuildAddressList(rows);
  // The grid draws address rows by their own rules: editable, red where
  // the RET column is blank. A module may have more entries than sixteen.
  TParamGrid &kinds = GridAdr_->Rows();
  // Covers the whole possible range, not just the rows now in use, and starts at 1 to leave the
  // heading row alone.
  for (size_t r = 1; r <= size_t(MaxAddrEntries); ++r) {
    kinds.PovolenaEditace[r] = true;
    kinds.TypRadku[r] = rgAdresy;
  }
  // One heading row plus at least one body row: 5 addresses give 6 rows, none still gives 2.
  GridAdr_->setRowCount(int(qMax<qsizetype>(rows.size(), 1)) + 1);
  const char *heads[6] = {"NA", " RET", "Exist", "IA", "Port", "Protocol"};
  for (int c = 0; c < 6; ++c) GridAdr_->setCells(c, 0, QString::fromLatin1(heads[c]));
  // With no addresses the loop below writes nothing, so row 1 is blanked here and cannot keep
  // showing an old address.
  for (int c = 0; c < 6; ++c) GridAdr_->setCells(c, 1, QString());
  AdrRowEntry.clear();
  PortRadek.clear();
  for (int r = 0; r < rows.size(); ++r) {
    const TAddrListRow &row = rows[r];
    const QString cells[6] = {row.Na, row.Ret, row.Exist, row.Ia, row.PortText, row.Protocol};
    for (int c = 0; c < 6; ++c) GridAdr_->setCells(c, r + 1, cells[c]);
    AdrRowEntry << row.Entry;
    PortRadek << row.Port;
  }
  butRetrTab_->setEnabled(bool(relayEditor()));
  return ok;
}

void TfAdrVse::SelectPort(int port) {
  port_ = port;
  // With ports 1, 1, 2 in the list, port 2 is found at index 2 and selects grid row 3. A port
  // without an address gives -1 and leaves the selection as it was, but port_ still keeps it for
  // adding.
  const int r = int(PortRadek.indexOf(port));
  if (r >= 0) GridAdr_->setCurrent(0, r + 1);
}

void TfAdrVse::butEditClick() {
  if (core::State().ServiceRecordMode) return;
  const int r = GridAdr_->Row();
  // Rejects the heading row and also the blank row of an empty list, where r is 1 and the size 0.
  if (r < 1 || r > AdrRowEntry.size()) return;
  if (EditAddress(false, AdrRowEntry[r - 1], 0, GridAdr_)) FillAddressList();
}

void TfAdrVse::Button32Click() {
  if (AdrRowEntry.size() >= ModuleAddrCount()) return;
  if (EditAddress(true, 0, port_, GridAdr_)) FillAddressList();
}

void TfAdrVse::Button33Click() {
  const int r = GridAdr_->Row();
  if (r < 1 || r > AdrRowEntry.size()) return;
  RemoveAddressEntry(AdrRowEntry[r - 1]);
  // The row lists still describe the table before the removal, so they must be rebuilt before
  // another row is used.
  FillAddressList();
}

void TfAdrVse::butRetrTabClick() {
  if (relayEditor() && relayEditor()()) FillAddressList();
}

bool ShowAddressList(int port) {
  TfAdrVse dialog;
  if (!dialog.FillAddressList()) return false;
  dialog.SelectPort(port);
  core::RunForm(dialog);
  return true;
}

}  // namespace params
