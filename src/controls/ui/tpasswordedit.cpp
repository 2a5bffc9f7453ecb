/*
 * Holds the password in the line edit in its XOR-masked form and makes the clear text when
 * Password() is called. Typed keys, input-method commits and pastes are checked against the code
 * page while still clear, and are masked just before insertion. The ways of pasting meet in
 * pasteText, which also asks the paste guard. With masking off, the event handlers leave most of
 * the work to QLineEdit.
 */
#include "controls/ui/tpasswordedit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "controls/bytetext.h"
#include "controls/ui/keychar.h"
#include "core/ui/pasteguard.h"
#include "core/ui/translateform.h"

namespace controls {

TPasswordEdit::TPasswordEdit(QWidget *parent) : QLineEdit(parent) {
  core::KeepUntranslated(this);  // holds data, not designed texts
  setEchoMode(QLineEdit::Password);
  setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  resize(100, 21);
  // Every way of pasting (keys, context menu, middle button) takes the text
  // the same way, through the application's paste guard as well.
  core::SetPasteRule(this, [this](QLineEdit *, const QString &text) { pasteText(text); });
}

QString TPasswordEdit::Password() const { return XorMask(text(), key_); }
void TPasswordEdit::setPassword(const QString &password) { setText(XorMask(password, key_)); }

void TPasswordEdit::setXorKey(int key) {
  if (key == key_) return;
  // Read under the old key before key_ changes; afterwards the stored text would be unmasked with
  // the wrong key.
  const QString clear = Password();
  key_ = key;
  setPassword(clear);
}

void TPasswordEdit::pasteText(const QString &text) {
  if (isReadOnly()) return;
  if (!FitsCodePage(text)) {
    Beep();
    return;
  }
  // The guard gets the clear text, so it has to be asked before masking.
  if (core::PasteRefused(this, text)) return;
  // Masking depends on the low 16 bits of the key, so a key of 0x10000 inserts the text as it is.
  // insert() replaces a selection, as typing does.
  insert(masking() ? XorMask(text, key_) : text);
}

void TPasswordEdit::pasteClipboard() { pasteText(QGuiApplication::clipboard()->text()); }

void TPasswordEdit::keyPressEvent(QKeyEvent *event) {
  // Caught first, because QLineEdit's own paste would put the clipboard in unmasked.
  if (event->matches(QKeySequence::Paste)) {
    pasteClipboard();
    event->accept();
    return;
  }
  const std::optional<QChar> ch = TypedChar(event);
  // The whole event text is tested, as one key event can carry several characters. This applies
  // with masking off too.
  if (ch && ch->unicode() >= 32 && !isReadOnly() && !FitsCodePage(event->text())) {
    Beep();
    event->accept();
    return;
  }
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
  if (!FitsCodePage(event->commitString())) {
    Beep();
    event->accept();
    return;
  }
  // An event without commit text only changes the composition or removes text, so there is nothing
  // to mask.
  if (!masking() || event->commitString().isEmpty()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  // The commit goes on in a masked copy, with the same replacement range. The sender looks at the
  // original event, so the accepted state is carried back to it.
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
  const QString pasteCaption = QCoreApplication::translate("QLineEdit", "&Paste");
  for (QAction *a : menu->actions()) {
    if (a->objectName() != u"edit-paste" && !a->text().startsWith(pasteCaption)) continue;
    // Drops QLineEdit's own paste slot; left connected, it would insert the clear text beside the
    // masked one.
    disconnect(a, &QAction::triggered, nullptr, nullptr);
    connect(a, &QAction::triggered, this, &TPasswordEdit::pasteClipboard);
  }
  // The caller owns the standard menu and popup() returns at once, so the menu has to delete
  // itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TPasswordEdit::mouseReleaseEvent(QMouseEvent *event) {
  // The middle button pastes the selection of the display.
  QClipboard *clipboard = QGuiApplication::clipboard();
  if (masking() && event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
    // Without this the insertion would replace the selected text instead of going in at the
    // cursor.
    deselect();
    pasteText(clipboard->text(QClipboard::Selection));
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TPasswordEdit::dragEnterEvent(QDragEnterEvent *event) {
  if (masking()) {
    // A refused enter means that no drop follows, so no text arrives unmasked this way.
    event->ignore();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

}  // namespace controls
