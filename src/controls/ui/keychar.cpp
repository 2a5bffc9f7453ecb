/*
 * Reduces key presses and composed text to characters that an edit's filter can judge, and beeps
 * for what is refused. Composed text arrives without key presses of its own, so DeliverComposed
 * runs it through the filter separately. Apart from that, a validator set on a line edit holds its
 * text to the program's code page.
 */
#include "controls/ui/keychar.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <atomic>

#include "core/cp1250.h"
#include "core/translate.h"
#include "core/ui/pasteguard.h"

namespace controls {

namespace {
std::atomic<int> beeps{0};
}

std::optional<QChar> TypedChar(const QKeyEvent *event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  switch (key) {
    case Qt::Key_Backspace:
      return QChar(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return QChar(9);
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QChar(13);
    case Qt::Key_Escape:
      return QChar(27);
    case Qt::Key_Delete:
      return std::nullopt;
    default:
      break;
  }
  // Ctrl together with Alt is left out because Windows reports AltGr that way, and such a key
  // types printable text.
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
    return QChar(char16_t(key - Qt::Key_A + 1));
  const QString text = event->text();
  if (text.isEmpty()) return std::nullopt;
  const QChar c = text.at(0);
  if (c.unicode() == 0x7F) return std::nullopt;
  return c;
}

bool IsEditingShortcut(const QKeyEvent *event) {
  for (const QKeySequence::StandardKey k : {QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo,
                                            QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste})
    if (event->matches(k)) return true;
  return false;
}

QKeyEvent WithChar(const QKeyEvent *event, QChar ch) {
  int key = event->key();
  // The key code follows the new character for A to Z; for others the original code stays.
  if (ch.unicode() >= u'A' && ch.unicode() <= u'Z') key = Qt::Key_A + (ch.unicode() - u'A');
  return QKeyEvent(event->type(), key, event->modifiers(), QString(ch), event->isAutoRepeat(),
                   ushort(event->count()));
}

// The filter sees the characters as composed, before any upper-casing, and one refusal drops the
// whole text. With upper, an accepted "ab" goes on as "AB" in a new event.
void DeliverComposed(QInputMethodEvent *event, const std::function<bool(int, QChar)> &isValid, bool upper,
                     const std::function<void(QInputMethodEvent *)> &deliver) {
  const QString commit = event->commitString();
  QString taken = commit;
  bool refused = false;
  for (int k = 0; k < commit.size() && !refused; ++k) {
    refused = !isValid(k, commit[k]);
    if (upper && commit[k].unicode() >= u'a' && commit[k].unicode() <= u'z') taken[k] = commit[k].toUpper();
  }
  if (!refused && taken == commit) {
    deliver(event);
    return;
  }
  if (refused) {
    Beep();
    taken.clear();  // the composition ends without its text
  }
  // Sent even when the text was dropped, so the text box still learns the new state of the
  // composition.
  QInputMethodEvent out(event->preeditString(), event->attributes());
  out.setCommitString(taken, event->replacementStart(), event->replacementLength());
  deliver(&out);
  // The sender looks at the original event, so the copy's answer is carried back to it.
  event->setAccepted(out.isAccepted());
}

QString RangeRefusal(const QString &text, const QString &low, const QString &high) {
  return core::TranslateText(
             QStringLiteral(
                 "%1 is not a valid entry. Please specify a value between %2 and %3 for this field."))
      .arg(core::ShownPaste(text), low, high);
}

void Beep() {
  ++beeps;
  QApplication::beep();
}

int BeepCount() { return beeps; }

bool FitsCodePage(const QString &text) { return core::FitsCp1250(text); }

namespace {
// Checks the code page first and leaves the rest to the validator the field had before; without
// one, any text that fits is acceptable.
class CodePageValidator : public QValidator {
 public:
  CodePageValidator(const QValidator *inner, QObject *parent) : QValidator(parent), inner_(inner) {}
  State validate(QString &input, int &pos) const override {
    if (!FitsCodePage(input)) {
      Beep();
      return Invalid;
    }
    return inner_ ? inner_->validate(input, pos) : Acceptable;
  }
  void fixup(QString &input) const override {
    if (inner_) inner_->fixup(input);
  }

 private:
  // Not owned here: if the earlier validator is destroyed first, this reads as null and just the
  // code page check remains.
  QPointer<const QValidator> inner_;
};
}  // namespace

void KeepToCodePage(QLineEdit *field) {
  // A field already wrapped is left alone, so repeated calls do not stack validators. The new one
  // gets the field as parent because setValidator takes no ownership.
  if (!field || dynamic_cast<const CodePageValidator *>(field->validator())) return;
  field->setValidator(new CodePageValidator(field->validator(), field));
}

}  // namespace controls
