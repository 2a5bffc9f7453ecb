#include "controls/ui/thexedit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "controls/bytetext.h"
#include "controls/ui/keychar.h"
#include "core/translate.h"
#include "core/ui/pasteguard.h"
#include "core/ui/translateform.h"

namespace controls {

bool HexKeyPress(QKeyEvent *event, const std::function<bool(QChar)> &isValid,
                 const std::function<void(QKeyEvent *)> &deliver) {
  const std::optional<QChar> ch = TypedChar(event);
  // Tab, Enter and Escape belong to the window; they never type into the
  // text. The editing shortcuts keep their meaning.
  if (!ch || *ch == QChar(9) || *ch == QChar(13) || *ch == QChar(27) || IsEditingShortcut(event)) {
    deliver(event);
    return event->isAccepted();
  }
  if (!isValid(*ch)) {
    event->accept();
    Beep();
    return true;
  }
  if (ch->unicode() >= u'a' && ch->unicode() <= u'z') {
    QKeyEvent upper = WithChar(event, ch->toUpper());
    deliver(&upper);
    event->setAccepted(upper.isAccepted());
    return event->isAccepted();
  }
  deliver(event);
  return event->isAccepted();
}

void HexPaste(QLineEdit *edit, const QString &pasted) {
  // Reading the bytes stops at the first pair that is no hex number: a
  // blank or a foreign character would drop everything after it unseen.
  const QString text = pasted.trimmed().toUpper();
  for (QChar c : text) {
    if (c.unicode() < 32 || !IsValidHexChar(c)) {
      core::ShowPasteRefused(
          core::TranslateText(QStringLiteral("%1 is not a valid entry. Please specify pairs "
                                             "of hexadecimal digits for this field."))
              .arg(core::ShownPaste(pasted.trimmed())));
      return;
    }
  }
  core::PasteOrSayWhy(edit, text);
}

THexEdit::THexEdit(QWidget *parent) : QLineEdit(parent) {
  core::KeepUntranslated(this);  // holds data, not designed texts
  core::SetPasteRule(this, [](QLineEdit *edit, const QString &text) { HexPaste(edit, text); });
  connect(this, &QLineEdit::textChanged, this, &THexEdit::OnChange);
}

QByteArray THexEdit::TextParsed() const { return HexTextToBytes(text()); }
void THexEdit::setTextParsed(const QByteArray &bytes) { setText(BytesToHexText(bytes)); }
bool THexEdit::IsValid() const { return HexTextIsValid(text()); }
bool THexEdit::IsValidChar(QChar ch) const { return IsValidHexChar(ch); }

void THexEdit::keyPressEvent(QKeyEvent *event) {
  HexKeyPress(
      event, [this](QChar c) { return IsValidChar(c); },
      [this](QKeyEvent *e) { QLineEdit::keyPressEvent(e); });
}

void THexEdit::inputMethodEvent(QInputMethodEvent *event) {
  DeliverComposed(
      event, [this](int, QChar c) { return c.unicode() >= 32 && IsValidChar(c); }, true,
      [this](QInputMethodEvent *e) { QLineEdit::inputMethodEvent(e); });
}

}  // namespace controls
