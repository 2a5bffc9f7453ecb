#pragma once
// Integer edit with an optional range, decimal or hexadecimal display and a
// key filter. The text is the only storage of the number.

#include <QLineEdit>
#include <QValidator>
#include <vector>

#include "controls/numeditrules.h"

namespace controls {

class TNumEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(bool AllowEmpty READ AllowEmpty WRITE setAllowEmpty)
  Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
  Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
  Q_PROPERTY(bool Hex READ Hex WRITE setHex)
  Q_PROPERTY(int Digits READ Digits WRITE setDigits)
  Q_PROPERTY(int Value READ Value WRITE setValue NOTIFY OnChange STORED false)

 public:
  explicit TNumEdit(QWidget *parent = nullptr);

  bool AllowEmpty() const { return allowEmpty_; }
  void setAllowEmpty(bool on) { allowEmpty_ = on; }
  int MinValue() const { return rules_.minValue; }
  void setMinValue(int v) { rules_.minValue = v; }
  int MaxValue() const { return rules_.maxValue; }
  void setMaxValue(int v) { rules_.maxValue = v; }
  bool Hex() const { return rules_.hex; }
  void setHex(bool on);
  int Digits() const { return rules_.digits; }
  void setDigits(int n);

  int Value() const { return rules_.Value(text()); }
  void setValue(int v);

  const NumEditRules &rules() const { return rules_; }

 signals:
  // Every change of the text, typed or written.
  void OnChange();
  // The edit lost the focus (after the range correction).
  void OnExit();

 protected:
  virtual bool IsValidChar(QChar ch) const;
  void keyPressEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

 private:
  void Paste(const QString &text);

  // Refuses any change (typed, pasted, dropped) that would leave a number
  // the edit can never take; everything else is kept as typed.
  class RangeGuard : public QValidator {
   public:
    explicit RangeGuard(TNumEdit *edit) : QValidator(edit), edit_(edit) {}
    State validate(QString &input, int &pos) const override;
    mutable bool refused = false;

   private:
    TNumEdit *edit_;
  };

  NumEditRules rules_;
  bool allowEmpty_ = true;
  RangeGuard *guard_ = new RangeGuard(this);
};

// An emptied edit holds no number (Value() would read it as 0). The first
// empty edit of the list gets the focus, its page shown, and an error names
// it; false then. Callers list only the edits their action reads.
struct NamedNumEdit {
  QLineEdit *edit;
  QString name;  // the field's caption as the window shows it
};
bool NoNumEditEmpty(const std::vector<NamedNumEdit> &fields);

// Brings the pages that hold Field to the front.
void ShowFieldPage(QWidget *field);
// "<caption> is empty.", the caption without its accelerator and colon.
QString FieldIsEmpty(const QString &caption);

}  // namespace controls
