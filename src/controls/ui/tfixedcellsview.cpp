#include "controls/ui/tfixedcellsview.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace controls {

namespace {

// Length of the first `count` sections of a header.
int spanOf(const QHeaderView *header, int count) {
  int length = 0;
  for (int i = 0; i < count; ++i) length += header->sectionSize(i);
  return length;
}

// The one of the first `count` sections that holds `pos`; -1 past them.
int sectionAt(const QHeaderView *header, int count, int pos) {
  for (int i = 0, end = 0; i < count; ++i) {
    end += header->sectionSize(i);
    if (pos < end) return i;
  }
  return -1;
}

// Steps the bar back until the cell's near edge (read by `edge`) is clear
// of the fixed band of length `fixed`.
template <class Edge>
void uncover(QScrollBar *bar, QAbstractItemView::ScrollMode mode, int fixed, Edge edge) {
  for (int near = edge(); near < fixed; near = edge()) {
    const int was = bar->value();
    bar->setValue(mode == QAbstractItemView::ScrollPerItem ? was - 1 : was - (fixed - near));
    if (bar->value() == was) break;
  }
}

}  // namespace

TFixedCellsView::TFixedCellsView(QWidget *parent) : QTableView(parent) {}

void TFixedCellsView::setFixedCells(int rows, int cols) {
  fixedRows_ = qMax(0, rows);
  fixedCols_ = qMax(0, cols);
  viewport()->update();
}

int TFixedCellsView::fixedRows() const {
  return model() ? qMin(fixedRowCount(), model()->rowCount(rootIndex())) : 0;
}

int TFixedCellsView::fixedCols() const {
  return model() ? qMin(fixedColCount(), model()->columnCount(rootIndex())) : 0;
}

int TFixedCellsView::TopRow() const {
  const int row = rowAt(fixedHeight());
  return row < 0 ? fixedRowCount() : qMax(row, fixedRowCount());
}

int TFixedCellsView::fixedHeight() const { return spanOf(verticalHeader(), fixedRows()); }

int TFixedCellsView::fixedWidth() const { return spanOf(horizontalHeader(), fixedCols()); }

int TFixedCellsView::fixedRowAt(int y) const { return sectionAt(verticalHeader(), fixedRows(), y); }

int TFixedCellsView::fixedColAt(int x) const { return sectionAt(horizontalHeader(), fixedCols(), x); }

QModelIndex TFixedCellsView::indexAt(const QPoint &pos) const {
  const bool inFixedRows = pos.y() >= 0 && pos.y() < fixedHeight();
  const bool inFixedCols = pos.x() >= 0 && pos.x() < fixedWidth();
  if (!inFixedRows && !inFixedCols) return QTableView::indexAt(pos);
  const int row = inFixedRows ? fixedRowAt(pos.y()) : rowAt(pos.y());
  const int col = inFixedCols ? fixedColAt(pos.x()) : columnAt(pos.x());
  if (row < 0 || col < 0) return QModelIndex();
  return model()->index(row, col, rootIndex());
}

QRect TFixedCellsView::visualRect(const QModelIndex &index) const {
  QRect r = QTableView::visualRect(index);
  if (r.isNull()) return r;
  if (index.row() < fixedRowCount()) r.moveTop(verticalHeader()->sectionPosition(index.row()));
  if (index.column() < fixedColCount()) r.moveLeft(horizontalHeader()->sectionPosition(index.column()));
  return r;
}

void TFixedCellsView::scrollTo(const QModelIndex &index, ScrollHint hint) {
  if (!index.isValid()) return;
  QScrollBar *v = verticalScrollBar();
  QScrollBar *h = horizontalScrollBar();
  const int oldV = v->value(), oldH = h->value();
  QTableView::scrollTo(index, hint);
  // A fixed row or column is always in view; another cell is brought out
  // from under the fixed ones.
  if (index.row() < fixedRowCount())
    v->setValue(oldV);
  else
    uncover(v, verticalScrollMode(), fixedHeight(), [&] { return visualRect(index).top(); });
  if (index.column() < fixedColCount())
    h->setValue(oldH);
  else
    uncover(h, horizontalScrollMode(), fixedWidth(), [&] { return visualRect(index).left(); });
}

QModelIndex TFixedCellsView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex to = QTableView::moveCursor(action, modifiers);
  // Without a current cell yet the view picks its own first one.
  if (!to.isValid() || !currentIndex().isValid()) return to;
  int row = to.row(), col = to.column();
  if (row < fixedRowCount() && fixedRowCount() < model()->rowCount(rootIndex())) row = fixedRowCount();
  if (col < fixedColCount() && fixedColCount() < model()->columnCount(rootIndex())) col = fixedColCount();
  return model()->index(row, col, rootIndex());
}

void TFixedCellsView::mousePressEvent(QMouseEvent *event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  pressOnFixed_ = at.isValid() && (at.row() < fixedRowCount() || at.column() < fixedColCount());
  if (pressOnFixed_) {
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void TFixedCellsView::mouseMoveEvent(QMouseEvent *event) {
  if (pressOnFixed_ && (event->buttons() & Qt::LeftButton)) {
    event->accept();
    return;
  }
  QTableView::mouseMoveEvent(event);
}

void TFixedCellsView::mouseReleaseEvent(QMouseEvent *event) {
  if (pressOnFixed_) {
    pressOnFixed_ = false;
    event->accept();
    return;
  }
  QTableView::mouseReleaseEvent(event);
}

void TFixedCellsView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  AlignEndPastFixed();
  // The viewport was moved as one picture, the fixed cells with it, and the
  // controls over the cells too.
  if (fixedHeight() > 0 || fixedWidth() > 0) viewport()->update();
  KeepCellControlsClear();
}

void TFixedCellsView::updateEditorGeometries() {
  QTableView::updateEditorGeometries();
  KeepCellControlsClear();
}

void TFixedCellsView::updateGeometries() {
  QTableView::updateGeometries();
  AlignEndPastFixed();
}

void TFixedCellsView::AlignEndPastFixed() {
  if (!model()) return;
  // The view lines the last section up with its far edge, which leaves a
  // sliver of a section just past the fixed ones.
  const auto align = [](QHeaderView *header, QScrollBar *bar, int fixedCount, int fixedSize, int room) {
    if (fixedSize <= 0 || bar->maximum() <= 0 || bar->value() != bar->maximum()) return;
    const int end = header->length(), shown = room - fixedSize;
    int first = -1;
    for (int v = header->count() - 1; v >= fixedCount; --v) {
      const int s = header->logicalIndex(v);
      if (header->isSectionHidden(s)) continue;
      if (header->sectionPosition(s) < end - shown) break;
      first = s;
    }
    if (first < 0) return;
    const int offset = header->sectionPosition(first) - fixedSize;
    if (offset > header->offset()) header->setOffset(offset);
  };
  const int top = verticalHeader()->offset(), left = horizontalHeader()->offset();
  if (verticalScrollMode() == ScrollPerItem)
    align(verticalHeader(), verticalScrollBar(), fixedRows(), fixedHeight(), viewport()->height());
  if (horizontalScrollMode() == ScrollPerItem)
    align(horizontalHeader(), horizontalScrollBar(), fixedCols(), fixedWidth(), viewport()->width());
  if (verticalHeader()->offset() != top || horizontalHeader()->offset() != left) {
    viewport()->update();
    updateEditorGeometries();
  }
}

QRect TFixedCellsView::ScrolledArea() const {
  const int fh = fixedHeight(), fw = fixedWidth();
  return QRect(fw, fh, qMax(0, viewport()->width() - fw), qMax(0, viewport()->height() - fh));
}

QWidget *TFixedCellsView::CellEditor() const {
  if (state() != QAbstractItemView::EditingState) return nullptr;
  QWidget *focus = QApplication::focusWidget();
  if (focus && viewport()->isAncestorOf(focus)) {
    while (focus->parentWidget() != viewport()) focus = focus->parentWidget();
    return focus;
  }
  // Not focused (the window is not active): the edit lies over the cell.
  QWidget *editor = nullptr;
  const QRect cell = visualRect(currentIndex());
  for (QWidget *w : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (w->isVisible() && w->geometry().intersects(cell)) editor = w;
  return editor;
}

void TFixedCellsView::ClipControl(QWidget *control, const QRect &area) {
  static const char *const kClipped = "qxClippedToCells";
  const QRect at = control->geometry();
  if (area.contains(at)) {
    if (control->property(kClipped).toBool()) {
      control->clearMask();
      control->setProperty(kClipped, false);
    }
    return;
  }
  const QRect shown = area.intersected(at).translated(-at.topLeft());
  // An empty mask would mean none at all: a region off the control hides it.
  control->setMask(shown.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(shown));
  control->setProperty(kClipped, true);
}

void TFixedCellsView::KeepCellControlsClear() {
  if (keepingClear_ || !model()) return;
  keepingClear_ = true;
  const QRect area = ScrolledArea();
  const bool fixed = area.topLeft() != QPoint(0, 0);
  // Under a heading the edit would hide it and take its clicks; what was
  // typed goes into the cell as when the cell is left, and the grid keeps
  // the focus.
  if (QWidget *editor = CellEditor(); editor && fixed) {
    const QRect cell = visualRect(currentIndex());
    if (cell.top() < area.top() || cell.left() < area.left()) {
      const bool focused = editor->isAncestorOf(QApplication::focusWidget()) || editor->hasFocus();
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
      if (focused) setFocus();
    }
  }
  for (QWidget *w : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (!w->isWindow()) ClipControl(w, fixed ? area : viewport()->rect());
  keepingClear_ = false;
}

void TFixedCellsView::paintEvent(QPaintEvent *event) {
  QTableView::paintEvent(event);
  const int fh = fixedHeight(), fw = fixedWidth();
  if (fh == 0 && fw == 0) return;
  // The scrolled cells are drawn; the fixed ones go over them where they
  // stay: the fixed rows, the fixed columns, then the corner where both meet.
  QPainter p(viewport());
  const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
  const int width = viewport()->width(), height = viewport()->height();
  const int fr = fixedRows(), fc = fixedCols();
  const int rows = model()->rowCount(rootIndex()), cols = model()->columnCount(rootIndex());
  const auto cell = [&](int r, int c) {
    if (!isRowHidden(r) && !isColumnHidden(c)) paintFixedCell(p, model()->index(r, c, rootIndex()));
  };
  if (fh > 0) {
    p.fillRect(QRect(fw, 0, width - fw, fh), background);
    const int first = columnAt(fw);
    for (int c = qMax(fc, first); first >= 0 && c < cols && columnViewportPosition(c) < width; ++c)
      for (int r = 0; r < fr; ++r) cell(r, c);
  }
  if (fw > 0) {
    p.fillRect(QRect(0, fh, fw, height - fh), background);
    const int first = rowAt(fh);
    for (int r = qMax(fr, first); first >= 0 && r < rows && rowViewportPosition(r) < height; ++r)
      for (int c = 0; c < fc; ++c) cell(r, c);
  }
  p.fillRect(QRect(0, 0, fw, fh), background);
  for (int r = 0; r < fr; ++r)
    for (int c = 0; c < fc; ++c) cell(r, c);
}

void TFixedCellsView::paintFixedCell(QPainter &p, const QModelIndex &index) {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
  if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
  if (index == currentIndex() && hasFocus()) option.state |= QStyle::State_HasFocus;
  if (!(model()->flags(index) & Qt::ItemIsEnabled)) option.state &= ~QStyle::State_Enabled;
  p.save();
  style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &p, this);
  itemDelegateForIndex(index)->paint(&p, option, index);
  p.restore();
  if (!showGrid()) return;
  // The grid lines at the right and bottom edge, as the table draws them.
  const QColor line =
      QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
  p.save();
  p.setPen(QPen(line, 1, gridStyle()));
  const QRect section = option.rect.adjusted(0, 0, 1, 1);
  p.drawLine(section.topRight(), section.bottomRight());
  p.drawLine(section.bottomLeft(), section.bottomRight());
  p.restore();
}

}  // namespace controls
