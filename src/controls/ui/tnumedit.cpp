/*
 * Edits an integer whose only store is the text, with rules_ deciding which characters may be
 * typed and how the number is written. Keys and composed input pass a character filter, then the
 * line edit's own handling, where RangeGuard can refuse the result; a paste is judged in Paste
 * before it goes in. The input handlers learn of a refusal through guard_->refused and beep.
 * Losing the focus corrects a number outside the range, then emits OnExit.
 */
#include "controls/ui/tnumedit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTabWidget>

#include "controls/ui/keychar.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/pasteguard.h"
#include "core/ui/translateform.h"

namespace controls {

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent) {
  core::KeepUntranslated(this);  // holds data, not designed texts
  setValidator(guard_);
  connect(this, &QLineEdit::textChanged, this, &TNumEdit::OnChange);
  core::SetPasteRule(this, [this](QLineEdit *, const QString &text) { Paste(text); });
}

void TNumEdit::Paste(const QString &pasted) {
  // A number copied from elsewhere often brings blanks or a line end along.
  const QString text = pasted.trimmed();
  const QString would = core::TextAfterPaste(this, text);
  // Text that is no number would read as 0 without a word; one that is,
  // but beyond reach, would be corrected to a bound.
  if (rules_.IsNumberOrStart(would) && !rules_.IsBeyondRange(would)) {
    core::PasteOrSayWhy(this, text);  // within the field's length, if it has one
    return;
  }
  // Equal bounds mean that no range is set, so the message names the whole 32-bit span: 0 to
  // FFFFFFFF in hexadecimal, the signed limits in decimal.
  const bool bounded = rules_.minValue != rules_.maxValue;
  const QString low = bounded      ? rules_.Format(rules_.minValue)
                      : rules_.hex ? QStringLiteral("0")
                                   : QString::number(INT32_MIN);
  const QString high = bounded      ? rules_.Format(rules_.maxValue)
                       : rules_.hex ? QStringLiteral("FFFFFFFF")
                                    : QString::number(INT32_MAX);
  core::ShowPasteRefused(RangeRefusal(would, low, high));
}

QValidator::State TNumEdit::RangeGuard::validate(QString &input, int &) const {
  if (!edit_->rules_.IsBeyondRange(input)) return Acceptable;
  refused = true;
  return Invalid;
}

void TNumEdit::setValue(int v) { setText(rules_.Format(rules_.Clamp(v))); }

void TNumEdit::setHex(bool on) {
  if (on == rules_.hex) return;
  // Read before the base changes: a decimal "255" read as hexadecimal would be 597. Empty text
  // stays empty, as setValue would write a number into it.
  const int v = Value();
  rules_.hex = on;
  if (!text().isEmpty()) setValue(v);
}

void TNumEdit::setDigits(int n) {
  if (n == rules_.digits) return;
  const int v = Value();
  rules_.digits = n;
  if (!text().isEmpty()) setValue(v);
}

bool TNumEdit::IsValidChar(QChar ch) const {
  // The new character replaces the selection: with "23" selected in "1234" it lands at position 1
  // and "4" follows it.
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
  return rules_.IsValidChar(ch, start, text().mid(end));
}

void TNumEdit::keyPressEvent(QKeyEvent *event) {
  const std::optional<QChar> ch = TypedChar(event);
  // Tab and Escape belong to the window (focus, closing a dialog).
  if (!ch || *ch == QChar(9) || *ch == QChar(27)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const bool shortcut = IsEditingShortcut(event);
  if (!shortcut && !IsValidChar(*ch)) {
    event->accept();
    Beep();
    return;
  }
  // Cleared first, because a change outside this handler, such as a drop, may have left it set.
  guard_->refused = false;
  if (!shortcut && ch->unicode() >= u'a' && ch->unicode() <= u'z') {
    QKeyEvent upper = WithChar(event, ch->toUpper());
    QLineEdit::keyPressEvent(&upper);
    event->setAccepted(upper.isAccepted());
  } else {
    QLineEdit::keyPressEvent(event);
  }
  // A digit or a paste that would take the number out of reach was not taken.
  if (guard_->refused && *ch != QChar(13)) Beep();
  guard_->refused = false;
}

void TNumEdit::focusOutEvent(QFocusEvent *event) {
  if (!(allowEmpty_ && text().isEmpty())) {
    const int v = rules_.TryGetRaw(text());
    // The text is rewritten only when clamping changes the number, so leaving a field already in
    // range emits no OnChange.
    if (rules_.Clamp(v) != v) setValue(rules_.Clamp(v));
  }
  QLineEdit::focusOutEvent(event);
  emit OnExit();
}

void ShowFieldPage(QWidget *field) {
  // Climbs through the parents, so nested pages come forward too. When p is a stack, child is its
  // page; a tab widget's inner stack is switched through the tab widget, which keeps the tab bar
  // in step.
  for (QWidget *child = field, *p = field->parentWidget(); p; child = p, p = p->parentWidget()) {
    auto *stack = qobject_cast<QStackedWidget *>(p);
    if (!stack) continue;
    if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
      tabs->setCurrentWidget(child);
    else
      stack->setCurrentWidget(child);
  }
}

QString FieldIsEmpty(const QString &caption) {
  QString name = caption;
  // A caption "&Port:" becomes "Port" before the message is added.
  name.remove(u'&');
  if (name.endsWith(u':')) name.chop(1);
  return name.trimmed() + core::TranslateText(QStringLiteral(" is empty."));
}

bool NoNumEditEmpty(const std::vector<NamedNumEdit> &fields) {
  for (const NamedNumEdit &f : fields) {
    if (!f.edit->text().trimmed().isEmpty()) continue;
    ShowFieldPage(f.edit);
    f.edit->setFocus();
    core::ShowError(FieldIsEmpty(f.name));
    return false;
  }
  return true;
}

void TNumEdit::inputMethodEvent(QInputMethodEvent *event) {
  // Composed characters are checked at the place they will take: with the cursor at 2, k = 1 is
  // tested as position 3.
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const QString after = text().mid(hasSelectedText() ? selectionEnd() : cursorPosition());
  guard_->refused = false;
  DeliverComposed(
      event, [&](int k, QChar c) { return c.unicode() >= 32 && rules_.IsValidChar(c, start + k, after); },
      true, [this](QInputMethodEvent *e) { QLineEdit::inputMethodEvent(e); });
  if (guard_->refused) Beep();
  guard_->refused = false;
}

}  // namespace controls
