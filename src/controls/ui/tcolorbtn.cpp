/*
 * Paints a push button whose face is a chosen colour rather than the style's. Painting works
 * inwards on one rectangle: each outline or frame shrinks it by a pixel, the colour fills what
 * remains, and the caption goes on top. The button's state is read afresh at each paint, so a new
 * colour needs only a repaint.
 */
#include "controls/ui/tcolorbtn.h"

#include <qdrawutil.h>

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace controls {

TColorBtn::TColorBtn(QWidget *parent) : QPushButton(parent) { color_ = palette().color(QPalette::Button); }

void TColorBtn::setButtonColor(const QColor &c) {
  if (c == color_) return;
  color_ = c;
  update();
}

void TColorBtn::mouseDoubleClickEvent(QMouseEvent *event) {
  // A double click is a second press, so it clicks a second time.
  if (event->button() == Qt::LeftButton)
    mousePressEvent(event);
  else
    QPushButton::mouseDoubleClickEvent(event);
}

void TColorBtn::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QPalette pal = palette();
  const bool pressed = isDown();
  const bool disabled = !isEnabled();
  const bool focusFlag = hasFocus();
  const bool focused = IsFocused();
  QRect r = rect();

  auto frame = [&](QRect &rc) {
    // Push-button frame; the rectangle becomes its inside.
    qDrawShadePanel(&p, rc, pal, pressed, 1, nullptr);
    rc.adjust(1, 1, -1, -1);
  };
  if (focused || focusFlag) {
    p.setPen(pal.color(QPalette::Shadow));
    p.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the given width and height, hence
    // the -1.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  if (pressed) {
    p.setPen(pal.color(QPalette::Dark));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
    if (frame3D_) frame(r);
  } else {
    frame(r);
  }
  p.fillRect(r, color_);
  // The caption's box stays centred whatever was drawn: an 80x24 button, unfocused and at rest,
  // fills 78x22 and gets 80x24 back here. Only a press moves it, by one pixel.
  r.adjust(-1, -1, 1, 1);
  if (focused) r = rect().adjusted(1, 1, -1, -1);
  if (pressed) r.translate(1, 1);

  p.setFont(font());
  const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
  if (disabled) {
    // The light copy goes first, so that the dark one over it leaves an etched edge.
    p.setPen(pal.color(QPalette::Light));
    p.drawText(r.translated(1, 1), flags, text());
    p.setPen(pal.color(QPalette::Dark));
    p.drawText(r, flags, text());
  } else {
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(r, flags, text());
  }
  if (focused && focusFlag) {
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = rect().adjusted(4, 4, -4, -4);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
  }
}

}  // namespace controls
