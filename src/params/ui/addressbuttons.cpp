// The editor's address buttons: edit, add and remove an address of the
// station on the addresses page.
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/ui/forms.h"
#include "network/stationtables.h"
#include "params/addrtable.h"
#include "params/paramgrid.h"
#include "params/portprotocol.h"
#include "params/stationimage.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"

namespace params {

void TfParam::addAddressButtons(QWidget *page) {
  auto *edit = core::Named<QPushButton>(page, u"Button31");
  auto *add = core::Named<QPushButton>(page, u"Button32");
  auto *remove = core::Named<QPushButton>(page, u"butSmazAdresu");
  edit->setText(QStringLiteral("&Edit"));
  add->setText(QStringLiteral("A&dd"));
  remove->setText(QStringLiteral("Remo&ve"));
  connect(edit, &QPushButton::clicked, this, &TfParam::Button31Click);
  connect(add, &QPushButton::clicked, this, &TfParam::Button32Click);
  connect(remove, &QPushButton::clicked, this, &TfParam::butSmazAdresuClick);
  if (TStringGrid1 *grid = page->findChild<TStringGrid1 *>(QStringLiteral("GridAdr")))
    connect(grid, &QAbstractItemView::doubleClicked, this, &TfParam::Button31Click);
  auto *row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(add);
  row->addWidget(remove);
  row->addStretch(1);
  if (auto *box = qobject_cast<QVBoxLayout *>(page->layout())) box->addLayout(row);
}

namespace {
// The address entry of the current data row of the address grid; 0 for none.
int currentEntry(TStringGrid1 *grid) {
  if (!grid) return 0;
  const int r = grid->currentIndex().row();
  if (r < 1 || r >= grid->RowCount() || grid->Model()->Cell(0, r).trimmed().isEmpty()) return 0;
  return grid->Rows().LinePole[size_t(r)].PosPar;
}
int dataRows(TStringGrid1 *grid) {
  int n = 0;
  for (int r = 1; grid && r < grid->RowCount(); ++r) n += !grid->Model()->Cell(0, r).trimmed().isEmpty();
  return n;
}
}  // namespace

void TfParam::refillAfterAddressChange() {
  refillKeepingPage();
  BylaZmena = true;
  UpdateExtConfigAddresses();
  // The shortcut is shown only while an address lies in the active network.
  eZkratkaChange();
}

void TfParam::Button31Click() {
  if (waiting()) return;  // the image stays as the write in progress sends it
  const TParFileReports reports;
  const int entry = currentEntry(grids_.value(QStringLiteral("GridAdr")));
  if (entry == 0) return;
  EditAddressOffer().OfferDuplicate = false;
  if (EditAddress(false, entry, 0, grids_.value(QStringLiteral("GridAdr")))) refillAfterAddressChange();
}

void TfParam::Button32Click() {
  if (waiting()) return;  // the image stays as the write in progress sends it
  const TParFileReports reports;
  if (dataRows(grids_.value(QStringLiteral("GridAdr"))) >= ModuleAddrCount()) return;
  EditAddressOffer().OfferDuplicate = false;
  if (EditAddress(true, 0, 0, grids_.value(QStringLiteral("GridAdr")))) refillAfterAddressChange();
}

void TfParam::butSmazAdresuClick() {
  if (waiting()) return;  // the image stays as the write in progress sends it
  const TParFileReports reports;
  const int entry = currentEntry(grids_.value(QStringLiteral("GridAdr")));
  if (entry < 1 || entry > MaxAddrEntries) return;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  const quint8 mask = com > 3 ? 15 : 7;
  TProm98 &im = StationImage;
  OdeberLogAdresuZPracSeznamu(im.AddrIa[size_t(entry)]);
  im.AddrNa[size_t(entry)] = 0x8200;
  im.AddrIa[size_t(entry)] = quint16((im.AddrRoute[size_t(entry)] & mask) + 1);
  CompactAddrTable();
  EncodeAddrTable();
  SetNamesFromAddresses();
  refillAfterAddressChange();
}

void TfParam::RemoveAddressesOfPort(int port) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  const quint8 mask = com > 3 ? 15 : 7;
  TProm98 &im = StationImage;
  for (int i = 1; i <= qMin(com + eth, MaxAddrEntries); ++i) {
    if ((im.AddrRoute[size_t(i)] & mask) + 1 != port) continue;
    OdeberLogAdresuZPracSeznamu(im.AddrIa[size_t(i)]);
    im.AddrNa[size_t(i)] = 0x8200;
    im.AddrIa[size_t(i)] = quint16(port);
  }
  CompactAddrTable();
  EncodeAddrTable();
  SetNamesFromAddresses();
  refillAfterAddressChange();
}

}  // namespace params
