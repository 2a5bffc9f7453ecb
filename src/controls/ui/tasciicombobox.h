/*
 * Keeps no copy of the bytes: the edit text is the value, and the escape character and the 7-bit
 * flag decide how it is read and rendered.
 */
#pragma once
// Combo box of raw bytes as escaped text; behaves as TASCIIEdit.

#include <QByteArray>
#include <QComboBox>

namespace controls {

class TASCIIComboBox : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(QByteArray TextParsed READ TextParsed WRITE setTextParsed NOTIFY OnChange STORED false)
  Q_PROPERTY(bool ASCII7 READ ASCII7 WRITE setASCII7)

 public:
  explicit TASCIIComboBox(QWidget *parent = nullptr);

  QString Text() const { return currentText(); }
  void setText(const QString &text) { setEditText(text); }
  QByteArray TextParsed() const;
  void setTextParsed(const QByteArray &bytes);
  char EscapeChar() const { return escape_; }
  // Text already shown stays as it is and is read with the new character from then on; 0 is
  // ignored.
  void setEscapeChar(char c);
  bool ASCII7() const { return ascii7_; }
  void setASCII7(bool on);

 signals:
  void OnChange();

 private:
  char escape_ = '$';
  bool ascii7_ = false;
};

}  // namespace controls
