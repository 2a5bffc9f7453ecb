/*
 * Paints list items as tab-separated columns and lays a hint window over an item whose text is
 * wider than the list. TabbedDelegate hands the text to DrawTabbed, and CutHintRect measures with
 * the same tab stops. Mouse moves over the viewport show or hide the hint; clicks, the wheel, keys
 * and scrolling hide it. onHint_ links leaveEvent, PointerLeftHint and enterEvent, so that a trip
 * onto the hint does not count as leaving the list.
 */
#include "controls/ui/tlistboxex.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "controls/ui/thintwindowex.h"
#include "core/ui/translateform.h"

namespace controls {

namespace {

class TabbedDelegate : public QStyledItemDelegate {
 public:
  explicit TabbedDelegate(TListBoxEx *list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
    // Width 1 claims no horizontal room for long text; paint() widens the row to at least the
    // viewport.
    return QSize(1, list_->ItemHeight());
  }

  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r(option.rect.left(), option.rect.top(),
                  qMax(option.rect.width(), list_->viewport()->width()), option.rect.height());
    p->fillRect(r, list_->palette().color(selected ? QPalette::Highlight : QPalette::Base));
    p->save();
    // DrawTabbed takes pen and font from the painter and measures the columns with that font, so
    // both are set before the call.
    p->setPen(list_->palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    p->setFont(list_->font());
    list_->DrawTabbed(*p, r, index.data(Qt::DisplayRole).toString());
    p->restore();
  }

 private:
  TListBoxEx *list_;
};

}  // namespace

TListBoxEx::TListBoxEx(QWidget *parent) : QListWidget(parent) {
  core::KeepUntranslated(this);  // holds data, not designed texts
  setItemDelegate(new TabbedDelegate(this));
  setUniformItemSizes(true);
  hint_ = new THintWindowEx(this);
  // Without tracking, moves arrive only while a button is held, and hovering would bring up no
  // hint.
  viewport()->setMouseTracking(true);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideHint(); });
}

// The scroll bar is destroyed later, by the base class; a valueChanged from it then would call
// hideHint on an object already partly destroyed.
TListBoxEx::~TListBoxEx() { disconnect(verticalScrollBar(), nullptr, this, nullptr); }

void TListBoxEx::setTabCount(int n) {
  stops_.setCount(n);
  viewport()->update();
}

void TListBoxEx::setTabString(const QString &value) {
  if (value.isEmpty()) return;
  stops_.setText(value);
  viewport()->update();
}

void TListBoxEx::SetAllTabTo(int value, TabAlign align) {
  stops_.setAll(value, align);
  viewport()->update();
}

void TListBoxEx::setHintText(bool on) {
  hintText_ = on;
  if (!on) hideHint();
}

int TListBoxEx::ItemHeight() const { return itemHeight_ > 0 ? itemHeight_ : fontMetrics().height(); }

void TListBoxEx::setItemHeight(int h) {
  itemHeight_ = h;
  doItemsLayout();
}

void TListBoxEx::DrawTabbed(QPainter &p, const QRect &rect, const QString &text) const {
  const QFontMetrics fm(p.font());
  const auto pieces = stops_.Layout(text, [&fm](const QString &s) { return fm.horizontalAdvance(s); });
  p.save();
  p.setClipRect(rect);
  // drawText takes the baseline, not the top: in a row at y 40, a font with an ascent of 12 is
  // written at y 52.
  for (const TabStops::Piece &piece : pieces)
    p.drawText(rect.left() + piece.x, rect.top() + fm.ascent(), piece.text);
  p.restore();
}

bool TListBoxEx::CutHintRect(int row, QRect &rect) const {
  const QListWidgetItem *it = item(row);
  if (!it) return false;
  const QRect ir = visualRect(indexFromItem(it));
  const QFontMetrics fm(font());
  const int w = stops_.TextRight(it->text(), [&fm](const QString &s) { return fm.horizontalAdvance(s); });
  const int itemWidth = qMax(ir.width(), viewport()->width());
  // Three pixels are kept free at the right: in a row 100 wide, text ending at 97 fits and 98 is
  // cut. The hint for 98 is 105 wide and starts one pixel left of and above the row.
  if (itemWidth - 3 >= w) return false;
  const QRect local(ir.left() - 1, ir.top() - 1, w + 7, ir.height() + 3);
  rect = QRect(viewport()->mapToGlobal(local.topLeft()), local.size());
  return true;
}

void TListBoxEx::hideHint() {
  if (hint_->isVisible()) hint_->hide();
}

bool TListBoxEx::viewportEvent(QEvent *event) {
  switch (event->type()) {
    case QEvent::MouseMove:
      if (hintText_) {
        const QModelIndex index = indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        QRect r;
        if (index.isValid() && CutHintRect(index.row(), r))
          hint_->ActivateHint(r, item(index.row())->text());
        else
          hideHint();
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      // Not the tooltip event: a pointer resting on a cut item keeps its hint.
      hideHint();
      break;
    default:
      break;
  }
  return QListWidget::viewportEvent(event);
}

void TListBoxEx::keyPressEvent(QKeyEvent *event) {
  hideHint();
  QListWidget::keyPressEvent(event);
}

void TListBoxEx::enterEvent(QEnterEvent *event) {
  QListWidget::enterEvent(event);
  if (onHint_) {
    onHint_ = false;  // back from the hint: the pointer never left the list
    return;
  }
  emit OnMouseEnter();
}

void TListBoxEx::leaveEvent(QEvent *event) {
  QListWidget::leaveEvent(event);
  // The hint lies over the item under the pointer; where the window system
  // gives it the pointer, the pointer has not left the list.
  if (hint_->isVisible() && hint_->geometry().contains(QCursor::pos())) {
    onHint_ = true;
    return;
  }
  hideHint();
  emit OnMouseExit();
}

// Ends the stay on the hint. Back over the viewport, onHint_ stays set for enterEvent to clear
// without a second OnMouseEnter; elsewhere the OnMouseExit that leaveEvent held back is sent now.
void TListBoxEx::PointerLeftHint() {
  if (!onHint_) return;
  const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
  if (viewport()->rect().contains(at)) return;  // the list takes it on from here
  onHint_ = false;
  hideHint();
  emit OnMouseExit();
}

}  // namespace controls
