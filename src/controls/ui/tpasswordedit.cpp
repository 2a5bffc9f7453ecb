#include "controls/ui/tpasswordedit.h"

#include <QKeyEvent>

#include "controls/bytetext.h"
#include "controls/ui/keychar.h"

namespace controls {

TPasswordEdit::TPasswordEdit(QWidget *parent) : QLineEdit(parent) {
  setEchoMode(QLineEdit::Password);
  setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  resize(100, 21);
}

QString TPasswordEdit::Password() const { return XorMask(text(), key_); }
void TPasswordEdit::setPassword(const QString &password) { setText(XorMask(password, key_)); }

void TPasswordEdit::setXorKey(int key) {
  if (key == key_) return;
  const QString clear = Password();
  key_ = key;
  setPassword(clear);
}

void TPasswordEdit::keyPressEvent(QKeyEvent *event) {
  const std::optional<QChar> ch = TypedChar(event);
  // Control characters (Backspace, Tab, Enter, Escape, the clipboard keys)
  // keep their meaning; only typed text is masked.
  if ((key_ & 0xFFFF) == 0 || !ch || ch->unicode() < 32 || isReadOnly()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  insert(XorMask(event->text(), key_));
  event->accept();
}

}  // namespace controls
