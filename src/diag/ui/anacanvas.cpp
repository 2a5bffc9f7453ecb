/*
 * Keeps the drawing in an off-screen image and copies only the exposed rectangle to the widget, so
 * drawing code must call update() afterwards.
 */
#include "diag/ui/anacanvas.h"

#include <QPaintEvent>
#include <QPainter>

namespace diag {

void TAnaCanvas::Resize(int width, int height) {
  image_ = QImage(qMax(1, width), qMax(1, height), QImage::Format_RGB32);
  image_.fill(palette().color(QPalette::Button));
  setFixedSize(image_.size());
  update();
}

void TAnaCanvas::paintEvent(QPaintEvent *event) {
  QPainter p(this);
  p.drawImage(event->rect().topLeft(), image_, event->rect());
}

}  // namespace diag
