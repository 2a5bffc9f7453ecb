/*
 * Keeps a floating-point number as the text of a spin box: Value() parses the text on each read,
 * and setValue() clamps, formats and writes it back. Keys, pastes and composed text are filtered
 * separately, and validate() then judges the text the base class is about to accept. It reports a
 * refusal through refused_, so the key and input-method handlers can beep. Stepping, setValue()
 * and loss of focus enforce the bounds; in between, Value() may lie outside them.
 */
#include "controls/ui/tfloatspinedit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include "controls/ui/keychar.h"
#include "controls/ui/tenhspinedit.h"
#include "core/translate.h"
#include "core/ui/pasteguard.h"

namespace controls {

namespace {
QChar DecimalPoint() { return QLocale().decimalPoint().front(); }
}  // namespace

TFloatSpinEdit::TFloatSpinEdit(QWidget *parent) : QAbstractSpinBox(parent) {
  connect(lineEdit(), &QLineEdit::textChanged, this, &TFloatSpinEdit::OnChange);
  lineEdit()->installEventFilter(this);
  // Typing may pass through texts that are no number yet ("-", "1e"); a
  // paste is taken only as a number within the bounds.
  core::SetPasteRule(lineEdit(), [this](QLineEdit *edit, const QString &pasted) {
    const QString text = pasted.trimmed();
    const QString would = core::TextAfterPaste(edit, text);
    const QChar point = DecimalPoint();
    // The text as it would read after the paste is judged, not the pasted piece alone. A paste of
    // blanks only is trimmed to nothing and skips the number test.
    if (text.isEmpty() || (FloatEditRules::IsNumber(would, point) && !rules_.IsBeyondRange(would, point))) {
      core::PasteOrSayWhy(edit, text);
    } else if (rules_.minValue == rules_.maxValue) {
      core::ShowPasteRefused(
          core::TranslateText(
              QStringLiteral("%1 is not a valid entry. Please specify a number for this field."))
              .arg(core::ShownPaste(would)));
    } else {
      core::ShowPasteRefused(RangeRefusal(would, FloatEditRules::Format(rules_.minValue, point),
                                          FloatEditRules::Format(rules_.maxValue, point)));
    }
  });
}

void TFloatSpinEdit::setEditorEnabled(bool on) {
  editorEnabled_ = on;
  // Only the inner line edit is locked. The spin box's own isReadOnly() stays as it was, which is
  // why UpClick() and DownClick() still work.
  lineEdit()->setReadOnly(!on || isReadOnly());
}

bool TFloatSpinEdit::eventFilter(QObject *watched, QEvent *event) {
  if (watched == lineEdit()) KeepEditorDisabled(lineEdit(), event, editorEnabled_);
  return QAbstractSpinBox::eventFilter(watched, event);
}

double TFloatSpinEdit::Value() const { return rules_.Value(text(), DecimalPoint()); }

void TFloatSpinEdit::setValue(double v) { setText(FloatEditRules::Format(rules_.Clamp(v), DecimalPoint())); }

void TFloatSpinEdit::setText(const QString &text) { lineEdit()->setText(text); }

void TFloatSpinEdit::UpClick() {
  if (isReadOnly()) {
    Beep();
    return;
  }
  // Text that does not convert counts as MinValue, so with MinValue 0 and a step of 0.5 the result
  // is 0.5.
  setValue(Value() + increment_);
}

void TFloatSpinEdit::DownClick() {
  if (isReadOnly()) {
    Beep();
    return;
  }
  setValue(Value() - increment_);
}

void TFloatSpinEdit::stepBy(int steps) {
  for (; steps > 0; --steps) UpClick();
  for (; steps < 0; ++steps) DownClick();
}

// Both directions are offered even at a bound, where setValue() holds the value, and when
// read-only, where a click beeps.
QAbstractSpinBox::StepEnabled TFloatSpinEdit::stepEnabled() const { return StepUpEnabled | StepDownEnabled; }

QValidator::State TFloatSpinEdit::validate(QString &input, int &) const {
  // The key filter decides what may be typed and the text is kept as it is,
  // but for a number beyond a bound on its own side of zero.
  if (!rules_.IsBeyondRange(input, DecimalPoint())) return QValidator::Acceptable;
  refused_ = true;
  return QValidator::Invalid;
}

bool TFloatSpinEdit::IsValidChar(QChar ch) const {
  return ch.unicode() == 13 || SpinEditBaseChar(ch, editorEnabled_);
}

void TFloatSpinEdit::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    event->accept();
    if (event->key() == Qt::Key_Up)
      UpClick();
    else
      DownClick();
    return;
  }
  const std::optional<QChar> ch = TypedChar(event);
  // Tab (9) and Escape (27) skip the character filter and go to the base class.
  if (ch && *ch != QChar(9) && *ch != QChar(27) && !IsValidChar(*ch)) {
    event->accept();
    Beep();
    return;
  }
  refused_ = false;
  QAbstractSpinBox::keyPressEvent(event);
  // The base class calls validate() while handling the key. Enter (13) types nothing, so a refusal
  // during it stays silent.
  if (refused_ && ch && *ch != QChar(13)) Beep();
  refused_ = false;
}

void TFloatSpinEdit::focusOutEvent(QFocusEvent *event) {
  const double v = Value();
  // Text already within the bounds is left as typed, not reformatted.
  if (rules_.Clamp(v) != v) setValue(v);
  QAbstractSpinBox::focusOutEvent(event);
}

bool TFloatSpinEdit::event(QEvent *event) {
  if (event->type() != QEvent::InputMethod) return QAbstractSpinBox::event(event);
  refused_ = false;
  DeliverComposed(
      static_cast<QInputMethodEvent *>(event),
      [this](int, QChar c) { return c.unicode() >= 32 && IsValidChar(c); }, false,
      [this](QInputMethodEvent *e) { QAbstractSpinBox::event(e); });
  if (refused_) Beep();
  refused_ = false;
  return true;
}

}  // namespace controls
