#pragma once
// Integer spin edit that lets Enter through its key filter.

#include <QSpinBox>

class QLineEdit;

namespace controls {

class TEnhSpinEdit : public QSpinBox {
  Q_OBJECT
  Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
  Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
  Q_PROPERTY(int Increment READ Increment WRITE setIncrement)
  Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE setEditorEnabled)

 public:
  explicit TEnhSpinEdit(QWidget *parent = nullptr);

  // MinValue equal to MaxValue means no bound.
  int MinValue() const { return min_; }
  void setMinValue(int v);
  int MaxValue() const { return max_; }
  void setMaxValue(int v);
  int Increment() const { return singleStep(); }
  void setIncrement(int v) { setSingleStep(v); }
  int Value() const { return value(); }
  // Off: the text cannot be typed, pasted, cut or deleted; the spin buttons
  // and the arrow keys still change the value.
  bool EditorEnabled() const { return editorEnabled_; }
  void setEditorEnabled(bool on);

 protected:
  virtual bool IsValidChar(QChar ch) const;
  void keyPressEvent(QKeyEvent *event) override;
  // Composed text reaches a spin box here, not through inputMethodEvent.
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  // A whole number beyond a bound on its own side of zero is refused where
  // it is typed; one short of the lower bound is rewritten clamped when the
  // edit is left.
  QValidator::State validate(QString &input, int &pos) const override;
  void fixup(QString &input) const override;

 private:
  void applyRange();
  int min_ = 0;
  int max_ = 0;
  bool editorEnabled_ = true;
  mutable bool refused_ = false;
};

// The key filter of the platform spin edit, shared by the spin edits.
bool SpinEditBaseChar(QChar ch, bool editorEnabled);

// Keeps the text box of a spin edit read-only while its editor is disabled,
// also when the whole control's ReadOnly is switched off again. Called from
// the spin edits' event filter on their text box; true when it acted.
bool KeepEditorDisabled(QLineEdit *edit, QEvent *event, bool editorEnabled);

}  // namespace controls
