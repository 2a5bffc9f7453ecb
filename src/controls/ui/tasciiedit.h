#pragma once
// Edit of raw bytes as text in which the bytes that do not print are escape
// sequences ("$0D", "$$" for "$" itself).

#include <QByteArray>
#include <QLineEdit>

namespace controls {

class TASCIIEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QByteArray TextParsed READ TextParsed WRITE setTextParsed NOTIFY OnChange STORED false)
  Q_PROPERTY(bool ASCII7 READ ASCII7 WRITE setASCII7)

 public:
  explicit TASCIIEdit(QWidget *parent = nullptr);

  QByteArray TextParsed() const;
  void setTextParsed(const QByteArray &bytes);
  // A byte of the 8-bit code page; the null character is ignored. The text
  // is not rewritten.
  char EscapeChar() const { return escape_; }
  void setEscapeChar(char c);
  // Escape the bytes from 0x80 as well; changing it renders the text again.
  bool ASCII7() const { return ascii7_; }
  void setASCII7(bool on);

 signals:
  void OnChange();

 private:
  char escape_ = '$';
  bool ascii7_ = false;
};

}  // namespace controls
