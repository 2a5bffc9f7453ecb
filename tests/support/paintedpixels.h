#pragma once
// What a widget paints, read back from a picture of it.
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

namespace testsupport {

// The pixels of the selection colour, active or inactive, that W paints.
inline int SelectionPixels(QWidget *w) {
  const QImage img = w->grab().toImage();
  const QPalette p = QApplication::palette(w);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      n += c == p.color(QPalette::Active, QPalette::Highlight).rgb() ||
           c == p.color(QPalette::Inactive, QPalette::Highlight).rgb();
    }
  return n;
}

}  // namespace testsupport
