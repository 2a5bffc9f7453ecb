#pragma once
// Shows a top-level widget offscreen and makes it the active window, so focus
// moves and key events reach its children as they would on a desktop.

#include <QApplication>
#include <QTest>
#include <QWidget>

inline bool ShowActive(QWidget &w) {
  w.show();
  w.activateWindow();
  return QTest::qWaitForWindowActive(&w);
}
