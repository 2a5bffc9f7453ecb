/*
 * Requests meter data from the selected station, shows it as a tree and lets the meters in that
 * tree be edited, added and deleted. The constructor starts a timer, and Timer1Timer takes it from
 * there: it sends the request, waits for a fitting reply, builds the tree and then runs the
 * dialog. Tree items carry a kind number and a meter type, by which the menu, editing and
 * renumbering find their targets. Edited values live only in the node captions, so EditNode parses
 * a caption and writes it back. PocetMericu, the count node and the meter items have to change
 * together.
 */
#include "extconf/ui/tfextkonfigprot2.h"

#include <QAction>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/listhighlight.h"
#include "core/waits.h"
#include "extconf/extconfnode.h"
#include "extconf/fieldlink.h"
#include "extconf/meters.h"
#include "extconf/ui/meterdialogs.h"
#include "link/linkstate.h"
#include "link/requestengine.h"

namespace extconf {

namespace {
using core::Tr;
// Kinds in use: 0 root, 1 protocol name, 2 meter count, 3 meter, 4 meter type, 5 address, 6
// offset, 9 CFG group, 10 to 15 configuration values, 22 lines that are only shown.
constexpr int ItemKindRole = Qt::UserRole, ItemTypeRole = Qt::UserRole + 1;
const QString kWriteOnly = QStringLiteral(" (write only ) ");
// A null node gives -1 because 0 is already the root's kind; a click on empty space thus matches
// no menu entry.
int kindOf(const QTreeWidgetItem *n) { return n ? n->data(0, ItemKindRole).toInt() : -1; }
int typeOf(const QTreeWidgetItem *n) { return n ? n->data(0, ItemTypeRole).toInt() : 0; }
}  // namespace

// Stav is already 1 when the timer starts here, so the first tick sends the request. ModbusTcp
// must be set before the event loop runs again.
TfExtKonfigProt2::TfExtKonfigProt2(QWidget *parent)
    : QDialog(parent),
      Tree_(core::Named<QTreeWidget>(this, u"Tree")),
      popmenu_(core::Named<QMenu>(this, u"popmenu")),
      butKonec_(core::Named<QPushButton>(this, u"butKonec")),
      Timer1_(new QTimer(this)) {
  setObjectName(QStringLiteral("fExtKonfigProt2"));
  Tree_->setHeaderHidden(true);
  core::KeepCurrentRowHighlighted(Tree_);  // the menu acts on the current node
  MEdit_ = popmenu_->addAction(QStringLiteral("Edit"));
  MEdit_->setObjectName(QStringLiteral("MEdit"));
  MPridatMeric_ = popmenu_->addAction(QStringLiteral("Add meter"));
  MPridatMeric_->setObjectName(QStringLiteral("MPridatMeric"));
  MSmazMeric_ = popmenu_->addAction(QStringLiteral("Delete meter"));
  MSmazMeric_->setObjectName(QStringLiteral("MSmazMeric"));
  connect(MEdit_, &QAction::triggered, this, [this] { EditNode(Tree_->currentItem()); });
  connect(MPridatMeric_, &QAction::triggered, this, &TfExtKonfigProt2::AddMeter);
  connect(MSmazMeric_, &QAction::triggered, this, [this] { DeleteMeter(meterOf(Tree_->currentItem())); });
  Tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The clicked node is made current first, because the menu actions read currentItem() when they
  // fire. With no entry visible the popup is skipped.
  connect(Tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    QTreeWidgetItem *node = Tree_->itemAt(pos);
    if (node) Tree_->setCurrentItem(node);
    UpdateMenu(node);
    if (MEdit_->isVisible() || MPridatMeric_->isVisible() || MSmazMeric_->isVisible())
      popmenu_->popup(Tree_->viewport()->mapToGlobal(pos));
  });
  connect(Tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *n) { UpdateMenu(n); });
  connect(Tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *n) { EditNode(n); });
  butKonec_->setText(QStringLiteral("&Quit"));
  butKonec_->setAutoDefault(false);
  connect(butKonec_, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(butKonec_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Tree_, 1);
  layout->addLayout(buttons);
  Timer1_->setInterval(100);
  connect(Timer1_, &QTimer::timeout, this, &TfExtKonfigProt2::Timer1Timer);
  Timer1_->start();
  resize(560, 620);
}

// A null parent makes a top-level item. The tree or the parent item owns the new node.
QTreeWidgetItem *TfExtKonfigProt2::addNode(QTreeWidgetItem *parent, const QString &text, int kind, int type) {
  auto *n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree_);
  n->setText(0, text);
  n->setData(0, ItemKindRole, kind);
  n->setData(0, ItemTypeRole, type);
  return n;
}

// Serves both the meters of a reply and those added by hand. Offset and CFG values come from the
// type's defaults, not from the reply, hence their "write only" mark. The item is returned so that
// the caller can append the state and values.
QTreeWidgetItem *TfExtKonfigProt2::AddMeterSubtree(int number, int type, quint16 address) {
  const QString sep = QStringLiteral(" : ");
  QTreeWidgetItem *meter = addNode(ItemMeric_, Tr("Meter ") + QString::number(number), 3, type);
  addNode(meter, Tr("Meter type : ") + MeterTreeTypeName(type), 4, type);
  addNode(meter, Tr("Meter address : ") + MeterAddressText(type, address), 5, type);
  const TMeterType t = MeterTypeTable(type);
  QTreeWidgetItem *offset =
      addNode(meter, Tr("OffsetX") + kWriteOnly + sep + MeterHexText(t.Offset), 6, type);
  if (type >= 1 && type <= MeterTypeCount)
    offset->setToolTip(0, Tr("Default value : ") + MeterHexText(t.Offset));
  if (t.Length > 6) {
    QTreeWidgetItem *cfg = addNode(meter, QStringLiteral("CFG"), 9, type);
    if (type == MeterHcalc) {
      // The kind holds the index: value k gets 10 + k, and EditNode subtracts 10 again, so kind 12
      // is k = 2.
      for (int k = 0; k < 6; ++k) {
        const quint16 v = HcalcDefaultConfig[size_t(k)];
        addNode(cfg,
                Tr(HcalcValueCaption(k)) + kWriteOnly + sep +
                    (HcalcValueIsHex(k) ? MeterHexText(v) : QString::number(v)),
                10 + k, type);
      }
    } else if (type == MeterWater) {
      // The counter shares kind 10 with the first Hcalc value, so the type has to be tested along
      // with the kind.
      addNode(cfg, Tr("Counter state") + kWriteOnly + sep + WaterCounterText(WaterMeterDefaultCount), 10,
              type);
    }
  }
  meter->setExpanded(true);
  return meter;
}

// Clearing the tree deletes the old items, so ItemMeric_ is set anew before anything is hung under
// it.
void TfExtKonfigProt2::BuildMeterDataTree(const TMeterDataReply &r) {
  Tree_->setUpdatesEnabled(false);
  Tree_->clear();
  const QString sep = QStringLiteral(" : ");
  ItemMeric_ = addNode(nullptr, QStringLiteral("IA : ") + QString::number(qlink::State().TargetIa), 0, 0);
  addNode(ItemMeric_, Tr("Name of protocol : ") + QStringLiteral("Rovizoz"), 1, 0);
  addNode(ItemMeric_, Tr("Time: ") + core::UnixTimeToText(r.Time), 22, 0);
  addNode(ItemMeric_, Tr("Alarm : ") + MeterHexText(r.Alarm), 22, 0);
  addNode(ItemMeric_, Tr("Historical records : ") + QString::number(r.Historical), 22, 0);
  addNode(ItemMeric_, Tr("Number of meters : ") + QString::number(r.Count), 2, 0);
  PocetMericu = r.Count;
  int j = 0;
  for (const TMeterData &m : r.Meters) {
    QTreeWidgetItem *meter = AddMeterSubtree(++j, m.Type, m.Address);
    addNode(meter, Tr("State : ") + MeterHexText(m.State), 22, m.Type);
    QTreeWidgetItem *values = addNode(meter, Tr("Values"), 22, m.Type);
    for (int k = 1; k <= m.Values.size(); ++k)
      addNode(values, Tr("Value ") + QString::number(k) + sep + MeterValueText(m.Type, k, m.Values[k - 1]),
              22, m.Type);
  }
  // Everything is opened, then the "Values" branches are closed again. They are found by caption,
  // since kind 22 is shared with other lines.
  Tree_->expandAll();
  for (int i = 0; i < ItemMeric_->childCount(); ++i) {
    QTreeWidgetItem *meter = ItemMeric_->child(i);
    if (kindOf(meter) != 3) continue;
    for (int k = 0; k < meter->childCount(); ++k)
      if (meter->child(k)->text(0) == Tr("Values")) meter->child(k)->setExpanded(false);
  }
  Tree_->setUpdatesEnabled(true);
}

// Runs before any message or the dialog itself, so the timer cannot tick into a second round while
// those are open.
void TfExtKonfigProt2::finish() {
  Timer1_->stop();
  Stav = 0;
  core::HideWait();
  Finished = true;
}

// One step per tick: Stav 1 sends and moves to 2, Stav 2 waits for the reply, 0 is idle.
void TfExtKonfigProt2::Timer1Timer() {
  auto &st = qlink::State();
  // The unit is the low byte of the address: 261 (0x0105) gives 5. The reply is checked against
  // the same number.
  const quint8 unit = quint8(st.TargetIa & 0xFF);
  if (Stav == 1) {
    if (!SendDataPacketTo(st.TargetIa, MeterDataRequest(ModbusTcp, unit))) {
      finish();
      core::ShowError(Tr("Comm. error."));
      return;
    }
    timeCyk0_.start();
    // A packet left from earlier traffic must not pass for the answer.
    st.LastQel98Packet.NewPacket = 0;
    Stav = 2;
    // Cleared here, or an Enter from an earlier wait would end this one on the next tick.
    core::WaitEndedByUser = false;
    core::ShowWait(Tr("Waiting for protocol external configuration.."));
    return;
  }
  if (Stav != 2) return;
  // Esc aborts, Enter ends the wait: no "Comm. error." for either.
  if (core::WaitAborted || core::WaitEndedByUser) {
    finish();
    return;
  }
  const qint64 diff = timeCyk0_.elapsed();
  const qint64 timeout = core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str());
  // Shows the time left in percent: 500 ms of 2000 gives 75. The test also prevents a division by
  // zero.
  if (timeout > 0)
    qlink::ShowGaugeProgress(int(qMax<qint64>(0, qRound64((timeout - diff) * 100.0 / timeout))));
  // The limit is tested before the packet, so a reply first seen after it is not used.
  if (diff > timeout) {
    finish();
    core::ShowError(Tr("Comm. error."));
    return;
  }
  qlink::TLastQel98Packet &p = st.LastQel98Packet;
  if (!p.NewPacket) return;
  // Cleared before the checks: a packet that does not fit is dropped and the wait goes on.
  p.NewPacket = 0;
  const QByteArray data = PacketData(p);
  // Only the addressed station's unit answers. The request went by IA in a
  // data packet, whatever the addressing kind: its answer comes from there.
  if (!PacketFromIa(p, st.TargetIa) || !MeterDataReplyFits(data, ModbusTcp, unit)) return;
  finish();
  const TMeterDataReply reply = ParseMeterDataReply(data, ModbusTcp);
  BuildMeterDataTree(reply);
  // A cut reply is still shown with what did arrive; the warning comes before the dialog.
  if (reply.Cut) core::ShowWarning(Tr("The meter data ended before all its meters and values arrived."));
  core::RunForm(*this);
}

// Climbs from the node itself to its meter; nodes above the meters, and null, give null.
QTreeWidgetItem *TfExtKonfigProt2::meterOf(QTreeWidgetItem *node) const {
  while (node && kindOf(node) != 3) node = node->parent();
  return node;
}

// The iterator runs depth first and would go on into the next meter; the meterOf test stops it at
// the border. Values below CFG are found too.
QTreeWidgetItem *TfExtKonfigProt2::childOfKind(QTreeWidgetItem *meter, int kind) const {
  if (!meter) return nullptr;
  QTreeWidgetItemIterator it(meter);
  for (++it; *it && meterOf(*it) == meter; ++it)
    if (kindOf(*it) == kind) return *it;
  return nullptr;
}

QTreeWidgetItem *TfExtKonfigProt2::countNode() const {
  if (!ItemMeric_) return nullptr;
  for (int i = 0; i < ItemMeric_->childCount(); ++i)
    if (kindOf(ItemMeric_->child(i)) == 2) return ItemMeric_->child(i);
  return nullptr;
}

// Hides all entries, then shows those that fit the node's kind and the current count.
void TfExtKonfigProt2::UpdateMenu(QTreeWidgetItem *node) {
  MEdit_->setVisible(false);
  MPridatMeric_->setVisible(false);
  MSmazMeric_->setVisible(false);
  const int kind = kindOf(node);
  if (kind == 0 && PocetMericu < MaxDataMeters) MPridatMeric_->setVisible(true);
  if (kind == 3 && PocetMericu >= 1) {
    MEdit_->setVisible(true);
    MSmazMeric_->setVisible(true);
  }
  if ((kind == 5 || kind == 6 || (kind >= 10 && kind <= 15)) && PocetMericu >= 1) MEdit_->setVisible(true);
}

// Reached by double click as well as from the menu, so it tests the kind itself; other kinds do
// nothing.
void TfExtKonfigProt2::EditNode(QTreeWidgetItem *node) {
  const int kind = kindOf(node), type = typeOf(node);
  const auto set = [](QTreeWidgetItem *n, const QString &v) {
    if (n) n->setText(0, SetNodeValue(n->text(0), v));
  };
  if (kind == 3) {
    QTreeWidgetItem *a = childOfKind(node, 5), *o = childOfKind(node, 6);
    quint16 address = a ? ParseMeterAddress(NodeValue(a->text(0)), type) : 0;
    quint16 offset = o ? quint16(MeterHexValue(NodeValue(o->text(0)))) : 0;
    // A value without a node stays an empty string, and set() skips it on the way back.
    std::array<QString, 6> cfg{};
    for (int k = 0; k < 6; ++k)
      if (QTreeWidgetItem *c = childOfKind(node, 10 + k)) cfg[size_t(k)] = NodeValue(c->text(0));
    if (!EditMeterRecord(type, address, offset, cfg)) return;
    set(a, MeterAddressText(type, address));
    set(o, MeterHexText(offset));
    for (int k = 0; k < 6; ++k) set(childOfKind(node, 10 + k), cfg[size_t(k)]);
    return;
  }
  const QString value = node ? NodeValue(node->text(0)) : QString();
  if (kind == 5) {
    quint16 address = ParseMeterAddress(value, type);
    if (IsGrmMeter(type)) {
      if (EditGrmAddress(address)) set(node, MeterAddressText(type, address));
      return;
    }
    qint64 v = address;
    if (EditMeterValue(Tr("Meter address : "), false, v)) set(node, QString::number(quint16(v)));
  } else if (kind == 6) {
    qint64 v = MeterHexValue(value) & 0xFFFF;
    if (EditMeterValue(Tr("Meter offset"), true, v)) set(node, MeterHexText(quint16(v)));
  } else if (kind == 10 && type == MeterWater) {
    // The counter is kept as 32 bits, while the other configuration values are masked to 16.
    qint64 v = MeterDecimalValue(value);
    if (EditMeterValue(Tr("Counter state"), false, v, true)) set(node, WaterCounterText(quint32(v)));
  } else if (kind >= 10 && kind <= 15 && type == MeterHcalc) {
    const bool hex = HcalcValueIsHex(kind - 10);
    qint64 v = hex ? MeterHexValue(value) & 0xFFFF : MeterDecimalValue(value) & 0xFFFF;
    if (EditMeterValue(Tr(HcalcValueCaption(kind - 10)), hex, v))
      set(node, hex ? MeterHexText(quint16(v)) : QString::number(quint16(v)));
  }
}

// The count is raised first because it is also the new meter's number: after two meters comes
// "Meter 3".
void TfExtKonfigProt2::AddMeter() {
  const int type = SelectMeterType();
  if (type < 1 || type > MeterTypeCount || !ItemMeric_) return;
  ++PocetMericu;
  AddMeterSubtree(PocetMericu, type, MeterTypeTable(type).Address);
  if (QTreeWidgetItem *c = countNode()) c->setText(0, SetNodeValue(c->text(0), QString::number(PocetMericu)));
}

void TfExtKonfigProt2::DeleteMeter(QTreeWidgetItem *meter) {
  if (!meter || PocetMericu < 1) return;
  if (QTreeWidgetItem *c = countNode())
    c->setText(0, SetNodeValue(c->text(0), QString::number(PocetMericu - 1)));
  // Deleting the item takes it out of the tree with its children. RenumberMeters then closes the
  // gap: 1, 3 becomes 1, 2.
  delete meter;
  --PocetMericu;
  RenumberMeters();
}

void TfExtKonfigProt2::RenumberMeters() {
  if (!ItemMeric_) return;
  int n = 0;
  for (int i = 0; i < ItemMeric_->childCount(); ++i)
    if (kindOf(ItemMeric_->child(i)) == 3)
      ItemMeric_->child(i)->setText(0, Tr("Meter ") + QString::number(++n));
}

// Blocks until the window is done. WaitAborted is cleared first, or an earlier Esc would end the
// new wait.
void CreateMeterDataWindow(bool tcp) {
  core::WaitAborted = false;
  TfExtKonfigProt2 w;
  w.ModbusTcp = tcp;
  w.setWindowTitle(tcp ? QStringLiteral("Data of Modbus TCP protocol")
                       : QStringLiteral("Data of Modbus RTU protocol"));
  // The window's timer does the rest; the window is shown from it.
  while (!w.Finished) {
    // Runs events in slices of 20 ms and looks at Finished in between. The dialog runs inside such
    // a slice, so the window outlives it.
    QEventLoop slice;
    QTimer::singleShot(20, &slice, &QEventLoop::quit);
    slice.exec();
  }
}

}  // namespace extconf
