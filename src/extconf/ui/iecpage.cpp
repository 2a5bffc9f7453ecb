/*
 * Edits the IEC record table and the equations of one of three ports, and imports, exports and
 * packs them into a block for the station. ShowEquations copies a port's table into the two grids;
 * an edited cell goes from its overlay editor through commitEditor into the grid, and
 * recordsEdited then copies the complete rows back into the table and notifies OnRecordsChanged.
 * The IC and IA flags live only in the table and are drawn from it, while equation texts live in
 * their grid until CompileEquations accepts them. Record rows are counted from 1 throughout, model
 * rows from 0. The type list has to be loaded before the type combo is filled and records are
 * shown.
 */
#include "extconf/ui/iecpage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"

namespace extconf {

namespace {
using core::Tr;

// A type list or table file is a few kilobytes; anything far larger is not one.
constexpr qint64 MaxTextFile = 1 << 20;

// Draws a small green tick on a transparent ground. A QPixmap needs the GUI application to exist,
// so this must not be turned into a namespace-level constant.
QPixmap flagMark() {
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 110, 0), 2));
  p.drawPolyline(QPolygonF({QPointF(2, 6), QPointF(5, 9), QPointF(10, 2)}));
  return pm;
}

// Reads at most MaxTextFile bytes. The error state is checked after the read because read() itself
// returns just a shorter or empty array on failure.
bool readSmallFile(const QString &name, QByteArray &bytes, QString *error) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  bytes = f.read(MaxTextFile);
  if (f.error() != QFileDevice::NoError) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}
}  // namespace

TIecPage::TIecPage(QWidget *parent)
    : QWidget(parent),
      GridIEC_(core::Named<QTableView>(this, u"GridIEC")),
      GridRovnice_(core::Named<QTableView>(this, u"GridRovnice")),
      recordModel_(new QStandardItemModel(0, 5, this)),
      equationModel_(new QStandardItemModel(0, 1, this)),
      butIECPridat_(core::Named<QPushButton>(this, u"butIECPridat")),
      butIECVlozit_(core::Named<QPushButton>(this, u"butIECVlozit")),
      butIECSmaz_(core::Named<QPushButton>(this, u"butIECSmaz")),
      butImport_(core::Named<QPushButton>(this, u"butImport")),
      butExport_(core::Named<QPushButton>(this, u"butExport")) {
  recordModel_->setHorizontalHeaderLabels({QStringLiteral("Type"), QStringLiteral("IOA104"),
                                           QStringLiteral("IOA101"), QStringLiteral("IC"),
                                           QStringLiteral("IA")});
  GridIEC_->setModel(recordModel_);
  // The view's own editing is off because the three overlay editors created below do that work;
  // with both active a cell would have two editors.
  GridIEC_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridIEC_->setSelectionMode(QAbstractItemView::SingleSelection);
  GridIEC_->verticalHeader()->setDefaultSectionSize(18);
  GridIEC_->verticalHeader()->hide();
  const int widths[] = {150, 70, 70, 28, 28};
  for (int c = 0; c < 5; ++c) GridIEC_->setColumnWidth(c, widths[c]);
  GridIEC_->horizontalHeader()->setStretchLastSection(false);
  GridIEC_->installEventFilter(this);

  // The editors are children of the viewport, so the rectangle from visualRect can be used as
  // their geometry without conversion.
  eID_ = core::Named<QComboBox>(GridIEC_->viewport(), u"eID");
  eIOA_104_ = core::Named<controls::TNumEdit>(GridIEC_->viewport(), u"eIOA_104");
  eIOA_101_ = core::Named<controls::TNumEdit>(GridIEC_->viewport(), u"eIOA_101");
  // Both addresses are 24-bit values typed in hex: six digits, up to FFFFFF.
  for (controls::TNumEdit *e : {eIOA_104_, eIOA_101_}) {
    e->setHex(true);
    e->setMinValue(0);
    e->setMaxValue(0xFFFFFF);
    e->setMaxLength(6);
  }
  for (QWidget *e : std::initializer_list<QWidget *>{eID_, eIOA_104_, eIOA_101_}) {
    e->hide();
    // The page sees the editors' key and focus events here; commitEditor is reached only through
    // this filter.
    e->installEventFilter(this);
  }

  equationModel_->setHorizontalHeaderLabels({QStringLiteral("Definition (E.g [1001] & [1002] = [1100])")});
  GridRovnice_->setModel(equationModel_);
  GridRovnice_->verticalHeader()->hide();
  GridRovnice_->horizontalHeader()->setStretchLastSection(true);
  GridRovnice_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Unlike the records, equations are edited by the view itself, so their changes arrive through
  // itemChanged and not through commitEditor.
  GridRovnice_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);

  butIECPridat_->setText(QStringLiteral("Add"));
  butIECVlozit_->setText(QStringLiteral("Insert"));
  butIECSmaz_->setText(QStringLiteral("Erase"));
  butImport_->setText(QStringLiteral("Import"));
  butExport_->setText(QStringLiteral("Export"));
  auto *group = core::Named<QGroupBox>(this, u"GroupRovnice");
  group->setTitle(QStringLiteral("Equations"));
  butPridatRovnici_ = core::Named<QPushButton>(group, u"butPridatRovnici");
  butVlozitRovnici_ = core::Named<QPushButton>(group, u"butVlozitRovnici");
  butSmazatRovnici_ = core::Named<QPushButton>(group, u"butSmazatRovnici");
  butKompilaceRovnic_ = core::Named<QPushButton>(group, u"butKompilaceRovnic");
  butPridatRovnici_->setText(QStringLiteral("Add"));
  butVlozitRovnici_->setText(QStringLiteral("Insert"));
  butSmazatRovnici_->setText(QStringLiteral("Erase"));
  butKompilaceRovnic_->setText(QStringLiteral("Accept"));
  butKompilaceRovnic_->setEnabled(false);
  // Inside a dialog an auto-default button would be pressed by Enter, which the grid uses to step
  // from cell to cell.
  for (QPushButton *b : {butIECPridat_, butIECVlozit_, butIECSmaz_, butImport_, butExport_, butPridatRovnici_,
                         butVlozitRovnici_, butSmazatRovnici_, butKompilaceRovnic_})
    b->setAutoDefault(false);

  connect(butIECPridat_, &QPushButton::clicked, this, &TIecPage::butIECPridatClick);
  connect(butIECVlozit_, &QPushButton::clicked, this, &TIecPage::butIECVlozitClick);
  connect(butIECSmaz_, &QPushButton::clicked, this, &TIecPage::butIECSmazClick);
  connect(butImport_, &QPushButton::clicked, this, &TIecPage::butImportClick);
  connect(butExport_, &QPushButton::clicked, this, &TIecPage::butExportClick);
  connect(butPridatRovnici_, &QPushButton::clicked, this, &TIecPage::butPridatRovniciClick);
  connect(butVlozitRovnici_, &QPushButton::clicked, this, &TIecPage::butVlozitRovniciClick);
  connect(butSmazatRovnici_, &QPushButton::clicked, this, &TIecPage::butSmazatRovniciClick);
  connect(butKompilaceRovnic_, &QPushButton::clicked, this, &TIecPage::CompileEquations);
  // This signal opens the editor when another cell becomes current. A click on the cell that is
  // already current does not raise it, which is why GridIECClick is connected as well.
  connect(GridIEC_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current) { GridIECSelectCell(current); });
  connect(GridIEC_, &QTableView::clicked, this, &TIecPage::GridIECClick);
  connect(GridRovnice_, &QTableView::clicked, this, [this] { butKompilaceRovnic_->setEnabled(true); });
  connect(equationModel_, &QStandardItemModel::itemChanged, this,
          [this] { butKompilaceRovnic_->setEnabled(true); });

  auto *records = new QHBoxLayout;
  records->addWidget(butIECPridat_);
  records->addWidget(butIECVlozit_);
  records->addWidget(butIECSmaz_);
  records->addStretch(1);
  records->addWidget(butImport_);
  records->addWidget(butExport_);
  auto *eqButtons = new QHBoxLayout;
  eqButtons->addWidget(butPridatRovnici_);
  eqButtons->addWidget(butVlozitRovnici_);
  eqButtons->addWidget(butSmazatRovnici_);
  eqButtons->addStretch(1);
  eqButtons->addWidget(butKompilaceRovnic_);
  auto *eqLayout = new QVBoxLayout(group);
  eqLayout->addWidget(GridRovnice_, 1);
  eqLayout->addLayout(eqButtons);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(GridIEC_, 3);
  layout->addLayout(records);
  layout->addWidget(group, 2);
}

// The list is emptied before anything can fail, so after an error no type is known, not even those
// of an earlier load. The combo is not refreshed here; FillIecTypeCombo has to follow.
void TIecPage::LoadIecTypes() {
  const QString name =
      core::FindPathCaseInsensitive(core::NormalizeDir(core::Settings.Adresare.KONFIG) + u"IEC10XDB.PAR"_qs);
  InfoIEC.clear();
  if (!QFile::exists(name)) {
    core::ShowError(Tr("File not found ") + QDir::toNativeSeparators(name) + u'.');
    return;
  }
  QByteArray bytes;
  QString why;
  if (!readSmallFile(name, bytes, &why)) {
    core::ShowError(Tr("File ") + name + Tr(" cannot be read: ") + why);
    return;
  }
  InfoIEC = ParseIecTypes(bytes);
}

// The combo's items keep the order of InfoIEC, so a combo index equals a list index.
// GridIECSelectCell relies on that when it selects the item found by FindIecType.
void TIecPage::FillIecTypeCombo() {
  eID_->clear();
  for (const TIecTypeInfo &t : InfoIEC) eID_->addItem(IecTypeCellText(InfoIEC, t.Id), t.Id);
}

// Row counts from 1. A cell that does not exist reads as empty text, so callers need no range
// check of their own.
QString TIecPage::cell(int row, int column) const {
  const QStandardItem *item = recordModel_->item(row - 1, column);
  return item ? item->text() : QString();
}

int TIecPage::DataRows() const { return recordModel_->rowCount(); }

// Appends blank rows until the wanted one exists, then writes the three texts and the hint. The
// two flag columns are left alone; markFlags has to be called when they may have changed.
void TIecPage::setRow(int row, const QString &type, const QString &ioa104, const QString &ioa101) {
  while (recordModel_->rowCount() < row) {
    QList<QStandardItem *> items;
    for (int c = 0; c < 5; ++c) items << new QStandardItem;
    recordModel_->appendRow(items);
  }
  recordModel_->item(row - 1, 0)->setText(type);
  recordModel_->item(row - 1, 1)->setText(ioa104);
  recordModel_->item(row - 1, 2)->setText(ioa101);
  // The type's hint shows wherever the mouse rests on the row.
  const int t = FindIecType(InfoIEC, IecTypeFromCellText(type));
  // Empty type text is tested separately, so that a blank row does not show the hint of whatever
  // type the empty text converts to.
  const QString hint = !type.isEmpty() && t >= 0 ? InfoIEC[t].Hint : QString();
  for (int c = 0; c < 5; ++c) recordModel_->item(row - 1, c)->setToolTip(hint);
}

// Redraws both flag columns from the table of the port shown. Rows past MaxIecRecords have no slot
// in Zaznam and are skipped. The tick is built once, on the first call, when the application
// already exists.
void TIecPage::markFlags() {
  if (AktuCisloPortu < 1 || AktuCisloPortu > 3) return;
  static const QPixmap mark = flagMark();
  const TIecTable &t = IEC[size_t(AktuCisloPortu)];
  for (int row = 1; row <= recordModel_->rowCount() && row <= MaxIecRecords; ++row) {
    const TIecRecord &r = t.Zaznam[size_t(row)];
    for (int c = 3; c <= 4; ++c) {
      QStandardItem *item = recordModel_->item(row - 1, c);
      const bool set = c == 3 ? r.IC : r.IA;
      item->setData(set ? QVariant(mark) : QVariant(), Qt::DecorationRole);
      item->setBackground(set ? QBrush(Qt::white) : QBrush());
    }
  }
}

void TIecPage::fillRecordGrid(int port) {
  // While this is set, GridIECSelectCell ignores changes of the current cell, which removing and
  // adding rows can cause.
  filling_ = true;
  hideEditors();
  recordModel_->removeRows(0, recordModel_->rowCount());
  const TIecTable &t = IEC[size_t(port)];
  for (int i = 1; i <= t.PocZaznamu; ++i) {
    const TIecRecord &r = t.Zaznam[size_t(i)];
    setRow(i, IecTypeCellText(InfoIEC, r.Type), IecAddressText(r.IOA104), IecAddressText(r.IOA101));
  }
  // An empty table still shows one blank row, so there is a cell to start typing in.
  if (t.PocZaznamu == 0) setRow(1, QString(), QString(), QString());
  markFlags();
  filling_ = false;
}

void TIecPage::ShowEquations(int port) {
  if (port < 1 || port > 3) return;
  // This must be set before the grid is filled, because markFlags picks its table by this number
  // and would draw another port's flags.
  AktuCisloPortu = port;
  fillRecordGrid(port);
  equationModel_->removeRows(0, equationModel_->rowCount());
  const TIecTable &t = IEC[size_t(port)];
  // Both the count and the list length limit the loop: GridToIecRecords sets the count to 0 but
  // leaves the list, and such equations are not shown.
  for (int i = 0; i < t.PocetRovnic && i < t.Rovnice.size(); ++i)
    equationModel_->appendRow(new QStandardItem(PrintEquation(t, t.Rovnice[i])));
  if (equationModel_->rowCount() == 0) equationModel_->appendRow(new QStandardItem);
  // This comes after the rows are filled, so Accept starts disabled and becomes available with the
  // first click or change in the equation grid.
  butKompilaceRovnic_->setEnabled(false);
}

// Copies rows until the first one that lacks a type or an address: with three rows and no IOA101
// in row 2, PocZaznamu becomes 1. The flags already in each slot are kept, since the grid holds
// them only as pictures.
void TIecPage::GridToIecRecords(int port) {
  if (port < 1 || port > 3) return;
  TIecTable &t = IEC[size_t(port)];
  t.PocZaznamu = 0;
  // The compiled equations no longer count once the records are read again; CompileEquations has
  // to run to set the number anew.
  t.PocetRovnic = 0;
  for (int row = 1; row <= recordModel_->rowCount() && row <= MaxIecRecords; ++row) {
    if (cell(row, 0).isEmpty() || cell(row, 1).isEmpty() || cell(row, 2).isEmpty()) break;
    TIecRecord &r = t.Zaznam[size_t(row)];
    r.Type = IecTypeFromCellText(cell(row, 0));
    r.IOA104 = HexAddress(cell(row, 1));
    r.IOA101 = HexAddress(cell(row, 2));
    t.PocZaznamu = row;
  }
}

bool TIecPage::IsIecRowEmpty(int row) const {
  return cell(row, 0).isEmpty() && cell(row, 1).isEmpty() && cell(row, 2).isEmpty();
}

// True when the grids show this port and hold some text, even an incomplete row. Flags alone do
// not count, and a port that is not shown gives false whatever its table holds.
bool TIecPage::HoldsTable(int port) const {
  if (port < 1 || port > 3 || port != AktuCisloPortu) return false;
  for (int row = 1; row <= recordModel_->rowCount(); ++row)
    if (!IsIecRowEmpty(row)) return true;
  for (int row = 0; row < equationModel_->rowCount(); ++row)
    if (!equationModel_->item(row)->text().trimmed().isEmpty()) return true;
  return false;
}

QStringList TIecPage::shownTable() const {
  // What Ok would write: rows with their flags and the equation texts,
  // without the empty rows at the ends that Ok drops.
  QStringList out;
  const TIecTable *t = AktuCisloPortu >= 1 && AktuCisloPortu <= 3 ? &IEC[size_t(AktuCisloPortu)] : nullptr;
  for (int row = 1; row <= recordModel_->rowCount(); ++row) {
    // A row without a slot in the table takes a default record, so its flags can still be written
    // into the line.
    const TIecRecord r = t && row <= MaxIecRecords ? t->Zaznam[size_t(row)] : TIecRecord{};
    out << (IsIecRowEmpty(row) ? QString()
                               : cell(row, 0) + u'|' + cell(row, 1) + u'|' + cell(row, 2) + u'|' +
                                     QString::number(r.IC) + QString::number(r.IA));
  }
  while (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
  // The mark divides records from equations, so text moved from one part to the other cannot
  // compare equal. The second trimming loop stops behind it, so the result is never empty.
  out << QStringLiteral("=");
  const qsizetype equations = out.size();
  for (int row = 0; row < equationModel_->rowCount(); ++row)
    out << equationModel_->item(row)->text().trimmed();
  while (out.size() > equations && out.back().isEmpty()) out.removeLast();
  return out;
}

// A port that is not shown is remembered as an empty list. The text of a shown table holds at
// least the dividing mark, so the two cannot match and ShownTableChanged then reports a change.
void TIecPage::RememberShownTable(int port) {
  if (port >= 1 && port <= 3)
    remembered_[size_t(port)] = port == AktuCisloPortu ? shownTable() : QStringList();
}

bool TIecPage::ShownTableChanged(int port) const {
  return port < 1 || port > 3 || port != AktuCisloPortu || remembered_[size_t(port)] != shownTable();
}

// Compares parsed values and not texts, so two spellings of one address count as the same. A
// record is a duplicate only when type and both addresses agree. Here ioa101 comes before ioa104,
// the reverse of setRow; both are strings, so the compiler does not catch a swap.
bool TIecPage::IsDuplicateIecRecord(int row, const QString &type, const QString &ioa101,
                                    const QString &ioa104) const {
  if (type.isEmpty() || ioa101.isEmpty() || ioa104.isEmpty() || AktuCisloPortu < 1 || AktuCisloPortu > 3)
    return false;
  // The grid's complete rows, not the table: the table ends at the first
  // incomplete row and keeps its old order after "Insert", so a row
  // duplicated there would pass.
  const quint8 ty = IecTypeFromCellText(type);
  const qint32 a101 = HexAddress(ioa101), a104 = HexAddress(ioa104);
  for (int r = 1; r <= recordModel_->rowCount(); ++r) {
    // The row being edited is left out, otherwise a committed value that did not change would be
    // its own duplicate.
    if (r == row || cell(r, 0).isEmpty() || cell(r, 1).isEmpty() || cell(r, 2).isEmpty()) continue;
    if (IecTypeFromCellText(cell(r, 0)) == ty && HexAddress(cell(r, 1)) == a104 &&
        HexAddress(cell(r, 2)) == a101)
      return true;
  }
  return false;
}

void TIecPage::hideEditors() {
  // Cleared before hiding: hiding a focused editor sends FocusOut, and commitEditor ignores an
  // editor that is no longer the open one. In the other order the edit would be stored.
  openEditor_ = nullptr;
  for (QWidget *e : std::initializer_list<QWidget *>{eID_, eIOA_104_, eIOA_101_}) e->hide();
}

// Lays the matching editor over the cell and gives it the cell's text. The flag columns have none;
// they are changed by GridIECClick.
void TIecPage::GridIECSelectCell(const QModelIndex &index) {
  if (filling_ || !index.isValid()) return;
  hideEditors();
  const int row = index.row() + 1, column = index.column();
  QWidget *editor = nullptr;
  if (column == 0) {
    const QString text = cell(row, 0);
    const int t = FindIecType(InfoIEC, IecTypeFromCellText(text));
    if (!text.isEmpty() && t < 0) return;  // a type the list does not know
    // Index -1 leaves the combo without a choice, which commitEditor reads back as empty text.
    eID_->setCurrentIndex(text.isEmpty() ? -1 : t);
    editor = eID_;
  } else if (column == 1 || column == 2) {
    QLineEdit *e = column == 1 ? eIOA_104_ : eIOA_101_;
    e->setText(cell(row, column));
    editor = e;
  } else {
    return;
  }
  // The cell is noted before the editor is shown, because commitEditor writes to the noted cell
  // and not to the current one, which may have moved on by then.
  editRow_ = row;
  editColumn_ = column;
  openEditor_ = editor;
  editor->setGeometry(GridIEC_->visualRect(index));
  editor->show();
  editor->setFocus();
  // An address typed replaces the one shown; appended to its six digits it
  // would be dropped.
  if (auto *e = qobject_cast<QLineEdit *>(editor)) e->selectAll();
}

// Stores the open editor's value in its cell, then updates the table. It returns false when
// nothing was stored, and the Enter handling moves on only after true. A duplicate still returns
// true, although the cell is emptied or keeps its old value. Calls for an editor that is not open
// do nothing, so the FocusOut following an Enter cannot store the value twice.
bool TIecPage::commitEditor(QWidget *editor) {
  if (!editor || editor != openEditor_ || dropping_) return false;
  // Hiding the editor moves the focus, which may select another cell: the
  // edited cell is taken first.
  const int row = editRow_, column = editColumn_;
  QString value = editor == eID_ ? (eID_->currentIndex() < 0 ? QString() : eID_->currentText())
                                 : static_cast<QLineEdit *>(editor)->text();
  // The typed address is parsed and printed again, so the cell has the same form as the ones
  // filled from the table.
  if (editor != eID_ && !value.isEmpty()) value = IecAddressText(HexAddress(value));
  // The row as it would look after the edit is put together first, so that it can be tested before
  // the grid changes.
  QString type = cell(row, 0), ioa104 = cell(row, 1), ioa101 = cell(row, 2);
  (column == 0 ? type : column == 1 ? ioa104 : ioa101) = value;
  if (editor != eID_ && value.isEmpty() && !cell(row, column).isEmpty() && usedRowAfter(row)) {
    // An empty cell ends the table: the rows after it would be dropped.
    openEditor_ = nullptr;
    editor->hide();
    refuseEmptyAddress(row, column);
    return false;
  }
  // A duplicate empties the edited cell; before used rows that would end
  // the table there and drop them, so the cell keeps its value instead.
  if (IsDuplicateIecRecord(row, type, ioa101, ioa104))
    value = usedRowAfter(row) ? cell(row, column) : QString();
  // From here on, a FocusOut caused by the steps below finds no open editor and returns at the
  // top.
  openEditor_ = nullptr;
  if (QStandardItem *item = recordModel_->item(row - 1, column)) {
    item->setText(value);
    // A new type also needs a new hint on the whole row, which setRow sets; the addresses are
    // written back unchanged.
    if (column == 0) setRow(row, value, cell(row, 1), cell(row, 2));
  }
  recordsEdited();
  editor->hide();
  return true;
}

// A row with only one of its cells filled counts as used, so half-entered rows are protected too.
bool TIecPage::usedRowAfter(int row) const {
  for (int r = row + 1; r <= recordModel_->rowCount(); ++r)
    if (!IsIecRowEmpty(r)) return true;
  return false;
}

void TIecPage::refuseEmptyAddress(int row, int column) {
  // Shown once the editor has gone, so that the message box taking the
  // focus does not commit the editor again.
  if (refusalPending_) return;
  refusalPending_ = true;
  // The page is passed as context, so the call is dropped if the page is destroyed before the
  // event loop gets to it.
  QTimer::singleShot(0, this, [this, row, column] {
    refusalPending_ = false;
    if (!isVisible() || row > recordModel_->rowCount()) return;  // closed meanwhile
    core::ShowError(recordModel_->horizontalHeaderItem(column)->text() + Tr(" is empty."));
    const QModelIndex at = recordModel_->index(row - 1, column);
    GridIEC_->setFocus();
    GridIEC_->setCurrentIndex(at);
    // If the refused cell was current all along, setCurrentIndex raises no signal and the editor
    // has to be opened here.
    if (!openEditor_) GridIECSelectCell(at);
  });
}

// The table is read from the grid first, so the flags and the OnRecordsChanged handler work with
// the new records.
void TIecPage::recordsEdited() {
  GridToIecRecords(AktuCisloPortu);
  markFlags();
  if (OnRecordsChanged) OnRecordsChanged(AktuCisloPortu);
}

// For the first three columns the change of the current cell opens an editor, which takes the
// focus. The flag columns have no editor, so the grid gets the focus and its key handling
// continues. Rows out of range are ignored, so callers may ask for the row after the last.
void TIecPage::moveTo(int row, int column) {
  if (row < 1 || row > recordModel_->rowCount()) return;
  GridIEC_->setCurrentIndex(recordModel_->index(row - 1, column));
  if (column >= 3) GridIEC_->setFocus();
}

void TIecPage::GridIECClick(const QModelIndex &index) {
  const int row = index.row() + 1, column = index.column();
  // A click on the current cell opens its editor again.
  if (column < 3 && !openEditor_) GridIECSelectCell(index);
  if (column < 3 || row > MaxIecRecords || AktuCisloPortu < 1 || AktuCisloPortu > 3) return;
  // The flag is switched directly in the table and the grid is only redrawn. The rows are not read
  // back, so the compiled equations stay counted.
  TIecRecord &r = IEC[size_t(AktuCisloPortu)].Zaznam[size_t(row)];
  quint8 &flag = column == 3 ? r.IC : r.IA;
  flag = flag ? 0 : 1;
  markFlags();
  if (OnRecordsChanged) OnRecordsChanged(AktuCisloPortu);
}

// Handles keys for the grid and for the three editors. Enter leads from type through both
// addresses, IC and IA to the type of the next row; the first three steps run in the editor
// branch, the last two in the grid branch.
bool TIecPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == GridIEC_ && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    const QModelIndex at = GridIEC_->currentIndex();
    const int row = at.row() + 1, column = at.column(), rows = recordModel_->rowCount();
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (column == 3) {
        moveTo(row, 4);
      } else if (column == 4) {
        // Enter on the IA cell of the last row adds a blank row, but only if type and IOA104 are
        // filled and there is room. Otherwise moveTo below finds no next row and nothing moves.
        if (row == rows && rows < MaxIecRecords && !cell(row, 0).isEmpty() && !cell(row, 1).isEmpty())
          setRow(rows + 1, QString(), QString(), QString());
        moveTo(row + 1, 0);
      } else if (!cell(row, column).isEmpty() && row < rows) {
        moveTo(row + 1, 0);
      }
      return true;
    }
    if (key->key() == Qt::Key_Escape && column >= 3) {
      // Every edit is in the grid already; the table may lag behind it
      // (an inserted row, a row not yet complete), so it is not shown again.
      moveTo(row, 0);
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  auto *editor = qobject_cast<QWidget *>(watched);
  if (editor != eID_ && editor != eIOA_104_ && editor != eIOA_101_)
    return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::FocusOut) {
    commitEditor(editor);
  } else if (event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Taken before the commit, because storing the value can shift the focus and open another
      // cell, which overwrites both members.
      const int row = editRow_, column = editColumn_;
      if (commitEditor(editor)) moveTo(row, column + 1);
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      // Only this edit is dropped: the cell keeps its text, the other rows
      // theirs. This Esc does not close the window.
      dropping_ = true;
      // With dropping_ set, commitEditor also refuses any FocusOut sent while the editor is hidden
      // and the grid takes the focus.
      hideEditors();
      GridIEC_->setFocus();
      dropping_ = false;
      return true;
    }
    // Tab stores the value but stays on the cell. The event is consumed, otherwise Qt would pass
    // the focus on to the next widget.
    if (key->key() == Qt::Key_Tab) {
      commitEditor(editor);
      GridIEC_->setFocus();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TIecPage::butIECPridatClick() {
  const int rows = recordModel_->rowCount();
  if (rows >= MaxIecRecords) return;
  // No second blank row is added while the last one still lacks its type or IOA104.
  if (rows > 0 && (cell(rows, 0).isEmpty() || cell(rows, 1).isEmpty())) return;
  // The slot may still hold flags from a record that was there before; without clearing them the
  // new row would appear ticked.
  IEC[size_t(AktuCisloPortu)].Zaznam[size_t(rows + 1)].IC = 0;
  IEC[size_t(AktuCisloPortu)].Zaznam[size_t(rows + 1)].IA = 0;
  setRow(rows + 1, QString(), QString(), QString());
  markFlags();
  moveTo(rows + 1, 0);
}

// Opens a blank row at the current one. Texts move down in the grid and flags in the table, while
// type and addresses in the table stay until the next commit. Reading the grid back here would end
// the table at the blank row.
void TIecPage::butIECVlozitClick() {
  const int rows = recordModel_->rowCount();
  const int at = GridIEC_->currentIndex().row() + 1;
  if (at < 1 || rows >= MaxIecRecords || AktuCisloPortu < 1) return;
  filling_ = true;
  hideEditors();
  TIecTable &t = IEC[size_t(AktuCisloPortu)];
  setRow(rows + 1, QString(), QString(), QString());
  // Works from the bottom up so that no row is overwritten before it is copied: with three rows
  // and an insert at 2, row 3 goes to 4, row 2 to 3, and row 2 is then blanked.
  for (int r = rows + 1; r > at; --r) {
    setRow(r, cell(r - 1, 0), cell(r - 1, 1), cell(r - 1, 2));
    t.Zaznam[size_t(r)].IC = t.Zaznam[size_t(r - 1)].IC;
    t.Zaznam[size_t(r)].IA = t.Zaznam[size_t(r - 1)].IA;
  }
  setRow(at, QString(), QString(), QString());
  t.Zaznam[size_t(at)].IC = 0;
  t.Zaznam[size_t(at)].IA = 0;
  markFlags();
  filling_ = false;
  GridIEC_->setFocus();
}

void TIecPage::butIECSmazClick() {
  const int at = GridIEC_->currentIndex().row() + 1;
  if (at < 1 || AktuCisloPortu < 1 || !core::AskYesNo(Tr("Are you sure to delete record?"))) return;
  filling_ = true;
  hideEditors();
  TIecTable &t = IEC[size_t(AktuCisloPortu)];
  // Whole records move up, so each flag stays with its row. The last slot has no successor and is
  // reset afterwards.
  for (int r = at; r < MaxIecRecords; ++r) t.Zaznam[size_t(r)] = t.Zaznam[size_t(r + 1)];
  t.Zaznam[MaxIecRecords] = TIecRecord{};
  // The only row is blanked instead of removed, which leaves a cell to type in.
  if (recordModel_->rowCount() > 1)
    recordModel_->removeRow(at - 1);
  else
    setRow(at, QString(), QString(), QString());
  filling_ = false;
  // Called after filling_ is cleared and the row is gone, so the table's count is taken from the
  // remaining rows.
  recordsEdited();
}

void TIecPage::butPridatRovniciClick() {
  const int rows = equationModel_->rowCount();
  if (rows > 0 && equationModel_->item(rows - 1)->text().isEmpty()) return;
  equationModel_->appendRow(new QStandardItem);
  GridRovnice_->setCurrentIndex(equationModel_->index(rows, 0));
  GridRovnice_->setFocus();
}

// The new row goes in front of the current one and becomes current itself.
void TIecPage::butVlozitRovniciClick() {
  const QModelIndex at = GridRovnice_->currentIndex();
  if (!at.isValid()) return;
  equationModel_->insertRow(at.row(), new QStandardItem);
  GridRovnice_->setCurrentIndex(equationModel_->index(at.row(), 0));
  GridRovnice_->setFocus();
}

void TIecPage::butSmazatRovniciClick() {
  const QModelIndex at = GridRovnice_->currentIndex();
  if (!at.isValid() || !core::AskYesNo(Tr("Really want to delete the equation?"))) return;
  if (equationModel_->rowCount() == 1)
    equationModel_->item(0)->setText(QString());
  else
    equationModel_->removeRow(at.row());
}

// Compiles all rows into a separate list and replaces the table's equations only if every row
// succeeds; on the first error the old ones stay and the row is selected. The table is chosen by
// PortNr, not by the port shown, so both must agree for the visible texts to reach their own
// table.
bool TIecPage::CompileEquations() {
  if (PortNr < 1 || PortNr > 3) return false;
  TIecTable &t = IEC[size_t(PortNr)];
  TDataRovnice compiled;
  for (int row = 0; row < equationModel_->rowCount(); ++row) {
    int error = 0;
    compiled << CompileEquation(t, equationModel_->item(row)->text(), error);
    if (error) {
      core::ShowError(Tr("Error at line") + QString::number(row + 1) + QStringLiteral(":\n") +
                      EquationErrorText(error));
      GridRovnice_->setCurrentIndex(equationModel_->index(row, 0));
      return false;
    }
  }
  // Rows without text hold no equation the station could use.
  compiled.removeIf([](const TRovnice1 &q) { return q.Data.isEmpty(); });
  t.Rovnice = compiled;
  // Can be smaller than the number of grid rows, because rows that compiled to nothing were taken
  // out.
  t.PocetRovnic = int(compiled.size());
  butKompilaceRovnic_->setEnabled(false);
  return true;
}

// Prepares the data for the station from the grids. Blank rows at the end of both grids are
// removed for good, even if a later step fails. An incomplete record gives false without a
// message; equation errors and an oversized table are reported.
bool TIecPage::BuildIecBlock(QByteArray &block) {
  if (PortNr < 1 || PortNr > 3) return false;
  while (equationModel_->rowCount() > 0 &&
         equationModel_->item(equationModel_->rowCount() - 1)->text().trimmed().isEmpty())
    equationModel_->removeRow(equationModel_->rowCount() - 1);
  // Compiling comes before the equations are used below, since GridToIecRecords may have set their
  // count to 0.
  if (!CompileEquations()) return false;
  while (recordModel_->rowCount() > 0 && IsIecRowEmpty(recordModel_->rowCount()))
    recordModel_->removeRow(recordModel_->rowCount() - 1);
  const TIecTable &t = IEC[size_t(PortNr)];
  QList<TIecRecord> records;
  for (int row = 1; row <= recordModel_->rowCount() && row <= MaxIecRecords; ++row) {
    // One missing address is accepted here and sent as 0, whereas GridToIecRecords ends the table
    // at such a row. A blank row between used ones makes the whole call fail.
    if (cell(row, 0).isEmpty() || (cell(row, 1).isEmpty() && cell(row, 2).isEmpty())) return false;
    TIecRecord r;
    r.Type = IecTypeFromCellText(cell(row, 0));
    r.IOA104 = cell(row, 1).isEmpty() ? 0 : HexAddress(cell(row, 1));
    r.IOA101 = cell(row, 2).isEmpty() ? 0 : HexAddress(cell(row, 2));
    // The flags come from the table slot with the same row number, so grid rows and slots must
    // stay aligned through every insert and erase.
    r.IC = t.Zaznam[size_t(row)].IC;
    r.IA = t.Zaznam[size_t(row)].IA;
    records << r;
  }
  block = WriteIecBlock(records, t.Rovnice.mid(0, t.PocetRovnic));
  if (block.isEmpty()) {
    core::ShowError(Tr("The table and its equations need more than 65535 bytes; shorten the equations."));
    return false;
  }
  return true;
}

// Records are taken from the table, equations as typed in the grid, so texts that do not compile
// are exported too. QSaveFile replaces the target only in commit(), so a failed write leaves an
// existing file as it was.
bool TIecPage::ExportIecTable(const QString &fileName, QString *error) {
  if (AktuCisloPortu < 1 || AktuCisloPortu > 3) return false;
  QStringList rows;
  for (int row = 0; row < equationModel_->rowCount(); ++row) rows << equationModel_->item(row)->text();
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(WriteIecTableText(IEC[size_t(AktuCisloPortu)], rows)) < 0 ||
      !f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

// Returns true once the file has been read, even if its equations do not compile; CompileEquations
// has then already shown the error.
bool TIecPage::ImportIecTable(const QString &fileName) {
  if (AktuCisloPortu < 1 || AktuCisloPortu > 3) return false;
  QByteArray bytes;
  QString why;
  if (!readSmallFile(fileName, bytes, &why)) {
    core::ShowError(Tr("File ") + fileName + Tr(" cannot be read: ") + why);
    return false;
  }
  QStringList rows;
  if (!ReadIecTableText(bytes, IEC[size_t(AktuCisloPortu)], rows, &why)) {
    core::ShowError(why);
    return false;
  }
  equationModel_->removeRows(0, equationModel_->rowCount());
  for (const QString &row : rows) equationModel_->appendRow(new QStandardItem(row));
  const bool compiled = CompileEquations();
  // The handler runs after the table has changed but before the record grid is filled again, so it
  // should read the table and not the grid.
  if (OnRecordsChanged) OnRecordsChanged(AktuCisloPortu);
  // After success the equations are printed anew from their compiled form, which also drops rows
  // without content.
  if (compiled)
    ShowEquations(AktuCisloPortu);
  else
    fillRecordGrid(AktuCisloPortu);  // the imported texts stay to be corrected
  return true;
}

void TIecPage::butExportClick() {
  QDir::setCurrent(core::ProgramDir);
  core::FileRequest request;
  request.mode = core::FileRequest::Save;
  request.folder = core::NormalizeDir(core::Settings.Adresare.Sestavy);
  request.filter = QStringLiteral("*.* (*)");
  // The dialog leaves the overwrite question to the caller; it is asked below, before anything is
  // written.
  request.callerAsksOverwrite = true;
  const QString name = core::FileDialog(request);
  // A file dialog can change the working directory, so it is set again before the result is looked
  // at.
  QDir::setCurrent(core::ProgramDir);
  if (name.isEmpty()) return;
  if (QFile::exists(name) && !core::AskYesNo(Tr("File ") + name + Tr(" exist, overwrite?"))) return;
  QString why;
  if (!ExportIecTable(name, &why)) core::ShowError(Tr("File ") + name + Tr(" cannot be written: ") + why);
}

void TIecPage::butImportClick() {
  QDir::setCurrent(core::ProgramDir);
  core::FileRequest request;
  request.mode = core::FileRequest::Open;
  request.folder = core::NormalizeDir(core::Settings.Adresare.Sestavy);
  request.filter = QStringLiteral("*.* (*)");
  const QString name = core::FileDialog(request);
  QDir::setCurrent(core::ProgramDir);
  if (name.isEmpty()) return;
  if (!QFile::exists(name)) {
    core::ShowError(Tr("File ") + name + Tr(" not found!"));
    return;
  }
  ImportIecTable(name);
}

}  // namespace extconf
