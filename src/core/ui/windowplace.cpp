#include "core/ui/windowplace.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <limits>

namespace core {

namespace {

QMargins FrameMarginsOf(const QWidget *w) {
  const QRect f = w->frameGeometry(), g = w->geometry();
  return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// The window's own frame; before it was ever shown, the frame of another
// shown window of the program, which the window manager draws alike.
QMargins EstimatedFrameMargins(const QWidget *w) {
  QMargins m = FrameMarginsOf(w);
  if (!m.isNull()) return m;
  for (const QWidget *t : QApplication::topLevelWidgets()) {
    if (t == w || !t->isVisible() || (t->windowFlags() & Qt::FramelessWindowHint)) continue;
    if (t->windowType() != Qt::Window && t->windowType() != Qt::Dialog) continue;
    m = FrameMarginsOf(t);
    if (!m.isNull()) return m;
  }
  return {};
}

// The screen a frame is on, else the one nearest to it.
QRect AreaFor(const QRect &frame) {
  QScreen *screen = QGuiApplication::screenAt(frame.center());
  if (!screen) screen = QGuiApplication::screenAt(frame.topLeft());
  if (!screen) {
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen *s : QGuiApplication::screens()) {
      const QPoint d = s->availableGeometry().center() - frame.center();
      const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
      if (distance < best) best = distance, screen = s;
    }
  }
  return screen ? screen->availableGeometry() : QRect();
}

bool Exposed(const QWidget *w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

// Puts the frame at Frame; Margins is the frame the window gets.
void ApplyFrame(QWidget *w, const QRect &frame, const QMargins &m) {
  w->resize(frame.size().shrunkBy(m).expandedTo(QSize(1, 1)));
  if (!w->testAttribute(Qt::WA_WState_Created) || !FrameMarginsOf(w).isNull()) {
    w->move(frame.topLeft());  // Qt counts the frame itself
  } else {
    // Created, but its frame is not known yet: a move would place the
    // inside there and the frame above it.
    w->move(frame.topLeft() + QPoint(m.left(), m.top()));
  }
}

QRect FittedFrame(QPoint framePos, QSize size, const QMargins &m) {
  const QRect frame(framePos, size.grownBy(m));
  return FitFrameIntoArea(frame, AreaFor(frame));
}

// Fits a window placed before its frame was known into its screen again
// once it is shown, with the frame the window manager gave it: its first
// paint comes after that.
class RefitWhenFramed : public QObject {
 public:
  explicit RefitWhenFramed(QWidget *w) : QObject(w), window_(w) { w->installEventFilter(this); }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != window_ || event->type() != QEvent::Paint) return false;
    window_->removeEventFilter(this);
    // Not from inside the paint.
    QTimer::singleShot(0, this, [this] {
      if (QWidget *w = window_) {
        const QMargins m = FrameMarginsOf(w);
        const QRect now = w->frameGeometry();
        const QRect frame = FitFrameIntoArea(now, AreaFor(now));
        if (!m.isNull() && frame != now) ApplyFrame(w, frame, m);
      }
      deleteLater();
    });
    return false;
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

QRect FitFrameIntoArea(QRect frame, const QRect &area) {
  if (!area.isValid()) return frame;
  frame.setWidth(qMin(frame.width(), area.width()));
  frame.setHeight(qMin(frame.height(), area.height()));
  frame.moveLeft(qBound(area.left(), frame.left(), area.left() + area.width() - frame.width()));
  frame.moveTop(qBound(area.top(), frame.top(), area.top() + area.height() - frame.height()));
  return frame;
}

void RestoreWindowPlace(QWidget *window, QPoint framePos, QSize size) {
  if (!window) return;
  if (size.width() <= 0) size.setWidth(window->width());
  if (size.height() <= 0) size.setHeight(window->height());
  // The layout makes it no smaller once it is shown.
  size = size.expandedTo(window->minimumSize()).expandedTo(window->minimumSizeHint());
  const QMargins m = EstimatedFrameMargins(window);
  ApplyFrame(window, FittedFrame(framePos, size, m), m);
  if (!Exposed(window)) new RefitWhenFramed(window);
}

void PlaceOverOwner(QWidget *window, const QWidget *owner) {
  if (!window || !owner || !owner->isVisible()) return;
  const QMargins m = EstimatedFrameMargins(window);
  QRect frame(QPoint(), window->size().grownBy(m));
  frame.moveCenter(owner->frameGeometry().center());
  const QRect area = owner->screen() ? owner->screen()->availableGeometry() : AreaFor(frame);
  ApplyFrame(window, FitFrameIntoArea(frame, area), m);
}

}  // namespace core
