#pragma once
// A transparent control that draws one straight segment between two
// points, or between two controls it stays attached to, with optional
// arrow heads and a pen of its own for each half. Its points are in its
// parent's coordinates; the control itself only covers the segment's
// bounds, and within them only a point near the segment belongs to it: any
// other mouse input goes to what lies below. A line made transparent for
// the mouse keeps no mask from its next change on.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "controls/linegeometry.h"

namespace controls {

class TLine : public QWidget {
  Q_OBJECT
 public:
  explicit TLine(QWidget *parent = nullptr);
  TLine(QWidget *parent, int x1, int y1, int x2, int y2);  // CreatePos

  int X1() const { return p1_.x(); }
  int Y1() const { return p1_.y(); }
  int X2() const { return p2_.x(); }
  int Y2() const { return p2_.y(); }
  QPoint P1() const { return p1_; }
  QPoint P2() const { return p2_; }
  void SetX1(int v);
  void SetY1(int v);
  void SetX2(int v);
  void SetY2(int v);
  // Both ends at once, drawn once; for a line joined to no controls.
  void SetPoints(QPoint p1, QPoint p2);

  QColor Color() const { return color_; }
  QColor ColorSrc() const { return colorSrc_; }
  QColor ColorDest() const { return colorDest_; }
  void SetColor(const QColor &c);
  void SetColorSrc(const QColor &c);
  void SetColorDest(const QColor &c);

  Qt::PenStyle PenStyle() const { return style_; }
  Qt::PenStyle PenStyleSrc() const { return styleSrc_; }
  Qt::PenStyle PenStyleDest() const { return styleDest_; }
  void SetPenStyle(Qt::PenStyle s);
  void SetPenStyleSrc(Qt::PenStyle s);
  void SetPenStyleDest(Qt::PenStyle s);

  int Thick() const { return thick_; }
  int ThickSrc() const { return thickSrc_; }
  int ThickDest() const { return thickDest_; }
  void SetThick(int v);
  void SetThickSrc(int v);
  void SetThickDest(int v);

  int ArrowOffset() const { return arrowOffset_; }
  int ArrowLength() const { return arrowLength_; }
  int ArrowAngle() const { return arrowAngle_; }
  TArrowStyle ArrowStyle() const { return arrowStyle_; }
  bool ShowArrowSrc() const { return showArrowSrc_; }
  bool ShowArrowDest() const { return showArrowDest_; }
  void SetArrowOffset(int v);
  void SetArrowLength(int v);
  void SetArrowAngle(int v);
  void SetArrowStyle(TArrowStyle v);
  void SetShowArrowSrc(bool v);
  void SetShowArrowDest(bool v);
  const TArrowHeads &Arrows() const { return heads_; }

  int Proximity() const { return proximity_; }
  void SetProximity(int v);

  QWidget *ControlSrc() const { return controlSrc_; }
  QWidget *ControlDest() const { return controlDest_; }
  void SetControlSrc(QWidget *c);
  void SetControlDest(QWidget *c);
  TStickMode Stick() const { return stick_; }
  TStickMode StickSrc() const { return stickSrc_; }
  TStickMode StickDest() const { return stickDest_; }
  void SetStick(TStickMode m);
  void SetStickSrc(TStickMode m);
  void SetStickDest(TStickMode m);

  int Param() const { return param_; }
  void SetParam(int v) { param_ = v; }

  int GetLength() const;
  double GetDist(QPoint pos) const { return LineGeometry::Distance(p1_, p2_, pos); }
  double GetDist(int x, int y) const { return GetDist(QPoint(x, y)); }
  // Whether a point of the parent's coordinates hits it.
  bool HitTest(QPoint pos) const { return LineGeometry::Hit(p1_, p2_, pos, proximity_); }

  void AttachSrc();
  void AttachDest();
  // Both ends onto their controls again, drawn once.
  void Reattach();
  // Identity of the attached controls, valid even while they are being
  // destroyed (the container compares them on removal).
  const QObject *RawControlSrc() const { return rawSrc_; }
  const QObject *RawControlDest() const { return rawDest_; }
  // The container drops a reference without freeing the line.
  void ForgetControl(const QObject *control);

 signals:
  void Clicked();
  void DoubleClicked();
  void MouseDown(Qt::MouseButton button, QPoint pos);
  void MouseMove(QPoint pos);
  void MouseUp(Qt::MouseButton button, QPoint pos);

 protected:
  void paintEvent(QPaintEvent *event) override;
  bool event(QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

 private:
  void Changed();  // arrows, bounds, mask and repaint
  void UpdateMask();
  double MaskRadiusSquared() const;
  QPoint AttachedSrcPoint() const;
  QPoint AttachedDestPoint() const;

  QPoint p1_, p2_;
  QColor color_{Qt::black}, colorSrc_{Qt::black}, colorDest_{Qt::black};
  Qt::PenStyle style_ = Qt::SolidLine, styleSrc_ = Qt::SolidLine, styleDest_ = Qt::SolidLine;
  int thick_ = 0, thickSrc_ = 0, thickDest_ = 0;
  int arrowOffset_ = 0, arrowLength_ = 10, arrowAngle_ = 60;
  TArrowStyle arrowStyle_ = asClosed;
  bool showArrowSrc_ = false, showArrowDest_ = false;
  int proximity_ = 3;
  QPointer<QWidget> controlSrc_, controlDest_;
  // Kept as QObject: a control being destroyed is no longer a QWidget.
  const QObject *rawSrc_ = nullptr;
  const QObject *rawDest_ = nullptr;
  TStickMode stick_ = smCenter, stickSrc_ = smCenter, stickDest_ = smCenter;
  int param_ = 0;
  TArrowHeads heads_;
};

}  // namespace controls
