/*
 * Shows a label as a hint over one item of a scroll area and decides when to take it away.
 * ShowAt() stores the item's rectangle, places the window and starts the timer. While the hint is
 * visible, event() watches the hint itself and eventFilter() watches the view and its viewport;
 * the timer and the scroll bars hide it through signals. Mouse events that land on the hint are
 * sent on to the viewport, where the filter sees them too.
 */
#include "controls/ui/titemhint.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QToolTip>

namespace controls {

TItemHint::TItemHint(QAbstractScrollArea *view)
    : QLabel(view->viewport(), Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                   Qt::BypassGraphicsProxyWidget),
      view_(view),
      viewport_(view->viewport()),
      target_(view->viewport()) {
  setObjectName(QStringLiteral("ItemHint"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setTextFormat(Qt::PlainText);
  setForegroundRole(QPalette::ToolTipText);
  setBackgroundRole(QPalette::ToolTipBase);
  setPalette(QToolTip::palette());
  setFont(QToolTip::font());
  setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
  setIndent(1);
  // Starting a running timer restarts it, so each ShowAt() gives its text the full time: 25
  // characters stay for 11000 ms.
  expire_.setSingleShot(true);
  connect(&expire_, &QTimer::timeout, this, &QWidget::hide);
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &QWidget::hide);
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &QWidget::hide);
}

void TItemHint::ShowAt(const QPoint &globalPos, const QString &text, const QRect &item) {
  item_ = item;
  setText(text);
  // Not adjustSize(): it cuts a window to two thirds of the screen, and a
  // hint exists to show what the item cannot. Kept on the screen instead.
  QSize size = sizeHint();
  QPoint pos = globalPos;
  const QScreen *screen = QGuiApplication::screenAt(globalPos);
  // screenAt() finds no screen for a point outside all of them; the hint's own screen then serves.
  if (!screen) screen = this->screen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    size.setWidth(qMin(size.width(), area.width()));
    // On a screen from 0 to 1919, a hint 300 wide asked for at 1800 moves to 1620. Only the
    // horizontal place is adjusted.
    pos.setX(qMax(area.left(), qMin(pos.x(), area.right() + 1 - size.width())));
  }
  resize(size);
  move(pos);
  show();
  raise();
  // As long as a tooltip of this text would stay.
  expire_.start(10000 + 40 * int(text.size()));
}

bool TItemHint::ForwardMouse(QEvent *event, QWidget *target) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto *me = static_cast<QMouseEvent *>(event);
      const QPointF global = me->globalPosition();
      // The position is recalculated for the target, while the global position stays the same.
      // sendEvent() finishes before it returns, so a copy on the stack is enough.
      QMouseEvent copy(me->type(), target->mapFromGlobal(global), global, me->button(), me->buttons(),
                       me->modifiers());
      QCoreApplication::sendEvent(target, &copy);
      return true;
    }
    default:
      return false;
  }
}

bool TItemHint::event(QEvent *event) {
  if (ForwardMouse(event, target_)) return true;
  // A pointer that leaves the hint but is still over the item keeps the hint up.
  if (event->type() == QEvent::Leave && isVisible() &&
      !item_.contains(target_->mapFromGlobal(QCursor::pos())))
    hide();
  return QLabel::event(event);
}

bool TItemHint::eventFilter(QObject *watched, QEvent *event) {
  if ((watched == view_ || watched == viewport_) && isVisible()) {
    // The view sees the pointer leave when it moves onto the hint itself.
    if (event->type() == QEvent::Leave && geometry().contains(QCursor::pos())) return false;
    switch (event->type()) {
      case QEvent::MouseMove:
        if (watched == viewport_ && !item_.contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
          hide();
        break;
      case QEvent::Leave:
      case QEvent::Hide:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
        hide();
        break;
      default:
        break;
    }
  }
  // Hiding does not consume the event: the click or key that ends the hint still reaches the view.
  return QLabel::eventFilter(watched, event);
}

void TItemHint::paintEvent(QPaintEvent *event) {
  QStylePainter p(this);
  QStyleOptionFrame opt;
  opt.initFrom(this);
  p.drawPrimitive(QStyle::PE_PanelTipLabel, opt);
  // The first painter must end here, because QLabel::paintEvent() opens its own on the same
  // widget.
  p.end();
  QLabel::paintEvent(event);
}

}  // namespace controls
