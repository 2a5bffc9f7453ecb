#include "controls/ui/tcodepagememo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "controls/ui/keychar.h"
#include "core/translate.h"
#include "core/ui/pasteguard.h"

namespace controls {

TCodePageMemo::TCodePageMemo(QWidget *parent) : QPlainTextEdit(parent) {}

void TCodePageMemo::keyPressEvent(QKeyEvent *event) {
  if (!isReadOnly() && !IsEditingShortcut(event) && !FitsCodePage(event->text())) {
    Beep();
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TCodePageMemo::inputMethodEvent(QInputMethodEvent *event) {
  if (FitsCodePage(event->commitString())) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  Beep();
  // The composition ends without its text.
  QInputMethodEvent dropped(event->preeditString(), event->attributes());
  QPlainTextEdit::inputMethodEvent(&dropped);
  event->accept();
}

void TCodePageMemo::insertFromMimeData(const QMimeData *source) {
  // An empty clipboard (on X one that no program owns) gives data of no
  // format, which the text control of this Qt cannot take without crashing.
  if (!source || source->formats().isEmpty()) return;
  if (source->hasText() && !FitsCodePage(source->text())) {
    core::ShowPasteRefused(core::TranslateText(QStringLiteral("%1 is not a valid entry for this field."))
                               .arg(core::ShownPaste(source->text())));
    return;
  }
  QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace controls
