/*
 * Joins a StringGridModel to a table view with hidden headers. The model holds the cell texts and
 * the fixed area, while the hidden headers still govern row heights and column widths. Editing
 * depends on both the model's flag and the view's edit triggers, so setEditing changes the two
 * together.
 */
#include "controls/ui/tstringgrid.h"

#include <QHeaderView>

namespace controls {

TStringGrid::TStringGrid(QWidget *parent) : TFixedCellsView(parent), model_(new StringGridModel(this)) {
  setModel(model_);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setDefaultSectionSize(64);
  verticalHeader()->setDefaultSectionSize(24);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  fixedColor_ = palette().color(QPalette::Button);
}

int TStringGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void TStringGrid::setDefaultRowHeight(int h) {
  // The minimum is only lowered here, and before the default: with a minimum of 20, a height of 10
  // makes it 10 and a height of 30 leaves it at 20.
  verticalHeader()->setMinimumSectionSize(qMin(h, verticalHeader()->minimumSectionSize()));
  verticalHeader()->setDefaultSectionSize(h);
}

void TStringGrid::setFixedColor(const QColor &c) {
  if (c == fixedColor_) return;
  fixedColor_ = c;
  viewport()->update();
}

// The grid's calls take the column first, the model's index() the row first.
void TStringGrid::setCurrent(int col, int row) { setCurrentIndex(model_->index(row, col)); }

TGridDrawState TStringGrid::CellState(int col, int row) const {
  TGridDrawState s = 0;
  // A fixed cell returns at once, so gdFixed is not combined with the other flags.
  if (model_->IsFixed(col, row)) return gdFixed;
  const QModelIndex index = model_->index(row, col);
  if (selectionModel() && selectionModel()->isSelected(index)) s |= gdSelected;
  // The current cell is focused only while the grid holds the input focus;
  // otherwise it is drawn as a selected cell like the rest of its row.
  if (currentIndex() == index) s |= hasFocus() ? gdFocused | gdSelected : gdSelected;
  return s;
}

bool TStringGrid::Editing() const {
  return model_->Editable() && editTriggers() != QAbstractItemView::NoEditTriggers;
}

void TStringGrid::setEditing(bool on) {
  model_->setEditable(on);
  setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed
                     : QAbstractItemView::NoEditTriggers);
}

void TStringGrid::CommitEdit() {
  // commitData stores the editor's text but does not close the editor.
  if (QWidget *editor = CellEditor()) commitData(editor);
}

}  // namespace controls
