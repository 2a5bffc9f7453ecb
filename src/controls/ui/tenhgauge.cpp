#include "controls/ui/tenhgauge.h"

#include <QPainter>
#include <cmath>

#include "core/dialoghost.h"

namespace controls {

TEnhGauge::TEnhGauge(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(100, 100);
}

void TEnhGauge::setMinValue(int v) {
  QString error;
  if (range_.SetMinValue(v, loading_, &error))
    update();
  else if (!error.isEmpty())
    core::ShowError(error);
}

void TEnhGauge::setMaxValue(int v) {
  QString error;
  if (range_.SetMaxValue(v, loading_, &error))
    update();
  else if (!error.isEmpty())
    core::ShowError(error);
}

void TEnhGauge::setProgress(int v) {
  const int before = range_.PercentDone();
  if (range_.SetProgress(v) && range_.PercentDone() != before) update();
}

void TEnhGauge::AddProgress(int value) {
  range_.SetProgress(int(qBound(qint64(INT32_MIN), qint64(range_.progress()) + value, qint64(INT32_MAX))));
  update();
}

void TEnhGauge::setKind(TGaugeKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  update();
}

void TEnhGauge::setShowText(bool on) {
  if (on == showText_) return;
  showText_ = on;
  update();
}

void TEnhGauge::setBorderStyle(TBorderStyle style) {
  if (style == border_) return;
  border_ = style;
  update();
}

void TEnhGauge::setForeColor(const QColor &c) {
  if (c == fore_) return;
  fore_ = c;
  update();
}

void TEnhGauge::setBackColor(const QColor &c) {
  if (c == back_) return;
  back_ = c;
  update();
}

QImage TEnhGauge::Render() const {
  const QSize size = this->size().expandedTo(QSize(1, 1));
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  // R as left, top and exclusive right and bottom.
  int l = 0, t = 0, r = size.width(), b = size.height();
  const bool single = border_ == TBorderStyle::bsSingle;
  if (single) {
    ++l;
    ++t;
    --r;
    --b;
  }
  if (r <= l || b <= t) return image;
  const QRect rect(l, t, r - l, b - t);
  const int pct = range_.PercentDone();

  QImage overlay(size, QImage::Format_RGB32);
  overlay.fill(Qt::black);
  {
    QPainter p(&overlay);
    p.setClipRect(rect);
    const int W = rect.width() + 1;
    const int H = rect.height() + 1;
    switch (kind_) {
      case TGaugeKind::gkText:
        p.fillRect(rect, back_);
        break;
      case TGaugeKind::gkHorizontalBar: {
        p.fillRect(rect, back_);
        const int w = qMin(W, int(qint64(W) * pct / 100));
        if (w >= 1) p.fillRect(QRect(l, t, w, rect.height()), fore_);
        break;
      }
      case TGaugeKind::gkVerticalBar: {
        p.fillRect(rect, back_);
        const int h = qMin(H - 1, int(qint64(H) * pct / 100));
        if (h >= 1) p.fillRect(QRect(l, b - h, rect.width(), h), fore_);
        break;
      }
      case TGaugeKind::gkPie:
      case TGaugeKind::gkNeedle: {
        p.fillRect(rect, palette().color(QPalette::Window));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(fore_);
        p.setBrush(back_);
        const QRect box(l, t, rect.width() - 1,
                        (kind_ == TGaugeKind::gkNeedle ? 2 * rect.height() : rect.height()) - 1);
        if (kind_ == TGaugeKind::gkPie) {
          p.drawEllipse(box);
          if (pct >= 1) {
            p.setBrush(fore_);
            p.drawPie(box, 90 * 16, -int(std::lround(pct * 3.6 * 16)));
          }
        } else {
          p.drawChord(box, 0, 180 * 16);
          const QPointF centre(box.center().x(), box.top() + box.height() / 2.0);
          if (pct >= 1) {
            const double a = pct / 100.0 * M_PI;
            const QPointF tip(centre.x() - std::cos(a) * box.width() / 2.0,
                              centre.y() - std::sin(a) * box.height() / 2.0);
            p.drawLine(centre, tip);
          }
        }
        break;
      }
    }
  }
  // Combine by exclusive-or (the image is black, so this is the overlay).
  for (int y = 0; y < size.height(); ++y) {
    auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
    const auto *src = reinterpret_cast<const QRgb *>(overlay.constScanLine(y));
    for (int x = 0; x < size.width(); ++x) dst[x] = 0xFF000000u | ((dst[x] ^ src[x]) & 0x00FFFFFFu);
  }

  if (showText_) {
    QPainter p(&image);
    const int split = CaptionSplit(l, r, range_.progress());
    const QRect lit(l, t, qBound(0, split - l, rect.width()), rect.height());
    const QRect rest(lit.right() + 1, t, r - (lit.right() + 1), rect.height());
    p.fillRect(lit, palette().color(QPalette::Highlight));
    if (rest.width() > 0) p.fillRect(rest, palette().color(QPalette::Button));
    p.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    p.setClipRect(lit);
    p.setPen(Qt::white);
    p.drawText(rect, flags, text_);
    p.setClipRect(rest);
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(rect, flags, text_);
  }
  return image;
}

void TEnhGauge::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.drawImage(0, 0, Render());
}

}  // namespace controls
