/*
 * Shows the external protocol configuration of ports 1 to 3 as a tree, edits it on a page beside
 * the tree and writes it back to the database. DecodeAnswer turns a port's block into nodes and,
 * for some protocols, into a record per port. Selecting a node runs ShowNodeEditor, which fills
 * the page and remembers the node in edited_; leaving the field runs commitEditor, which writes
 * the value back. SaveTreeToDbxml encodes the ports again. OpenExtConfig drives these steps, with
 * or without a visible window.
 */
#include "extconf/ui/tfextkonfigprot.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

#include "controls/ui/keychar.h"
#include "controls/ui/tnumedit.h"
#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/listhighlight.h"
#include "core/ui/waitwindows.h"
#include "extconf/extconfig.h"
#include "extconf/extconfnode.h"
#include "extconf/meters.h"
#include "extconf/ui/meterdialogs.h"
#include "link/linkstate.h"
#include "network/tdbxml.h"
#include "params/ui/tfparam.h"

namespace extconf {

namespace {
using core::Tr;

// AddTreeNode stores the first five roles on column 0 and NodeData reads them back, so a new role
// has to be added in both. RawRole stands apart: AddMeterNodes sets it on the meter node and
// EncodeMeterTree hands it on to the encoder.
constexpr int KindRole = Qt::UserRole, ValueRole = Qt::UserRole + 1, PortRole = Qt::UserRole + 2,
              ProtRole = Qt::UserRole + 3, HintRole = Qt::UserRole + 4,
              // A meter node: the record's bytes as read (none for a new meter).
    RawRole = Qt::UserRole + 5;

// ShowNodeEditor picks the combo entry by comparing a node's value with Tr("Yes"), so the tree
// text has to be made with the same translated words.
QString yesNo(bool yes) { return yes ? Tr("Yes") : Tr("No"); }

// Pages of PageControl1 by node kind.
int pageOfKind(int kind) {
  // The result is a zero-based index while the pages are named T1 to T10, so kind 3 gives index 2,
  // the page T3. Index 1 is chosen by protocol in ShowNodeEditor and index 3 by the meter type, so
  // neither appears here. Kinds not listed, such as the group nodes of kind 22, get the blank page
  // 0.
  switch (kind) {
    case 3:
      return 2;
    case 5:
    case 6:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return 4;
    case 16:
      return 5;
    case 17:
      return 6;
    case 18:
      return 7;
    case 19:
    case 20:
      return 9;
    case 21:
      return 8;
    default:
      return 0;
  }
}
}  // namespace

// The order inside matters: the pages exist before their editors, and buildMeterPages has to run
// before the event filters are installed, because that list already uses the meter fields it
// creates. The tree's signal is connected after the editors exist, since TreeClick reaches into
// them.
TfExtKonfigProt::TfExtKonfigProt(QWidget *parent)
    : QDialog(parent),
      Tree_(core::Named<QTreeWidget>(this, u"Tree")),
      PageControl1_(core::Named<QStackedWidget>(this, u"PageControl1")),
      gridModel_(new QStandardItemModel(this)),
      butZavrit_(core::Named<QPushButton>(this, u"butZavrit")),
      butZrusit_(core::Named<QPushButton>(this, u"butZrusit")),
      popmenu_(core::Named<QMenu>(this, u"popmenu")) {
  setObjectName(QStringLiteral("fExtKonfigProt"));
  setWindowTitle(QStringLiteral("external protocol configuration"));
  Tree_->setHeaderHidden(true);
  core::KeepCurrentRowHighlighted(Tree_);  // the menu acts on the current node
  Tree_->setFont(QFont(QStringLiteral("Sans Serif")));
  std::array<QWidget *, 10> pages{};
  // The index in this array is the index that setCurrentIndex and pageOfKind use, so the order in
  // which the pages are added must not change.
  for (int i = 0; i < 10; ++i) {
    pages[size_t(i)] = core::Named<QWidget>(PageControl1_, QStringLiteral("T%1").arg(i + 1));
    PageControl1_->addWidget(pages[size_t(i)]);
  }
  iec_ = core::Named<TIecPage>(pages[1], u"IecPage");
  (new QVBoxLayout(pages[1]))->addWidget(iec_);
  // When the IEC page reports changed records, the port's record nodes in the tree are built anew
  // from the page's table.
  iec_->OnRecordsChanged = [this](int port) { ShowIecRecords(port); };
  const auto labelled = [](QWidget *page, QLabel *label, QWidget *editor) {
    auto *v = new QVBoxLayout(page);
    v->addWidget(label);
    v->addWidget(editor);
    v->addStretch(1);
  };
  LabelString_ = core::Named<QLabel>(pages[5], u"LabelString");
  EditString_ = core::Named<QLineEdit>(pages[5], u"EditString");
  labelled(pages[5], LabelString_, EditString_);
  LabelBoolean_ = core::Named<QLabel>(pages[6], u"LabelBoolean");
  ComboBoxBoolean_ = core::Named<QComboBox>(pages[6], u"ComboBoxBoolean");
  ComboBoxBoolean_->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
  labelled(pages[6], LabelBoolean_, ComboBoxBoolean_);
  LabelInt_ = core::Named<QLabel>(pages[7], u"LabelInt");
  EditUInt8_ = core::Named<QLineEdit>(pages[7], u"EditUInt8");
  // Three characters still allow 999 or -12, so EditUInt8Exit checks the range 0 to 255 itself.
  EditUInt8_->setMaxLength(3);
  labelled(pages[7], LabelInt_, EditUInt8_);
  labelStr_ = core::Named<QLabel>(pages[8], u"labelStr");
  eStr_ = core::Named<QLineEdit>(pages[8], u"eStr");
  // The block keeps its texts as 8-bit text.
  for (QLineEdit *e : {EditString_, eStr_}) controls::KeepToCodePage(e);
  labelled(pages[8], labelStr_, eStr_);
  labelJmeno_ = core::Named<QLabel>(pages[9], u"labelJmeno");
  labelJmeno_->setText(QStringLiteral("File name"));
  eJmenoSouboruOsvetl_ = core::Named<QLineEdit>(pages[9], u"eJmenoSouboruOsvetl");
  eJmenoSouboruOsvetl_->setReadOnly(true);
  GridOsvetl_ = core::Named<QTableView>(pages[9], u"GridOsvetl");
  GridOsvetl_->setModel(gridModel_);
  GridOsvetl_->verticalHeader()->hide();
  GridOsvetl_->verticalHeader()->setDefaultSectionSize(20);
  GridOsvetl_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridModel_->setHorizontalHeaderLabels(
      {QStringLiteral("Date"), QString::fromUtf8("Čas vypnutí"), QString::fromUtf8("Čas zapnutí")});
  GridOsvetl_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  Button1_ = core::Named<QPushButton>(pages[9], u"Button1");
  Button1_->setText(QString::fromUtf8("Načíst ze souboru"));
  {
    auto *v = new QVBoxLayout(pages[9]);
    auto *h = new QHBoxLayout;
    h->addWidget(labelJmeno_);
    h->addWidget(eJmenoSouboruOsvetl_, 1);
    v->addLayout(h);
    v->addWidget(GridOsvetl_, 1);
    auto *b = new QHBoxLayout;
    b->addStretch(1);
    b->addWidget(Button1_);
    v->addLayout(b);
  }
  connect(Button1_, &QPushButton::clicked, this, &TfExtKonfigProt::Button1Click);
  buildMeterPages(pages[2], pages[3], pages[4]);
  MPridatMeric_ = popmenu_->addAction(QStringLiteral("Add meter"));
  MPridatMeric_->setObjectName(QStringLiteral("MPridatMeric"));
  MSmazMeric_ = popmenu_->addAction(QStringLiteral("Delete meter"));
  MSmazMeric_->setObjectName(QStringLiteral("MSmazMeric"));
  connect(MPridatMeric_, &QAction::triggered, this, &TfExtKonfigProt::MPridatMericClick);
  connect(MSmazMeric_, &QAction::triggered, this, &TfExtKonfigProt::MSmazMericClick);
  Tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  // A right click first makes the node under the pointer current, because the menu actions work on
  // the current node and not on a position. Over empty space the current node stays as it was, so
  // both actions are hidden again after UpdatePopupMenu, and a menu without visible actions is not
  // opened.
  connect(Tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    QTreeWidgetItem *node = Tree_->itemAt(pos);
    if (node) Tree_->setCurrentItem(node);
    UpdatePopupMenu();
    if (!node) {
      MPridatMeric_->setVisible(false);
      MSmazMeric_->setVisible(false);
    }
    ShowNodeEditor();
    if (MPridatMeric_->isVisible() || MSmazMeric_->isVisible())
      popmenu_->popup(Tree_->viewport()->mapToGlobal(pos));
  });
  // The filter is what saves typed values: on loss of focus or on Return it calls commitEditor for
  // the field. An editor left out of this list would be written only when another node is chosen
  // or the window is stored while it has the focus.
  for (QWidget *e : std::initializer_list<QWidget *>{EditString_, ComboBoxBoolean_, EditUInt8_, eStr_,
                                                     eJmenoSouboruOsvetl_, eAdresa1_, eAdresa2_, eOfset_,
                                                     eSkupina_, eAdresa_, NumEdit7_})
    e->installEventFilter(this);
  for (QWidget *e : cfgEdits_) e->installEventFilter(this);

  butZavrit_->setText(QStringLiteral("&Ok"));
  butZrusit_->setText(QStringLiteral("Cancel"));
  // QDialog presses an auto-default button on Return. With that switched off, Return in the tree
  // or in a field does not close the window.
  butZavrit_->setAutoDefault(false);
  butZrusit_->setAutoDefault(false);
  connect(butZavrit_, &QPushButton::clicked, this, &TfExtKonfigProt::butZavritClick);
  connect(butZrusit_, &QPushButton::clicked, this, [this] {
    // Without this the first press could be swallowed, as reject() closes only when the flag is
    // already set.
    PovolitZavreniOkna = true;
    reject();
  });
  // This covers every way the current node can change, by mouse, by keyboard or from code,
  // including the change that follows when the current node is deleted.
  connect(Tree_, &QTreeWidget::currentItemChanged, this, [this] { TreeClick(); });
  Tree_->installEventFilter(this);

  auto *body = new QHBoxLayout;
  body->addWidget(Tree_, 3);
  body->addWidget(PageControl1_, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(butZavrit_);
  buttons->addWidget(butZrusit_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  PageControl1_->setCurrentIndex(0);
  resize(760, 520);
  core::FormBuilt(this);
}

bool TfExtKonfigProt::InitFromDbxml(network::TDBXML &db) { return Transfer.InitFromDbxml(db); }

// A null node gives a default record, so results of meterOf and portNodeOf can be passed in
// untested. A role that was never set reads as 0.
TExtConfNodeData TfExtKonfigProt::NodeData(const QTreeWidgetItem *node) {
  TExtConfNodeData d;
  if (!node) return d;
  d.Kind = quint8(node->data(0, KindRole).toUInt());
  d.Value = node->data(0, ValueRole).toInt();
  d.Port = node->data(0, PortRole).toInt();
  d.ProtID = quint16(node->data(0, ProtRole).toUInt());
  d.HintIndex = node->data(0, HintRole).toInt();
  return d;
}

// A null parent makes a top-level node, which by convention is a port node. The text has the form
// "label : value" and is more than display: NodeLabel and NodeValue take it apart again, and the
// exit methods use the label to find the field to store into.
QTreeWidgetItem *TfExtKonfigProt::AddTreeNode(QTreeWidgetItem *parent, const QString &text,
                                              const TExtConfNodeData &data) {
  auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree_);
  node->setText(0, text);
  node->setData(0, KindRole, data.Kind);
  node->setData(0, ValueRole, data.Value);
  node->setData(0, PortRole, data.Port);
  node->setData(0, ProtRole, data.ProtID);
  node->setData(0, HintRole, data.HintIndex);
  return node;
}

// Takes over the first entry that belongs to Transfer.PortNr, has a port from 1 to 3 and a
// protocol with an external configuration; the rest of the list is ignored. The port node is built
// even when there is nothing to decode, so that meters or an IEC table can be added to it later.
void TfExtKonfigProt::DecodeAnswer(const QList<TExtConfEntry> &entries) {
  for (const TExtConfEntry &e : entries) {
    if (e.Port != Transfer.PortNr || !HasExtConfig(e.ProtId) || e.Port < 1 || e.Port > 3) continue;
    const int port = e.Port;
    Transfer.ProtID = e.ProtId;
    // The structure byte is the first byte of the block, and an empty block counts as 0. Zero
    // means that nothing is decoded, and SaveTreeToDbxml looks at it again to decide whether a
    // block is encoded anew or left as it came. There is one Struct for the window, not one per
    // port.
    Struct = e.Data.isEmpty() ? 0 : quint8(e.Data[0]);
    // One port node per port: a further answer takes the earlier one's place.
    for (int i = Tree_->topLevelItemCount() - 1; i >= 0; --i)
      if (NodeData(Tree_->topLevelItem(i)).Port == port) delete Tree_->takeTopLevelItem(i);
    // The port node deleted above took its children with it, among them perhaps the IEC records
    // node and the node being edited. Both pointers are dropped here so that nothing writes to a
    // freed item later.
    ItemIEC[size_t(port)] = nullptr;
    edited_ = nullptr;
    const TExtConfNodeData base{0, 0, port, e.ProtId, 0};
    QTreeWidgetItem *portNode = AddTreeNode(nullptr, QStringLiteral("Port%1").arg(port), base);
    TExtConfNodeData name = base;
    name.Kind = 1;
    AddTreeNode(portNode, Tr("Name of protocol") + QStringLiteral(" : ") + ProtocolIdName(e.ProtId), name);
    // Kept unchanged for the store, which writes these bytes back when the block was not decoded,
    // has no decoder here or was not edited.
    RawExtCfg[size_t(port)] = e.Data;
    if (Struct != 0) {
      if (e.ProtId == 61) {
        quint16 count = 0;
        QList<TMeterRecord> meters;
        QString why;
        if (!DecodeMeterBlock(e.Data, count, meters, &why)) core::ShowError(why);
        // What arrived whole is shown and stored again; a cut block counts only those.
        PocetMericu[size_t(port)] = int(meters.size());
        // Kind 2 marks the count node. AddMeter and MSmazMericClick find it by that kind to update
        // the number.
        AddTreeNode(portNode, Tr("Number of meters : ") + QString::number(PocetMericu[size_t(port)]),
                    {2, 0, port, 61, 0});
        for (int i = 0; i < meters.size(); ++i) AddMeterNodes(portNode, port, i + 1, meters[i]);
      } else if (e.ProtId == 69) {
        DecodeSmsConfig(e.Data, ExIobExtCfg[size_t(port)]);
        addSmsNodes(portNode, port);
      } else if (e.ProtId == 2915) {
        DecodeSwitchingConfig(e.Data, OsvetlExtCfg[size_t(port)]);
        addSwitchingNodes(portNode, port);
      } else if (e.ProtId == 68 && Struct != 0x02) {
        setWindowTitle(windowTitle() + u' ' + Tr("Bad protocol format for IEC101/104 Telemetry."));
      } else if (e.ProtId == 68) {
        bool complete = false;
        QString why;
        ItemIEC[size_t(port)] = nullptr;
        // ShowEquations and ShowIecRecords get the port as an argument, but the page also works
        // with its own PortNr, which has to name this port before the table is filled.
        iec_->PortNr = port;
        DecodeIecPart(iec_->IEC[size_t(port)], e.Data, complete, &why);
        if (!why.isEmpty()) core::ShowError(why);
        IecDecoded[size_t(port)] = complete;
        if (complete) {
          // The types come first because ShowIecRecords looks up each record's name in InfoIEC.
          // RememberShownTable comes last, so that ShownTableChanged later compares with the table
          // as it was shown and not with an earlier state.
          iec_->LoadIecTypes();
          iec_->FillIecTypeCombo();
          ShowIecRecords(port);
          iec_->ShowEquations(port);
          iec_->RememberShownTable(port);
        }
      }
    }
    portNode->setExpanded(true);
    if (e.ProtId == 69 || e.ProtId == 2915) Tree_->scrollToItem(portNode, QAbstractItemView::PositionAtTop);
    break;  // the first matching entry only
  }
  // The IEC page when the first port is one of protocol 68.
  const bool iecFirst = Tree_->topLevelItemCount() > 0 && NodeData(Tree_->topLevelItem(0)).ProtID == 68;
  PageControl1_->setCurrentIndex(iecFirst ? 1 : 0);
}

// Gives each port of protocol 68 whose block was not decoded an empty table to type into.
// OpenExtConfig calls it just before the window is shown. IecDecoded stays false, so the store
// writes such a port only if HoldsTable then finds something typed.
void TfExtKonfigProt::PrepareUndecodedIecPorts() {
  bool typesLoaded = false;
  for (int i = 0; i < Tree_->topLevelItemCount(); ++i) {
    const TExtConfNodeData d = NodeData(Tree_->topLevelItem(i));
    if (d.ProtID != 68 || d.Port < 1 || d.Port > 3 || IecDecoded[size_t(d.Port)]) continue;
    // The types serve every port, so they are loaded once and only when a port needs them.
    if (!typesLoaded) {
      iec_->LoadIecTypes();
      iec_->FillIecTypeCombo();
      typesLoaded = true;
    }
    TIecTable &t = iec_->IEC[size_t(d.Port)];
    t.PocZaznamu = 0;
    t.PocetRovnic = 0;
    t.Rovnice.clear();
    for (TIecRecord &r : t.Zaznam) r = TIecRecord{};
    iec_->PortNr = d.Port;
    iec_->ShowEquations(d.Port);
  }
}

// Rebuilds the records node under the port from the IEC page's table, both after decoding and when
// the page reports a change. Without a port node there is nowhere to put it and nothing happens.
void TfExtKonfigProt::ShowIecRecords(int port) {
  if (port < 1 || port > 3) return;
  QTreeWidgetItem *portNode = nullptr;
  for (int i = 0; i < Tree_->topLevelItemCount(); ++i)
    if (NodeData(Tree_->topLevelItem(i)).Port == port) portNode = Tree_->topLevelItem(i);
  if (!portNode) return;
  if (QTreeWidgetItem *old = ItemIEC[size_t(port)]) {
    // The records node has just one level of children, so testing the edited node and its parent
    // covers everything that the delete below destroys.
    if (edited_ == old || (edited_ && edited_->parent() == old)) edited_ = nullptr;
    delete old;
  }
  const TIecTable &t = iec_->IEC[size_t(port)];
  QTreeWidgetItem *node =
      AddTreeNode(portNode, Tr("Number of records : ") + QString::number(t.PocZaznamu), {8, 0, port, 68, 0});
  ItemIEC[size_t(port)] = node;
  // Records are numbered from 1, and the number goes into the node's HintIndex. A type missing
  // from InfoIEC gives -1: the record still gets its node, with the type number in brackets but no
  // name and no tooltip.
  for (int i = 1; i <= t.PocZaznamu; ++i) {
    const TIecRecord &r = t.Zaznam[size_t(i)];
    const int type = FindIecType(iec_->InfoIEC, r.Type);
    QTreeWidgetItem *rec = AddTreeNode(node,
                                       (type >= 0 ? iec_->InfoIEC[type].Name : QString()) +
                                           QStringLiteral(" (%1) ").arg(r.Type) + IecAddressText(r.IOA104) +
                                           u' ' + IecAddressText(r.IOA101) + u' ' + IecFlagsText(r.IC, r.IA),
                                       {7, type, port, 68, i});
    if (type >= 0) rec->setToolTip(0, iec_->InfoIEC[type].Hint);
  }
  node->setExpanded(true);
}

// The labels used here are the keys by which EditStringExit, ComboBoxBooleanExit and EditUInt8Exit
// find the field of the record. A label changed here alone would still show its value, but an edit
// would no longer reach ExIobExtCfg and would be missing from the stored block.
void TfExtKonfigProt::addSmsNodes(QTreeWidgetItem *portNode, int port) {
  const TExIobExtCfg &r = ExIobExtCfg[size_t(port)];
  const auto data = [port](quint8 kind) { return TExtConfNodeData{kind, 0, port, 69, 0}; };
  const QString sep = QStringLiteral(" : ");
  QTreeWidgetItem *info = AddTreeNode(portNode, Tr("Information SMS"), data(22));
  AddTreeNode(info, Tr("Enable sending") + sep + yesNo(r.SMSEnabled), data(17));
  // Blocks with structure byte 1 get no node for the limit, so it cannot be edited for them.
  if (Struct > 1)
    AddTreeNode(info, Tr("Transmition limitation [s]") + sep + QString::number(r.SMSTxBlock), data(18));
  for (int i = 1; i <= SmsPhoneCount; ++i)
    AddTreeNode(info, Tr("Phone number") + QStringLiteral(" %1").arg(i) + sep + r.SMSAlarmPhone[size_t(i)],
                data(16));
  AddTreeNode(info, Tr("Object name") + sep + r.SMSObjectName, data(16));
  AddTreeNode(info, Tr("Alarm issue name") + sep + r.SMSAlarmState[1], data(16));
  AddTreeNode(info, Tr("Alarm termination name") + sep + r.SMSAlarmState[2], data(16));
  // Each phone number has its own mask with one bit per alarm, alarm k at bit k - 1. For alarm 3
  // and phone 2 the node shows "Yes" when SMSAlarmMask[2] has the bit 1 << 2, which is 4.
  for (int k = 1; k <= SmsAlarmCount; ++k) {
    QTreeWidgetItem *alarm = AddTreeNode(info, Tr(SmsAlarmText(k).toUtf8().constData()), data(22));
    AddTreeNode(alarm, Tr("Alarm name") + sep + r.SMSAlarmName[size_t(k)], data(16));
    for (int j = 1; j <= SmsPhoneCount; ++j)
      AddTreeNode(alarm,
                  Tr("Send to phone number") + QStringLiteral(" %1").arg(j) + sep +
                      yesNo(r.SMSAlarmMask[size_t(j)] & (1u << (k - 1))),
                  data(17));
  }
  info->setExpanded(true);
}

void TfExtKonfigProt::addSwitchingNodes(QTreeWidgetItem *portNode, int port) {
  const TOsvetlExtCFG &r = OsvetlExtCfg[size_t(port)];
  const auto data = [port](quint8 kind) { return TExtConfNodeData{kind, 0, port, 2915, 0}; };
  // The file name has to be the first node added here. With the protocol name already in place it
  // becomes child 1 of the port, and ShowNodeEditor, eStrExit and Button1Click look for it at that
  // index.
  AddTreeNode(portNode, Tr("File name") + QStringLiteral(" : ") + r.JmenoSouboru, data(19));
  AddTreeNode(portNode, QString::fromUtf8("Zapínací a vypínací časy"), data(20));
  QTreeWidgetItem *regs = AddTreeNode(portNode, Tr("Registry"), data(22));
  const QFontMetrics fm(Tree_->font());
  // Blanks keep the codes in one column, wide enough for the longest label.
  int column = 144;
  for (int i = 1; i <= SwitchRegisters; ++i)
    column = qMax(column, fm.horizontalAdvance(SwitchRegisterLabel(i) + QStringLiteral(": ")));
  for (int i = 1; i <= SwitchRegisters; ++i) {
    // At least one blank is added, then more until the text is wider than the column. These blanks
    // become part of the node's value; ShowNodeEditor cuts them off into MezVypln for editing and
    // eStrExit puts them back.
    QString text = SwitchRegisterLabel(i) + u':';
    do text += u' ';
    while (fm.horizontalAdvance(text) <= column);
    AddTreeNode(regs, text + r.ParamAlarm[size_t(i)], data(21));
  }
  regs->setExpanded(true);
}

// Climbs to the top-level node, which may be the given node itself; null stays null.
QTreeWidgetItem *TfExtKonfigProt::portNodeOf(QTreeWidgetItem *node) const {
  while (node && node->parent()) node = node->parent();
  return node;
}

// The alarm is known by its parent's label, as the nodes hold no alarm number. The loop leaves out
// the last alarm on purpose of the return below it: a label that matches none of the earlier ones
// counts as alarm SmsAlarmCount, so the result is a valid index even for a null node.
int TfExtKonfigProt::alarmOfParent(const QTreeWidgetItem *node) const {
  const QString label = node && node->parent() ? NodeLabel(node->parent()->text(0)) : QString();
  for (int k = 1; k < SmsAlarmCount; ++k)
    if (label == Tr(SmsAlarmText(k).toUtf8().constData())) return k;
  return SmsAlarmCount;
}

// Runs after the tree has already moved to another node, while edited_ still names the old one.
// The commit must therefore come first, as ShowNodeEditor overwrites both edited_ and the fields.
void TfExtKonfigProt::TreeClick() {
  // The editor that loses the node writes its value first.
  if (edited_ && QApplication::focusWidget()) commitEditor(QApplication::focusWidget());
  ShowNodeEditor();
}

// Loads the current node into its editor page, taking the value from the node's text. It changes
// edited_ before the page, so a field that loses the focus through the page change is judged by
// commitEditor against the new page. Calling it again without a commit throws away what was typed,
// which is how Esc undoes an edit.
void TfExtKonfigProt::ShowNodeEditor() {
  QTreeWidgetItem *node = Tree_->currentItem();
  edited_ = node;
  ByloKeyDown = false;
  if (!node) {
    PageControl1_->setCurrentIndex(0);
    return;
  }
  const TExtConfNodeData d = NodeData(node);
  Transfer.ProtID = d.ProtID;
  // Nodes of protocol 68 share the IEC page whatever their kind, the port node included.
  const int page = d.ProtID == 68 ? 1 : pageOfKind(d.Kind);
  PageControl1_->setCurrentIndex(page);
  const QString label = NodeLabel(node->text(0)), value = NodeValue(node->text(0));
  QWidget *focus = nullptr;
  switch (page) {
    case 5:
      LabelString_->setText(label);
      EditString_->setText(value);
      focus = EditString_;
      break;
    case 6:
      LabelBoolean_->setText(label);
      ComboBoxBoolean_->setCurrentIndex(value == Tr("Yes") ? 1 : 0);
      focus = ComboBoxBoolean_;
      break;
    case 7:
      LabelInt_->setText(label);
      EditUInt8_->setText(value);
      // A newly shown node starts with no refused text, so a bad value typed here is reported even
      // if it equals one refused at another node.
      refusedUInt8_.clear();
      focus = EditUInt8_;
      break;
    case 8: {
      labelStr_->setText(label);
      // The leading blanks only align the codes in the tree. They are kept aside so that the field
      // shows the bare code and the alignment survives the edit.
      qsizetype n = 0;
      while (n < value.size() && value[n] == u' ') ++n;
      MezVypln = value.left(n);
      eStr_->setText(value.mid(n).trimmed());
      focus = eStr_;
      break;
    }
    case 2:
      ShowMeterPanel(node);
      focus = eAdresa1_;
      break;
    case 4: {
      QTreeWidgetItem *meter = meterOf(node);
      const int type = NodeData(meter).Value;
      // False means that the page's value has not yet been written to the tree. eSkupinaExit does
      // nothing once the flag is true.
      UzJeZapisDoStromu = false;
      if (d.Kind == 5) {
        // A GRM address holds the group in the high byte and the address in the low byte: 773 is 3
        // * 256 + 5 and shows as group 3, address 5. These meters go to page 3 and leave the
        // switch here, past the single value page used for the other types.
        const quint16 address = ParseMeterAddress(value, type);
        if (IsGrmMeter(type)) {
          PageControl1_->setCurrentIndex(3);
          eSkupina_->setValue(address >> 8);
          eAdresa_->setValue(address & 0xFF);
          focus = eSkupina_;
          break;
        }
        ShowValuePage(Tr("Meter address : "), false, address, false);
      } else if (d.Kind == 6) {
        // The offset is cut to 16 bits both for the field and for the node, whose text is
        // rewritten at once. The tree then already has the form that NumEdit7Exit would write,
        // even if the user changes nothing.
        ShowValuePage(Tr("Meter offset"), true, MeterHexValue(value) & 0xFFFF, false);
        node->setText(0, SetNodeValue(node->text(0), MeterHexText(MeterHexValue(value) & 0xFFFF)));
      } else if (d.Kind == 10 && type == MeterWater) {
        // The water meter's counter is shown as a signed 32-bit number, so 4294967295 appears as
        // -1 in the field and in the tree. Kind 10 also stands for the first HCALC value, which is
        // why the meter type is tested too.
        ShowValuePage(Tr("Counter state"), false, MeterDecimalValue(value), true);
        node->setText(0, SetNodeValue(node->text(0), QString::number(qint32(MeterDecimalValue(value)))));
      } else if (d.Kind >= 10 && d.Kind <= 15 && type == MeterHcalc) {
        // Kinds 10 to 15 are the values 0 to 5 in the order AddMeterNodes gave them, and
        // HcalcValueIsHex decides for each how its text is read and written.
        const int k = d.Kind - 10;
        const bool hex = HcalcValueIsHex(k);
        const quint16 v = quint16(hex ? MeterHexValue(value) : MeterDecimalValue(value));
        ShowValuePage(Tr(HcalcValueCaption(k)), hex, v, false);
        node->setText(0, SetNodeValue(node->text(0), hex ? MeterHexText(v) : QString::number(v)));
      } else {
        PageControl1_->setCurrentIndex(0);
        break;
      }
      focus = NumEdit7_;
      break;
    }
    case 9: {
      QTreeWidgetItem *portNode = portNodeOf(node);
      // The port's "File name" node: the tree's third node.
      QTreeWidgetItem *file = portNode && portNode->childCount() > 1 ? portNode->child(1) : nullptr;
      eJmenoSouboruOsvetl_->setText(file ? NodeValue(file->text(0)) : QString());
      FillSwitchingGrid(d.Port);
      break;
    }
    default:
      break;
  }
  // While a key is down in the tree, the tree keeps the keyboard: a held
  // arrow walks on; its release hands the keyboard to the editor.
  if (focus && isVisible() && !treeKeyDown_) focus->setFocus();
}

// The old rows go first, so a port outside 1 to 3 leaves an empty grid rather than the times of
// another port. Days count from 1 to SwitchDays.
void TfExtKonfigProt::FillSwitchingGrid(int port) {
  gridModel_->removeRows(0, gridModel_->rowCount());
  if (port < 1 || port > 3) return;
  const TOsvetlExtCFG &r = OsvetlExtCfg[size_t(port)];
  for (int d = 1; d <= SwitchDays; ++d) {
    const TCasOsvetl &c = r.Casy[size_t(d)];
    QList<QStandardItem *> row;
    row << new QStandardItem(DayOfYearText(d))
        << new QStandardItem(core::IntToTwoDigits(c.HodZap) + u':' + core::IntToTwoDigits(c.MinZap))
        << new QStandardItem(core::IntToTwoDigits(c.HodVyp) + u':' + core::IntToTwoDigits(c.MinVyp));
    row[0]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridModel_->appendRow(row);
  }
}

// Sends an editor to the exit method of its page. The page is tested together with the editor
// because a field may lose the focus when another page is already shown; edited_ is then a
// different node, and writing the old field into it would spoil its value. Widgets that are no
// editor here, such as the tree, fall through without effect.
void TfExtKonfigProt::commitEditor(QObject *editor) {
  if (!edited_) return;
  const int page = PageControl1_->currentIndex();
  if (editor == EditString_ && page == 5)
    EditStringExit();
  else if (editor == ComboBoxBoolean_ && page == 6)
    ComboBoxBooleanExit();
  else if (editor == EditUInt8_ && page == 7)
    EditUInt8Exit();
  else if ((editor == eStr_ && page == 8) || (editor == eJmenoSouboruOsvetl_ && page == 9))
    eStrExit();
  else if (page == 2 && (editor == eAdresa1_ || editor == eAdresa2_ || editor == eOfset_ ||
                         std::find(cfgEdits_.begin(), cfgEdits_.end(), editor) != cfgEdits_.end()))
    eAdresa1Exit();
  else if (page == 3 && (editor == eSkupina_ || editor == eAdresa_))
    eSkupinaExit();
  else if (page == 4 && editor == NumEdit7_)
    NumEdit7Exit();
}

// Writes the text to the node and to the port's SMS record. Both are needed: the tree is what the
// editor is loaded from next time, and the record is what EncodeSmsConfig stores.
void TfExtKonfigProt::EditStringExit() {
  QTreeWidgetItem *node = edited_;
  const TExtConfNodeData d = NodeData(node);
  if (d.Port < 1 || d.Port > 3) return;
  TExIobExtCfg &r = ExIobExtCfg[size_t(d.Port)];
  const QString text = EditString_->text();
  node->setText(0, SetNodeValue(node->text(0), text));
  const QString label = NodeLabel(node->text(0));
  if (label == Tr("Object name")) {
    r.SMSObjectName = text;
  } else if (label == Tr("Alarm issue name")) {
    r.SMSAlarmState[1] = text;
  } else if (label == Tr("Alarm termination name")) {
    r.SMSAlarmState[2] = text;
  } else if (label == Tr("Alarm name")) {
    // The alarms' name nodes share one label, so the parent node tells which alarm is meant.
    r.SMSAlarmName[size_t(alarmOfParent(node))] = text;
  } else {
    for (int i = 1; i <= SmsPhoneCount; ++i)
      if (label == Tr("Phone number") + QStringLiteral(" %1").arg(i)) r.SMSAlarmPhone[size_t(i)] = text;
  }
  UzJeZapisDoStromu = true;
}

// "Enable sending" is a single flag; the other yes/no nodes are bits in the masks of the phone
// numbers.
void TfExtKonfigProt::ComboBoxBooleanExit() {
  QTreeWidgetItem *node = edited_;
  const TExtConfNodeData d = NodeData(node);
  if (d.Port < 1 || d.Port > 3) return;
  TExIobExtCfg &r = ExIobExtCfg[size_t(d.Port)];
  const bool yes = ComboBoxBoolean_->currentIndex() == 1;
  node->setText(0, SetNodeValue(node->text(0), yesNo(yes)));
  const QString label = NodeLabel(node->text(0));
  if (label == Tr("Enable sending")) {
    r.SMSEnabled = yes;
    return;
  }
  for (int j = 1; j <= SmsPhoneCount; ++j)
    if (label == Tr("Send to phone number") + QStringLiteral(" %1").arg(j)) {
      // The bit comes from the alarm above the node. For alarm 3 it is 1 << 2 = 4: with a mask of
      // 1, "Yes" gives 5, and "No" afterwards takes it back to 1 without touching the other
      // alarms.
      const quint16 bit = quint16(1u << (alarmOfParent(node) - 1));
      r.SMSAlarmMask[size_t(j)] =
          yes ? quint16(r.SMSAlarmMask[size_t(j)] | bit) : quint16(r.SMSAlarmMask[size_t(j)] & ~bit);
    }
}

// Accepts a whole number from 0 to 255. A refused text leaves the node and the record unchanged
// and sets keepEditorFocus_, by which eventFilter knows not to move on and SaveTreeToDbxml knows
// not to store.
void TfExtKonfigProt::EditUInt8Exit() {
  QTreeWidgetItem *node = edited_;
  const TExtConfNodeData d = NodeData(node);
  if (d.Port < 1 || d.Port > 3) return;
  bool ok = false;
  const int v = EditUInt8_->text().trimmed().toInt(&ok);
  if (!ok || v < 0 || v > 255) {
    // Refused with a word, never dropped silently: the field keeps the text.
    keepEditorFocus_ = true;
    // The same refused text is reported once. It is noted before the message is shown, because the
    // message window can take the focus from the field and so bring a second commit of the same
    // text.
    if (EditUInt8_->text() == refusedUInt8_) return;
    refusedUInt8_ = EditUInt8_->text();
    // A number above 255 is called out of range. Text that is no number, an empty field and a
    // negative number such as -5 get the other message.
    if (v > 255)
      core::ShowError(Tr("Value out of range") + QStringLiteral(": ") + NodeLabel(node->text(0)) +
                      QStringLiteral(" : ") + EditUInt8_->text().trimmed());
    else
      core::ShowError(Tr("'") + EditUInt8_->text() + Tr("' is not a valid integer value"));
    return;
  }
  refusedUInt8_.clear();
  node->setText(0, SetNodeValue(node->text(0), EditUInt8_->text().trimmed()));
  UzJeZapisDoStromu = true;
  if (NodeLabel(node->text(0)) == Tr("Transmition limitation [s]"))
    ExIobExtCfg[size_t(d.Port)].SMSTxBlock = quint8(v);
}

// Serves two pages: on page 8 it writes a register code, on page 9 the file name. The name field
// is read-only, so its text was put there by ShowNodeEditor or Button1Click.
void TfExtKonfigProt::eStrExit() {
  QTreeWidgetItem *node = edited_;
  const TExtConfNodeData d = NodeData(node);
  if (d.Port < 1 || d.Port > 3) return;
  TOsvetlExtCFG &r = OsvetlExtCfg[size_t(d.Port)];
  const bool registerPage = PageControl1_->currentIndex() == 8;
  const QString text = registerPage ? eStr_->text() : eJmenoSouboruOsvetl_->text();
  UzJeZapisDoStromu = true;
  if (registerPage) {
    // The blanks cut off by ShowNodeEditor go back in front of the code for the tree, while the
    // record gets the code without them.
    node->setText(0, SetNodeValue(node->text(0), MezVypln + text));
    const QString label = NodeLabel(node->text(0));
    for (int i = 1; i <= SwitchRegisters; ++i)
      if (label == SwitchRegisterLabel(i)) r.ParamAlarm[size_t(i)] = text;
    return;
  }
  // The file name belongs to the port's "File name" node.
  QTreeWidgetItem *portNode = portNodeOf(node);
  if (QTreeWidgetItem *file = portNode && portNode->childCount() > 1 ? portNode->child(1) : nullptr)
    file->setText(0, SetNodeValue(file->text(0), text));
  r.JmenoSouboru = text;
}

// Reads a list of switching times into the port of the edited node. The file is parsed into a copy
// of the port's record, which replaces the record only when the parser reports no bad line, so a
// refused file changes neither the times nor the name.
void TfExtKonfigProt::Button1Click() {
  QTreeWidgetItem *node = edited_ ? edited_ : Tree_->currentItem();
  const int port = NodeData(node).Port;
  if (port < 1 || port > 3) return;
  core::FileRequest request;
  request.mode = core::FileRequest::Open;
  request.folder = core::NormalizeDir(core::Settings.Adresare.Param);
  request.filter = QStringLiteral("Text files (*.txt);;All files (*)");
  const QString name = core::FileDialog(request);
  if (name.isEmpty()) return;
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    core::ShowError(Tr("File ") + name + Tr(" cannot be read: ") + file.errorString());
    return;
  }
  // A switching-times list is a few kilobytes; anything far larger is not one.
  const QByteArray bytes = file.read(1 << 20);
  if (file.error() != QFileDevice::NoError) {
    core::ShowError(Tr("File ") + name + Tr(" cannot be read: ") + file.errorString());
    return;
  }
  // A time that is not hours:minutes (07.50, say) would leave its day as it
  // was under the new file's name: the file is refused by its line instead.
  TOsvetlExtCFG read = OsvetlExtCfg[size_t(port)];
  // The parser returns 0 for success, otherwise the number of the line named in the message.
  if (const int line = ParseSwitchingTimesText(bytes, read)) {
    core::ShowError(
        Tr("Line %1 of the file %2 holds a time that is not hours:minutes (hh:mm). The file was not loaded.")
            .arg(line)
            .arg(name));
    return;
  }
  TOsvetlExtCFG &r = OsvetlExtCfg[size_t(port)];
  r = read;
  // Field, grid and tree node are each refreshed from the record just taken over, since none of
  // them follows it by itself. The name shown is the one in the parsed record, not the path picked
  // in the dialog.
  eJmenoSouboruOsvetl_->setText(r.JmenoSouboru);
  FillSwitchingGrid(port);
  QTreeWidgetItem *portNode = portNodeOf(node);
  if (QTreeWidgetItem *f = portNode && portNode->childCount() > 1 ? portNode->child(1) : nullptr)
    f->setText(0, SetNodeValue(f->text(0), r.JmenoSouboru));
}

// Writes the bytes as hex text under the section of Transfer.PortNr, "P2" for port 2, so the
// caller has to set the port first. An empty block is stored without a check sum, and without a
// database nothing is done.
void TfExtKonfigProt::StoreExtConf(const QByteArray &bytes) {
  network::TDBXML *db = Transfer.Dbf;
  if (!db) return;
  const QByteArray section = "P" + QByteArray::number(Transfer.PortNr);
  db->SetPol(section, "EXTCONF", ConfigBytesToHex(bytes));
  if (!bytes.isEmpty()) db->AddPolHexSum(section, "EXTCONF");
}

// Stores each port's block. With flag true on entry it works as the Ok button: it checks the
// fields, builds the IEC blocks and closes the window if nothing was refused. With flag false it
// stores what can be encoded without building IEC blocks and leaves the window alone. On return a
// flag turned false means that something was refused.
void TfExtKonfigProt::SaveTreeToDbxml(bool &flag) {
  // Ok can be triggered by its shortcut while a field still has the focus and its text has not
  // been written, so the focused field is committed first.
  if (QWidget *f = QApplication::focusWidget()) commitEditor(f);
  // A byte the field refused (on leaving it for "&Ok", or now) stops the
  // store: the window stays with the field to put right.
  if (flag && isVisible() && PageControl1_->currentIndex() == 7 && edited_) {
    // The mark may be left from an earlier commit, so it is cleared and the field is tried once
    // more. What remains set afterwards is the answer for the present text.
    keepEditorFocus_ = false;
    commitEditor(EditUInt8_);
    if (keepEditorFocus_) {
      keepEditorFocus_ = false;
      flag = false;
      EditUInt8_->setFocus();
      return;
    }
  }
  // A meter field emptied by the user is no value: Ok names it and the
  // window stays with the field, as the meter dialogs do.
  if (flag && isVisible()) {
    QString caption;
    if (controls::TNumEdit *e = emptiedMeterField(caption)) {
      core::ShowError(caption + Tr(" is empty."));
      flag = false;
      e->setFocus();
      return;
    }
  }
  // Kept apart from flag so that one refused port prevents the closing while the loop goes on. A
  // refusal also clears flag, and protocol 68 ports that come later are then not built.
  bool closeAtEnd = flag;
  for (int i = 0; i < Tree_->topLevelItemCount(); ++i) {
    const TExtConfNodeData d = NodeData(Tree_->topLevelItem(i));
    if (d.Port < 1 || d.Port > 3) continue;
    // StoreExtConf takes its section from this port number, so it has to be set before each store
    // below.
    Transfer.PortNr = quint8(d.Port);
    switch (d.ProtID) {
      case 61: {
        // A list that was not decoded (structure byte 0) is kept as it came
        // unless meters have been added to it; then it is written anew.
        QTreeWidgetItem *port = Tree_->topLevelItem(i);
        if (Struct != 0 || hasMeterNodes(port)) {
          QByteArray block;
          QString why;
          if (EncodeMeterTree(port, block, &why)) {
            // Unedited, the block is kept as it came (also its structure byte).
            const QByteArray &raw = RawExtCfg[size_t(d.Port)];
            quint16 count = 0;
            QList<TMeterRecord> read;
            QByteArray again;
            if (Struct != 0 && !raw.isEmpty() && DecodeMeterBlock(raw, count, read) &&
                EncodeMeterBlock(read, again) && again == block)
              block = raw;
            StoreExtConf(block);
          } else {
            core::ShowError(why);
            flag = false;
            closeAtEnd = false;
          }
        } else if (!RawExtCfg[size_t(d.Port)].isEmpty()) {
          // Nothing was decoded and no meter was added, so the bytes go back just as they came.
          StoreExtConf(RawExtCfg[size_t(d.Port)]);
        }
        break;
      }
      case 69:
        // With structure byte 0 the record was never filled from a block; encoding it would
        // replace the stored block with defaults.
        if (Struct != 0) StoreExtConf(EncodeSmsConfig(Struct, ExIobExtCfg[size_t(d.Port)]));
        break;
      case 2915:
        if (Struct != 0) {
          QByteArray block;
          QString why;
          if (EncodeSwitchingConfig(OsvetlExtCfg[size_t(d.Port)], block, &why)) {
            StoreExtConf(block);
          } else {
            core::ShowError(why);
            flag = false;
            closeAtEnd = false;
          }
        }
        break;
      case 68:
        // Built when asked for. A block that did not decode is kept as it
        // came unless a table has been typed for the port; that table is
        // then written as a new block.
        if (flag && IecDecoded[size_t(d.Port)] && iec_->IEC[size_t(d.Port)].BlockRecords > MaxIecRecords) {
          // The page holds only the first records of this table: as shown,
          // the block is kept whole; changed, it is refused, not cut.
          if (!iec_->ShownTableChanged(d.Port)) {
            StoreExtConf(iec_->IEC[size_t(d.Port)].BlockData);
          } else {
            core::ShowError(
                Tr("The table holds %1 records, of which only the first %2 can be shown; changed, it "
                   "would lose the rest, so it is not stored. Cancel keeps it as it is.")
                    .arg(iec_->IEC[size_t(d.Port)].BlockRecords)
                    .arg(MaxIecRecords));
            flag = false;
            closeAtEnd = false;
          }
        } else if (flag && (IecDecoded[size_t(d.Port)] || iec_->HoldsTable(d.Port))) {
          // BuildIecBlock has no port argument and works on the page's current port, which may
          // still be another one.
          iec_->PortNr = d.Port;
          QByteArray block;
          if (iec_->BuildIecBlock(block)) {
            StoreExtConf(block);
          } else {
            flag = false;
            closeAtEnd = false;
          }
        }
        break;
      default:
        // Blocks without a decoder are kept as they came.
        if (!RawExtCfg[size_t(d.Port)].isEmpty()) StoreExtConf(RawExtCfg[size_t(d.Port)]);
        break;
    }
  }
  if (closeAtEnd) {
    // accept() is the one way out after a full store. Where something was refused it is not
    // reached, and the window stays open with the values as typed.
    PovolitZavreniOkna = true;
    accept();
  }
}

void TfExtKonfigProt::butZavritClick() {
  bool flag = true;
  SaveTreeToDbxml(flag);
}

// Watches the tree and the editors. In the tree it tracks whether a key is down, so that
// ShowNodeEditor leaves the focus there while the user walks with an arrow key. In the editors it
// commits on loss of focus and on Return and handles the two-step Esc.
bool TfExtKonfigProt::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Tree_) {
    // A key let go in the tree acts as a click on its node.
    if (event->type() == QEvent::KeyPress) {
      treeKeyDown_ = true;
    } else if (event->type() == QEvent::KeyRelease) {
      auto *key = static_cast<QKeyEvent *>(event);
      // A held key sends releases of its own through auto-repeat; only the real release ends the
      // walk and moves the focus to the editor.
      if (!key->isAutoRepeat()) {
        treeKeyDown_ = false;
        // Tab moves the focus on its press, so its release can arrive in a tree that has just been
        // entered. Taken as a click, it would send the focus straight on to the editor.
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) TreeClick();
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Once the focus is gone the release goes to another widget, and the flag would otherwise
      // stay set and keep the editors from getting the focus.
      treeKeyDown_ = false;
    }
    return QDialog::eventFilter(watched, event);
  }
  if (event->type() == QEvent::FocusOut) {
    // Also reached when the page changes or a message window opens, which is why commitEditor and
    // EditUInt8Exit have to stand repeated calls.
    commitEditor(watched);
  } else if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
      // The typed text has not been committed yet, so loading the node again brings the old value
      // back.
      if (ByloKeyDown) {
        // This Esc undoes the typing (and is taken here, so the window
        // stays); the next one closes the window.
        ShowNodeEditor();
        ByloKeyDown = false;
        return true;
      }
      return false;
    }
    ByloKeyDown = true;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Return commits and steps to the next field. The mark is cleared beforehand, so what is
      // read afterwards comes from this commit alone, and a refused value keeps the focus where it
      // is.
      keepEditorFocus_ = false;
      commitEditor(watched);
      if (!keepEditorFocus_) focusNextChild();
      keepEditorFocus_ = false;
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfExtKonfigProt::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

// A call that finds the flag unset does not close the window but sets the flag, so the next call
// does. QDialog also calls this for the window's close button. Cancel and a completed store set
// the flag beforehand and are not held up.
void TfExtKonfigProt::reject() {
  const bool allowed = PovolitZavreniOkna;
  PovolitZavreniOkna = true;
  if (allowed) QDialog::reject();
}

// --- protocol 61: the meter list

void TfExtKonfigProt::buildMeterPages(QWidget *t3, QWidget *t4, QWidget *t5) {
  // Builds a number field with its range and base. Some of these ranges are only a start:
  // ShowMeterPanel and ShowValuePage set them anew for the meter type on show.
  const auto edit = [](QWidget *parent, QStringView name, int lo, int hi, bool hex) {
    auto *e = core::Named<controls::TNumEdit>(parent, name);
    e->setMinValue(lo);
    e->setMaxValue(hi);
    e->setHex(hex);
    e->setAllowEmpty(false);
    return e;
  };
  const auto hLabel = [](QWidget *parent, QStringView name) {
    auto *l = core::Named<QLabel>(parent, name);
    l->setText(QStringLiteral("H"));
    return l;
  };
  // T3: the meter.
  labAdresa1_ = core::Named<QLabel>(t3, u"labAdresa1");
  labAdresa2_ = core::Named<QLabel>(t3, u"labAdresa2");
  labAdresa2_->setText(QStringLiteral("Address"));
  eAdresa1_ = edit(t3, u"eAdresa1", 0, 0xFFFF, false);
  eAdresa2_ = edit(t3, u"eAdresa2", 0, 0xFF, false);
  auto *labOfset = core::Named<QLabel>(t3, u"labOfset");
  labOfset->setText(QStringLiteral("Offset"));
  eOfset_ = edit(t3, u"eOfset", 0, 0xFFFF, true);
  labOfsetH_ = hLabel(t3, u"labOfsetH");
  groupCfg_ = core::Named<QGroupBox>(t3, u"GroupBox1");
  groupCfg_->setTitle(QStringLiteral("Additional configuration"));
  auto *g = new QGridLayout(groupCfg_);
  // Six rows are made because an HCALC meter has six values. ShowMeterPanel shows all six, only
  // the first for a water meter, or none.
  for (int i = 0; i < 6; ++i) {
    cfgLabels_[size_t(i)] = core::Named<QLabel>(groupCfg_, QStringLiteral("labCfg%1").arg(i + 1));
    cfgEdits_[size_t(i)] = edit(groupCfg_, QStringLiteral("NumEdit%1").arg(i + 1), 0, 0xFFFF, false);
    cfgH_[size_t(i)] = hLabel(groupCfg_, QStringLiteral("labCfgH%1").arg(i + 1));
    g->addWidget(cfgLabels_[size_t(i)], i, 0);
    g->addWidget(cfgEdits_[size_t(i)], i, 1);
    g->addWidget(cfgH_[size_t(i)], i, 2);
  }
  auto *grid = new QGridLayout;
  grid->addWidget(labAdresa1_, 0, 0);
  grid->addWidget(eAdresa1_, 0, 1);
  grid->addWidget(labAdresa2_, 1, 0);
  grid->addWidget(eAdresa2_, 1, 1);
  grid->addWidget(labOfset, 2, 0);
  grid->addWidget(eOfset_, 2, 1);
  grid->addWidget(labOfsetH_, 2, 2);
  auto *v3 = new QVBoxLayout(t3);
  v3->addLayout(grid);
  v3->addWidget(groupCfg_);
  v3->addStretch(1);
  // T4: group and address of a GRM meter.
  auto *labSkupina = core::Named<QLabel>(t4, u"labSkupina");
  labSkupina->setText(QStringLiteral("Group"));
  auto *labAdresa = core::Named<QLabel>(t4, u"labAdresa");
  labAdresa->setText(QStringLiteral("Address"));
  eSkupina_ = edit(t4, u"eSkupina", 0, 0xFF, false);
  eAdresa_ = edit(t4, u"eAdresa", 0, 0xFF, false);
  auto *g4 = new QGridLayout;
  g4->addWidget(labSkupina, 0, 0);
  g4->addWidget(eSkupina_, 0, 1);
  g4->addWidget(labAdresa, 1, 0);
  g4->addWidget(eAdresa_, 1, 1);
  auto *v4 = new QVBoxLayout(t4);
  v4->addLayout(g4);
  v4->addStretch(1);
  // A changed address clears the flag, so eSkupinaExit writes again after an earlier write had set
  // it.
  connect(eAdresa_, &controls::TNumEdit::OnChange, this, [this] { UzJeZapisDoStromu = false; });
  // T5: one value.
  Label10_ = core::Named<QLabel>(t5, u"Label10");
  NumEdit7_ = edit(t5, u"NumEdit7", 0, 0xFFFF, false);
  Label11_ = hLabel(t5, u"Label11");
  auto *h5 = new QHBoxLayout;
  h5->addWidget(NumEdit7_, 1);
  h5->addWidget(Label11_);
  auto *v5 = new QVBoxLayout(t5);
  v5->addWidget(Label10_);
  v5->addLayout(h5);
  v5->addStretch(1);
}

// Builds the subtree of one meter, with i as its shown number. The meter type goes into the Value
// of the nodes and the rest into their texts; EncodeMeterTree reads both back, so this method and
// that one have to agree on kinds and formats.
void TfExtKonfigProt::AddMeterNodes(QTreeWidgetItem *portNode, int port, int i, const TMeterRecord &r) {
  const TExtConfNodeData base{3, r.Type, port, 61, 0};
  const auto data = [&base](quint8 kind) {
    TExtConfNodeData d = base;
    d.Kind = kind;
    return d;
  };
  const QString sep = QStringLiteral(" : ");
  QTreeWidgetItem *meter = AddTreeNode(portNode, Tr("Meter ") + QString::number(i), base);
  meter->setData(0, RawRole, r.Raw);
  AddTreeNode(meter, Tr("Length of configuration : ") + QString::number(r.Length), data(22));
  AddTreeNode(meter, Tr("Meter type : ") + MeterTreeTypeName(r.Type), data(4));
  AddTreeNode(meter, Tr("Meter address : ") + MeterAddressText(r.Type, r.Address), data(5));
  QTreeWidgetItem *offset = AddTreeNode(meter, Tr("OffsetX : ") + MeterHexText(r.Offset), data(6));
  if (r.Type >= 1 && r.Type <= MeterTypeCount)
    offset->setToolTip(0, Tr("Default value : ") + MeterHexText(MeterTypeTable(r.Type).Offset));
  // A record of length 6 or less brought no configuration and gets no CFG nodes. ShowMeterPanel
  // sees that node 10 is missing and shows no rows for it.
  if (r.Length > 6 && r.Type == MeterHcalc) {
    QTreeWidgetItem *cfg = AddTreeNode(meter, QStringLiteral("CFG"), data(9));
    for (int k = 0; k < 6; ++k) {
      const quint16 v = r.Hcalc[size_t(k)];
      AddTreeNode(
          cfg, Tr(HcalcValueCaption(k)) + sep + (HcalcValueIsHex(k) ? MeterHexText(v) : QString::number(v)),
          data(quint8(10 + k)));
    }
    cfg->setExpanded(true);
  } else if (r.Length > 6 && r.Type == MeterWater) {
    QTreeWidgetItem *cfg = AddTreeNode(meter, QStringLiteral("CFG"), data(9));
    AddTreeNode(cfg, Tr("Counter state") + sep + WaterCounterText(r.Counter), data(10));
    cfg->setExpanded(true);
  }
  meter->setExpanded(true);
}

// Returns the node itself if it is a meter, otherwise the meter above it, or null for nodes that
// belong to no meter.
QTreeWidgetItem *TfExtKonfigProt::meterOf(QTreeWidgetItem *node) const {
  while (node && NodeData(node).Kind != 3) node = node->parent();
  return node;
}

bool TfExtKonfigProt::hasMeterNodes(QTreeWidgetItem *portNode) const {
  for (int i = 0; portNode && i < portNode->childCount(); ++i)
    if (NodeData(portNode->child(i)).Kind == 3) return true;
  return false;
}

// Finds a node of the given kind anywhere below the meter, as the CFG values lie one level deeper
// than the address.
QTreeWidgetItem *TfExtKonfigProt::meterChild(QTreeWidgetItem *meter, int kind) const {
  if (!meter) return nullptr;
  // The iterator walks the whole tree in order and does not stop at the end of the subtree. The
  // first node that belongs to another meter, or to none, ends the search, so a missing kind is
  // not taken from the next meter.
  QTreeWidgetItemIterator it(meter);
  for (++it; *it; ++it) {
    if (meterOf(*it) != meter) break;
    if (NodeData(*it).Kind == kind) return *it;
  }
  return nullptr;
}

void TfExtKonfigProt::UpdatePopupMenu() {
  // Both actions are hidden first, so each early return below leaves them hidden.
  MPridatMeric_->setVisible(false);
  MSmazMeric_->setVisible(false);
  QTreeWidgetItem *node = Tree_->currentItem();
  if (!node) return;
  const TExtConfNodeData d = NodeData(node);
  if (d.Port < 1 || d.Port > 3 || d.ProtID != 61) return;
  const int n = PocetMericu[size_t(d.Port)];
  // Also a port whose list was not decoded (structure byte 0) gets its
  // meters: the list is then written anew.
  if (d.Kind == 0 && n < MaxMetersPerPort) MPridatMeric_->setVisible(true);
  if (d.Kind == 3 && n >= 1) MSmazMeric_->setVisible(true);
}

void TfExtKonfigProt::SetMeterCountText(QTreeWidgetItem *node, int n) {
  if (node && node->text(0).contains(Tr("Number of meters : ")))
    node->setText(0, SetNodeValue(node->text(0), QString::number(n)));
}

// Adds a meter with default values at the end of the port's list. A type outside 1 to
// MeterTypeCount adds nothing, which lets MPridatMericClick pass on the selection unchecked. The
// limit is tested here as well as in the menu.
void TfExtKonfigProt::AddMeter(int type, int port) {
  if (type < 1 || type > MeterTypeCount || port < 1 || port > 3) return;
  QTreeWidgetItem *portNode = nullptr;
  for (int i = 0; i < Tree_->topLevelItemCount(); ++i)
    if (NodeData(Tree_->topLevelItem(i)).Port == port) portNode = Tree_->topLevelItem(i);
  if (!portNode || PocetMericu[size_t(port)] >= MaxMetersPerPort) return;
  // The raised count is also the new meter's number: with four meters present it becomes 5 and the
  // node is "Meter 5". This holds because meters are numbered without gaps, which RenumberMeters
  // restores after a delete.
  const int n = ++PocetMericu[size_t(port)];
  AddMeterNodes(portNode, port, n, DefaultMeterRecord(type));
  for (int i = 0; i < portNode->childCount(); ++i)
    if (NodeData(portNode->child(i)).Kind == 2) SetMeterCountText(portNode->child(i), n);
}

void TfExtKonfigProt::MPridatMericClick() {
  QTreeWidgetItem *node = Tree_->currentItem();
  if (!node) return;
  const int port = NodeData(node).Port;
  AddMeter(SelectMeterType(), port);
}

// Works from the meter node or any node below it. The count goes down first, then the meter is
// deleted, the others are renumbered and the editor is loaded for the node that is now current.
void TfExtKonfigProt::MSmazMericClick() {
  QTreeWidgetItem *meter = meterOf(Tree_->currentItem());
  if (!meter) return;
  const int port = NodeData(meter).Port;
  QTreeWidgetItem *portNode = portNodeOf(meter);
  if (port < 1 || port > 3 || !portNode || PocetMericu[size_t(port)] < 1) return;
  const int n = --PocetMericu[size_t(port)];
  for (int i = 0; i < portNode->childCount(); ++i)
    if (NodeData(portNode->child(i)).Kind == 2) SetMeterCountText(portNode->child(i), n);
  // Must come before the delete: removing the current node can move the selection and run
  // TreeClick, which would otherwise commit a field into the node being destroyed.
  if (edited_ && meterOf(edited_) == meter) edited_ = nullptr;
  delete meter;
  RenumberMeters(port);
  ShowNodeEditor();
}

// Numbers the port's meters from 1 in tree order, which is also the order in which EncodeMeterTree
// writes them.
void TfExtKonfigProt::RenumberMeters(int port) {
  int n = 0;
  QTreeWidgetItemIterator it(Tree_);
  for (; *it; ++it) {
    const TExtConfNodeData d = NodeData(*it);
    if (d.Kind == 3 && d.Port == port && d.ProtID == 61)
      (*it)->setText(0, Tr("Meter ") + QString::number(++n));
  }
}

// Fills the meter page from the texts of the meter's child nodes. For a GRM meter the first field
// becomes the group and the second the address, so 773 shows as 3 and 5; for other types the first
// field takes the whole address and the second is hidden.
void TfExtKonfigProt::ShowMeterPanel(QTreeWidgetItem *meter) {
  const int type = NodeData(meter).Value;
  const auto value = [&](int kind) {
    QTreeWidgetItem *n = meterChild(meter, kind);
    return n ? NodeValue(n->text(0)) : QString();
  };
  const quint16 address = ParseMeterAddress(value(5), type);
  const bool grm = IsGrmMeter(type);
  labAdresa1_->setText(grm ? QStringLiteral("Group") : QStringLiteral("Address"));
  labAdresa2_->setVisible(grm);
  eAdresa2_->setVisible(grm);
  eAdresa1_->setMaxValue(grm ? 0xFF : 0xFFFF);
  eAdresa1_->setValue(grm ? address >> 8 : address);
  eAdresa2_->setValue(address & 0xFF);
  eOfset_->setValue(int(MeterHexValue(value(6)) & 0xFFFF));
  // A record read without its configuration has no nodes to take the
  // rows' values: no rows then, rather than rows whose typing is dropped.
  const bool hasCfg = meterChild(meter, 10) != nullptr;
  const int shown = !hasCfg ? 0 : type == MeterHcalc ? 6 : type == MeterWater ? 1 : 0;
  groupCfg_->setVisible(shown > 0);
  for (int i = 0; i < 6; ++i) {
    const bool on = i < shown;
    controls::TNumEdit *e = cfgEdits_[size_t(i)];
    const bool hex = type == MeterHcalc && HcalcValueIsHex(i);
    cfgLabels_[size_t(i)]->setVisible(on);
    e->setVisible(on);
    cfgH_[size_t(i)]->setVisible(on && hex);
    if (!on) continue;
    if (type == MeterWater) {
      cfgLabels_[size_t(i)]->setText(Tr("Counter state"));
      // The same first row serves a water counter over the full 32-bit range and an HCALC value
      // from 0 to 65535, so range and base are set on every showing, before the value.
      e->setMinValue(std::numeric_limits<int>::min());
      e->setMaxValue(std::numeric_limits<int>::max());
      e->setHex(false);
      e->setValue(qint32(MeterDecimalValue(value(10))));
    } else {
      cfgLabels_[size_t(i)]->setText(Tr(HcalcValueCaption(i)));
      e->setMinValue(0);
      e->setMaxValue(0xFFFF);
      e->setHex(hex);
      const QString t = value(10 + i);
      e->setValue(int(hex ? MeterHexValue(t) : MeterDecimalValue(t)) & 0xFFFF);
    }
  }
}

// Sets up the single value page. A wide value uses the whole signed 32-bit range, and an unsigned
// 4294967295 becomes -1; other values have the range 0 to 65535. The "H" mark is shown for hex
// values.
void TfExtKonfigProt::ShowValuePage(const QString &caption, bool hex, qint64 value, bool wide) {
  PageControl1_->setCurrentIndex(4);
  Label10_->setText(caption);
  Label11_->setVisible(hex);
  NumEdit7_->setHex(hex);
  NumEdit7_->setMinValue(wide ? std::numeric_limits<int>::min() : 0);
  NumEdit7_->setMaxValue(wide ? std::numeric_limits<int>::max() : 0xFFFF);
  NumEdit7_->setValue(int(wide ? qint32(quint32(value)) : value));
}

// Writes the whole meter page back, not just the field that was left, each value to its own child
// node. It acts only while the meter node itself is edited, since only then does the page hold
// that meter's values.
void TfExtKonfigProt::eAdresa1Exit() {
  ByloKeyDown = false;
  QTreeWidgetItem *meter = meterOf(edited_);
  if (!meter || meter != edited_) return;
  const int type = NodeData(meter).Value;
  // An emptied field is no value 0: its node keeps the value it holds.
  auto empty = [](const controls::TNumEdit *e) { return e->text().trimmed().isEmpty(); };
  QTreeWidgetItem *addressNode = meterChild(meter, 5);
  // A GRM address needs both fields. If one is empty, neither is used, as a half address would
  // change the other half too.
  if (addressNode && (empty(eAdresa1_) || (IsGrmMeter(type) && empty(eAdresa2_)))) addressNode = nullptr;
  if (QTreeWidgetItem *n = addressNode) {
    // Joins the halves again: group 3 and address 5 give 3 * 256 + 5 = 773.
    const quint16 address = IsGrmMeter(type) ? quint16(eAdresa1_->Value() * 256 + eAdresa2_->Value())
                                             : quint16(eAdresa1_->Value());
    n->setText(0, SetNodeValue(n->text(0), MeterAddressText(type, address)));
  }
  if (QTreeWidgetItem *n = meterChild(meter, 6); n && !empty(eOfset_))
    n->setText(0, SetNodeValue(n->text(0), MeterHexText(quint16(eOfset_->Value()))));
  const int shown = type == MeterHcalc ? 6 : type == MeterWater ? 1 : 0;
  for (int i = 0; i < shown; ++i) {
    QTreeWidgetItem *n = meterChild(meter, 10 + i);
    // A record read without its configuration has no such node, so its row is passed over.
    if (!n || empty(cfgEdits_[size_t(i)])) continue;
    const int v = cfgEdits_[size_t(i)]->Value();
    const QString text =
        type == MeterHcalc && HcalcValueIsHex(i) ? MeterHexText(quint16(v)) : QString::number(v);
    n->setText(0, SetNodeValue(n->text(0), text));
  }
}

// Returns the first visible empty field of the shown meter page with its caption, or null. Hidden
// fields are skipped because they do not belong to the current meter type. Labels that are not
// kept as members are found by their object names, so those names must stay as they are.
controls::TNumEdit *TfExtKonfigProt::emptiedMeterField(QString &caption) const {
  std::vector<std::pair<controls::TNumEdit *, const QLabel *>> fields;
  const auto label = [this](QStringView name) { return findChild<QLabel *>(name.toString()); };
  switch (PageControl1_->currentIndex()) {
    case 2:
      fields = {{eAdresa1_, labAdresa1_}, {eAdresa2_, labAdresa2_}, {eOfset_, label(u"labOfset")}};
      for (size_t i = 0; i < cfgEdits_.size(); ++i) fields.emplace_back(cfgEdits_[i], cfgLabels_[i]);
      break;
    case 3:
      fields = {{eSkupina_, label(u"labSkupina")}, {eAdresa_, label(u"labAdresa")}};
      break;
    case 4:
      fields = {{NumEdit7_, Label10_}};
      break;
    default:
      return nullptr;
  }
  for (const auto &[edit, caption_] : fields)
    if (edit->isVisible() && edit->text().trimmed().isEmpty()) {
      // The value page's captions may end in a colon: "Meter address : " is cut to "Meter address"
      // for the message.
      caption = caption_ ? caption_->text().remove(u':').trimmed() : QString();
      return edit;
    }
  return nullptr;
}

// Writes group and address as "3-5". An empty field keeps the old text and leaves the flag unset,
// so a later exit can still write.
void TfExtKonfigProt::eSkupinaExit() {
  if (UzJeZapisDoStromu || !edited_) return;
  if (eSkupina_->text().trimmed().isEmpty() || eAdresa_->text().trimmed().isEmpty()) return;
  const int a = eAdresa_->Value();
  edited_->setText(
      0, SetNodeValue(edited_->text(0),
                      QStringLiteral("%1-%2").arg((eSkupina_->Value() + a / 256) % 256).arg(a % 256)));
  UzJeZapisDoStromu = true;
}

// Writes the single value in the form its kind needs. The offset and the HCALC values of kinds 10,
// 12 and 14 are hex, the water counter is a signed decimal, and the rest are decimals cut to 16
// bits. An emptied field leaves the node's text alone.
void TfExtKonfigProt::NumEdit7Exit() {
  UzJeZapisDoStromu = true;
  if (!edited_ || NumEdit7_->text().trimmed().isEmpty()) return;
  const TExtConfNodeData d = NodeData(edited_);
  const int type = NodeData(meterOf(edited_)).Value;
  const qint32 v = NumEdit7_->Value();
  QString text = QString::number(quint16(v));
  if (d.Kind == 6 || (type == MeterHcalc && (d.Kind == 10 || d.Kind == 12 || d.Kind == 14)))
    text = MeterHexText(quint16(v));
  else if (d.Kind == 10 && type == MeterWater)
    text = QString::number(v);
  edited_->setText(0, SetNodeValue(edited_->text(0), text));
}

// Builds the meter list from the tree alone, reading type, address, offset and configuration from
// the nodes and adding the raw bytes kept on the meter. Children of the port that are not meters
// are skipped. The port's count is set from the nodes found, even if the encoding then fails.
bool TfExtKonfigProt::EncodeMeterTree(QTreeWidgetItem *portNode, QByteArray &block, QString *error) {
  const int port = NodeData(portNode).Port;
  QList<TMeterRecord> meters;
  for (int i = 0; i < portNode->childCount(); ++i) {
    QTreeWidgetItem *meter = portNode->child(i);
    if (NodeData(meter).Kind != 3) continue;
    TMeterRecord r;
    r.Raw = meter->data(0, RawRole).toByteArray();
    r.Type = quint16(NodeData(meter).Value);
    const auto value = [&](int kind) {
      QTreeWidgetItem *n = meterChild(meter, kind);
      return n ? NodeValue(n->text(0)) : QString();
    };
    r.Address = ParseMeterAddress(value(5), r.Type);
    r.Offset = quint16(MeterHexValue(value(6)));
    if (r.Type == MeterHcalc)
      for (int k = 0; k < 6; ++k)
        r.Hcalc[size_t(k)] =
            quint16(HcalcValueIsHex(k) ? MeterHexValue(value(10 + k)) : MeterDecimalValue(value(10 + k)));
    if (r.Type == MeterWater) r.Counter = quint32(MeterDecimalValue(value(10)));
    meters << r;
  }
  // The count the port shows is the number of meter nodes.
  if (port >= 1 && port <= 3) PocetMericu[size_t(port)] = int(meters.size());
  return EncodeMeterBlock(meters, block, error);
}

// Loads the configuration of one port and lets the user edit it, or without a window fetches and
// stores it in one go. A block already in the database is used; otherwise it is read from the
// station.
void OpenExtConfig(int port, network::TDBXML &db, bool showWindow) {
  core::WaitAborted = false;
  core::StopRequest = false;  // a stop left by an earlier function does not end this read
  TfExtKonfigProt w;
  w.ZobrazOkno = showWindow;
  if (!w.InitFromDbxml(db)) {
    core::ShowError(core::TranslateText(QStringLiteral("The station's module type is not known.")));
    return;
  }
  w.Transfer.PortNr = quint8(port);
  QString stored;
  if (db.GetExtConf(port, true, false, stored)) {
    quint16 id = 0;
    db.GetProtoId(port, w.Transfer.NrCom, w.Transfer.NrEvp, id);
    w.Transfer.ProtID = id;
    // Decoded from a buffer of its own: no limit of the link's packet record.
    w.DecodeAnswer({TExtConfEntry{quint8(port), id, HexToConfigBytes(stored)}});
    w.ShowMeModal = true;
  } else {
    // With this kind of addressing the user is asked first, because the configuration can be read
    // but not sent back the same way. Refusing leaves the database untouched.
    if (core::Settings.DruhAdresovani == core::Uni &&
        !core::ShowWaitDlgModal(
            QString(),
            Tr("Data of external configuration can be received via SNA. But transmiting is "
               "impossible the same way. Continue?"),
            Tr("Yes"), 0, nullptr, nullptr, Tr("No")))
      return;
    // The callbacks hold references to the local window. They are set before the timer starts the
    // read, and WaitDone is called here while the window still exists.
    w.Transfer.OnAnswer = [&w](const QList<TExtConfEntry> &entries) { w.DecodeAnswer(entries); };
    w.Transfer.OnIecBlockData = [&w, port] {
      return port >= 1 && port <= 3 ? w.IecPage()->IEC[size_t(port)].BlockData : QByteArray();
    };
    w.Transfer.RdTimer.start();
    w.Transfer.WaitDone();
    w.ShowMeModal = w.Transfer.ConfigRes;
  }
  if (!w.ShowMeModal) return;  // the read failed: nothing shown, nothing stored
  if (showWindow) {
    // This first store runs with flag false, so it neither checks fields nor closes anything, and
    // the data just read is in the database even if the user cancels the window. Empty IEC tables
    // are prepared only after it.
    bool flag = false;
    w.SaveTreeToDbxml(flag);
    w.PrepareUndecodedIecPorts();
    core::RunForm(w);
  } else {
    // Goes through the Ok path with flag true, so IEC blocks are built as well. The field checks
    // are skipped because the window is not visible.
    w.butZavritClick();
  }
}

void InstallExtConfigWindows() {
  // The parameter window reaches this code only through these hooks, so they have to be installed
  // before it uses them. Opening and fetching share OpenExtConfig and differ only in whether the
  // window is shown.
  params::TExtConfigHooks hooks;
  hooks.OpenExtConfig = [](int port, network::TDBXML &db) { OpenExtConfig(port, db, true); };
  hooks.FetchExtConfig = [](int port, network::TDBXML &db) { OpenExtConfig(port, db, false); };
  // The new protocol's default block in place of the old one.
  hooks.ResetExtConfigProtocol = [](network::TDBXML &db, int port) {
    WritePortExtConfToDbxml(db, true, true, port);
  };
  hooks.UpdateExtConfigAddresses = [](network::TDBXML &db) { WriteAddressesToDbxml(db, true); };
  params::SetExtConfigHooks(hooks);
}

}  // namespace extconf
