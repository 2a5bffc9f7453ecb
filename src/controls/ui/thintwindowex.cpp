#include "controls/ui/thintwindowex.h"

#include <QEvent>
#include <QPainter>

#include "controls/ui/titemhint.h"
#include "controls/ui/tlistboxex.h"

namespace controls {

THintWindowEx::THintWindowEx(TListBoxEx *list)
    : QWidget(list, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput), Lb(list) {
  // Laid over the item under the pointer: the pointer passes through to the
  // list, which would otherwise see it leave and hide the hint at once.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
  p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
  setPalette(p);
  setAutoFillBackground(true);
}

void THintWindowEx::ActivateHint(const QRect &rect, const QString &text) {
  text_ = text;
  setFont(Lb->font());
  setGeometry(rect);
  show();
  update();
}

bool THintWindowEx::event(QEvent *event) {
  // Where the pointer does not pass through, the list still gets its mouse.
  if (TItemHint::ForwardMouse(event, Lb->viewport())) return true;
  if (event->type() == QEvent::Leave) Lb->PointerLeftHint();
  return QWidget::event(event);
}

void THintWindowEx::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  Lb->DrawTabbed(p, rect().translated(0, 1), text_);
}

}  // namespace controls
