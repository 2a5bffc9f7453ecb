/*
 * Draws and edits the parameter grid: the TParamGrid in rows_ decides colours, marks and row
 * movement, while the delegate paints the cells and creates their editors. When an editor closes,
 * setModelData stores its text and hands the cell to cellCommitted, which asks CellRefusal whether
 * the text can stand. A refusal is queued in refusal_ until the current click is over, then told
 * to the user and the cell reopened. TakeRefusal lets a store tell it earlier.
 */
#include "params/ui/tstringgrid1.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QValidator>
#include <utility>

#include "controls/ui/spinentry.h"
#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"

namespace params {

// The item view drops an editor's text that its validator calls unfinished
// ("1A" for an IA without its "H") when the focus leaves, and ignores Enter
// on it. The cell keeps what was typed instead, and the store refuses what
// is no value with its reason. Keys that can lead to no value stay refused.
class TypedTextValidator : public QValidator {
 public:
  // Takes the inner validator over as its child, so both are destroyed together with the line edit
  // that owns this one.
  TypedTextValidator(QValidator *inner, QObject *parent) : QValidator(parent), inner_(inner) {
    inner_->setParent(this);
  }
  State validate(QString &text, int &pos) const override {
    const State s = inner_->validate(text, pos);
    // Only Intermediate is raised; Invalid passes through, which keeps impossible keys refused.
    return s == Intermediate ? Acceptable : s;
  }

 private:
  QValidator *inner_;
};

// Paints each cell by the rules of rows_, puts the column's validator on the editor and reports
// finished edits to the grid.
class TStringGrid1Delegate : public QStyledItemDelegate {
 public:
  explicit TStringGrid1Delegate(TStringGrid1 *grid) : QStyledItemDelegate(grid), grid_(grid) {}

  // The base paint is not called, so selection shows only through the colours PaintCell returns
  // for the state bits.
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const int col = index.column();
    const int row = index.row();
    const controls::TGridDrawState state = grid_->CellState(col, row);
    const TCellPaint p =
        grid_->rows_.PaintCell(col, row, state & controls::gdSelected, state & controls::gdFixed,
                               !grid_->ImageListRozInit.isNull(), !grid_->ImageListImport.isNull());
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, QColor::fromRgb(p.Background));
    if (p.DrawText) {
      painter->setPen(QColor::fromRgb(p.Text));
      painter->setFont(option.font);
      painter->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, grid_->Cells(col, row));
    }
    // Marks are 12 by 12 and centred vertically: in a row 20 high the offset is (20 - 12) / 2 = 4.
    if (p.RozInitMark)
      grid_->ImageListRozInit.paint(painter, QRect(r.right() - 15, r.top() + (r.height() - 12) / 2, 12, 12));
    if (p.ImportMark)
      grid_->ImageListImport.paint(painter, QRect(r.left() + 1, r.top() + (r.height() - 12) / 2, 12, 12));
    painter->setPen(QColor(192, 192, 192));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
  }

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const override {
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && grid_->CellValidator)
      if (QValidator *v = grid_->CellValidator(index.column(), line))
        line->setValidator(new TypedTextValidator(v, line));
    return editor;
  }

  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
    // Read before the base class writes the editor's text, since comparing afterwards is what
    // tells a real change from a cell merely passed through.
    const QString before = index.data().toString();
    QStyledItemDelegate::setModelData(editor, model, index);
    grid_->cellCommitted(index.column(), index.row(), index.data().toString() != before);
  }

 private:
  TStringGrid1 *grid_;
};

TStringGrid1::TStringGrid1(QWidget *parent) : controls::TStringGrid(parent), rows_(Model()) {
  setItemDelegate(new TStringGrid1Delegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setFixedRows(1);
  setFixedCols(0);
  setColCount(4);
  setRowCount(2);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setMinimumSectionSize(10);  // the import mark column is 15 wide
}

void TStringGrid1::Clear() {
  rows_.LinePole.assign(GridMaxRows, TInfoParRAM{});
  rows_.PovolenaEditace.assign(GridMaxRows, false);
  rows_.TypRadku.assign(GridMaxRows, rgNormal);
  rows_.ImportVybran.assign(GridMaxRows, false);
  rows_.OutOfLimits.assign(GridMaxRows, false);
}

void TStringGrid1::setExistImport(bool on) {
  if (!on) {
    rows_.SetExistImport(false);
    return;
  }
  const bool wasImporting = rows_.ExistImport();
  // The width has to be saved before the column is narrowed to 15, or the saved value would be the
  // narrow one.
  if (!wasImporting) SirkaSloupceJednotek = columnWidth(3);
  rows_.SetExistImport(true);
  if (!wasImporting) {
    setColumnWidth(3, 15);
  } else {
    setColumnWidth(3, SirkaSloupceJednotek);
  }
  viewport()->update();
}

void TStringGrid1::VyberSelImportVse() {
  rows_.VyberSelImportVse();
  viewport()->update();
}

void TStringGrid1::cellCommitted(int col, int row, bool changed) {
  const QString why = CellRefusal ? CellRefusal(col, row) : QString();
  const std::pair<int, int> cell{col, row};
  if (why.isEmpty()) {
    // Clearing the queued refusal makes the pending callback find nothing, so a text corrected in
    // time causes no message.
    if (refusal_ && refusal_->col == col && refusal_->row == row) refusal_.reset();
    if (refusedCell_ == cell) refusedCell_ = {-1, -1};
    return;
  }
  // A cell merely passed through (Tab into an empty one) is no entry; the
  // refused one stays refused until it holds what can stand.
  if (!changed && refusedCell_ != cell) return;
  // Outlives refusal_, which the callback empties: leaving this cell again unchanged is still
  // refused.
  refusedCell_ = cell;
  const bool queued = refusal_.has_value();
  refusal_ = Refusal{why, col, row, false};
  // One callback is enough, as it reads refusal_ when it runs and so takes the newest refusal.
  if (queued) return;
  controls::AfterClick(this, [this] {
    // Emptied before the message is shown, so a refusal arising while it is open queues a callback
    // of its own.
    const std::optional<Refusal> r = std::exchange(refusal_, std::nullopt);
    // Put right meanwhile, or the window gone (Cancel, close box, Esc).
    if (!r || !window()->isVisible()) return;
    // When TakeRefusal has handed the text out already, only the editing is resumed.
    if (!r->told) core::ShowError(r->text);
    // The grid may have shrunk since the refusal: with 5 rows left, row 5 no longer exists.
    if (r->row >= RowCount() || r->col >= ColCount()) return;
    controls::ShowFieldPage(this);
    setFocus();
    const QModelIndex at = Model()->index(r->row, r->col);
    setCurrentIndex(at);
    edit(at);
  });
}

QString TStringGrid1::TakeRefusal() {
  if (!refusal_ || refusal_->told) return {};
  // The refusal stays queued, only marked as told, so the callback still reopens the cell and a
  // second call here returns nothing.
  refusal_->told = true;
  return refusal_->text;
}

void TStringGrid1::keyPressEvent(QKeyEvent *event) {
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && event->modifiers() == Qt::NoModifier) {
    // Unmodified Up and Down take their target row from rows_ instead of the base class; other
    // keys go to the base below.
    const int row = rows_.NextRow(Row(), event->key() == Qt::Key_Up ? -1 : 1);
    // Without a current cell the column can be negative; column 0 is used then.
    setCurrent(qMax(Col(), 0), row);
    viewport()->update();
    return;
  }
  controls::TStringGrid::keyPressEvent(event);
  viewport()->update();
}

void TStringGrid1::keyReleaseEvent(QKeyEvent *event) {
  controls::TStringGrid::keyReleaseEvent(event);
  viewport()->update();
}

void TStringGrid1::mousePressEvent(QMouseEvent *event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // A press outside the cells gives an invalid index and toggles nothing.
  if (index.isValid()) rows_.ToggleImport(index.column(), index.row());
  controls::TStringGrid::mousePressEvent(event);
  viewport()->update();
}

void TStringGrid1::wheelEvent(QWheelEvent *event) {
  controls::TStringGrid::wheelEvent(event);
  viewport()->update();
}

}  // namespace params
