#include "controls/ui/thintwindowex.h"

#include <QPainter>

#include "controls/ui/tlistboxex.h"

namespace controls {

THintWindowEx::THintWindowEx(TListBoxEx *list)
    : QWidget(list, Qt::ToolTip | Qt::FramelessWindowHint), Lb(list) {
  setAttribute(Qt::WA_ShowWithoutActivating);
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

void THintWindowEx::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  Lb->DrawTabbed(p, rect().translated(0, 1), text_);
}

}  // namespace controls
