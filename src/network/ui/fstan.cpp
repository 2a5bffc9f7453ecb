/*
 * Lets the user pick one station from a sortable table. The station list and the column
 * descriptors are shared by the dialog and its model: the model computes each cell from them on
 * demand, so whatever changes either one calls Refresh afterwards. Row numbers are indexes into
 * the station list and column numbers are indexes into the descriptors. Stations are loaded first,
 * then ShowModal runs the dialog, and Ok leaves the chosen row in FSelStan.
 */
#include "network/ui/fstan.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/translate.h"
#include "core/ui/listhighlight.h"
#include "network/tdbxml.h"

namespace network {

TfStan *fStan = nullptr;

QString StanListModel::CellText(const TStation &s, TItemType type) const {
  switch (type) {
    case itShortName:
      return s.ShortName();
    case itStanName:
      return s.Name();
    case itSN:
      return QString::number(s.SN());
    // The addresses depend on the network address chosen as active; without one the cell stays
    // empty. They are sorted before joining, so the text does not depend on the order in which the
    // station holds them.
    case itIA: {
      quint16 na = 0;
      if (!list_.GetActiveNa(na)) return {};
      core::TArrayOfWord ias;
      s.GetStationIaList(&ias, na);
      ias.Sort();
      QString text;
      ias.AssignToString(text, QStringLiteral(","), QString());
      return text;
    }
    case itNone:
      break;
  }
  return {};
}

QVariant StanListModel::data(const QModelIndex &index, int role) const {
  // The view may still ask with an index from before the list shrank, so the row and column are
  // checked against the present counts.
  if (!index.isValid() || index.row() >= list_.Count() || index.column() >= cols_.Count()) return {};
  const TStation &s = *list_.Item(index.row());
  const TItemType type = cols_.GetItem(index.column()).ItemType;
  switch (role) {
    case Qt::DisplayRole:
      return CellText(s, type);
    case Qt::BackgroundRole:
      // The order of the tests decides the colour. A station with both stDbf and stCon is green
      // across the row, even when stTemp is set; otherwise stTemp makes the row red; stCon alone
      // colours just the short name cell.
      if ((s.FStanType & stDbf) && (s.FStanType & stCon)) return QColor(0, 254, 0);
      if (s.FStanType & stTemp) return QColor(254, 0, 0);
      if (type == itShortName && (s.FStanType & stCon)) return QColor(0, 254, 0);
      return {};
    case Qt::TextAlignmentRole:
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant StanListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && cols_.ValidIndex(section))
    return core::TranslateText(cols_.GetItem(section).Header);
  return {};
}

TfStan::TfStan(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fStan"));
  setWindowTitle(QStringLiteral("List of stations"));
  FColumns.Add({itShortName, QStringLiteral("Shortcut"), 60});
  FColumns.Add({itStanName, QStringLiteral("Name"), 100});
  FColumns.Add({itSN, QStringLiteral("Serial number"), 80});
  FColumns.Add({itIA, QStringLiteral("Interface address"), 100});

  StringGrid->setModel(model_);
  StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  core::KeepCurrentRowHighlighted(StringGrid);  // Ok takes the current row
  StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid->verticalHeader()->hide();
  StringGrid->verticalHeader()->setDefaultSectionSize(StringGrid->fontMetrics().height() + 6);
  StringGrid->horizontalHeader()->setSectionsMovable(true);
  StringGrid->horizontalHeader()->setSectionsClickable(true);
  StringGrid->horizontalHeader()->setHighlightSections(false);
  // Mouse presses in the table go to the viewport, not to the view itself, so the filter has to
  // sit there.
  StringGrid->viewport()->installEventFilter(this);
  connect(StringGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfStan::HeaderClicked);
  connect(StringGrid->horizontalHeader(), &QHeaderView::sectionMoved, this, &TfStan::ColumnMoved);
  connect(StringGrid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
    if (FInsideClick && index.isValid()) btOkClick();
  });

  btOk->setText(QStringLiteral("ok"));
  btOk->setDefault(true);
  btCancel->setText(QStringLiteral("Cancel"));
  connect(btOk, &QPushButton::clicked, this, &TfStan::btOkClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  StatusBar1->setSizeGripEnabled(false);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(StringGrid, 1);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar1);
  layout->setContentsMargins(6, 6, 6, 0);

  int width = 0;
  // The four widths add up to 340, so the dialog starts 380 wide; FormShow widens it when the
  // measured columns need more.
  for (int i = 0; i < FColumns.Count(); ++i) width += FColumns.GetItem(i).Width;
  resize(width + 40, 320);
  fStan = this;
}

TfStan::~TfStan() {
  // A newer dialog may have taken over the global pointer; then it must stay as it is.
  if (fStan == this) fStan = nullptr;
}

bool TfStan::AssignFromDbf(TDBXML &dbf, TStationTypeSet removeTypes) {
  model_->Refresh();  // the list is rebuilt under the view
  const bool ok = LoadStationsFromDbf(FStanList, dbf, removeTypes);
  // Refreshed whether or not the loading succeeded, as the list may have changed either way.
  model_->Refresh();
  return ok;
}

// Takes over the stations: the caller's vector is moved in and handed on to the list.
void TfStan::AssignStations(std::vector<std::unique_ptr<TStation>> stations, TStationTypeSet removeTypes) {
  model_->Refresh();
  AssignDbfStations(FStanList, std::move(stations), removeTypes);
  model_->Refresh();
}

bool TfStan::SetActiveNa(quint16 na) {
  const bool ok = FStanList.SetActiveNa(na);
  // The interface address column is computed for the active address, so its cells have to be read
  // again.
  model_->Refresh();
  return ok;
}

int TfStan::ShowModal() {
  // With no stations the dialog is not shown at all, and the caller gets the same result as from
  // Cancel.
  if (FStanList.Count() == 0) return QDialog::Rejected;
  return core::RunForm(*this);
}

void TfStan::showEvent(QShowEvent *event) {
  // Restored from the task bar, the list keeps its size and the row chosen.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

void TfStan::FormShow() {
  model_->Refresh();
  ApplyColumnWidths();
  int width = 0;
  for (int i = 0; i < FColumns.Count(); ++i) width += StringGrid->columnWidth(i);
  width += StringGrid->verticalScrollBar()->sizeHint().width() + 2 * StringGrid->frameWidth() + 12;
  // The dialog is only ever widened here, so a larger size set by the user survives the next
  // showing.
  if (this->width() < width) resize(width, height());
  if (FSelStan >= 0 && FSelStan < FStanList.Count()) StringGrid->selectRow(FSelStan);
}

void TfStan::ApplyColumnWidths() {
  // The descriptors' widths are the least; a header or text that needs
  // more with this font gets it, up to three times that width.
  const QFontMetrics header(StringGrid->horizontalHeader()->font());
  const QFontMetrics cells(StringGrid->font());
  // Measuring stops after 500 rows to keep a long list quick to show; wider text further down does
  // not count.
  const int rows = qMin(FStanList.Count(), 500);
  for (int i = 0; i < FColumns.Count(); ++i) {
    const TColDesc col = FColumns.GetItem(i);
    int wanted =
        header.horizontalAdvance(model_->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString()) + 16;
    for (int r = 0; r < rows; ++r)
      wanted = qMax(wanted, cells.horizontalAdvance(model_->CellText(*FStanList.Item(r), col.ItemType)) + 10);
    // For a descriptor width of 60, a wanted width of 40 gives 60, 90 gives 90 and 250 gives 180.
    StringGrid->setColumnWidth(i, qBound(col.Width, wanted, 3 * col.Width));
  }
}

void TfStan::btOkClick() {
  const QModelIndex current = StringGrid->currentIndex();
  // Without a current row the earlier choice is kept.
  FSelStan = current.isValid() ? current.row() : FSelStan;
  accept();
}

void TfStan::HeaderClicked(int section) {
  if (!FColumns.ValidIndex(section)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The section number serves directly as a descriptor index because ColumnMoved always puts the
  // header back in its original order.
  FStanList.SortStations(FColumns.GetItem(section).ItemType);
  model_->Refresh();
  QApplication::restoreOverrideCursor();
}

void TfStan::ColumnMoved(int /*logical*/, int fromVisual, int toVisual) {
  // The header only shows the move; the descriptors hold the order, so the
  // header goes back and the two descriptors change places.
  QHeaderView *h = StringGrid->horizontalHeader();
  {
    // Moving the section back would emit sectionMoved again and re-enter this slot, so the
    // header's signals are blocked meanwhile.
    const QSignalBlocker block(h);
    h->moveSection(toVisual, fromVisual);
  }
  const TColDesc from = FColumns.GetItem(fromVisual);
  // Dragging column 0 to place 2 turns the order A, B, C into C, B, A: the columns between stay
  // where they are.
  FColumns.SetItem(fromVisual, FColumns.GetItem(toVisual));
  FColumns.SetItem(toVisual, from);
  model_->Refresh();
  ApplyColumnWidths();
}

bool TfStan::eventFilter(QObject *watched, QEvent *event) {
  if (watched == StringGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto *me = static_cast<QMouseEvent *>(event);
    // Remembers whether the last press hit a cell; the double click handler accepts the dialog
    // only then. The event is passed on, so selection works as usual.
    FInsideClick = StringGrid->indexAt(me->position().toPoint()).isValid();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace network
