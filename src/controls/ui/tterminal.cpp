/*
 * Takes text through a queue into a read-only memo. The logging calls push to the queue and post
 * an update; UpdateTerminal then lets the screen apply the queue to a copy of the lines and writes
 * the result back. The lines of the last update are kept until something else changes the text.
 */
#include "controls/ui/tterminal.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "core/cp1250.h"

namespace controls {

TTerminal::TTerminal(QWidget *parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // setPlainText raises this signal as well; updating_ keeps the terminal's own rewrite from
  // making lines_ stale.
  connect(document(), &QTextDocument::contentsChanged, this, [this] {
    if (!updating_) linesValid_ = false;
  });
}

TTerminal::~TTerminal() { terminated_ = true; }

void TTerminal::Wake() {
  // Posted to the object's own thread; a terminal destroyed meanwhile drops
  // the call with its other posted events.
  QMetaObject::invokeMethod(this, &TTerminal::UpdateTerminal, Qt::QueuedConnection);
}

void TTerminal::Log(const QString &s) {
  if (queue_.PushLine(s)) Wake();
}

void TTerminal::LogErr(const QString &s1, const QString &s2) { Log(s1 + QStringLiteral(": ") + s2); }

void TTerminal::LogTerm(const QByteArray &s) { LogTerm(core::FromCp1250(s)); }

void TTerminal::LogTerm(const QString &s) {
  if (queue_.PushChars(s)) Wake();
}

void TTerminal::Log(TTerminal *terminal, const QString &s) {
  if (terminal) terminal->Log(s);
}

void TTerminal::LogErr(TTerminal *terminal, const QString &s1, const QString &s2) {
  if (terminal) terminal->LogErr(s1, s2);
}

void TTerminal::LogTerm(TTerminal *terminal, const QByteArray &s) {
  if (terminal) terminal->LogTerm(s);
}

QStringList TTerminal::Lines() const {
  if (linesValid_) return lines_;
  const QString text = toPlainText();
  // Splitting an empty text would give one empty line, so it is turned into no lines.
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TTerminal::UpdateTerminal() {
  if (terminated_) return;
  queue_.BeginUpdate();
  QStringList lines = Lines();
  screen_.Update(lines, queue_);
  const QString text = lines.join(u'\n');
  updating_ = true;
  // An unchanged text is left alone, since setPlainText rebuilds the whole document.
  if (text != toPlainText()) setPlainText(text);
  updating_ = false;
  lines_ = lines;
  linesValid_ = true;
  // The caret stands at the terminal's cursor on the last line.
  const QTextBlock last = document()->lastBlock();
  // A block's length counts its separator: "abc" has length 4, so the column is at most 3.
  const int column = std::min(screen_.TermXPos, last.length() - 1);
  const int position = last.position() + std::max(column, 0);
  QTextCursor cursor = textCursor();
  if (cursor.position() != position || cursor.hasSelection()) {
    // Moves the anchor too, so an update drops the user's selection.
    cursor.setPosition(position);
    setTextCursor(cursor);
  }
  ensureCursorVisible();
}

}  // namespace controls
