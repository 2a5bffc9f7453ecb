#pragma once
// String grid: a table view over a StringGridModel, without headers (the
// fixed rows and columns are cells of the grid, kept in place while the
// others scroll), with the usual grid API.

#include <QColor>

#include "controls/stringgridmodel.h"
#include "controls/ui/tfixedcellsview.h"

namespace controls {

// State of a cell being drawn.
enum TGridDrawFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;

class TStringGrid : public TFixedCellsView {
  Q_OBJECT
  Q_PROPERTY(int ColCount READ ColCount WRITE setColCount)
  Q_PROPERTY(int RowCount READ RowCount WRITE setRowCount)
  Q_PROPERTY(int FixedCols READ FixedCols WRITE setFixedCols)
  Q_PROPERTY(int FixedRows READ FixedRows WRITE setFixedRows)
  Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE setDefaultRowHeight)
  Q_PROPERTY(QColor FixedColor READ FixedColor WRITE setFixedColor)

 public:
  explicit TStringGrid(QWidget *parent = nullptr);

  StringGridModel *Model() const { return model_; }
  int ColCount() const { return model_->ColCount(); }
  void setColCount(int n) { model_->setColCount(n); }
  int RowCount() const { return model_->RowCount(); }
  void setRowCount(int n) { model_->setRowCount(n); }
  int FixedCols() const { return model_->FixedCols(); }
  void setFixedCols(int n) { model_->setFixedCols(n); }
  int FixedRows() const { return model_->FixedRows(); }
  void setFixedRows(int n) { model_->setFixedRows(n); }
  QString Cells(int col, int row) const { return model_->Cell(col, row); }
  void setCells(int col, int row, const QString &text) { model_->setCell(col, row, text); }
  int DefaultRowHeight() const;
  void setDefaultRowHeight(int h);
  int ColWidths(int col) const { return columnWidth(col); }
  void setColWidths(int col, int w) { setColumnWidth(col, w); }
  QColor FixedColor() const { return fixedColor_; }
  void setFixedColor(const QColor &c);
  int Col() const { return currentIndex().column(); }
  int Row() const { return currentIndex().row(); }
  void setCurrent(int col, int row);

  // The drawing state of a cell.
  TGridDrawState CellState(int col, int row) const;

  // In-place editing: the cells outside the fixed rows and columns are
  // edited by typing, F2 or a double click. Off when the grid is made.
  bool Editing() const;
  void setEditing(bool on);
  // A cell's edit is open.
  bool CellEditOpen() const { return state() == QAbstractItemView::EditingState; }
  // An edit still open in a cell goes into the cell now.
  void CommitEdit();

 protected:
  int fixedRowCount() const override { return FixedRows(); }
  int fixedColCount() const override { return FixedCols(); }

 private:
  StringGridModel *model_;
  QColor fixedColor_;
};

}  // namespace controls
