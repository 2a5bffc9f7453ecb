#pragma once
// A stacking window manager (openbox) on the test's X display, for what only
// a window's frame shows: where a window is put, and where it comes back.
// It runs while the object lives.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "support/realpointer.h"

namespace testsupport {

class WindowManager {
 public:
  WindowManager() = default;
  WindowManager(const WindowManager &) = delete;
  WindowManager &operator=(const WindowManager &) = delete;
  ~WindowManager() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }

  // Starts it and waits until it manages the display: the root window
  // names a check window of its own.
  bool Start() {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) return false;
    if (!home_.isValid()) return false;
    // The mark a manager of an earlier test left on the root window goes,
    // and a new one can have the same window id.
    QProcess::execute(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"),
                                                QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    // Its settings and cache in a folder of its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.path());
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("openbox"), {QStringLiteral("--replace"), QStringLiteral("--sm-disable")});
    if (!process_.waitForStarted(10000)) return false;
    const bool up = WaitFor([&] {
      if (process_.state() != QProcess::Running) return false;
      return CheckWindow().contains("window id");
    });
    // It frames new windows: a window shown while it was still starting
    // can stay without a frame.
    return up && WaitFor([] { return ProbeFramed(); }, 30000);
  }

 private:
  static bool ProbeFramed() {
    QWidget probe;
    probe.setWindowTitle(QStringLiteral("probe"));
    probe.resize(40, 30);
    probe.show();
    const bool framed = QTest::qWaitForWindowExposed(&probe) &&
                        WaitFor([&] { return probe.frameGeometry() != probe.geometry(); }, 3000);
    probe.close();
    return framed;
  }
  static QByteArray CheckWindow() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (!xprop.waitForFinished(5000)) return {};
    return xprop.readAllStandardOutput();
  }

  QTemporaryDir home_;
  QProcess process_;
};

// The display's connection of this program, and an atom of its own name.
inline xcb_connection_t *XConnection() {
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}
inline xcb_atom_t XAtom(xcb_connection_t *c, const char *name) {
  xcb_intern_atom_reply_t *r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return atom;
}
inline xcb_window_t XRoot(xcb_connection_t *c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The window the window manager names active (_NET_ACTIVE_WINDOW); 0 when none.
inline WId ActiveWindow() {
  xcb_connection_t *c = XConnection();
  if (!c) return 0;
  xcb_get_property_reply_t *r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, XRoot(c), XAtom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
  WId id = 0;
  if (r && xcb_get_property_value_length(r) >= 4)
    id = *static_cast<const xcb_window_t *>(xcb_get_property_value(r));
  std::free(r);
  return id;
}

// A round trip through the window manager, then one to the server: the
// manager answers a request for a window's frame extents only after the
// events the server queued for it before (a click on a window it frames),
// and what the program got from that has been handled.
inline bool ManagerRoundTrip(int ms = 30000) {
  xcb_connection_t *c = XConnection();
  if (!c) return false;
  const xcb_window_t root = XRoot(c);
  const xcb_atom_t extents = XAtom(c, "_NET_FRAME_EXTENTS");
  const xcb_window_t probe = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = probe;
  e.type = XAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char *>(&e));
  xcb_flush(c);
  const bool answered = WaitFor(
      [&] {
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        const bool set = r && xcb_get_property_value_length(r) == 16;
        std::free(r);
        return set;
      },
      ms);
  xcb_destroy_window(c, probe);
  XRoundTrip();
  return answered;
}

// Waits until the window manager names W's window active: keys the X
// server gives to the focused window then reach it, not a window that was
// opened just before and is still taking the focus.
inline bool ActiveByManager(const QWidget &w, int ms = 20000) {
  const WId id = w.window()->winId();
  return WaitFor([id] { return ActiveWindow() == id; }, ms);
}

// A key as the user types it into W's window: the window manager is asked
// to activate that window by its id, and once it names it active the X
// server's key (xdotool's XTest event) goes to it, not to a window that was
// opened just before. Alt+F4 reaches the manager as the user's does.
inline bool RealKeyTo(const QWidget &w, const QString &key) {
  const QString id = QString::number(w.window()->winId());
  if (QProcess::execute(QStringLiteral("xdotool"),
                        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}) != 0 ||
      !ActiveByManager(w))
    return false;
  return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}) == 0;
}
inline bool RealKeyTo(const QWidget &w, const char *key) { return RealKeyTo(w, QString::fromLatin1(key)); }

// Asks the window manager to close W's window, by its id, as its close
// button and Alt+F4 do (_NET_CLOSE_WINDOW): whichever window has the focus.
inline bool CloseByManager(const QWidget &w) {
  xcb_connection_t *c = XConnection();
  if (!c) return false;
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = xcb_window_t(w.window()->winId());
  e.type = XAtom(c, "_NET_CLOSE_WINDOW");
  e.data.data32[0] = XCB_CURRENT_TIME;
  e.data.data32[1] = 2;  // from the user's own tool, as a pager's close
  xcb_send_event(c, 0, XRoot(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char *>(&e));
  return xcb_flush(c) > 0;
}

// The window's frame as the X server has it; a null rectangle while the
// window manager has not framed it. Qt's frameGeometry() keeps the frame
// margins it last read, and reads them again only when the window itself
// is configured: read while the manager was still framing or unframing the
// window, they stay wrong after the window was shown or shown again.
inline QRect ScreenFrame(const QWidget &w) {
  const QString id = QString::number(w.winId());
  QProcess info, extents;
  info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
  extents.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
  if (!info.waitForFinished(10000) || !extents.waitForFinished(10000)) return {};
  const QByteArray text = info.readAllStandardOutput();
  const auto field = [&text](const char *name) {
    const qsizetype at = text.indexOf(name);
    if (at < 0) return -1;
    const qsizetype from = text.indexOf(':', at) + 1;
    return text.mid(from, text.indexOf('\n', from) - from).trimmed().toInt();
  };
  // Left, right, top, bottom.
  const QByteArray e = extents.readAllStandardOutput();
  const QList<QByteArray> m = e.mid(e.indexOf('=') + 1).split(',');
  if (!e.contains('=') || m.size() != 4) return {};
  const int left = m[0].trimmed().toInt(), right = m[1].trimmed().toInt();
  const int top = m[2].trimmed().toInt(), bottom = m[3].trimmed().toInt();
  const int width = field("Width:"), height = field("Height:");
  if (width <= 0 || height <= 0 || left + right + top + bottom == 0) return {};
  return QRect(field("Absolute upper-left X:") - left, field("Absolute upper-left Y:") - top,
               width + left + right, height + top + bottom);
}

// The managed windows from the bottom of the stack to its top, as the
// window manager lists them.
inline QList<WId> Stacking() {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
  if (!xprop.waitForFinished(5000)) return {};
  const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
  QList<WId> ids;
  const qsizetype hash = out.indexOf(u'#');
  if (hash < 0) return ids;
  for (const QString &id : out.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
    ids.append(WId(id.trimmed().toULongLong(nullptr, 16)));
  return ids;
}

// Upper is stacked over Lower, both managed (waits generously until the
// window manager has stacked them so).
inline bool StackedOver(const QWidget &upper, const QWidget &lower, int ms = 30000) {
  return WaitFor(
      [&] {
        const QList<WId> ids = Stacking();
        const qsizetype up = ids.indexOf(upper.winId()), low = ids.indexOf(lower.winId());
        return up >= 0 && low >= 0 && up > low;
      },
      ms);
}

// Shown, framed by the window manager, and no longer moving: the frame
// stays the same over a round trip through the manager.
inline bool ShownAndSettled(QWidget &w) {
  if (!QTest::qWaitForWindowExposed(&w)) return false;
  QRect last;
  return WaitFor(
      [&] {
        const QRect now = ScreenFrame(w);
        const bool same = !now.isNull() && now == last;
        last = now;
        if (!same) ManagerRoundTrip();
        return same;
      },
      30000);
}

// Moves a shown, framed and settled window as the user would, its frame to
// FramePos and its inside to Size (unchanged when empty), and waits until
// the window manager has put it there and the program has had its answer:
// a window hidden while its move is under way comes back wherever the
// manager was, and one closed before the answer keeps the frame Qt read
// last. Placed by its inside, which leans on no frame margins of Qt's.
inline bool MovedByWindowManager(QWidget &w, QPoint framePos, QSize size = {}) {
  const QRect frame = ScreenFrame(w);
  if (frame.isNull()) return false;
  const QSize margins = frame.size() - w.size();
  const QPoint offset = w.geometry().topLeft() - frame.topLeft();
  // The answer: a ConfigureNotify, which the manager sends itself for a
  // move, with the inside's place on the screen, and the server for a new
  // size, with the inside's place in the frame.
  class Answer : public QAbstractNativeEventFilter {
   public:
    explicit Answer(xcb_window_t window) : window_(window) {}
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
      const auto *e = static_cast<const xcb_generic_event_t *>(message);
      if (type != "xcb_generic_event_t" || (e->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
      const auto *c = static_cast<const xcb_configure_notify_event_t *>(message);
      if (c->window != window_) return false;
      at = QRect(c->x, c->y, c->width, c->height);
      fromManager = e->response_type & 0x80;
      return false;
    }
    bool Took(const QRect &inside) const {
      return at.size() == inside.size() && (!fromManager || at.topLeft() == inside.topLeft());
    }
    QRect at;
    bool fromManager = false;

   private:
    xcb_window_t window_;
  } answer(xcb_window_t(w.winId()));
  QCoreApplication::instance()->installNativeEventFilter(&answer);
  w.setGeometry(QRect(framePos + offset, size.isEmpty() ? w.size() : size));
  const QRect inside = w.geometry();  // no smaller than the window's least size
  const bool moved = WaitFor(
      [&] { return answer.Took(inside) && ScreenFrame(w) == QRect(framePos, inside.size() + margins); },
      30000);
  QCoreApplication::instance()->removeNativeEventFilter(&answer);
  return moved;
}

}  // namespace testsupport
