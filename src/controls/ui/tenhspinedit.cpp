/*
 * Filters what is typed, composed or pasted into an integer spin box and beeps when a typed number
 * lies out of range. Keys and composed text are checked by IsValidChar, then go to the base class,
 * which calls validate on the resulting text. Validate reports a range refusal through refused_,
 * so both entry points clear that flag before and after. Pasted text is tried against validate in
 * advance.
 */
#include "controls/ui/tenhspinedit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <climits>

#include "controls/numeditrules.h"
#include "controls/ui/keychar.h"
#include "core/ui/pasteguard.h"

namespace controls {

// Enter is refused in both modes and let back in by IsValidChar; with the editor off, Backspace
// and printable characters are refused too.
bool SpinEditBaseChar(QChar ch, bool editorEnabled) {
  const char16_t u = ch.unicode();
  if (!editorEnabled) return u < 32 && u != 8 && u != 13;
  if (u < 32) return u != 13;
  return (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || ch == QLocale().decimalPoint().front();
}

bool KeepEditorDisabled(QLineEdit *edit, QEvent *event, bool editorEnabled) {
  if (event->type() != QEvent::ReadOnlyChange || editorEnabled || edit->isReadOnly()) return false;
  // This sends another ReadOnlyChange, which ends at the isReadOnly test above.
  edit->setReadOnly(true);
  return true;
}

TEnhSpinEdit::TEnhSpinEdit(QWidget *parent) : QSpinBox(parent) {
  applyRange();
  lineEdit()->installEventFilter(this);
  core::SetPasteRule(lineEdit(), [this](QLineEdit *edit, const QString &pasted) {
    const QString text = pasted.trimmed();
    // Validate may rewrite its argument, so the refusal message builds the text afresh.
    QString would = core::TextAfterPaste(edit, text);
    int pos = int(would.size());
    const bool taken = validate(would, pos) != QValidator::Invalid;
    refused_ = false;
    if (taken)
      core::PasteOrSayWhy(edit, text);
    else
      core::ShowPasteRefused(RangeRefusal(core::TextAfterPaste(edit, text), QString::number(minimum()),
                                          QString::number(maximum())));
  });
}

void TEnhSpinEdit::setEditorEnabled(bool on) {
  editorEnabled_ = on;
  lineEdit()->setReadOnly(!on || isReadOnly());
}

bool TEnhSpinEdit::eventFilter(QObject *watched, QEvent *event) {
  if (watched == lineEdit()) KeepEditorDisabled(lineEdit(), event, editorEnabled_);
  return QSpinBox::eventFilter(watched, event);
}

void TEnhSpinEdit::setMinValue(int v) {
  min_ = v;
  applyRange();
}

void TEnhSpinEdit::setMaxValue(int v) {
  max_ = v;
  applyRange();
}

// Setting 5 and then 10 passes through setRange(5, 0), which leaves 5 as the sole legal value
// until setRange(5, 10) follows.
void TEnhSpinEdit::applyRange() {
  if (min_ == max_)
    setRange(INT_MIN, INT_MAX);
  else
    setRange(min_, max_);
}

QValidator::State TEnhSpinEdit::validate(QString &input, int &pos) const {
  const QValidator::State state = QSpinBox::validate(input, pos);
  if (state != QValidator::Invalid) return state;
  const QString t = input.trimmed();
  if (t == u"-" || t == u"+") return QValidator::Intermediate;
  NumEditRules range;
  range.minValue = min_;
  range.maxValue = max_;
  if (range.IsBeyondRange(t)) {
    refused_ = true;
    return QValidator::Invalid;
  }
  // With bounds 10 and 100, a typed 5 may stand for now, as 50 could follow; fixup turns a 5 left
  // there into 10.
  bool ok = false;
  locale().toInt(t, &ok);
  return ok ? QValidator::Intermediate : state;
}

void TEnhSpinEdit::fixup(QString &input) const {
  bool ok = false;
  const int v = locale().toInt(input.trimmed(), &ok);
  if (ok) input = textFromValue(qBound(minimum(), v, maximum()));
}

bool TEnhSpinEdit::IsValidChar(QChar ch) const {
  return ch.unicode() == 13 || SpinEditBaseChar(ch, editorEnabled_);
}

void TEnhSpinEdit::keyPressEvent(QKeyEvent *event) {
  const std::optional<QChar> ch = TypedChar(event);
  // Tab and Escape skip IsValidChar, so an override cannot block them.
  if (ch && *ch != QChar(9) && *ch != QChar(27) && !IsValidChar(*ch)) {
    event->accept();
    Beep();
    return;
  }
  refused_ = false;
  QSpinBox::keyPressEvent(event);
  if (refused_ && ch && *ch != QChar(13)) Beep();
  refused_ = false;
}

bool TEnhSpinEdit::event(QEvent *event) {
  if (event->type() != QEvent::InputMethod) return QSpinBox::event(event);
  refused_ = false;
  DeliverComposed(
      static_cast<QInputMethodEvent *>(event),
      [this](int, QChar c) { return c.unicode() >= 32 && IsValidChar(c); }, false,
      [this](QInputMethodEvent *e) { QSpinBox::event(e); });
  if (refused_) Beep();
  refused_ = false;
  return true;
}

}  // namespace controls
