#pragma once
// Password field that can hold its text XOR-masked. Password is the clear
// text; XorKey 0 turns the masking off.

#include <QLineEdit>

namespace controls {

class TPasswordEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString Password READ Password WRITE setPassword STORED false)
  Q_PROPERTY(int XorKey READ XorKey WRITE setXorKey)

 public:
  explicit TPasswordEdit(QWidget *parent = nullptr);

  QString Password() const;
  void setPassword(const QString &password);
  int XorKey() const { return key_; }
  void setXorKey(int key);

 protected:
  // Text that comes in typed, pasted (keys, context menu or the middle
  // button) or composed by the input method is masked alike; a drop is not
  // taken while masking. A character the 8-bit code page cannot hold is
  // refused with the beep.
  void keyPressEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;

 private:
  bool masking() const { return (key_ & 0xFFFF) != 0; }
  // A pasted text taken whole (masked like typed text) or refused with a
  // word that never shows it.
  void pasteText(const QString &text);
  void pasteClipboard();
  int key_ = 0x5A;
};

}  // namespace controls
