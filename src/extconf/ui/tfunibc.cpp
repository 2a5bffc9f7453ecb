/*
 * Edits one configuration block as a tree of instances and their parameters, with an editor page
 * that suits the selected value's format. Prepare copies the block and loads it into list_, whose
 * names and values lie in parallel lists; BuildTree makes nodes that point into them by index.
 * StoreEditorValue checks what was typed and puts it into both node and list, and it has to run
 * before the current node changes or the list is written out. Adding or erasing entries shifts the
 * indexes, so the tree is rebuilt each time. The caller's block is replaced after Ok, or after an
 * import even when the window is cancelled.
 */
#include "extconf/ui/tfunibc.h"

#include <QContextMenuEvent>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

#include "controls/ui/keychar.h"
#include "controls/ui/tnumedit.h"
#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/listhighlight.h"
#include "extconf/bcfile.h"
#include "extconf/ui/tfopenvpn.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"

namespace extconf {

namespace {
// DescRole holds a parameter's number in the parameter file, counted from 1, so an unset role,
// read as 0, means no description. IndexRole is the position in list_, counted from 0, with -1 for
// a node without a value.
constexpr int DescRole = Qt::UserRole, InstanceRole = Qt::UserRole + 1, IndexRole = Qt::UserRole + 2;

// "label : value" at the first ":".
void SplitNodeText(const QString &text, QString &label, QString &value) {
  // Later colons stay in the value: "Time : 12:30" gives "Time" and "12:30". A label must
  // therefore hold no colon itself. Blanks at both ends of either part are dropped.
  const qsizetype at = text.indexOf(u':');
  label = (at < 0 ? text : text.left(at)).trimmed();
  value = at < 0 ? QString() : text.mid(at + 1).trimmed();
}

// The value fits the field the description gives it in the block.
bool FitsField(const params::TEditPar &p, const QString &value) {
  if (p.Format == params::zCharStr) {
    // Length is counted in bytes of the 8-bit code page in which the block keeps text. For a text
    // with its own length field, one length byte allows up to 255: 256 shifted right by 8 leaves 1
    // and is refused. Widths of 8 bytes or more skip the test, since shifting a 64-bit number by
    // 64 is undefined.
    const qsizetype n = core::ToCp1250(value).size();
    if (p.Delka != 0) return n <= p.Delka;
    // A text of its own length: the length must fit the bytes it is kept in.
    return p.BcItemLenChrs < 1 || p.BcItemLenChrs >= 8 || (quint64(n) >> (8 * p.BcItemLenChrs)) == 0;
  }
  // The block puts its initial value in place of a code it cannot read:
  // right for a file, but a typed one is to be put right.
  quint32 code = 0;
  if (p.Format == params::zDLMS && !core::DlmsTextToLong(value, code)) return false;
  // A trial conversion with the same description: the bytes are thrown away and just its success
  // counts.
  core::TArrayOfByte bytes;
  return params::BcTextToBytes(value, p, p.Delka, true, bytes);
}

// The message of a write-back that refused the named entries.
QString RefusedText(const QStringList &refused) {
  return refused.isEmpty()
             ? QStringLiteral("ErrBC")
             : core::Tr("Value out of range") + QStringLiteral(": ") + refused.join(QStringLiteral(", "));
}

// Position of the node in the tree as shown, from 0 at the top.
int RowOf(QTreeWidget *tree, QTreeWidgetItem *node) {
  // Counts nodes from the top, parents before their children, including those in closed branches.
  // The node is compared as a pointer and not read, so asking about one that has since been
  // deleted is allowed; it gives -1.
  int row = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it, ++row)
    if (*it == node) return row;
  return -1;
}
// The reverse of RowOf. A negative row or one past the last node gives null.
QTreeWidgetItem *NodeAtRow(QTreeWidget *tree, int row) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it, --row)
    if (row == 0) return *it;
  return nullptr;
}
}  // namespace

TfUniBc::TfUniBc(QWidget *parent)
    : QDialog(parent),
      Tree_(core::Named<QTreeWidget>(this, u"Tree")),
      PageControl1_(core::Named<QStackedWidget>(this, u"PageControl1")),
      Label1_(nullptr),
      labHex_(nullptr),
      LabCharStr_(nullptr),
      labDLMS_(nullptr),
      butZavrit_(core::Named<QPushButton>(this, u"butZavrit")),
      butZrusit_(core::Named<QPushButton>(this, u"butZrusit")),
      butExport_(core::Named<QPushButton>(this, u"butExport")),
      butImport_(core::Named<QPushButton>(this, u"butImport")),
      popmenu_(new QMenu(this)) {
  setObjectName(QStringLiteral("fUniBc"));
  setWindowTitle(QStringLiteral("Configuration"));
  popmenu_->setObjectName(QStringLiteral("popmenu"));
  Tree_->setHeaderHidden(true);
  // Focus is usually in the editor, not in the tree, so the current row must stay recognisable
  // without it.
  core::KeepCurrentRowHighlighted(Tree_);  // the editor and its buttons act on the current node
  Tree_->setContextMenuPolicy(Qt::DefaultContextMenu);
  // Key events reach the tree itself, while mouse and context menu events reach its viewport;
  // eventFilter needs both.
  Tree_->installEventFilter(this);
  Tree_->viewport()->installEventFilter(this);
  const auto page = [this](const char *name) {
    auto *p = core::Named<QWidget>(PageControl1_, QString::fromLatin1(name));
    PageControl1_->addWidget(p);
    return p;
  };
  // The order of the pages matters, as other methods use their numbers: 0 is blank, 1 a number, 2
  // a text, 3 a DLMS code or a float.
  page("T1");
  QWidget *t2 = page("T2");
  Label1_ = core::Named<QLabel>(t2, u"Label1");
  NumEdit1_ = core::Named<controls::TNumEdit>(t2, u"NumEdit1");
  // The block's own field width bounds the value (checked when it is
  // stored), and a field may be wider than 32 bits: only the keys are
  // filtered here.
  NumEdit1_->setValidator(nullptr);
  labHex_ = core::Named<QLabel>(t2, u"labHex");
  labHex_->setText(QStringLiteral("H"));
  QWidget *t3 = page("T3");
  LabCharStr_ = core::Named<QLabel>(t3, u"LabCharStr");
  EditCharStr_ = core::Named<QLineEdit>(t3, u"EditCharStr");
  controls::KeepToCodePage(EditCharStr_);  // the block keeps 8-bit text
  QWidget *t4 = page("T4");
  labDLMS_ = core::Named<QLabel>(t4, u"labDLMS");
  EditDLMS_ = core::Named<QLineEdit>(t4, u"EditDLMS");
  const auto lay = [](QWidget *p, QLabel *l, QLineEdit *e, QLabel *after = nullptr) {
    auto *v = new QVBoxLayout(p);
    v->addWidget(l);
    auto *h = new QHBoxLayout;
    h->addWidget(e, 1);
    if (after) h->addWidget(after);
    v->addLayout(h);
    v->addStretch(1);
  };
  lay(t2, Label1_, NumEdit1_, labHex_);
  lay(t3, LabCharStr_, EditCharStr_);
  lay(t4, labDLMS_, EditDLMS_);
  for (QLineEdit *e : {static_cast<QLineEdit *>(NumEdit1_), EditCharStr_, EditDLMS_})
    e->installEventFilter(this);
  butZavrit_->setText(QStringLiteral("&Ok"));
  butZrusit_->setText(QStringLiteral("Cancel"));
  // accept is virtual, so the button runs this class's version, with its checks, although
  // QDialog's is named here.
  connect(butZavrit_, &QPushButton::clicked, this, &QDialog::accept);
  connect(butZrusit_, &QPushButton::clicked, this, &QDialog::reject);
  // At this moment the editor still shows the old node, so its value is stored under that node
  // before the new one is loaded.
  connect(Tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *, QTreeWidgetItem *old) {
    if (old && !StoreEditorValue(old)) {
      // The refused value stays in its editor, on its node; once the click
      // that moved away has been handled, its selection goes back too.
      const auto back = [this, old] {
        // By the time the delayed call runs, a rebuild may have deleted the old node, so it is
        // looked up before use.
        if (RowOf(Tree_, old) < 0) return;
        // Without the blocker, going back would raise this same signal and try to store the
        // refused value again.
        const QSignalBlocker blocker(Tree_);
        Tree_->setCurrentItem(old);
        FocusEditor();
      };
      back();
      QTimer::singleShot(0, this, back);
      return;
    }
    ShowNodeEditor();
  });
  auto *body = new QHBoxLayout;
  body->addWidget(Tree_, 3);
  body->addWidget(PageControl1_, 2);
  butExport_->setText(QStringLiteral("&Export"));
  butImport_->setText(QStringLiteral("Im&port"));
  connect(butExport_, &QPushButton::clicked, this, &TfUniBc::butExportClick);
  connect(butImport_, &QPushButton::clicked, this, &TfUniBc::butImportClick);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(butExport_);
  buttons->addWidget(butImport_);
  buttons->addStretch(1);
  buttons->addWidget(butZavrit_);
  buttons->addWidget(butZrusit_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  resize(720, 480);
  core::FormBuilt(this);
}

// Must run before the window is shown. The form works on its own copy, so the caller's block stays
// as it was until the result is fetched.
void TfUniBc::Prepare(const params::TStanConfData &block, int mpfIx) {
  block_ = block;
  mpfIx_ = mpfIx;
  list_.LoadBcParams(block, mpfIx);
  BuildTree();
  ShowNodeEditor();
}

const params::TEditPar *TfUniBc::descOf(QTreeWidgetItem *node) const {
  return node ? descOfNumber(node->data(0, DescRole).toInt()) : nullptr;
}

// Numbers count from 1. 0, a number past the end or a missing parameter file gives null, which
// callers take as a node without a description.
const params::TEditPar *TfUniBc::descOfNumber(int k) const {
  const params::TSeznamParametru *file = params::ParamFile(mpfIx_);
  return file && k >= 1 && k <= file->Par.size() ? &file->Par[k - 1] : nullptr;
}

void TfUniBc::BuildTree() {
  // Clearing the tree changes its current item. Unblocked, that would try to store the editor's
  // text into a node being removed. After this call, node pointers obtained earlier are no longer
  // valid.
  const QSignalBlocker block(Tree_);
  Tree_->clear();
  previous_ = nullptr;
  // The low byte is the port: an id of 0x0203 belongs to port 3.
  const int port = block_.BcSubsId() & 0xFF;
  if (port == 0) return;  // the basic part's block: no tree
  auto *root = new QTreeWidgetItem(Tree_, {QStringLiteral("Port %1").arg(port)});
  // Set explicitly, since an unset role would read as 0, which is a real position in the list.
  root->setData(0, IndexRole, -1);
  QString path, protocol;
  params::FindPortProtocolFile(port, path, protocol);
  (new QTreeWidgetItem(root, {QStringLiteral("Name of protocol : ") + protocol}))->setData(0, IndexRole, -1);
  const params::TSeznamParametru *file = params::ParamFile(mpfIx_);
  // Finds the first structure of this block type and, after it in the file, the parameters that
  // refer to it. A member standing before its structure would not be picked up.
  int structK = 0;
  QList<int> members;
  for (int k = 1; file && k <= file->Par.size(); ++k) {
    const params::TEditPar &p = file->Par[k - 1];
    if (p.BcType != block_.BcType()) continue;
    if (structK == 0 && p.StructNode > 0)
      structK = k;
    else if (structK > 0 && p.StructNode == 0 && p.StructRef == file->Par[structK - 1].StructNode)
      members << k;
  }
  if (structK > 0) {
    QTreeWidgetItem *instanceNode = nullptr;
    int lastInstance = -1;
    for (int i = 0; i < list_.JmenoBc.size(); ++i) {
      const TBcParamName n = SplitBcParamName(list_.JmenoBc[i]);
      // An entry belongs to the member whose name, followed by an underscore, starts the entry's
      // name: member Ab takes Ab_1 but not Abc_1. If several fit, the last in file order is used;
      // an entry with no member gets no node.
      int member = 0;
      for (int k : std::as_const(members))
        if (list_.JmenoBc[i].startsWith(file->Par[k - 1].JmenoPar + u'_')) member = k;
      if (member == 0) continue;
      // A new branch starts whenever the instance number changes, so the entries of one instance
      // must lie together in the list; otherwise it would appear as two branches.
      if (n.Instance != lastInstance || !instanceNode) {
        lastInstance = n.Instance;
        instanceNode =
            new QTreeWidgetItem(root, {file->Par[structK - 1].Popis + u' ' + QString::number(n.Instance)});
        instanceNode->setData(0, DescRole, structK);
        instanceNode->setData(0, InstanceRole, n.Instance);
        instanceNode->setData(0, IndexRole, -1);
      }
      const params::TEditPar &m = file->Par[member - 1];
      auto *node = new QTreeWidgetItem(
          instanceNode, {m.Popis + (n.Order > 0 ? u' ' + QString::number(n.Order) : QString()) +
                         QStringLiteral(" : ") + list_.HodnotaBc[i]});
      node->setData(0, DescRole, member);
      node->setData(0, InstanceRole, n.Instance);
      // This is the position in list_, not a count of nodes, because entries without a member are
      // skipped. StoreEditorValue writes back through it.
      node->setData(0, IndexRole, i);
    }
  }
  Tree_->expandAll();
}

// Loads the current node's value into the page for its format. With no current node, or with a
// structure or heading node, the blank page is shown, which also tells StoreEditorValue that there
// is nothing to store.
void TfUniBc::ShowNodeEditor() {
  QTreeWidgetItem *node = Tree_->currentItem();
  const params::TEditPar *p = descOf(node);
  if (!p || p->StructNode != 0 || node->data(0, IndexRole).toInt() < 0) {
    PageControl1_->setCurrentIndex(0);
    return;
  }
  QString label, value;
  SplitNodeText(node->text(0), label, value);
  QLineEdit *edit = nullptr;
  hex_ = false;
  switch (p->Format) {
    case params::zH:
      hex_ = true;
      // The trailing H is shown by a label beside the field instead. StoreEditorValue puts it
      // back, so "1AH" is edited as "1A" and stored as "1AH".
      if (value.endsWith(u'H', Qt::CaseInsensitive)) value.chop(1);
      [[fallthrough]];
    case params::zD:
      PageControl1_->setCurrentIndex(1);
      Label1_->setText(label);
      labHex_->setVisible(hex_);
      NumEdit1_->clear();  // switching the mode would convert the old text
      NumEdit1_->setHex(hex_);
      edit = NumEdit1_;
      break;
    case params::zCharStr:
      PageControl1_->setCurrentIndex(2);
      LabCharStr_->setText(label);
      edit = EditCharStr_;
      break;
    case params::zDLMS:
    case params::zFloat:
      PageControl1_->setCurrentIndex(3);
      labDLMS_->setText(label);
      if (p->Format == params::zFloat) {
        // Standard notation admits 1.5 but no exponent such as 1e3, with up to four decimals.
        auto *v = new QDoubleValidator(-std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::max(), 4, EditDLMS_);
        v->setNotation(QDoubleValidator::StandardNotation);
        v->setLocale(QLocale::c());  // the block reads a decimal point
        EditDLMS_->setValidator(v);
      } else {
        // Floats and DLMS codes share this field, so the number filter left by a float must be
        // removed before a code can be typed.
        EditDLMS_->setValidator(nullptr);
      }
      edit = EditDLMS_;
      break;
    default:
      PageControl1_->setCurrentIndex(0);
      return;
  }
  edit->setText(value);
  edit->selectAll();
}

// Returns false just when the value was refused, and callers must then stay on the node. True also
// covers having nothing to store. The node passed must be the one the editor currently shows, as
// its text is taken from whichever page is open.
bool TfUniBc::StoreEditorValue(QTreeWidgetItem *node) {
  if (!node) return true;
  const int index = node->data(0, IndexRole).toInt();
  const int page = PageControl1_->currentIndex();
  const params::TEditPar *p = descOf(node);
  if (index < 0 || index >= list_.HodnotaBc.size() || page == 0 || !p) return true;
  QString value = page == 1   ? NumEdit1_->text() + (hex_ ? QStringLiteral("H") : QString())
                  : page == 2 ? EditCharStr_->text()
                              : EditDLMS_->text();
  QString label, old;
  SplitNodeText(node->text(0), label, old);
  // An emptied number would be written as the parameter's initial value.
  if (page == 1 && !controls::NoNumEditEmpty({{NumEdit1_, label}})) return false;
  if (!FitsField(*p, value)) {
    core::ShowError(core::Tr("Value out of range") + QStringLiteral(": ") + label + QStringLiteral(" : ") +
                    value);
    FocusEditor();  // to be put right where it was typed
    return false;
  }
  // Both copies change together: ShowNodeEditor reads the node's text, while WriteBack works from
  // the list.
  node->setText(0, label + QStringLiteral(" : ") + value);
  list_.HodnotaBc[index] = value;
  return true;
}

void TfUniBc::FocusEditor() {
  // Each editor page holds a single line edit, so the first one found is the right one. The blank
  // page has none, and the keyboard goes to the tree.
  QLineEdit *edit =
      PageControl1_->currentIndex() == 0 ? nullptr : PageControl1_->currentWidget()->findChild<QLineEdit *>();
  if (edit)
    edit->setFocus();
  else
    Tree_->setFocus();
}

void TfUniBc::accept() {
  // However the window is confirmed, the values it ends with are checked.
  if (!StoreEditorValue(Tree_->currentItem())) return;
  // WriteBack works on a copy, so if it refuses an entry, block_ and result_ stay unchanged and
  // the user can correct the value and press Ok again.
  params::TStanConfData out = block_;
  QStringList refused;
  if (!list_.WriteBack(out, mpfIx_, &refused)) {
    // Nothing is kept of a block that would lose values: the window stays.
    core::ShowError(RefusedText(refused));
    return;
  }
  result_ = out;
  QDialog::accept();
}

bool TfUniBc::eventFilter(QObject *watched, QEvent *event) {
  const bool editor = watched == NumEdit1_ || watched == EditCharStr_ || watched == EditDLMS_;
  if (event->type() == QEvent::KeyPress && editor) {
    auto *key = static_cast<QKeyEvent *>(event);
    QTreeWidgetItem *node = Tree_->currentItem();
    // Enter stores the value and stays in the field. The event is consumed even after a refusal,
    // or the dialog could treat the key as its Ok.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      StoreEditorValue(node);
      return true;
    }
    // Up and Down leave the field for the neighbouring node, but not with a refused value. At the
    // first or last node there is no neighbour and the key is simply swallowed.
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && node) {
      if (!StoreEditorValue(node)) return true;
      if (QTreeWidgetItem *next = key->key() == Qt::Key_Up ? Tree_->itemAbove(node) : Tree_->itemBelow(node))
        select(next);
      return true;
    }
  }
  // Enter in the tree is a key like any other there (its release hands over
  // to the node's editor), not the window's Ok.
  if (event->type() == QEvent::KeyPress && watched == Tree_) {
    const int k = static_cast<QKeyEvent *>(event)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) return true;
  }
  // A click or a key let go in the tree hands the keyboard to the node's
  // editor (Tab still moves on).
  if (event->type() == QEvent::KeyRelease && watched == Tree_) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (!key->isAutoRepeat() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) FocusEditor();
  }
  // Acts on the release because the press has already moved the current node by then. The event
  // still goes on to the tree's own handling.
  if (event->type() == QEvent::MouseButtonRelease && watched == Tree_->viewport() &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
    FocusEditor();
  if (event->type() == QEvent::ContextMenu && watched == Tree_->viewport()) {
    auto *menuEvent = static_cast<QContextMenuEvent *>(event);
    // The position is relative to the viewport, as itemAt expects. The node is selected first, so
    // that the menu belongs to the highlighted row.
    QTreeWidgetItem *node = Tree_->itemAt(menuEvent->pos());
    if (node) select(node);
    BuildPopupMenu(node)->popup(menuEvent->globalPos());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfUniBc::select(QTreeWidgetItem *node) {
  Tree_->setCurrentItem(node);
  // If the old node's value was refused, the change handler has already moved the selection back
  // and focused that editor, so nothing more is done here.
  if (Tree_->currentItem() == node) FocusEditor();
}

// Offers what fits the node: a heading can add an instance, a structure node can add parameters or
// be erased, and a value can be erased if its BcItemNr is 0. The actions keep the node's pointer,
// so a menu is good until the next rebuild of the tree.
QMenu *TfUniBc::BuildPopupMenu(QTreeWidgetItem *node) {
  popmenu_->clear();
  if (!node) return popmenu_;
  const auto add = [this, node](const QString &text, int action, int member = 0) {
    QAction *a = popmenu_->addAction(text);
    connect(a, &QAction::triggered, this, [this, action, node, member] { AkceMenu(action, node, member); });
  };
  const params::TEditPar *p = descOf(node);
  const int index = node->data(0, IndexRole).toInt();
  if (!p) {
    add(QStringLiteral("Add") + u' ' + list_.JmenoStruc, 1);
  } else if (p->StructNode != 0) {
    const params::TSeznamParametru *file = params::ParamFile(mpfIx_);
    for (qsizetype k = 0; k < file->Par.size(); ++k) {
      const params::TEditPar &d = file->Par[k];
      if (d.BcType == block_.BcType() && d.StructNode == 0 && d.BcItemNr == 0)
        add(QStringLiteral("Add parameter") + u' ' + d.Popis, 4, int(k) + 1);
    }
    add(QStringLiteral("Erase") + u' ' + node->text(0), 3);
  } else if (index >= 0 && p->BcItemNr == 0) {
    QString label, value;
    SplitNodeText(node->text(0), label, value);
    add(QStringLiteral("Erase") + u' ' + label, 2);
  }
  return popmenu_;
}

// Finds a value's node after a rebuild by its position in the list. Headings and structure nodes
// carry -1 and so do not match a valid position.
QTreeWidgetItem *TfUniBc::FindNodeOfItem(int index) const {
  for (QTreeWidgetItemIterator it(Tree_); *it; ++it)
    if ((*it)->data(0, DescRole).toInt() > 0 && (*it)->data(0, IndexRole).toInt() == index) return *it;
  return nullptr;
}

void TfUniBc::AkceMenu(int action, QTreeWidgetItem *node, int member) {
  // The rebuild below refills the editor, so a value still being typed must be stored first. A
  // refused one cancels the action.
  if (!StoreEditorValue(Tree_->currentItem())) return;
  // Read before BuildTree, which deletes the node.
  const int instance = node->data(0, InstanceRole).toInt();
  const int index = node->data(0, IndexRole).toInt();
  int show = -1, showRow = -1;
  switch (action) {
    case 1:
      list_.AddBcInstance(block_, mpfIx_);
      break;
    case 2:
      // The node shown at the row above the erased one is selected after.
      showRow = RowOf(Tree_, node) - 1;
      list_.DeleteBcItem(index);
      break;
    case 3:
      list_.DeleteBcInstance(instance);
      break;
    case 4: {
      const params::TEditPar *d = descOfNumber(member);
      if (!d) return;
      show = list_.AddBcItem(instance, d->JmenoPar);
      break;
    }
    default:
      return;
  }
  BuildTree();
  // An added entry is selected by its list position, an erased one replaced by the row above it.
  // After adding or erasing a whole instance no node is selected.
  QTreeWidgetItem *n = show >= 0 ? FindNodeOfItem(show) : showRow >= 0 ? NodeAtRow(Tree_, showRow) : nullptr;
  if (n) Tree_->setCurrentItem(n);
  // Needed also when no node was selected: the page still shows the former node's editor, and this
  // switches it to the blank one.
  ShowNodeEditor();
  FocusEditor();
}

void TfUniBc::butExportClick() {
  if (!StoreEditorValue(Tree_->currentItem())) return;
  const QString name = AskBcFile(true);
  if (name.isEmpty()) return;
  // The export block takes its type and ids from block_ and its values from list_, so the file
  // contains the edits made so far although block_ does not have them yet.
  params::TStanConfData temp;
  temp.SetBcType(block_.BcType());
  temp.SetBcMainId(block_.BcMainId());
  temp.SetBcSubsId(block_.BcSubsId());
  QString error;
  QStringList refused;
  if (!list_.WriteBack(temp, mpfIx_, &refused)) {
    // A file without the refused values would pass for the block.
    core::ShowError(RefusedText(refused));
    return;
  }
  if (!ExportUniBcXml(temp, mpfIx_, name, &error)) core::ShowError(error);
}

void TfUniBc::butImportClick() {
  const QString name = AskBcFile(false);
  if (name.isEmpty()) return;
  QString error;
  if (!ImportUniBcXml(name, mpfIx_, block_, &error)) {
    core::ShowError(error);
    return;
  }
  // Set after a successful import, as EditUniBcBlock then returns the block even on Cancel.
  // Reloading the list drops edits made before the import, since those existed in list_ and had
  // not been written to block_.
  imported_ = true;
  list_.LoadBcParams(block_, mpfIx_);
  BuildTree();
  ShowNodeEditor();
}

// Returns true when the caller's block was replaced, by Ok or by an import. After Cancel following
// an import, later edits in the tree are lost: they are in list_, which is written back to the
// result by accept.
bool EditUniBcBlock(int mpfIx, params::TStanConfData &block) {
  TfUniBc form;
  // The values as the block's bytes hold them.
  params::TStanConfData shown = block;
  // The frame is cut from the local copy, so the caller's block is still intact if the window is
  // cancelled.
  if (shown.Framed()) shown.CutOffFrame();
  shown.AssignPar(mpfIx, false);
  form.Prepare(shown, mpfIx);
  if (core::RunForm(form) == QDialog::Accepted) {
    block = form.Result();
    return true;
  }
  // An import stands even after Cancel.
  if (form.Imported()) block = form.ConfBlock();
  return form.Imported();
}

}  // namespace extconf
