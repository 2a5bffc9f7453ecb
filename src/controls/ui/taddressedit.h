#pragma once
// Common part of the address edits: a panel holding one small text box per
// address field with separator labels between them, and the keys that move
// between the fields.

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <functional>

namespace controls {

class TAddressEdit : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Text READ Text WRITE setText STORED false)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
  Q_PROPERTY(QColor Color READ Color WRITE setColor)

 public:
  struct Layout {
    int fields;
    bool hex;
    QChar separator;
    int fieldWidth;    // least width of a field; a wider font widens it
    int fieldStep;     // least distance between the left edges of two fields
    int width;         // least width of the control
    int advanceAfter;  // characters after which the caret moves on
  };

  // Called first for every character typed into a field; it may change the
  // character or clear it (a null character).
  using KeyPressHandler = std::function<void(QObject *sender, QChar &key)>;

  QString Text();
  void setText(const QString &text);
  int GetField(int i) const;
  void SetField(int i, int value);
  bool IsValid() const;

  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool on);
  QColor Color() const;
  void setColor(const QColor &color);

  KeyPressHandler OnKeyPress;

  // The field boxes, in order (for windows that need to reach them).
  QLineEdit *field(int i) const { return fields_.value(i); }
  int fieldCount() const { return int(fields_.size()); }

 signals:
  // A field's text changed.
  void OnChange();

 protected:
  TAddressEdit(const Layout &layout, QWidget *parent);
  ~TAddressEdit() override;

  // Decimal text of a field, as shown (IP) or read (MAC).
  virtual QString FieldText(int value) const = 0;
  // Parse of a whole address; false leaves the fields alone.
  virtual bool ParseText(const QString &text, QList<int> &values) const = 0;
  // Step 2 of reading Text: the fields are normalised before they are joined.
  virtual void NormaliseFields() {}

  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;

 public:
  // As wide as the fields need in the control's font, as high as a line edit.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  int fieldValue(int i) const;  // -1 when empty or not a number

 private:
  void FitToFont();
  bool fieldKeyDown(int i, QKeyEvent *event);
  bool fieldKeyPress(int i, QKeyEvent *event);
  void fieldPaste(int i, const QString &text);
  void fieldChange(int i);
  void focusField(int i, bool selectAll);
  void showSelection(QLineEdit *f, bool show);
  void selectWhole();
  void endWhole();
  void clearFields();

  class FieldGuard;
  static constexpr int FieldChars = 3;  // characters a field takes

  Layout layout_;
  // Refuses a paste or drop that is not the field's digits.
  FieldGuard *guard_ = nullptr;
  // Measured from the font: the layout's widths are the least they get.
  int fieldWidth_ = 0;
  int separatorWidth_ = 0;
  int height_ = 21;
  QWidget *panel_ = nullptr;
  QList<QLineEdit *> fields_;
  QList<QLabel *> separators_;
  bool readOnly_ = false;
  int quiet_ = 0;         // a programmatic change: the caret does not move on
  int advancedTo_ = -1;   // the field the caret moved on to by itself
  int clickedInto_ = -1;  // the field the pointer just gave the focus to
  // Select all (or a drag across the fields) took the whole address: what
  // is typed next replaces all of it.
  bool wholeSelected_ = false;
};

}  // namespace controls
