#pragma once
// Waiting on a real display: conditions that come true through the event
// loop, and the real pointer moved to a place and left resting there; a
// picture of the screen for a person to look at.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Runs the event loop until Done holds or ms pass; answers whether Done
// was seen holding. Done is not asked again after it held: what another
// program changes (the active window) may not hold a moment later. The
// default is a bound for an event that comes, as WaitUntil's.
template <class Pred>
bool WaitFor(Pred done, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() >= ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// A round trip to the X server, then the events it had sent before its
// answer handled: what another client (xdotool) finished doing, or what this
// program asked of the server, has reached the program's windows.
inline void XRoundTrip() {
  QGuiApplication::sync();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// Moves the real pointer and waits until the server reports it there and
// the crossing and motion it made have reached the windows.
inline void PointerTo(QPoint global) {
  QCursor::setPos(global);
  WaitFor([global] { return QCursor::pos() == global; });
  XRoundTrip();
}

// A click of the left button at Global as the user makes it: the X server
// gives it to whichever window is on top there (xdotool's XTest events). The
// window it reaches handles it when the event loop runs next.
inline bool RealClick(QPoint global) {
  PointerTo(global);
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
  return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
         xdotool.exitCode() == 0;
}
// The same click in the middle of W.
inline bool RealClick(const QWidget *w) { return RealClick(w->mapToGlobal(w->rect().center())); }

// Opens a combo's list with the mouse and picks Row with the arrow keys and
// Enter. A click in the list would be ignored until the list's own timer of a
// double click's time had run, which a loaded machine may deliver late.
inline void PickComboRow(QComboBox *combo, int row) {
  QTest::mouseClick(combo, Qt::LeftButton);
  QAbstractItemView *list = combo->view();
  ASSERT_TRUE(WaitFor([list] { return list->isVisible() && list->hasFocus(); }));
  for (int at = combo->currentIndex(); at != row; at += row > at ? 1 : -1)
    QTest::keyClick(list, row > at ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([combo, row] { return combo->currentIndex() == row && !combo->view()->isVisible(); }));
}

// With QX_SCREENSHOT_DIR set, leaves a picture of the whole screen there
// as <name>.png.
inline void Screenshot(const QString &name) {
  const QByteArray dir = qgetenv("QX_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  XRoundTrip();  // the last paint has reached the server
  QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(dir) + u'/' + name +
                                                       QStringLiteral(".png"));
}
inline void Screenshot(const char *name) { Screenshot(QString::fromLatin1(name)); }

}  // namespace testsupport
