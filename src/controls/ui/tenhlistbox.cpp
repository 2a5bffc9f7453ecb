#include "controls/ui/tenhlistbox.h"

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "controls/tabstops.h"
#include "controls/ui/titemhint.h"

namespace controls {

namespace {

constexpr int kColorRole = Qt::UserRole + 1;

class EnhListDelegate : public QStyledItemDelegate {
 public:
  explicit EnhListDelegate(TEnhListBox *list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
    return QSize(qMax(1, list_->HorizontalExtent()), list_->ItemHeight());
  }

  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r(option.rect.left(), option.rect.top(),
                  qMax(option.rect.width(), list_->viewport()->width()), option.rect.height());
    if (list_->OnDrawItem) {
      p->save();
      const QPalette &pal = list_->palette();
      p->setBrush(pal.color(selected ? QPalette::Highlight : QPalette::Base));
      p->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
      p->setFont(list_->font());
      int state = 0;
      if (selected) state |= TEnhListBox::odSelected;
      if (option.state & QStyle::State_HasFocus) state |= TEnhListBox::odFocused;
      list_->OnDrawItem(list_, p, index.row(), r, state);
      p->restore();
      return;
    }
    p->fillRect(r, selected ? list_->SelectedColor() : list_->palette().color(QPalette::Base));
    QColor text = list_->palette().color(QPalette::Text);
    if (selected)
      text = list_->SelectedTextColor();
    else if (list_->ColoredItems())
      text = list_->ItemColor(index.row());
    p->save();
    p->setPen(text);
    p->setFont(list_->font());
    const QRect tr = r.adjusted(2, 0, -2, 0);
    const Qt::Alignment align =
        Qt::AlignVCenter | (list_->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    p->drawText(tr, int(align) | Qt::TextSingleLine,
                ShownText(index.data(Qt::DisplayRole).toString(), list_->HintSeparator()));
    p->restore();
  }

 private:
  TEnhListBox *list_;
};

}  // namespace

TEnhListBox::TEnhListBox(QWidget *parent) : QListWidget(parent) {
  selColor_ = palette().color(QPalette::Highlight);
  selTextColor_ = palette().color(QPalette::HighlightedText);
  setItemDelegate(new EnhListDelegate(this));
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
    int widest = maxWidth_;
    for (int i = first; i <= last; ++i) widest = qMax(widest, ItemWidth(item(i)->text()));
    if (widest > maxWidth_) {
      maxWidth_ = widest;
      if (horz_) setExtent(maxWidth_);
    }
  });
  connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex &, int first, int last) {
            removingWidest_ = false;
            for (int i = first; i <= last; ++i)
              if (ItemWidth(item(i)->text()) == maxWidth_) removingWidest_ = true;
          });
  connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] {
    if (count() == 0) {
      maxWidth_ = 0;
      setExtent(0);
      horizontalScrollBar()->setValue(0);
    } else if (horz_ && removingWidest_) {
      remeasure();
      setExtent(maxWidth_);
    }
    removingWidest_ = false;
  });
  connect(model(), &QAbstractItemModel::modelReset, this, [this] {
    maxWidth_ = 0;
    setExtent(0);
    horizontalScrollBar()->setValue(0);
  });
  connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { tracking_ = true; });
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { tracking_ = false; });
}

TEnhListBox::~TEnhListBox() {
  // The items go after the scroll bars: nothing may react to that any more.
  disconnect(model(), nullptr, this, nullptr);
}

void TEnhListBox::Add(const QString &text) { Add(text, QColor(Qt::black)); }

void TEnhListBox::Add(const QString &text, const QColor &color) {
  auto *it = new QListWidgetItem(text);
  it->setData(kColorRole, color);
  addItem(it);
}

QColor TEnhListBox::ItemColor(int index) const {
  const QListWidgetItem *it = item(index);
  if (!it) return Qt::black;
  const QVariant v = it->data(kColorRole);
  return v.isValid() ? v.value<QColor>() : QColor(Qt::black);
}

void TEnhListBox::setSelectedColor(const QColor &c) {
  if (c == selColor_) return;
  selColor_ = c;
  viewport()->update();
}

void TEnhListBox::setSelectedTextColor(const QColor &c) {
  if (c == selTextColor_) return;
  selTextColor_ = c;
  viewport()->update();
}

void TEnhListBox::setColoredItems(bool on) {
  if (on == colored_) return;
  colored_ = on;
  viewport()->update();
}

void TEnhListBox::setHintSeparator(QChar c) {
  if (c == separator_) return;
  separator_ = c;
  viewport()->update();
}

void TEnhListBox::setHorzScrollBar(bool on) {
  if (on == horz_) return;
  horz_ = on;
  if (on) {
    remeasure();
    setExtent(maxWidth_);
  } else {
    setExtent(0);
    horizontalScrollBar()->setValue(0);
  }
}

int TEnhListBox::ItemHeight() const { return itemHeight_ > 0 ? itemHeight_ : fontMetrics().height(); }

void TEnhListBox::setItemHeight(int h) {
  itemHeight_ = h;
  doItemsLayout();
}

int TEnhListBox::ItemWidth(const QString &text) const {
  return fontMetrics().horizontalAdvance(text) + fontMetrics().averageCharWidth();
}

void TEnhListBox::remeasure() {
  maxWidth_ = 0;
  for (int i = 0; i < count(); ++i) maxWidth_ = qMax(maxWidth_, ItemWidth(item(i)->text()));
}

void TEnhListBox::setExtent(int w) {
  if (w == extent_) return;
  extent_ = w;
  doItemsLayout();
}

TEnhListBox::Hint TEnhListBox::HintAt(const QPoint &pos) {
  Hint h;
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) {
    h.text = toolTip();
    h.show = !h.text.isEmpty();
    return h;
  }
  const int row = index.row();
  h.itemRect = visualRect(index);
  h.text = item(row)->text();
  h.show = true;
  if (hintOver_) {
    h.pos = viewport()->mapToGlobal(h.itemRect.topLeft()) + QPoint(-1, (h.itemRect.height() + 1) / 2 - 10);
    h.placed = true;
  }
  if (OnHint) OnHint(this, row, h.text, h.pos, h.show);
  if (!h.show) return h;
  const bool fits = viewport()->width() >= ItemWidth(h.text);
  QString hint;
  h.show = HintForText(h.text, separator_, fits, hintAlways_, hint);
  h.text = hint;
  return h;
}

bool TEnhListBox::viewportEvent(QEvent *event) {
  if (event->type() == QEvent::ToolTip) {
    auto *he = static_cast<QHelpEvent *>(event);
    const Hint h = HintAt(he->pos());
    if (!itemHint_) itemHint_ = new TItemHint(this);
    if (h.show && !h.text.isEmpty() && h.placed) {
      // A tooltip would land below the pointer, not where the hint belongs.
      QToolTip::hideText();
      itemHint_->ShowAt(h.pos, h.text, h.itemRect);
    } else if (h.show && !h.text.isEmpty()) {
      itemHint_->hide();
      QToolTip::showText(he->globalPos(), h.text, viewport(), h.itemRect);
    } else {
      itemHint_->hide();
      QToolTip::hideText();
    }
    return true;
  }
  return QListWidget::viewportEvent(event);
}

void TEnhListBox::resizeEvent(QResizeEvent *event) {
  QListWidget::resizeEvent(event);
  viewport()->update();
}

}  // namespace controls
