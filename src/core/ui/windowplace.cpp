#include "core/ui/windowplace.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>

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
  const QSize inside = frame.size().shrunkBy(m).expandedTo(QSize(1, 1));
  if (!m.isNull()) {
    // The inside where the frame leaves it: leans on no margins of Qt's,
    // which are stale while the window manager is still framing.
    w->setGeometry(QRect(frame.topLeft() + QPoint(m.left(), m.top()), inside));
  } else {
    // No frame known: the window manager puts the frame's corner there.
    w->resize(inside);
    w->move(frame.topLeft());
  }
}

// A window's frame as the X display has it, with the margins round its
// inside; none on another platform, or while no window manager has framed
// it. Qt's own frame margins are read once after each configure, and read
// while the manager is still framing the window they stay wrong.
struct DisplayFrame {
  QRect frame;
  QMargins margins;
};

std::optional<DisplayFrame> FrameOnDisplay(const QWidget *w) {
  auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !w->windowHandle() || !w->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  xcb_connection_t *c = x11->connection();
  if (!c) return std::nullopt;
  const auto window = xcb_window_t(w->winId());
  // The frame is the window's ancestor that is a child of the root.
  xcb_window_t top = window, root = XCB_NONE;
  for (int depth = 0; depth < 16; ++depth) {
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
    if (!tree) return std::nullopt;
    const xcb_window_t parent = tree->parent;
    root = tree->root;
    std::free(tree);
    if (parent == root || parent == XCB_NONE) break;
    top = parent;
  }
  if (top == window) return std::nullopt;
  xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
  xcb_get_geometry_reply_t *in = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_translate_coordinates_reply_t *at =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
  std::optional<DisplayFrame> result;
  if (g && in && at) {
    const qreal ratio = w->devicePixelRatioF() > 0 ? w->devicePixelRatioF() : 1.0;
    const auto scaled = [ratio](int v) { return qRound(v / ratio); };
    const QRect frame(scaled(g->x), scaled(g->y), scaled(g->width + 2 * g->border_width),
                      scaled(g->height + 2 * g->border_width));
    const QRect inside(scaled(at->dst_x), scaled(at->dst_y), scaled(in->width), scaled(in->height));
    const QMargins m(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                     frame.bottom() - inside.bottom());
    if (m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 && !m.isNull())
      result = DisplayFrame{frame, m};
  }
  std::free(g);
  std::free(in);
  std::free(at);
  return result;
}

QRect FittedFrame(QPoint framePos, QSize size, const QMargins &m) {
  const QRect frame(framePos, size.grownBy(m));
  return FitFrameIntoArea(frame, AreaFor(frame));
}

// Fits a window placed before its frame was known into its screen again
// once the window manager has framed it: the frame comes with the first
// paint or, on a busy machine, a while after it, and the manager may frame
// a window without moving its inside, which then gets no event. So it looks
// now and then for the first seconds after showing. Without a window
// manager no frame ever comes, and nothing is changed.
class RefitWhenFramed : public QObject {
 public:
  explicit RefitWhenFramed(QWidget *w) : QObject(w), window_(w) {
    w->installEventFilter(this);
    check_.setSingleShot(true);
    connect(&check_, &QTimer::timeout, this, &RefitWhenFramed::refit);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != window_ || event->type() != QEvent::Paint) return false;
    window_->removeEventFilter(this);
    QTimer::singleShot(10000, this, [this] { deleteLater(); });
    check_.start(0);  // not from inside the paint
    return false;
  }

 private:
  void refit() {
    QWidget *w = window_;
    if (!w || !w->isVisible()) return;
    std::optional<DisplayFrame> shown = FrameOnDisplay(w);
    if (!shown && QGuiApplication::platformName() != u"xcb") {
      // Elsewhere Qt's own frame is all there is.
      const QMargins m = FrameMarginsOf(w);
      if (!m.isNull()) shown = DisplayFrame{w->frameGeometry(), m};
    }
    if (!shown) {
      if (QGuiApplication::platformName() == u"xcb") check_.start(50);
      return;
    }
    const QRect frame = FitFrameIntoArea(shown->frame, AreaFor(shown->frame));
    if (frame != shown->frame) ApplyFrame(w, frame, shown->margins);
    deleteLater();
  }

  QPointer<QWidget> window_;
  QTimer check_;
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

namespace {
// Runs Place on Window when it is shown by the program (not when the window
// system shows it again); only the first time when Once.
void WhenShown(QWidget *window, bool once, std::function<void(QWidget *)> place) {
  class OnShow : public QObject {
   public:
    OnShow(QWidget *w, bool once, std::function<void(QWidget *)> place)
        : QObject(w), once_(once), place_(std::move(place)) {
      w->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
      if (event->type() != QEvent::Show || event->spontaneous() || watched != parent()) return false;
      auto *w = static_cast<QWidget *>(watched);
      if (once_) {
        w->removeEventFilter(this);
        deleteLater();
      }
      place_(w);
      return false;
    }

   private:
    bool once_;
    std::function<void(QWidget *)> place_;
  };
  if (window) new OnShow(window, once, std::move(place));
}
}  // namespace

void CentreOnScreenWhenShown(QWidget *window) {
  // Qt centres a dialog when it is shown by moving its frame's corner, but a
  // window the window manager has never framed has no frame yet, so the
  // first showing put the inside where the frame belongs, a title bar
  // higher than every later one. Placed by its inside, it needs no frame.
  WhenShown(window, false, [](QWidget *w) {
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QMargins m = EstimatedFrameMargins(w);
    const QRect inside(area.x() + area.width() / 2 - w->width() / 2,
                       area.y() + area.height() / 2 - w->height() / 2, w->width(), w->height());
    ApplyFrame(w, FitFrameIntoArea(inside.marginsAdded(m), area), m);
  });
}

void BringToFront(QWidget *window) {
  if (!window) return;
  if (window->isMinimized())
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
}

void PlaceOverParentWhenFirstShown(QWidget *window) {
  WhenShown(window, true, [](QWidget *w) { PlaceOverOwner(w, w->parentWidget()); });
}

QPoint FramePosition(const QWidget *window) {
  if (!window) return {};
  // A hidden window keeps its frame until the manager has let it go.
  if (const std::optional<DisplayFrame> shown = FrameOnDisplay(window)) return shown->frame.topLeft();
  return window->pos();
}

void HideKeepingPlace(QWidget *window) {
  // Put back by its inside where the frame leaves it, as the display has
  // both now: Qt's margins may still be those read before the frame came.
  const std::optional<DisplayFrame> shown = FrameOnDisplay(window);
  const QPoint frame = window->pos();
  window->hide();
  if (shown)
    ApplyFrame(window, QRect(shown->frame.topLeft(), window->size().grownBy(shown->margins)), shown->margins);
  else
    window->move(frame);
}

}  // namespace core
