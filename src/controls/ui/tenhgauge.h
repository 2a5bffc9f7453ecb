#pragma once
// Progress gauge with a caption: a two-colour bar over the whole control
// that changes from the highlight to the button face colour at Progress per
// cent, with the caption centred on it.

#include <QColor>
#include <QWidget>

#include "controls/gaugerange.h"

namespace controls {

enum class TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

class TEnhGauge : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
  Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
  Q_PROPERTY(int Progress READ Progress WRITE setProgress)
  Q_PROPERTY(bool ShowText READ ShowText WRITE setShowText)
  Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
  Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
  Q_PROPERTY(QString Text READ Text WRITE setText)

 public:
  enum class TBorderStyle { bsNone, bsSingle };

  explicit TEnhGauge(QWidget *parent = nullptr);

  int MinValue() const { return range_.minValue(); }
  // A minimum above the maximum (or a maximum below the minimum) is refused
  // with an error message unless the control is being loaded.
  void setMinValue(int v);
  int MaxValue() const { return range_.maxValue(); }
  void setMaxValue(int v);
  int Progress() const { return range_.progress(); }
  void setProgress(int v);
  void AddProgress(int value);
  int PercentDone() const { return range_.PercentDone(); }

  TGaugeKind Kind() const { return kind_; }
  void setKind(TGaugeKind kind);
  bool ShowText() const { return showText_; }
  void setShowText(bool on);
  TBorderStyle BorderStyle() const { return border_; }
  void setBorderStyle(TBorderStyle style);
  QColor ForeColor() const { return fore_; }
  void setForeColor(const QColor &c);
  QColor BackColor() const { return back_; }
  void setBackColor(const QColor &c);
  // Stored only; the caller repaints.
  QString Text() const { return text_; }
  void setText(const QString &text) { text_ = text; }

  // While set, the range setters take any value (the control is being set up).
  void setLoading(bool on) { loading_ = on; }

  // The control's picture as paintEvent draws it.
  QImage Render() const;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  GaugeRange range_;
  TGaugeKind kind_ = TGaugeKind::gkHorizontalBar;
  bool showText_ = true;
  TBorderStyle border_ = TBorderStyle::bsSingle;
  QColor fore_ = Qt::black;
  QColor back_ = Qt::white;
  QString text_ = QStringLiteral("Text");
  bool loading_ = false;
};

}  // namespace controls
