#pragma once
// Edit of raw bytes as pairs of hexadecimal digits.

#include <QByteArray>
#include <QLineEdit>
#include <functional>

namespace controls {

class THexEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QByteArray TextParsed READ TextParsed WRITE setTextParsed NOTIFY OnChange STORED false)

 public:
  explicit THexEdit(QWidget *parent = nullptr);

  QByteArray TextParsed() const;
  void setTextParsed(const QByteArray &bytes);
  bool IsValid() const;

 signals:
  void OnChange();

 protected:
  virtual bool IsValidChar(QChar ch) const;
  void keyPressEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
};

// The key step of the hex edits: refuses with a beep, upper-cases a letter
// and hands the key on to deliver. Returns true when the key was used up.
bool HexKeyPress(QKeyEvent *event, const std::function<bool(QChar)> &isValid,
                 const std::function<void(QKeyEvent *)> &deliver);

// The paste step of the hex edits: takes the characters typing takes, with
// letters upper-cased, or says why not.
void HexPaste(QLineEdit *edit, const QString &pasted);

}  // namespace controls
