/*
 * Paints cells through a delegate that asks the grid for colours, state and text, and keeps a
 * control supplied by OnGetControl over the current cell. A change of current cell runs
 * PlaceControl, which fetches, fills and shows the control; scrolling and resizing run only
 * MoveControl, which repositions it. Both work on lastControl_, which is null while the cell has
 * no control. Tooltip events go through HintAt, and viewportEvent shows its result either over the
 * cell or as an ordinary tooltip.
 */
#include "controls/ui/tenhstringgrid.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "controls/tabstops.h"
#include "controls/ui/titemhint.h"

namespace controls {

namespace {

// Being a child of the grid, the delegate cannot outlive the grid it points to; setItemDelegate
// itself takes no ownership.
class EnhGridDelegate : public QStyledItemDelegate {
 public:
  explicit EnhGridDelegate(TEnhStringGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const int col = index.column(), row = index.row();
    QColor color, text;
    grid_->CellColors(col, row, color, text);
    // With DefaultDrawing off and no OnDrawCell the cell is left unpainted. The save and restore
    // keep the handler's painter changes from reaching the next cell.
    if (!grid_->DefaultDrawing) {
      if (grid_->OnDrawCell) {
        p->save();
        p->fillRect(option.rect, color);
        p->setPen(text);
        grid_->OnDrawCell(grid_, col, row, option.rect, grid_->CellState(col, row), p);
        p->restore();
      }
      return;
    }
    p->save();
    p->fillRect(option.rect, color);
    p->setPen(text);
    p->setFont(grid_->font());
    p->setClipRect(option.rect);
    const QFontMetrics fm(grid_->font());
    // Text is placed by its baseline, hence the ascent: a cell top of 20 and an ascent of 12 give
    // 34. Drawing at a point does not stop at the cell edge, so the clip above is needed.
    p->drawText(option.rect.left() + 2, option.rect.top() + 2 + fm.ascent(),
                ShownText(grid_->Cells(col, row), grid_->HintSeparator()));
    if (grid_->CellState(col, row) & gdFocused) {
      // In its normal colours the focused cell is told apart by its frame.
      p->setPen(QPen(text, 1, Qt::DotLine));
      p->setBrush(Qt::NoBrush);
      // A one-pixel pen draws one pixel beyond the rectangle's width and height, so both are
      // reduced to stay inside the cell.
      p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    p->restore();
  }

 private:
  TEnhStringGrid *grid_;
};

}  // namespace

TEnhStringGrid::TEnhStringGrid(QWidget *parent) : TStringGrid(parent) {
  selColor_ = palette().color(QPalette::Highlight);
  selTextColor_ = palette().color(QPalette::HighlightedText);
  setItemDelegate(new EnhGridDelegate(this));
}

void TEnhStringGrid::setSelectedColor(const QColor &c) {
  if (c == selColor_) return;
  selColor_ = c;
  viewport()->update();
}

void TEnhStringGrid::setSelectedTextColor(const QColor &c) {
  if (c == selTextColor_) return;
  selTextColor_ = c;
  viewport()->update();
}

void TEnhStringGrid::setHintSeparator(QChar c) {
  if (c == separator_) return;
  separator_ = c;
  viewport()->update();
}

// Fixed wins over selected, and the focused cell keeps normal colours even when selected.
// OnGetColor runs last, so it receives these colours as defaults and may replace either.
void TEnhStringGrid::CellColors(int col, int row, QColor &color, QColor &textColor) const {
  const TGridDrawState state = CellState(col, row);
  if (state & gdFixed) {
    color = FixedColor();
    textColor = palette().color(QPalette::Text);
  } else if ((state & gdSelected) && !(state & gdFocused)) {
    color = selColor_;
    textColor = selTextColor_;
  } else {
    color = palette().color(QPalette::Base);
    textColor = palette().color(QPalette::Text);
  }
  if (OnGetColor) OnGetColor(const_cast<TEnhStringGrid *>(this), col, row, state, color, textColor);
}

void TEnhStringGrid::PlaceControl() {
  // The old control is only hidden, not deleted, since the handler may hand out the same one
  // again.
  if (lastControl_) lastControl_->hide();
  lastControl_ = nullptr;
  const QModelIndex cur = currentIndex();
  if (!OnGetControl || !cur.isValid() || Model()->IsFixed(cur.column(), cur.row())) return;
  QWidget *control = nullptr;
  OnGetControl(this, cur.column(), cur.row(), control);
  lastControl_ = control;
  if (!control) return;
  // While the grid holds the mouse, its events would not reach the new control.
  if (QWidget *grabber = QWidget::mouseGrabber(); grabber == this || grabber == viewport())
    grabber->releaseMouse();
  // The geometry is in the parent's coordinates, so the parent must be settled before MoveControl.
  // Changing the parent also hides a widget, which show() below undoes.
  if (!control->parentWidget() && parentWidget()) control->setParent(parentWidget());
  MoveControl();
  const QString text = Cells(cur.column(), cur.row());
  if (auto *combo = qobject_cast<QComboBox *>(control)) {
    if (!combo->isEditable())
      combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
    else
      combo->setEditText(text);
  } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
    edit->setText(text);
  }
  control->show();
  control->raise();
}

// Cell rectangles are in viewport coordinates and go through the screen to the host's: with the
// viewport at (100, 50) in the host, a cell at (20, 30) lands at (120, 80). The geometry is set
// before clipping because ClipControl reads it.
void TEnhStringGrid::MoveControl() {
  if (!lastControl_) return;
  QWidget *host = lastControl_->parentWidget();
  const auto inHost = [&](const QRect &r) {
    return host ? QRect(host->mapFromGlobal(viewport()->mapToGlobal(r.topLeft())), r.size()) : r;
  };
  lastControl_->setGeometry(inHost(visualRect(currentIndex())));
  // The control is not the viewport's: nothing else keeps it off the
  // headings and off what lies around the grid.
  ClipControl(lastControl_, inHost(ScrolledArea()));
}

void TEnhStringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  TStringGrid::currentChanged(current, previous);
  PlaceControl();
}

void TEnhStringGrid::scrollContentsBy(int dx, int dy) {
  // The base class scrolls first, so that MoveControl reads the cell's new position.
  TStringGrid::scrollContentsBy(dx, dy);
  MoveControl();
}

void TEnhStringGrid::resizeEvent(QResizeEvent *event) {
  TStringGrid::resizeEvent(event);
  MoveControl();
}

void TEnhStringGrid::keyPressEvent(QKeyEvent *event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && lastControl_) {
    lastControl_->setFocus();
    if (auto *combo = qobject_cast<QComboBox *>(lastControl_.data())) combo->showPopup();
    event->accept();
    return;
  }
  TStringGrid::keyPressEvent(event);
}

TEnhStringGrid::Hint TEnhStringGrid::HintAt(const QPoint &pos) {
  Hint h;
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) {
    // Off the cells the grid's own tooltip serves as the hint, without asking OnHint.
    h.text = toolTip();
    h.show = !h.text.isEmpty();
    return h;
  }
  const int col = index.column(), row = index.row();
  h.cellRect = visualRect(index);
  h.text = Cells(col, row);
  h.show = true;
  if (ShowHintOverItem) {
    h.pos = viewport()->mapToGlobal(h.cellRect.topLeft()) - QPoint(1, 1);
    h.placed = true;
  }
  if (OnHint) OnHint(this, col, row, h.text, h.pos, h.show);
  if (!h.show) return h;
  const QFontMetrics fm(font());
  // One average character is kept spare: a text 80 wide with an average of 7 fits from a cell
  // width of 87.
  const bool fits = h.cellRect.width() >= fm.horizontalAdvance(h.text) + fm.averageCharWidth();
  QString hint;
  h.show = HintForText(h.text, separator_, fits, ShowHintAlways, hint);
  h.text = hint;
  return h;
}

bool TEnhStringGrid::viewportEvent(QEvent *event) {
  if (event->type() == QEvent::ToolTip) {
    auto *he = static_cast<QHelpEvent *>(event);
    const Hint h = HintAt(he->pos());
    if (!itemHint_) itemHint_ = new TItemHint(this);
    if (h.show && !h.text.isEmpty() && h.placed) {
      // A tooltip would land below the pointer, not where the hint belongs.
      QToolTip::hideText();
      itemHint_->ShowAt(h.pos, h.text, h.cellRect);
    } else if (h.show && !h.text.isEmpty()) {
      itemHint_->hide();
      QToolTip::showText(he->globalPos(), h.text, viewport(), h.cellRect);
    } else {
      itemHint_->hide();
      QToolTip::hideText();
    }
    // Reporting the event as handled keeps the base class from showing a tooltip of its own.
    return true;
  }
  return TStringGrid::viewportEvent(event);
}

}  // namespace controls
