#include "core/ui/captionfit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QWidget>

namespace core {

namespace {

// Room for the title bar's icon and its three buttons, as the common
// window managers draw them.
constexpr int kTitleBarDecoration = 160;

void Fit(QWidget *w) {
  const int need = CaptionWidth(w->windowTitle());
  // A minimum set here replaces the one the layout keeps for the contents,
  // and a window is then opened at most two thirds of the screen wide with
  // its parts over each other: contents that are wide enough need none.
  const int contents = w->layout() ? w->layout()->totalMinimumSize().width() : 0;
  // A larger minimum also widens a shown window, and a window about to be
  // shown takes its size from its contents within it.
  if (qMax(w->minimumWidth(), contents) < need && w->maximumWidth() >= need) w->setMinimumWidth(need);
}

class CaptionKeeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange)
      if (auto *w = qobject_cast<QWidget *>(watched); w && w->isWindow()) Fit(w);
    return false;
  }
};

}  // namespace

int CaptionWidth(const QString &caption) {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarDecoration;
}

void KeepCaptionVisible(QWidget *w) {
  static const QString name = QStringLiteral("qx_captionKeeper");
  if (!w || w->findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) return;
  auto *keeper = new CaptionKeeper(w);
  keeper->setObjectName(name);
  w->installEventFilter(keeper);
  Fit(w);
}

}  // namespace core
