#pragma once
// Push button filled with ButtonColor, drawn by itself.

#include <QColor>
#include <QPushButton>

namespace controls {

class TColorBtn : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QColor ButtonColor READ ButtonColor WRITE setButtonColor)
  Q_PROPERTY(bool Frame3D READ Frame3D WRITE setFrame3D)

 public:
  explicit TColorBtn(QWidget *parent = nullptr);

  QColor ButtonColor() const { return color_; }
  void setButtonColor(const QColor &c);
  // Stored only; seen at the next repaint.
  bool Frame3D() const { return frame3D_; }
  void setFrame3D(bool on) { frame3D_ = on; }

  // The button is the default or the focused button.
  bool IsFocused() const { return isDefault() || hasFocus(); }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

 private:
  QColor color_;
  bool frame3D_ = false;
};

}  // namespace controls
