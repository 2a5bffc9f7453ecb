#pragma once
// Hint window laid at an exact place over an item of a list or a grid. The
// pointer passes through it to the item below, so a pointer resting on the
// item keeps it up; it goes when the pointer leaves the item or the view,
// on a click, a key, the wheel or a scroll, and after a time as a tooltip
// does.

#include <QLabel>
#include <QTimer>

class QAbstractScrollArea;

namespace controls {

class TItemHint : public QLabel {
  Q_OBJECT
 public:
  explicit TItemHint(QAbstractScrollArea *view);

  // Shows text with its top-left corner at globalPos while the pointer
  // stays in item (viewport coordinates).
  void ShowAt(const QPoint &globalPos, const QString &text, const QRect &item);

  // Where the window system does not let the pointer pass through a hint,
  // the hint hands its mouse events on to the widget below: target, at the
  // same place on the screen. True for the events it handed on.
  static bool ForwardMouse(QEvent *event, QWidget *target);

 protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  // Compared only: either may be half destroyed when it sends its last events.
  const QObject *view_;
  const QObject *viewport_;
  QWidget *target_;  // the viewport, for handing on mouse events
  QRect item_;
  QTimer expire_;
};

}  // namespace controls
