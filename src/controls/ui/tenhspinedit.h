#pragma once
// Integer spin edit that lets Enter through its key filter.

#include <QSpinBox>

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
  bool EditorEnabled() const { return editorEnabled_; }
  void setEditorEnabled(bool on) { editorEnabled_ = on; }

protected:
  virtual bool IsValidChar(QChar ch) const;
  void keyPressEvent(QKeyEvent *event) override;

private:
  void applyRange();
  int min_ = 0;
  int max_ = 0;
  bool editorEnabled_ = true;
};

// The key filter of the platform spin edit, shared by the spin edits.
bool SpinEditBaseChar(QChar ch, bool editorEnabled);

}  // namespace controls
