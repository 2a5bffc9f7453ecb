#pragma once
// Spin edit whose value, bounds and step are floating-point numbers. The
// text is the only storage of the value.

#include <QAbstractSpinBox>

#include "controls/numeditrules.h"

namespace controls {

class TFloatSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
  Q_PROPERTY(double MinValue READ MinValue WRITE setMinValue)
  Q_PROPERTY(double MaxValue READ MaxValue WRITE setMaxValue)
  Q_PROPERTY(double Increment READ Increment WRITE setIncrement)
  Q_PROPERTY(double Value READ Value WRITE setValue NOTIFY OnChange STORED false)
  Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE setEditorEnabled)

 public:
  explicit TFloatSpinEdit(QWidget *parent = nullptr);

  double MinValue() const { return rules_.minValue; }
  void setMinValue(double v) { rules_.minValue = v; }
  double MaxValue() const { return rules_.maxValue; }
  void setMaxValue(double v) { rules_.maxValue = v; }
  double Increment() const { return increment_; }
  void setIncrement(double v) { increment_ = v; }
  // Off: the text cannot be typed, pasted, cut or deleted; the spin buttons
  // and the arrow keys still change the value.
  bool EditorEnabled() const { return editorEnabled_; }
  void setEditorEnabled(bool on);

  // The text as a number (not clamped); MinValue when it does not convert.
  double Value() const;
  void setValue(double v);

  QString Text() const { return text(); }
  void setText(const QString &text);

  virtual void UpClick();
  virtual void DownClick();

  void stepBy(int steps) override;

 signals:
  void OnChange();

 protected:
  virtual bool IsValidChar(QChar ch) const;
  StepEnabled stepEnabled() const override;
  QValidator::State validate(QString &input, int &pos) const override;
  void keyPressEvent(QKeyEvent *event) override;
  // Composed text reaches a spin box here, not through inputMethodEvent.
  bool event(QEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  FloatEditRules rules_;
  double increment_ = 0;
  bool editorEnabled_ = true;
  mutable bool refused_ = false;
};

}  // namespace controls
