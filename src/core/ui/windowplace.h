#pragma once
// Where top-level windows open: at a saved place, brought back onto a
// screen, or over the window that owns them.
//
// A place is the top left corner of the window's frame (QWidget::pos) and
// the size of its inside (QWidget::size): what a window gives back is what
// it is put at again, whatever frame the window manager draws round it.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace core {

// Frame moved into Area, and cut to Area's size where it is larger.
QRect FitFrameIntoArea(QRect frame, const QRect &area);

// Puts Window at a saved place, the whole frame on the screen the place is
// on (or the nearest one). A window not shown yet is fitted into its screen
// again once the window manager has framed it.
void RestoreWindowPlace(QWidget *window, QPoint framePos, QSize size);

// Centres Window's frame over Owner's, on Owner's screen. Nothing happens
// without an owner that is shown.
void PlaceOverOwner(QWidget *window, const QWidget *owner);

// Puts Window over its parent when it is first shown; later showings find
// it where the user left it.
void PlaceOverParentWhenFirstShown(QWidget *window);

// The top left corner of Window's frame where the display has it now; pos()
// where no window manager frames it. Qt's pos() leans on frame margins it
// may have read while the manager was still framing the window, and then
// gives the inside's corner: saved, the window opens a title bar lower.
QPoint FramePosition(const QWidget *window);

// Hides Window so that its next showing puts its frame where it is now. A
// plain hide leaves only its inside's place, and the window manager puts
// the frame there when it comes back: a title bar lower each time.
void HideKeepingPlace(QWidget *window);

// Centres Window's inside on its screen every time it is shown, its frame
// kept on the screen: where Qt centres a dialog without an owner once the
// window manager has framed it, and now the first showing too.
void CentreOnScreenWhenShown(QWidget *window);

// Puts Window before the user: shown, brought back when the user has
// minimised it (a maximised one stays maximised) and raised. A minimised
// window counts as shown, so show() and raise() alone leave it where it is.
void BringToFront(QWidget *window);

}  // namespace core
