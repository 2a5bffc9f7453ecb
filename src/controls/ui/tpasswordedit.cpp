#include "controls/ui/tpasswordedit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

#include "controls/bytetext.h"
#include "controls/ui/keychar.h"
#include "core/ui/translateform.h"

namespace controls {

TPasswordEdit::TPasswordEdit(QWidget *parent) : QLineEdit(parent) {
  core::KeepUntranslated(this);  // holds data, not designed texts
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

void TPasswordEdit::pasteMasked() {
  if (isReadOnly()) return;
  insert(XorMask(QGuiApplication::clipboard()->text(), key_));
}

void TPasswordEdit::keyPressEvent(QKeyEvent *event) {
  if (masking() && event->matches(QKeySequence::Paste)) {
    pasteMasked();
    event->accept();
    return;
  }
  const std::optional<QChar> ch = TypedChar(event);
  // Control characters (Backspace, Tab, Enter, Escape, the clipboard keys)
  // keep their meaning; only typed text is masked.
  if (!masking() || !ch || ch->unicode() < 32 || isReadOnly()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  insert(XorMask(event->text(), key_));
  event->accept();
}

void TPasswordEdit::inputMethodEvent(QInputMethodEvent *event) {
  if (!masking() || event->commitString().isEmpty()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent masked(event->preeditString(), event->attributes());
  masked.setCommitString(XorMask(event->commitString(), key_), event->replacementStart(),
                         event->replacementLength());
  QLineEdit::inputMethodEvent(&masked);
  event->setAccepted(masked.isAccepted());
}

void TPasswordEdit::contextMenuEvent(QContextMenuEvent *event) {
  if (!masking()) {
    QLineEdit::contextMenuEvent(event);
    return;
  }
  QMenu *menu = createStandardContextMenu();
  if (!menu) return;
  // The menu's paste action: named in newer Qt, known by its text before.
  const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
  for (QAction *a : menu->actions()) {
    if (a->objectName() != u"edit-paste" && !a->text().startsWith(pasteText)) continue;
    disconnect(a, &QAction::triggered, nullptr, nullptr);
    connect(a, &QAction::triggered, this, &TPasswordEdit::pasteMasked);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TPasswordEdit::dragEnterEvent(QDragEnterEvent *event) {
  if (masking()) {
    event->ignore();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

}  // namespace controls
