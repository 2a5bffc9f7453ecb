#pragma once
// Table view whose first rows and columns are fixed: they stay in place,
// drawn over the other cells, while those scroll under them.

#include <QTableView>

namespace controls {

class TFixedCellsView : public QTableView {
  Q_OBJECT

 public:
  explicit TFixedCellsView(QWidget *parent = nullptr);

  void setFixedCells(int rows, int cols);
  // The first row below the fixed ones that is in view.
  int TopRow() const;

  // Fixed cells are found and placed where they are drawn, not where the
  // scrolled rows would put them.
  QModelIndex indexAt(const QPoint &pos) const override;
  QRect visualRect(const QModelIndex &index) const override;
  void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
  // Where the scrolled cells show in the viewport: below the fixed rows and
  // right of the fixed columns.
  QRect ScrolledArea() const;
  // The edit open in the current cell, if any.
  QWidget *CellEditor() const;
  // Clips a control laid over a cell to Area (in its parent's coordinates),
  // so that it never covers the fixed cells; whole again once inside.
  static void ClipControl(QWidget *control, const QRect &area);

 protected:
  virtual int fixedRowCount() const { return fixedRows_; }
  virtual int fixedColCount() const { return fixedCols_; }
  // Keys move among the other cells only, as long as there are any.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void paintEvent(QPaintEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateEditorGeometries() override;
  void updateGeometries() override;
  // A press on a fixed cell leaves the current cell and the selection as
  // they are, and so does a drag that starts there.
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  // The fixed rows and columns the model has.
  int fixedRows() const;
  int fixedCols() const;
  // Height of the fixed rows and width of the fixed columns in view.
  int fixedHeight() const;
  int fixedWidth() const;
  // The fixed row or column at a place in the viewport; -1 past them.
  int fixedRowAt(int y) const;
  int fixedColAt(int x) const;
  void paintFixedCell(QPainter &p, const QModelIndex &index);
  // An edit whose cell went under the fixed cells is taken and closed; the
  // controls laid over cells are clipped to the scrolled area.
  void KeepCellControlsClear();
  // At the end of a whole-row (or whole-column) scroll the first cells in
  // view start just past the fixed ones, not partly under them.
  void AlignEndPastFixed();

  bool keepingClear_ = false;
  bool pressOnFixed_ = false;

  int fixedRows_ = 0;
  int fixedCols_ = 0;
};

}  // namespace controls
