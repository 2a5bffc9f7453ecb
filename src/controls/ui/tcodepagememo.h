#pragma once
// A memo whose text is stored or sent as 8-bit (Windows-1250) text. Like a
// field under KeepToCodePage it refuses a character that code page cannot
// hold: typed or composed with the beep, pasted or dropped with a box that
// says why, rather than have it turn into "?".

#include <QPlainTextEdit>

namespace controls {

class TCodePageMemo : public QPlainTextEdit {
 public:
  explicit TCodePageMemo(QWidget *parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  // Every way of pasting comes here: the keys, the context menu, the middle
  // button and a drop.
  void insertFromMimeData(const QMimeData *source) override;
};

}  // namespace controls
