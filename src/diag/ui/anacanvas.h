#pragma once
// An image the analysis windows draw on in unscaled pixels and that shows
// itself as it stands.

#include <QImage>
#include <QWidget>

namespace diag {

class TAnaCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit TAnaCanvas(QWidget *parent = nullptr) : QWidget(parent) {}
  // A new image of this size, button-face filled.
  void Resize(int width, int height);
  QImage &Image() { return image_; }
  const QImage &Image() const { return image_; }
  QSize sizeHint() const override { return image_.size(); }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QImage image_;
};

}  // namespace diag
