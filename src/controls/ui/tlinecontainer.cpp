/*
 * Keeps link lines attached to the controls they join by filtering the events of the content
 * widget and its child widgets. A control's move or resize goes to AlignControls, its removal to
 * ControlRemoved, and a tooltip request to ShowLineHint, which asks LineAt for the line. These
 * work from Lines(), a cached list that child events mark stale and the next call rebuilds.
 */
#include "controls/ui/tlinecontainer.h"

#include <QChildEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>

#include "controls/ui/tline.h"

namespace controls {

TLineContainer::TLineContainer(QWidget *parent) : QScrollArea(parent) {
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("content"));
  setWidget(content_);
  setWidgetResizable(true);
  content_->installEventFilter(this);
}

// The content and its children go later, with the base class. With the filters still set, their
// teardown would send events back into an object already partly destroyed.
TLineContainer::~TLineContainer() {
  content_->removeEventFilter(this);
  for (QObject *child : content_->children()) child->removeEventFilter(this);
}

QList<TLine *> TLineContainer::Lines() const {
  if (!linesKnown_) {
    lines_.clear();
    for (QObject *child : content_->children())
      if (auto *line = qobject_cast<TLine *>(child)) lines_.append(line);
    linesKnown_ = true;
  }
  return lines_;
}

TLine *TLineContainer::FindLine(const QString &name) const {
  for (TLine *line : Lines())
    if (line->objectName() == name) return line;
  return nullptr;
}

void TLineContainer::AlignControls(QWidget *control) {
  const QList<TLine *> lines = Lines();
  if (!control) {
    for (TLine *line : lines) line->Reattach();
    return;
  }
  // The moved end is attached first; the far end follows only if it sticks by edge, and in another
  // mode it keeps its point.
  for (TLine *line : lines) {
    if (line->ControlSrc() == control) {
      line->AttachSrc();
      if (line->ControlDest() && line->StickDest() == smEdge) line->AttachDest();
    }
    if (line->ControlDest() == control) {
      line->AttachDest();
      if (line->ControlSrc() && line->StickSrc() == smEdge) line->AttachSrc();
    }
  }
}

void TLineContainer::ControlRemoved(QObject *control) {
  // Compared as QObject only: the control may be half destroyed already,
  // and casting it to QWidget then is undefined.
  for (TLine *line : Lines()) {
    // Deleting a line removes a child of the content, which re-enters this method through
    // eventFilter; the loop goes on over the list of its own that Lines() returned.
    if (line == control || (line->RawControlSrc() != control && line->RawControlDest() != control)) continue;
    if (deleteUnconnected_) {
      delete line;
    } else {
      line->ForgetControl(control);
    }
  }
}

TLine *TLineContainer::LineAt(QPoint pos) const {
  const QList<TLine *> lines = Lines();
  // raise() and lower() reorder the children without a child event, so the cached list may hold an
  // older order and the live one decides. With hits at child positions 2 and 5, the one at 5 lies
  // on top and wins.
  const QObjectList &order = content_->children();
  TLine *best = nullptr;
  qsizetype bestIndex = -1;
  for (TLine *line : lines) {
    if (!line->isVisible() || line->toolTip().isEmpty() || !line->HitTest(pos)) continue;
    const qsizetype index = order.indexOf(line);
    if (index > bestIndex) {
      best = line;
      bestIndex = index;
    }
  }
  return best;
}

bool TLineContainer::ShowLineHint(QHelpEvent *event) {
  TLine *line = LineAt(event->pos());
  if (!line) return false;
  QToolTip::showText(event->globalPos(), line->toolTip(), content_, line->geometry(),
                     line->toolTipDuration());
  return true;
}

bool TLineContainer::eventFilter(QObject *watched, QEvent *event) {
  if (watched == content_) {
    switch (event->type()) {
      case QEvent::ChildAdded: {
        linesKnown_ = false;
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
        break;
      }
      case QEvent::ChildRemoved:
        // Marked stale first, so that ControlRemoved looks through the children that remain.
        linesKnown_ = false;
        ControlRemoved(static_cast<QChildEvent *>(event)->child());
        break;
      case QEvent::ToolTip:
        // Lines drawn over the map let the mouse through to what lies
        // below, so their hints never reach them; the area shows the hint
        // of the topmost line near the pointer instead.
        if (ShowLineHint(static_cast<QHelpEvent *>(event))) return true;
        break;
      default:
        break;
    }
    return false;
  }
  // A line's own moves follow its points; only the controls move lines.
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->isWidgetType() &&
      watched->parent() == content_ && !qobject_cast<TLine *>(watched))
    AlignControls(static_cast<QWidget *>(watched));
  return false;
}

}  // namespace controls
