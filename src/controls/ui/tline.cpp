/*
 * Shows a line between two points as a widget that takes the mouse only close to the line. The
 * points are in the parent's coordinates, so painting and mouse handling convert by pos(). Setters
 * that affect the shape end in Changed(), which recomputes the arrow heads, the widget's geometry
 * and the mask; those that affect only looks just repaint. An end can be attached to a sibling
 * widget, whose geometry then determines its point; after such a widget moves, Reattach() brings
 * the line up to date.
 */
#include "controls/ui/tline.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace controls {

TLine::TLine(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  Changed();
}

TLine::TLine(QWidget *parent, int x1, int y1, int x2, int y2) : TLine(parent) {
  p1_ = {x1, y1};
  p2_ = {x2, y2};
  Changed();
}

// ---------------------------------------------------------------- points

void TLine::SetPoints(QPoint p1, QPoint p2) {
  // One attached end is enough to refuse both points, since an attached point belongs to its
  // control.
  if (controlSrc_ || controlDest_ || (p1 == p1_ && p2 == p2_)) return;
  p1_ = p1;
  p2_ = p2;
  Changed();
}

void TLine::SetX1(int v) {
  if (controlSrc_ || v == p1_.x()) return;
  p1_.setX(v);
  // An edge-attached destination depends on where the source lies, so it is computed again;
  // AttachDest() then calls Changed() itself.
  if (controlDest_ && stickDest_ == smEdge)
    AttachDest();
  else
    Changed();
}

void TLine::SetY1(int v) {
  if (controlSrc_ || v == p1_.y()) return;
  p1_.setY(v);
  if (controlDest_ && stickDest_ == smEdge)
    AttachDest();
  else
    Changed();
}

void TLine::SetX2(int v) {
  if (controlDest_ || v == p2_.x()) return;
  p2_.setX(v);
  // The mirror case: moving the destination shifts an edge-attached source.
  if (controlSrc_ && stickSrc_ == smEdge)
    AttachSrc();
  else
    Changed();
}

void TLine::SetY2(int v) {
  if (controlDest_ || v == p2_.y()) return;
  p2_.setY(v);
  if (controlSrc_ && stickSrc_ == smEdge)
    AttachSrc();
  else
    Changed();
}

// ---------------------------------------------------------------- pens

void TLine::SetColor(const QColor &c) {
  if (c == color_) return;
  color_ = colorSrc_ = colorDest_ = c;
  update();
}

void TLine::SetColorSrc(const QColor &c) {
  if (c == colorSrc_) return;
  // color_ follows whichever end was set last. Once both ends have been set to the same colour it
  // equals them, and the single-pen case in paintEvent() relies on that.
  colorSrc_ = color_ = c;
  update();
}

void TLine::SetColorDest(const QColor &c) {
  if (c == colorDest_) return;
  colorDest_ = color_ = c;
  update();
}

void TLine::SetPenStyle(Qt::PenStyle s) {
  if (s == style_) return;
  style_ = styleSrc_ = styleDest_ = s;
  update();
}

void TLine::SetPenStyleSrc(Qt::PenStyle s) {
  if (s == styleSrc_) return;
  styleSrc_ = style_ = s;
  update();
}

void TLine::SetPenStyleDest(Qt::PenStyle s) {
  if (s == styleDest_) return;
  styleDest_ = style_ = s;
  update();
}

void TLine::SetThick(int v) {
  v = std::max(v, 0);
  // All three are compared because thick_ may be a mean: ends of 2 and 5 give 3, and setting 3
  // must still change both ends.
  if (v == thick_ && v == thickSrc_ && v == thickDest_) return;
  thick_ = thickSrc_ = thickDest_ = v;
  Changed();
}

void TLine::SetThickSrc(int v) {
  v = std::max(v, 0);
  if (v == thickSrc_) return;
  thickSrc_ = v;
  thick_ = (thickSrc_ + thickDest_) / 2;
  // The pen width feeds the mask radius, so a repaint alone would not do.
  Changed();
}

void TLine::SetThickDest(int v) {
  v = std::max(v, 0);
  if (v == thickDest_) return;
  thickDest_ = v;
  thick_ = (thickSrc_ + thickDest_) / 2;
  Changed();
}

// ---------------------------------------------------------------- arrows

void TLine::SetArrowOffset(int v) {
  v = std::max(v, 0);
  if (v == arrowOffset_) return;
  arrowOffset_ = v;
  Changed();
}

void TLine::SetArrowLength(int v) {
  v = std::max(v, 0);
  if (v == arrowLength_) return;
  arrowLength_ = v;
  Changed();
}

void TLine::SetArrowAngle(int v) {
  v = std::clamp(v, 0, 90);
  if (v == arrowAngle_) return;
  arrowAngle_ = v;
  Changed();
}

void TLine::SetArrowStyle(TArrowStyle v) {
  if (v == arrowStyle_) return;
  // Filled or outlined heads have the same corners, so the geometry and mask stay valid.
  arrowStyle_ = v;
  update();
}

void TLine::SetShowArrowSrc(bool v) {
  if (v == showArrowSrc_) return;
  showArrowSrc_ = v;
  Changed();
}

void TLine::SetShowArrowDest(bool v) {
  if (v == showArrowDest_) return;
  showArrowDest_ = v;
  Changed();
}

void TLine::SetProximity(int v) {
  proximity_ = v <= 0 ? 1 : v;
  Changed();
}

// ---------------------------------------------------------------- attachment

void TLine::SetControlSrc(QWidget *c) {
  if (c == controlSrc_ && c == rawSrc_) return;
  controlSrc_ = c;
  rawSrc_ = c;
  // Detaching leaves the point where the control last put it.
  if (!c) return;
  AttachSrc();
  // The source point has just moved, so an edge-attached destination must turn towards it.
  if (controlDest_ && stickDest_ == smEdge) AttachDest();
}

void TLine::SetControlDest(QWidget *c) {
  if (c == controlDest_ && c == rawDest_) return;
  controlDest_ = c;
  rawDest_ = c;
  if (!c) return;
  AttachDest();
  if (controlSrc_ && stickSrc_ == smEdge) AttachSrc();
}

void TLine::ForgetControl(const QObject *control) {
  // Only addresses are compared and control is never dereferenced, so this also works for an
  // object being destroyed. The points do not change.
  if (rawSrc_ == control) {
    rawSrc_ = nullptr;
    controlSrc_ = nullptr;
  }
  if (rawDest_ == control) {
    rawDest_ = nullptr;
    controlDest_ = nullptr;
  }
}

void TLine::SetStick(TStickMode m) {
  if (m == stick_ && m == stickSrc_ && m == stickDest_) return;
  stick_ = stickSrc_ = stickDest_ = m;
  if (controlSrc_) AttachSrc();
  if (controlDest_) AttachDest();
}

void TLine::SetStickSrc(TStickMode m) {
  if (m == stickSrc_) return;
  stickSrc_ = stick_ = m;
  if (controlSrc_) AttachSrc();
  if (controlDest_ && stickDest_ == smEdge) AttachDest();
}

void TLine::SetStickDest(TStickMode m) {
  if (m == stickDest_) return;
  stickDest_ = stick_ = m;
  if (controlSrc_ && stickSrc_ == smEdge) AttachSrc();
  if (controlDest_) AttachDest();
}

// The controls share the line's parent, so their geometry is in the
// coordinates of the points.
QPoint TLine::AttachedSrcPoint() const {
  return LineGeometry::Attach(controlSrc_->geometry(), stickSrc_, p2_);
}

QPoint TLine::AttachedDestPoint() const {
  return LineGeometry::Attach(controlDest_->geometry(), stickDest_, p1_);
}

void TLine::AttachSrc() {
  if (!controlSrc_) return;
  p1_ = AttachedSrcPoint();
  Changed();
}

void TLine::AttachDest() {
  if (!controlDest_) return;
  p2_ = AttachedDestPoint();
  Changed();
}

void TLine::Reattach() {
  // Source, destination, and the source again for an edge end that faces
  // the destination's new place.
  const QPoint was1 = p1_, was2 = p2_;
  if (controlSrc_) p1_ = AttachedSrcPoint();
  if (controlDest_) p2_ = AttachedDestPoint();
  if (controlSrc_ && controlDest_) p1_ = AttachedSrcPoint();
  // Skips rebuilding the mask when neither end has moved.
  if (p1_ != was1 || p2_ != was2) Changed();
}

int TLine::GetLength() const {
  // Rounded to the nearest whole unit: (0,0) to (3,4) gives 5, and (0,0) to (1,1) gives 1.
  return int(std::lround(std::hypot(double(p2_.x() - p1_.x()), double(p2_.y() - p1_.y()))));
}

// ---------------------------------------------------------------- geometry and painting

void TLine::Changed() {
  // Comes first, because the box below, UpdateMask() and paintEvent() all read heads_.
  heads_ =
      LineGeometry::Arrows(p1_, p2_, arrowOffset_, arrowLength_, arrowAngle_, showArrowSrc_, showArrowDest_);
  // The control covers the segment, its arrow heads and the mask's reach.
  QRect box = QRect(p1_, p2_).normalized();
  for (const auto *head : {&heads_.Src, &heads_.Dest}) {
    // The address tells which end a head belongs to; a hidden head must not enlarge the box.
    if ((head == &heads_.Src && !showArrowSrc_) || (head == &heads_.Dest && !showArrowDest_)) continue;
    for (const QPoint &q : *head) box |= QRect(q, q);
  }
  const int reach = int(std::ceil(std::sqrt(MaskRadiusSquared()))) + 1;
  // Has to precede UpdateMask(), which shifts the mask by the new pos().
  setGeometry(box.adjusted(-reach, -reach, reach, reach));
  UpdateMask();
  update();
}

bool TLine::event(QEvent *event) {
  // setParent() moves a widget to (0, 0) of its new parent; Changed() puts it back around its
  // points.
  if (event->type() == QEvent::ParentChange) Changed();
  return QWidget::event(event);
}

double TLine::MaskRadiusSquared() const {
  // Wide enough for the hit test and for the thicker pen.
  const int pen = std::max({thickSrc_, thickDest_, 1});
  // With a proximity of 5 and pens of 1 this is max(11, 3) / 2 = 5.5, and Changed() then adds a
  // border of 7. A pen of 20 gives max(11, 22) / 2 = 11.
  const double r = std::max(2 * proximity_ + 1, pen + 2) / 2.0;
  return r * r;
}

void TLine::UpdateMask() {
  // Only the band within Proximity of the segment and the arrow heads take
  // the mouse and are painted; everything else falls through to the widgets
  // below. The band is built row by row: tracing a stroked polygon for every
  // line made each zoom step of a full map take a tenth of a second.
  // A line that takes no mouse input needs none: it paints only its pen.
  if (testAttribute(Qt::WA_TransparentForMouseEvents)) {
    // The attribute is read only here, so switching it takes effect at the next Changed().
    if (!mask().isEmpty()) clearMask();
    return;
  }
  const double r2 = MaskRadiusSquared();
  const QPoint at = pos();  // the mask is in the control's own coordinates
  const QVector<QRect> band = LineGeometry::Band(p1_ - at, p2_ - at, r2);
  QRegion area;
  // setRects() does not sort or merge: Band() has to deliver rectangles that do not overlap,
  // ordered by top and then by left.
  area.setRects(band.constData(), int(band.size()));
  for (const auto *head : {&heads_.Src, &heads_.Dest}) {
    if ((head == &heads_.Src && !showArrowSrc_) || (head == &heads_.Dest && !showArrowDest_)) continue;
    const TArrowHead &h = *head;
    area += QRegion(QPolygon({h[0] - at, h[1] - at, h[2] - at}));
    // The polygon covers the inside of the head; this adds the band around its edges 0-1, 1-2 and
    // 2-0. The fourth point is no corner and is used only for painting the shaft.
    for (int i = 0; i < 3; ++i) {
      const QVector<QRect> edge = LineGeometry::Band(h[size_t(i)] - at, h[size_t((i + 1) % 3)] - at, r2);
      QRegion e;
      e.setRects(edge.constData(), int(edge.size()));
      area += e;
    }
  }
  setMask(area);
}

void TLine::paintEvent(QPaintEvent *) {
  if (!parentWidget()) return;
  QPainter p(this);
  // From here on, drawing uses the parent's coordinates, like the points.
  p.translate(-pos());
  p.setBrush(Qt::NoBrush);
  // Where the next stroke starts. The lambdas below share and advance it, so the order of their
  // calls matters.
  QPoint current = p1_;
  auto pen = [&](const QColor &c, Qt::PenStyle s, int w) { p.setPen(QPen(c, w, s)); };
  auto lineTo = [&](QPoint to) {
    p.drawLine(current, to);
    current = to;
  };
  auto head = [&](const TArrowHead &h, const QColor &fill) {
    const QPoint tri[3] = {h[0], h[1], h[2]};
    if (arrowStyle_ == asFilled) {
      p.setBrush(fill);
      p.drawPolygon(tri, 3);
      p.setBrush(Qt::NoBrush);
    } else {
      const QPoint outline[4] = {h[0], h[1], h[2], h[0]};
      p.drawPolyline(outline, 4);
    }
  };
  auto srcHead = [&] {
    if (!showArrowSrc_) return;
    // The shaft runs to the head's point 0 and resumes at point 3, leaving the head's inside free.
    // The destination head does the same in reverse. A hidden head leaves current alone, so the
    // next stroke runs straight past.
    lineTo(heads_.Src[0]);
    head(heads_.Src, colorSrc_);
    current = heads_.Src[3];
  };
  auto destHead = [&] {
    if (!showArrowDest_) return;
    lineTo(heads_.Dest[3]);
    head(heads_.Dest, colorDest_);
    current = heads_.Dest[0];
  };
  if (colorSrc_ == colorDest_ && thickSrc_ == thickDest_ && styleSrc_ == styleDest_) {
    pen(color_, style_, thick_);
    srcHead();
    destHead();
    lineTo(p2_);
    return;
  }
  // Ends that differ each draw their half. Integer division truncates: (0,0) and (5,9) meet at
  // (2,4).
  const QPoint mid((p1_.x() + p2_.x()) / 2, (p1_.y() + p2_.y()) / 2);
  pen(colorSrc_, styleSrc_, thickSrc_);
  srcHead();
  lineTo(mid);
  pen(colorDest_, styleDest_, thickDest_);
  current = mid;
  destHead();
  lineTo(p2_);
}

// ---------------------------------------------------------------- mouse

// Mouse positions are reported in the parent's coordinates, like the points.

void TLine::mousePressEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint() + pos();
  if (!HitTest(at)) {
    // An ignored press goes on to the parent widget. The test is needed because the mask widens
    // with the pen and the arrow heads.
    event->ignore();
    return;
  }
  emit MouseDown(event->button(), at);
}

void TLine::mouseMoveEvent(QMouseEvent *event) { emit MouseMove(event->position().toPoint() + pos()); }

void TLine::mouseReleaseEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint() + pos();
  emit MouseUp(event->button(), at);
  // A release away from the line, or of another button, gives MouseUp without Clicked.
  if (event->button() == Qt::LeftButton && HitTest(at)) emit Clicked();
}

void TLine::mouseDoubleClickEvent(QMouseEvent *event) {
  if (!HitTest(event->position().toPoint() + pos())) {
    event->ignore();
    return;
  }
  // Qt sends the second press as a double click, so there is no second MouseDown; its release
  // still gives MouseUp and may give Clicked again.
  emit DoubleClicked();
}

}  // namespace controls
