/*
 * Edits one port's routing table for the whole network and, on Ok, has the generator compute the
 * tables into params::StationImage.RouteTables. EditRoutingTable checks the port and the modules,
 * lets Prepare fill the window's generator and then runs the window. The generator's Grid is the
 * shared store: row 0 is the heading, row 1 the entry for all stations, and stations start at row
 * 2. The model reads and writes that grid in place, and each accepted edit or move of the current
 * cell composes the result again. Refused text is held by a delegate and reopened in its cell once
 * the editor has closed.
 */
#include "routing/ui/tfsmertab.h"

#include <QApplication>
#include <QBrush>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "controls/ui/spinentry.h"
#include "controls/ui/tfixedcellsview.h"
#include "core/dialoghost.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/moduletable.h"
#include "routing/stationroutingtable.h"
#include "routing/ui/tfidsmertab.h"

namespace routing {

namespace {

// A selected cell is yellow with black text in a row that may be edited,
// grey in any other row.
class TGeneratorDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The next editor of that row opens with Text (a refused entry given
  // back for correction) instead of the cell's; row -1 gives nothing back.
  void GiveBack(int row, const QString &text) {
    // Only one refused text is held at a time; a second call replaces the first.
    pendingRow_ = row;
    pending_ = text;
  }
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    auto *line = qobject_cast<QLineEdit *>(editor);
    // Column 3 has its own delegate with its own pending text, so this one gives text back only in
    // the list column.
    if (line && index.column() == 4 && GivenBack(index.row(), line)) return;
    QStyledItemDelegate::setEditorData(editor, index);
  }

 protected:
  // Hands the text out once: the row is cleared here, so the next editor of the same row starts
  // from the cell again. Since a valid index has no row -1, that value means nothing is waiting.
  bool GivenBack(int row, QLineEdit *line) const {
    if (row != pendingRow_) return false;
    line->setText(pending_);
    pendingRow_ = -1;
    return true;
  }
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected)) return;
    // The model's text colour carries the answer: grey is what TRoutingGridModel::data returns for
    // a row that is not Editable. Changing that grey there without changing it here would paint
    // every selected cell yellow.
    const bool editable = index.data(Qt::ForegroundRole).value<QBrush>().color() != Qt::gray;
    option->palette.setColor(QPalette::Highlight, editable ? QColor(Qt::yellow) : QColor(Qt::lightGray));
    option->palette.setColor(QPalette::HighlightedText, Qt::black);
  }

 private:
  // Mutable because setEditorData is const, yet has to use up the pending text.
  mutable int pendingRow_ = -1;
  QString pending_;
};

// The ID editor: a spin box 0..32 over the cell. An emptied ID is not put
// back in silence: the cell keeps its ID and Refused hears of it, with what
// was typed.
class TIdDelegate : public TGeneratorDelegate {
 public:
  using TGeneratorDelegate::TGeneratorDelegate;
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
    auto *e = core::Named<QSpinBox>(parent, u"eID");
    // The bound holds for the arrows and for typed values; stored IDs above it are treated apart
    // in setEditorData and setModelData.
    e->setRange(0, MaxRoutingId);
    controls::KeepTypedText(e);
    return e;
  }
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    auto *e = static_cast<QSpinBox *>(editor);
    auto *line = e->findChild<QLineEdit *>();
    // A returned entry is put into the line edit as text, not through setValue, because it may be
    // no number at all.
    if (line && GivenBack(index.row(), line)) return;
    const int id = index.data().toString().toInt();
    // setValue clamps to the range: with a maximum of 32 a stored 40 becomes 32, so the text has
    // to be set again after this call.
    e->setValue(id);
    // A stored ID past the range is shown as it is, not as the bound.
    if (line && id > e->maximum()) line->setText(index.data().toString());
  }
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
    auto *e = static_cast<QSpinBox *>(editor);
    // Passed over untouched, a stored ID past the range stays.
    if (index.data().toString().toInt() > e->maximum() && e->text() == index.data().toString()) return;
    // Tested before interpretText, which may replace unacceptable text with a valid value and so
    // lose what the user typed. On refusal the model is not touched.
    if (const QString refusal = controls::SpinRefusal(e, core::Tr("ID")); !refusal.isEmpty()) {
      if (Refused) Refused(index.row(), e->text(), refusal);
      return;
    }
    // Turns the typed text into the spin box's value first, so that value() below is the number on
    // screen.
    e->interpretText();
    model->setData(index, e->value());
  }
  // Called after Enter has stored the ID: the column is typed row by row.
  std::function<void()> EnterStored;
  // Called as the editor closes on a text that is no ID.
  std::function<void(int row, const QString &typed, const QString &message)> Refused;

 protected:
  // Only watches for Enter or keypad Enter; committing and closing the editor stay with the base
  // class.
  bool eventFilter(QObject *editor, QEvent *event) override {
    const bool enter =
        event->type() == QEvent::KeyPress && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                                              static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
    const bool handled = TGeneratorDelegate::eventFilter(editor, event);
    // The base stores and closes the editor queued; the move follows it.
    if (enter && EnterStored) QMetaObject::invokeMethod(this, EnterStored, Qt::QueuedConnection);
    return handled;
  }
};

}  // namespace

// The table is flat, so a valid parent, which would be a cell, has no rows below it.
int TRoutingGridModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(g_.Grid.size());
}
int TRoutingGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 5; }

// Cells come straight from the generator's grid, with no copy held here. The row is checked
// against the grid's present size because the generator can shrink it before Reload tells the
// view.
QVariant TRoutingGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= g_.Grid.size()) return {};
  const TGeneratorGridRow &r = g_.Grid[index.row()];
  const bool fixed = index.row() == 0 || index.column() < 3 || (index.row() == 1 && index.column() == 2);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // The heading is translated only when read; the grid keeps the untranslated words.
      return index.row() == 0 ? core::TranslateText(r.Cells[index.column()]) : r.Cells[index.column()];
    case Qt::BackgroundRole:
      if (fixed) return QApplication::palette().button();
      return QBrush(Qt::white);
    case Qt::ForegroundRole:
      if (fixed) return {};
      // Besides colouring the text, this brush tells the delegate whether a selected cell is drawn
      // yellow or grey.
      return QBrush(r.Editable ? Qt::black : Qt::gray);
    case Qt::FontRole:
      if (index.column() == 1 && index.row() > 0) return QFont(QStringLiteral("Monospace"));
      return {};
    default:
      return {};
  }
}

// Takes a list in column 4 or an ID in column 3 of a station row and refuses everything else. A
// refused list leaves the grid as it was and is reported through ListRefused instead of
// CellEdited.
bool TRoutingGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.row() >= g_.Grid.size()) return false;
  if (index.column() == 4) {
    // A typed address out of range is refused, never wrapped.
    const QString typed = value.toString();
    // An empty answer means that the whole list is acceptable; otherwise it is the item to name in
    // the message.
    if (const QString bad = BadAddressItem(typed); !bad.isEmpty()) {
      // Names the row in the message: item x refused in the row whose first cell is 12 gives
      // "Value out of range: IA 12 : x", while row 1 is named by its own translated label.
      const QString entry = index.row() == 1 ? core::Tr(g_.Grid[1].Cells[0])
                                             : QStringLiteral("IA ") + g_.Grid[index.row()].Cells[0];
      // Set before the signal, so that an Ok click which closed this editor finds the flag and
      // does nothing.
      RefusalPending = true;
      emit ListRefused(
          index.row(), typed,
          core::Tr("Value out of range") + QStringLiteral(": ") + entry + QStringLiteral(" : ") + bad);
      return false;
    }
    g_.Grid[index.row()].Cells[4] = typed;
  } else if (index.column() == 3 && index.row() >= 2)
    g_.SetRowId(index.row(), value.toInt());
  else
    return false;
  // The whole row is announced because its colours and flags depend on Editable and the ID, not
  // only on the text of the edited cell.
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 4));
  emit CellEdited(index.column(), index.row());
  return true;
}

// The heading and the first three columns cannot be selected. In column 4, row 1 is open at all
// times, while a station row needs both Editable and the selected ID: with ID 3 selected, a row
// showing 4 stays closed.
Qt::ItemFlags TRoutingGridModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const int row = index.row(), col = index.column();
  if (row == 0 || col < 3) return Qt::ItemIsEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (row >= g_.Grid.size()) return f;
  const TGeneratorGridRow &r = g_.Grid[row];
  if (col == 4 && (row == 1 || (r.Editable && r.Cells[3] == QString::number(g_.SelectedId))))
    f |= Qt::ItemIsEditable;
  // While IdEditEnabled is off the ID cells can still be selected, but no editor opens on them.
  if (col == 3 && row >= 2 && IdEditEnabled) f |= Qt::ItemIsEditable;
  return f;
}

// The generator has already changed the grid; this only makes the view read it again. A reset
// drops the current cell, so RefreshGenerator selects one afterwards.
void TRoutingGridModel::Reload() {
  beginResetModel();
  endResetModel();
}

// Builds the widgets and connects them, but loads no data; Prepare does that. gen_ must stay
// declared before model_, which is built on a reference to it. The filter and interval handlers
// leave the generator alone until PovolenaZmena is set.
TfSmerTab::TfSmerTab(QWidget *parent)
    : QDialog(parent),
      model_(gen_),
      Tabulka_(core::Named<controls::TFixedCellsView>(this, u"Tabulka")),
      SpinEdit1_(core::Named<QSpinBox>(this, u"SpinEdit1")),
      eVyslednaTabulka_(core::Named<QLineEdit>(this, u"eVyslednaTabulka")),
      rFiltrAll_(core::Named<QRadioButton>(this, u"rFiltrAll")),
      rFiltrId_(core::Named<QRadioButton>(this, u"rFiltrId")),
      eFiltrID_(core::Named<QSpinBox>(this, u"eFiltrID")),
      StatusBar_(core::Named<QStatusBar>(this, u"StatusBar")),
      StatusPanel_(new QLabel(this)),
      PanWait_(core::Named<QWidget>(this, u"PanWait")),
      ProgressBar1_(core::Named<QProgressBar>(PanWait_, u"ProgressBar1")),
      butOk_(core::Named<QPushButton>(this, u"butOk")),
      butStorno_(core::Named<QPushButton>(this, u"butStorno")),
      Timer1_(new QTimer(this)) {
  setObjectName(QStringLiteral("fSmerTab"));
  setWindowTitle(QStringLiteral("Routing table"));
  Tabulka_->setModel(&model_);
  auto *delegate = new TGeneratorDelegate(Tabulka_);
  Tabulka_->setItemDelegate(delegate);
  auto *idDelegate = new TIdDelegate(Tabulka_);
  idDelegate->EnterStored = [this] {
    if (model_.RefusalPending) return;  // the refused ID's row stays
    const QModelIndex i = Tabulka_->currentIndex();
    // Moving to the next row's ID opens its editor through CellSelected, so a column of IDs can be
    // typed with Enter alone. On the last row nothing moves.
    if (i.isValid() && i.column() == 3 && i.row() + 1 < model_.rowCount())
      Tabulka_->setCurrentIndex(model_.index(i.row() + 1, 3));
  };
  // After the editor has closed: the message, then the station's ID cell
  // again with what was typed, wherever a refresh meanwhile put its row.
  idDelegate->Refused = [this, idDelegate](int row, const QString &typed, const QString &message) {
    model_.RefusalPending = true;
    // The station is remembered by its Element, since a filter or refresh may give it another row
    // before the message is shown.
    const int element = gen_.Grid[row].Element;
    controls::AfterClick(this, [this, idDelegate, element, typed, message] {
      model_.RefusalPending = false;
      if (!isVisible()) return;  // cancelled meanwhile
      core::ShowError(message);
      // Stations start at row 2; the rows above belong to none.
      int r = 2;
      while (r < gen_.Grid.size() && gen_.Grid[r].Element != element) ++r;
      if (r >= gen_.Grid.size()) return;  // filtered out meanwhile
      const QModelIndex i = model_.index(r, 3);
      // A refresh may have switched ID editing off for its one-second pause, and flags would then
      // refuse the editor.
      model_.IdEditEnabled = true;
      idDelegate->GiveBack(r, typed);
      Tabulka_->setFocus();
      // A new current ID cell opens its editor by itself.
      if (Tabulka_->currentIndex() == i)
        Tabulka_->edit(i);
      else
        Tabulka_->setCurrentIndex(i);
      // If no editor opened, the text would still be waiting and would turn up in a later edit of
      // this row.
      idDelegate->GiveBack(-1, {});
    });
  };
  Tabulka_->setItemDelegateForColumn(3, idDelegate);
  Tabulka_->horizontalHeader()->hide();
  Tabulka_->verticalHeader()->hide();
  // The heading row and the station's columns stay while the list scrolls.
  Tabulka_->setFixedCells(1, 3);
  Tabulka_->verticalHeader()->setDefaultSectionSize(20);
  Tabulka_->setSelectionMode(QAbstractItemView::SingleSelection);
  Tabulka_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  Tabulka_->setColumnWidth(0, 60);
  Tabulka_->setColumnWidth(1, 110);
  Tabulka_->setColumnWidth(2, 60);
  Tabulka_->setColumnWidth(3, 60);
  Tabulka_->horizontalHeader()->setStretchLastSection(true);
  Tabulka_->setMinimumSize(640, 300);
  Tabulka_->viewport()->installEventFilter(this);

  SpinEdit1_->setRange(1, 255);
  // The value is changed by stepping only; typing into the field is blocked. A QSpinBox has its
  // line edit as a child, so the search finds it.
  SpinEdit1_->findChild<QLineEdit *>()->setReadOnly(true);
  eFiltrID_->setRange(0, MaxRoutingId);
  eFiltrID_->findChild<QLineEdit *>()->setReadOnly(true);
  eVyslednaTabulka_->setReadOnly(true);
  rFiltrAll_->setText(QStringLiteral("All"));
  rFiltrId_->setText(QStringLiteral("Selected ID"));
  // Checked before toggled is connected, so this starting state triggers no refresh.
  rFiltrAll_->setChecked(true);
  butOk_->setText(QStringLiteral("&Ok"));
  butStorno_->setText(QStringLiteral("&Cancel"));
  // Buttons in a QDialog are autoDefault unless told otherwise, and Enter in the table could then
  // press Ok.
  butOk_->setAutoDefault(false);
  butStorno_->setAutoDefault(false);
  StatusBar_->addWidget(StatusPanel_, 1);
  StatusBar_->setSizeGripEnabled(false);
  StatusBar_->setAutoFillBackground(true);
  // The label fills the bar, so both are watched to catch a click anywhere on it.
  StatusBar_->installEventFilter(this);
  StatusPanel_->installEventFilter(this);

  auto *waitLayout = new QVBoxLayout(PanWait_);
  waitLayout->addWidget(new QLabel(QStringLiteral("Counting in progress - wait please..."), PanWait_));
  waitLayout->addWidget(ProgressBar1_);
  PanWait_->setFixedWidth(300);
  PanWait_->setAutoFillBackground(true);
  PanWait_->hide();

  auto *filter = core::Named<QGroupBox>(this, u"rFiltr");
  filter->setTitle(QStringLiteral("IA List"));
  auto *fl = new QHBoxLayout(filter);
  fl->addWidget(rFiltrAll_);
  fl->addWidget(rFiltrId_);
  fl->addWidget(eFiltrID_);

  auto *top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Number of port addresses"), this));
  top->addWidget(SpinEdit1_);
  top->addSpacing(20);
  top->addWidget(filter);
  top->addStretch(1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(eVyslednaTabulka_, 1);
  buttons->addWidget(butOk_);
  buttons->addWidget(butStorno_);
  auto *main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(PanWait_, 0, Qt::AlignHCenter);
  main->addWidget(Tabulka_, 1);
  main->addLayout(buttons);
  main->addWidget(StatusBar_);
  resize(820, 520);

  Timer1_->setInterval(1000);
  // RefreshGenerator starts this timer again on each refresh, so ID cells open one second after
  // the last of a quick series of changes, not in the middle of it.
  Timer1_->setSingleShot(true);
  connect(Timer1_, &QTimer::timeout, this, [this] { model_.IdEditEnabled = true; });
  // A new ID repaints its own row only: a reset here would lose the current
  // cell under the user's typing.
  connect(&model_, &TRoutingGridModel::CellEdited, this, [this](int, int) {
    // Composes again from the edited grid before the bytes and the error count are shown.
    gen_.Compose(false);
    ShowResult();
  });
  // After the editor has closed: the message, then the cell again with what
  // was typed, to be put right.
  connect(&model_, &TRoutingGridModel::ListRefused, this,
          [this, delegate](int row, const QString &typed, const QString &message) {
            controls::AfterClick(this, [this, delegate, row, typed, message] {
              // Cleared before the visibility test, so the flag cannot stay set and block Ok for
              // good.
              model_.RefusalPending = false;
              if (!isVisible() || row >= gen_.Grid.size()) return;  // cancelled meanwhile
              core::ShowError(message);
              const QModelIndex i = model_.index(row, 4);
              // Must come before edit, because the editor takes its text as it opens. Unlike
              // column 3, column 4 does not open by being selected, hence the explicit edit below.
              delegate->GiveBack(row, typed);
              Tabulka_->setFocus();
              Tabulka_->setCurrentIndex(i);
              Tabulka_->edit(i);
            });
          });
  connect(Tabulka_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { CellSelected(); });
  connect(eFiltrID_, &QSpinBox::valueChanged, this, [this](int id) {
    model_.IdEditEnabled = false;
    if (!PovolenaZmena) return;
    gen_.SetSelectedId(id);
    ShowInterval();
    RefreshGenerator();
    // RefreshGenerator has just switched ID editing off, so landing on column 3 selects the ID
    // without opening its editor.
    Tabulka_->setCurrentIndex(model_.index(gen_.CurrentRow, 3));
  });
  // toggled fires for both switching on and switching off, so this one connection serves both
  // radio buttons.
  connect(rFiltrId_, &QRadioButton::toggled, this, [this](bool selected) {
    if (!PovolenaZmena) return;
    model_.IdEditEnabled = false;
    gen_.SetFilter(selected);
    RefreshGenerator();
    // Ends the pause begun by RefreshGenerator at once: after a filter change the ID cells open
    // without waiting for the timer.
    model_.IdEditEnabled = true;
  });
  connect(SpinEdit1_, &QSpinBox::valueChanged, this, [this](int n) {
    // Moved off a stored N of 0, the arrows are back in 1..255.
    if (n > 0 && SpinEdit1_->minimum() < 1) SpinEdit1_->setRange(1, 255);
    if (!PovolenaZmena) return;
    gen_.SetInterval(n);
    RefreshGenerator();
  });
  connect(butOk_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(butStorno_, &QPushButton::clicked, this, [this] { CancelClick(); });
  core::FormBuilt(this);
}

// Port indexes RouteTables directly, so the caller must have checked its range, as
// EditRoutingTable does. Setting PovolenaZmena comes last: until then, filling the fields must not
// reach the generator as if the user had changed them.
void TfSmerTab::Prepare(int port) {
  params::StationImage.CurrentPort = quint8(port);
  gen_.BuildRows(network::Dbf1, port, params::StationImage.RouteTables[size_t(port)],
                 [](const QString &text) { core::ShowInfo(text); });
  eFiltrID_->setValue(gen_.SelectedId);
  OldSt = params::StationImage.RouteTables;
  gen_.Refresh();
  ShowInterval();
  RefreshGenerator();
  PovolenaZmena = true;
}

// A stored N of 0 is shown as it is (the arrows only leave it), not as the
// 1 the field would clamp it to and Ok would then write.
void TfSmerTab::ShowInterval() {
  // Without the block, setting the field would run its change handler and refresh the generator
  // again.
  const QSignalBlocker block(SpinEdit1_);
  // The lower bound follows the stored value: 0 gives the range 0..255, while 5 gives 1..255.
  SpinEdit1_->setRange(qMin(1, gen_.Interval()), 255);
  SpinEdit1_->setValue(gen_.Interval());
}

void TfSmerTab::RefreshGenerator() {
  OldSt = params::StationImage.RouteTables;
  // Taken before the reset, which loses the view's current cell. Selecting column 4 afterwards
  // keeps the ID editor shut, and row 0 is left out because it is the heading.
  const int keep = gen_.CurrentRow;
  model_.Reload();
  model_.IdEditEnabled = false;
  Timer1_->start();
  if (keep > 0 && keep < gen_.Grid.size()) Tabulka_->setCurrentIndex(model_.index(keep, 4));
  ShowResult();
}

void TfSmerTab::ShowResult() {
  // On the heading or the row for all stations the bytes of the last station stay on view; only
  // the error count is renewed.
  if (gen_.CurrentRow >= 2) {
    QStringList hex;
    // Two hex digits per byte: 10 and 255 become "0A FF". The cast matters where char is signed,
    // as 255 would otherwise be read as -1.
    for (char c : std::as_const(gen_.DataST))
      hex << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    eVyslednaTabulka_->setText(hex.join(u' '));
  }
  ShowErrorCount();
}

void TfSmerTab::ShowErrorCount() {
  // Both error lists count together: two entries in one and one in the other show as 3.
  const int n = int(gen_.SeznamChyb.size() + gen_.ChybyVstupni.size());
  QPalette pal = StatusBar_->palette();
  if (n > 0) {
    StatusPanel_->setText(core::TranslateText(QStringLiteral("Nr of err. :")) + QString::number(n));
    pal.setColor(QPalette::Window, Qt::red);
    pal.setColor(QPalette::WindowText, Qt::yellow);
  } else {
    StatusPanel_->clear();
    pal = QApplication::palette();
  }
  StatusBar_->setPalette(pal);
  StatusPanel_->setPalette(pal);
}

// Runs whenever the current cell changes, by mouse, keyboard or code. It makes the cell's row the
// generator's CurrentRow, on which the composed result depends, and so has to set it before
// Compose.
void TfSmerTab::CellSelected() {
  const QModelIndex i = Tabulka_->currentIndex();
  if (!i.isValid()) return;
  gen_.CurrentRow = i.row();
  if (i.row() >= 2 && i.column() != 4) {
    TGeneratorGridRow &r = gen_.Grid[i.row()];
    // Stepping onto a station outside the selected ID closes its row: with ID 3 selected, an
    // Editable row showing 4 turns grey. A row that passes both tests is left as it is.
    if (!(r.Editable && r.Cells[3] == QString::number(gen_.SelectedId))) r.Editable = false;
  }
  gen_.Compose(false);
  ShowResult();
  // Last, because the editor should open on a row whose state and result are already up to date.
  if (i.column() == 3 && i.row() >= 2 && model_.IdEditEnabled) Tabulka_->edit(i);
}

void TfSmerTab::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Restored from the task bar, the table keeps its cell and a generation
  // under way its wait panel.
  if (event->spontaneous()) return;
  PanWait_->hide();
  // More than two rows means that there is at least one station. Column 4 is chosen so that no ID
  // editor opens with the window.
  if (gen_.Grid.size() > 2) Tabulka_->setCurrentIndex(model_.index(2, 4));
}

void TfSmerTab::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    AVysledek = false;
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfSmerTab::reject() {
  // The progress callback handles events, so this can run while OkClick is still waiting in
  // GenerateAll. The flag makes the callback's next answer false, and OkClick then returns without
  // accepting.
  if (generating_) stopGenerating_ = true;
  QDialog::reject();
}

bool TfSmerTab::eventFilter(QObject *watched, QEvent *event) {
  if ((watched == StatusBar_ || watched == StatusPanel_) && event->type() == QEvent::MouseButtonRelease) {
    // The lists are shown whatever the count, even when both are empty; the release is then
    // consumed.
    ShowRouteTableErrors(gen_.SeznamChyb, gen_.ChybyVstupni);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfSmerTab::OkClick() {
  // A list refused as Ok took the focus goes back to its cell first.
  if (model_.RefusalPending || generating_) return;
  // Events are handled during the run, so a second click could otherwise start another generation
  // inside this one.
  generating_ = true;
  stopGenerating_ = false;
  PanWait_->move(PanWait_->x(), 100);
  PanWait_->show();
  StatusBar_->hide();
  Tabulka_->hide();
  eFiltrID_->hide();
  QCoreApplication::processEvents();
  // The interval and filter buttons stay visible during the run; with this off, their changes do
  // not alter the generator while it works.
  PovolenaZmena = false;
  const int selected = network::StationTables.ModifikovanyObjekt.value_or(0);
  QString error;
  const bool generated = gen_.GenerateAll(
      network::Dbf1, selected, &params::StationImage.RouteTables,
      [this](int percent) {
        ProgressBar1_->setValue(percent);
        QCoreApplication::processEvents();
        // False asks the generator to stop. The flag is read after the events, so a cancel handled
        // just now takes effect at once.
        return !stopGenerating_;
      },
      &error);
  generating_ = false;
  // Has to precede the other outcomes: the dialog is already rejected, and neither an error
  // message nor accept may follow.
  if (stopGenerating_) return;  // the window was left meanwhile: nothing was written
  if (!generated) {
    // On failure the window stays open as it was before Ok, with its fields live again, so the
    // user can correct the input and retry.
    PanWait_->hide();
    StatusBar_->show();
    Tabulka_->show();
    eFiltrID_->show();
    PovolenaZmena = true;
    core::ShowError(error);
    return;
  }
  AVysledek = true;
  accept();
}

void TfSmerTab::CancelClick() {
  // Puts back the copy taken by the latest refresh before the window closes.
  params::StationImage.RouteTables = OldSt;
  AVysledek = false;
  reject();
}

// Returns true only when the window ended with a successful Ok; changed can be true only then. A
// port outside 1..PortConfigBlockCount returns before the wait window appears. CurrentModuleIndex
// is saved here and restored on each later way out.
bool EditRoutingTable(int port, bool &changed) {
  changed = false;
  if (port < 1 || port > params::PortConfigBlockCount) return false;
  core::ShowWait(QStringLiteral("Processing"));
  const int moduleIndex = params::CurrentModuleIndex;
  network::TDBXML &db = network::Dbf1;
  if (!db.Active()) db.SetActive(true);
  QStringList missing;
  {
    // The walk below moves the database's current record, so its place is marked and restored
    // afterwards.
    const network::TZalozkaXML mark = db.GetBookmark();
    int row = 0;
    for (db.First(); !db.Eof(); db.Next()) {
      ++row;
      // Rows count from 1: if the third record has MODUL 0, the shortcut of station 3 goes into
      // the question.
      if (db.GetByte("VF", "MODUL") == 0) missing << core::GetStationShortcut(row);
    }
    db.GotoBookmark(mark);
  }
  if (!missing.isEmpty()) {
    // The wait window is taken down before the question and put up again only if the user goes on.
    core::HideWait();
    if (!core::AskYesNo(core::TranslateText(QStringLiteral("At this stations ")) + missing.join(u',') +
                        core::TranslateText(QStringLiteral(" aren't modules. Continue?")))) {
      params::CurrentModuleIndex = moduleIndex;
      return false;
    }
    core::ShowWait(QStringLiteral("Processing"));
  }
  TfSmerTab form;
  form.Prepare(port);
  core::HideWait();
  core::RunForm(form);
  const bool ok = form.AVysledek;
  // Ok alone does not count as a change: the tables must also differ, so an Ok that produced the
  // same tables reports false here.
  changed = ok && form.Generator().TablesChanged();
  params::CurrentModuleIndex = moduleIndex;
  return ok;
}

}  // namespace routing
