#pragma once
// Combo box of raw bytes as pairs of hexadecimal digits; behaves as THexEdit.

#include <QByteArray>
#include <QComboBox>

namespace controls {

class THexComboBox : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(QByteArray TextParsed READ TextParsed WRITE setTextParsed NOTIFY OnChange STORED false)

 public:
  explicit THexComboBox(QWidget *parent = nullptr);

  QString Text() const { return currentText(); }
  void setText(const QString &text) { setEditText(text); }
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

}  // namespace controls
