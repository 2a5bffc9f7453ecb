/*
 * Edits one address of the station, made of NA, IA and port, in a modal dialog and writes it into
 * StationImage. EditAddress first feeds the IAs of the editor's grid to the working list; Prepare
 * then fills the fields, and Button1Click checks them, records them in the shared EditAddressOffer
 * and changes the address table. SetNamesFromAddresses reads the finished table to fill empty name
 * fields and the main window's list. Table entries count from 1, and the masked bits of a route
 * hold the port less one.
 */
#include "params/ui/tfeditadr.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "controls/ui/spinentry.h"
#include "core/converterror.h"
#include "core/dialoghost.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "link/linkstate.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "params/addrtable.h"
#include "params/moduletable.h"
#include "params/portprotocol.h"
#include "params/stationimage.h"
#include "params/ui/tstringgrid1.h"

namespace params {

namespace {
// Not owned. Null while no editor is registered, so its users here check it first.
StationNameFields *nameFields = nullptr;

using core::Tr;
QString hex4(quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }
// Ethernet ports count only once StationImage knows them. The result is at least 1, so the port
// range 1..portCount() is never empty.
int portCount() {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  return qMax(1, StationImage.EthPortsKnown ? com + eth : com);
}
}  // namespace

TfEditAdr::TfEditAdr(QWidget *parent)
    : QDialog(parent),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      eCisSite_(core::Named<QLineEdit>(this, u"eCisSite")),
      labRozsahSit_(core::Named<QLabel>(this, u"labRozsahSit")),
      Label2_(core::Named<QLabel>(this, u"Label2")),
      eLogCis_(core::Named<QLineEdit>(this, u"eLogCis")),
      LabRozsahLog_(core::Named<QLabel>(this, u"LabRozsahLog")),
      Label3_(core::Named<QLabel>(this, u"Label3")),
      eCisPortu_(core::Named<QSpinBox>(this, u"eCisPortu")),
      labRozsahPort_(core::Named<QLabel>(this, u"labRozsahPort")),
      cDuplic_(core::Named<QCheckBox>(this, u"cDuplic")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fEditAdr"));
  setWindowTitle(QStringLiteral("Address edit"));
  Label1_->setText(QStringLiteral("Network address (hex)"));
  Label2_->setText(QStringLiteral("Interface address"));
  Label3_->setText(QStringLiteral("Port"));
  eCisSite_->setMaxLength(4);
  // Five digits reach 99999, more than 16 bits hold, so Button1Click still has to check the size.
  eLogCis_->setMaxLength(5);
  controls::KeepTypedText(eCisPortu_);
  cDuplic_->setText(QStringLiteral("Duplicate"));
  cDuplic_->setChecked(true);
  cDuplic_->setVisible(false);
  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  Button2_->setText(QStringLiteral("&Cancel"));
  connect(Button1_, &QPushButton::clicked, this, &TfEditAdr::Button1Click);
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
  connect(eCisSite_, &QLineEdit::textChanged, this, [this] { NastavPovolRozsahy(); });
  connect(eLogCis_, &QLineEdit::textChanged, this, [this] { NastavPovolRozsahy(); });
  auto *grid = new QGridLayout;
  grid->addWidget(Label1_, 0, 0);
  grid->addWidget(eCisSite_, 0, 1);
  grid->addWidget(labRozsahSit_, 0, 2);
  grid->addWidget(Label2_, 1, 0);
  grid->addWidget(eLogCis_, 1, 1);
  grid->addWidget(LabRozsahLog_, 1, 2);
  grid->addWidget(Label3_, 2, 0);
  grid->addWidget(eCisPortu_, 2, 1);
  grid->addWidget(labRozsahPort_, 2, 2);
  grid->addWidget(cDuplic_, 3, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  buttons->addWidget(Button2_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  core::FormBuilt(this);
}

// Has to run before the dialog is shown: it sets the mode and entry that Button1Click later writes
// by, and clears the result of an earlier run.
void TfEditAdr::Prepare(bool add, int entry, int port) {
  const int p = portCount();
  labRozsahPort_->setText(QStringLiteral("1..") + QString::number(p));
  eCisPortu_->setRange(1, p);
  eCisPortu_->setEnabled(p > 1);
  Pridani = add;
  entry_ = entry;
  const quint16 activeNa = network::Net().ActiveNa;
  TAddrFormat f;
  GetAddrFormat(BasicConfigBlock[ModuleTypeIdByte - 1], f);
  if (add) {
    quint16 na = activeNa;
    // Without an active NA the proposal falls back to the station the link is connected to, if
    // that one is valid.
    if (na == 0 && qlink::ActiveConnectedStation().Valid) na = qlink::ActiveConnectedStation().NA;
    // The first port that no address of this NA uses yet.
    int proposed = 1;
    // With ports 1 and 2 taken on a module of three, the loop stops at 3. When every port is
    // taken, the proposal stays 1.
    for (int candidate = 1; candidate <= p; ++candidate) {
      bool used = false;
      for (int i = 1; i <= ModuleAddrCount(); ++i)
        used |= IsEntryUsed(i) && StationImage.AddrNa[size_t(i)] == na &&
                (StationImage.AddrRoute[size_t(i)] & f.RouteMask) + 1 == candidate;
      if (!used) {
        proposed = candidate;
        break;
      }
    }
    quint16 ia = 1;
    FirstFreeIa(ia);
    eCisSite_->setText(hex4(na));
    eLogCis_->setText(QString::number(ia));
    // A port given by the caller wins over the proposal but is capped: port 5 on a module of three
    // ports shows 3.
    eCisPortu_->setValue(port > 0 ? qMin(port, p) : proposed);
  } else {
    const int i = qBound(1, entry, MaxAddrEntries);
    eCisSite_->setText(hex4(StationImage.AddrNa[size_t(i)]));
    eLogCis_->setText(QString::number(StationImage.AddrIa[size_t(i)]));
    // Route bits of 2 mean port 3. A stored port above the module's count is shown as 1, and Ok
    // then writes port 1.
    const int stored = (StationImage.AddrRoute[size_t(i)] & f.RouteMask) + 1;
    eCisPortu_->setValue(stored >= 1 && stored <= p ? stored : 1);
  }
  // The IA the dialog opened with, in add mode the proposed one. Button1Click hands it to the
  // in-use check beside the typed IA.
  PuvodniLogCislo = quint16(eLogCis_->text().toUInt());
  VystupOk = false;
  const TEditAddressOffer &offer = EditAddressOffer();
  cDuplic_->setVisible(offer.OfferDuplicate && network::Dbf1.Count() > 1 && offer.BasicPageVisible);
  // Called directly as well, because textChanged is not emitted when a field is set to the text it
  // already holds, and the range labels would then stay unfilled.
  NastavPovolRozsahy();
  // The network address is typed for the first station only; later ones
  // take the network's and differ in the interface address.
  (network::Dbf1.Count() == 1 ? eCisSite_ : eLogCis_)->setFocus();
}

// The permitted IA range depends on the NA, so both labels are renewed on each change of text.
// Half-typed input is no error here; only Button1Click refuses it.
void TfEditAdr::NastavPovolRozsahy() {
  const quint16 na = HexTextToWord(eCisSite_->text());
  labRozsahSit_->setText(NaRangeText());
  LabRozsahLog_->setText(IaRangeText(na));
}

// The checks run in field order, and each refusal returns with the dialog still open. Neither the
// offer nor the image is touched until all of them have passed.
void TfEditAdr::Button1Click() {
  bool naOk = false;
  const quint16 na = HexTextToWord(eCisSite_->text(), &naOk);
  if (!naOk || !IsValidNa(na)) {
    core::ShowError(Tr("Network address out of range."));
    eCisSite_->setFocus();
    return;
  }
  // Checked before it is narrowed: 70000 is no IA, not 4464.
  bool iaOk = false;
  const uint typedIa = eLogCis_->text().trimmed().toUInt(&iaOk);
  // Text that is no number, or a number above 65535, becomes 0, so its refusal rests on IsValidIa
  // turning down 0.
  const quint16 ia = iaOk && typedIa <= 0xFFFF ? quint16(typedIa) : 0;
  if (!IsValidIa(ia, na)) {
    core::ShowError(Tr("Interface address out of range."));
    eLogCis_->setFocus();
    return;
  }
  const quint16 activeNa = network::Net().ActiveNa;
  if (const QString inUse = IaInUseMessage(AddrWorkList(), na, ia, PuvodniLogCislo); !inUse.isEmpty()) {
    core::ShowError(inUse);
    eLogCis_->setFocus();
    return;
  }
  if (!controls::SpinEditsTaken({{eCisPortu_, Tr("Port")}})) return;
  TEditAddressOffer &offer = EditAddressOffer();
  offer.Na = na;
  offer.Ia = ia;
  offer.Port = eCisPortu_->value();
  // A station of no known module has no address table to take it: the
  // caller keeps the address as the dialog gave it.
  if (FindModuleEntry(BasicConfigBlock[ModuleTypeIdByte - 1]) == 0) {
    if (Pridani) PridejLogAdresuDoPracSeznamu(ia);
    offer.DuplicateTicked = false;
    VystupOk = true;
    accept();
    return;
  }
  TAddrFormat f;
  if (!GetAddrFormat(BasicConfigBlock[ModuleTypeIdByte - 1], f)) return;
  // The editor counts ports from 1, the route bits from 0.
  const quint8 port = quint8(eCisPortu_->value() - 1);
  TProm98 &im = StationImage;
  if (!Pridani) {
    const size_t i = size_t(qBound(1, entry_, MaxAddrEntries));
    // Read before the entry is overwritten, since the working list needs the old IA to find what
    // to replace.
    const quint16 oldIa = im.AddrIa[i];
    im.AddrNa[i] = na;
    im.AddrIa[i] = ia;
    // Only the port bits change. With a mask of 3, route 0x41 and port 3 typed: 0x41 without its
    // low two bits is 0x40, and with 2 put in it is 0x42.
    im.AddrRoute[i] = quint8((im.AddrRoute[i] & ~f.RouteMask) | port);
    if (na == activeNa && oldIa != ia) NahradLogAdresuVPracSeznamu(oldIa, ia);
  } else {
    int i = 0;
    if (FindFreeEntry(i)) {
      im.AddrNa[size_t(i)] = na;
      im.AddrIa[size_t(i)] = ia;
      im.AddrRoute[size_t(i)] = quint8((im.AddrRoute[size_t(i)] & ~f.RouteMask) | port);
      PridejLogAdresuDoPracSeznamu(ia);
    }
  }
  // The order matters: the block is encoded from the compacted table, and the names and entry 1
  // below are read after it. The index used above may no longer point to the same address.
  CompactAddrTable();
  EncodeAddrTable();
  SetNamesFromAddresses();
  if (network::Dbf1.Count() == 1) offer.PotentialNewNa = im.AddrNa[1];
  // The box is ticked from the constructor on, so its state counts only when it was offered.
  // isHidden() asks about the box itself, whereas isVisible() also depends on its parents being
  // shown.
  offer.DuplicateTicked = !cDuplic_->isHidden() && cDuplic_->isChecked();
  VystupOk = true;
  accept();
}

// One object for the whole run of the program. Cancel leaves the address and port of the last Ok
// in it, and EditAddress resets only DuplicateTicked.
TEditAddressOffer &EditAddressOffer() {
  static TEditAddressOffer offer;
  return offer;
}

// Keeps the bare pointer, so the owner must register nullptr before its object is destroyed.
void SetStationNameFields(StationNameFields *fields) { nameFields = fields; }
StationNameFields *CurrentStationNameFields() { return nameFields; }

bool SetNamesFromAddresses() {
  const quint16 activeNa = network::Net().ActiveNa;
  QStringList list;
  QString first;
  for (int i = 1; i <= qMin(ModuleAddrCount(), MaxAddrEntries); ++i) {
    // The low two bits select one of three port blocks; the value 3 has none and is skipped.
    const int k = StationImage.AddrRoute[size_t(i)] & 3;
    if (k >= 3 || StationImage.AddrNa[size_t(i)] != activeNa) continue;
    const quint16 ia = StationImage.AddrIa[size_t(i)];
    // The blocks lie 9 bytes apart, high byte first: port index 0 reads bytes 98 and 99, index 2
    // reads 116 and 117. Bytes 0x12 and 0x34 give 0x1234.
    const quint16 id =
        quint16(BasicConfigBlock[size_t(98 + 9 * k)] << 8 | BasicConfigBlock[size_t(99 + 9 * k)]);
    bool allowed = false;
    try {
      allowed = core::IsAddressAllowed(ia, id);
    } catch (const core::ConvertError &) {
      allowed = false;  // a damaged protocol rule allows nothing
    }
    if (!allowed) continue;
    list << QString::number(ia);
    if (first.isEmpty()) first = list.last().left(10);
  }
  if (!list.isEmpty() && nameFields) {
    // Only blank fields are filled, so a name the user typed is kept.
    if (nameFields->Name().trimmed().isEmpty()) nameFields->SetName(list.join(u','));
    if (nameFields->Shortcut().trimmed().isEmpty()) nameFields->SetShortcut(first);
  }
  // Only a record the main window lists follows the edit there: a station
  // read from the air keeps its row until its configuration is saved.
  if (const int row = nameFields ? nameFields->ListedStationRow() : 0) {
    core::SetStationIaText(row, list.join(u','));
    core::SetStationShortcut(row, nameFields->Shortcut());
  }
  return !list.isEmpty();
}

bool EditAddress(bool add, int entry, int port, const TStringGrid1 *addressGrid) {
  // Cleared first, so that Cancel does not report a tick left from an earlier dialog.
  EditAddressOffer().DuplicateTicked = false;
  // Column 3 of the address grid holds the IAs.
  for (int r = 1; addressGrid && r < addressGrid->RowCount(); ++r) {
    bool ok = false;
    const uint ia = addressGrid->Cells(3, r).trimmed().toUInt(&ok);
    if (ok && ia <= 0xFFFF && IsIaFree(quint16(ia))) PridejLogAdresuDoPracSeznamu(quint16(ia));
  }
  TfEditAdr dialog;
  dialog.Prepare(add, entry, port);
  core::RunForm(dialog);
  return dialog.VystupOk;
}

}  // namespace params
