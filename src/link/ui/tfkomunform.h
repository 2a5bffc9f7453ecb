#pragma once
// The communication window: never shown, it carries the link's machinery
// (TfKomun) for the whole run. A key typed while it has the focus goes to
// the station as one raw byte.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qlink {

class TfKomun;

class TfKomunForm : public QWidget {
  Q_OBJECT
 public:
  explicit TfKomunForm(QWidget *parent = nullptr);
  ~TfKomunForm() override;

  TfKomun *Komun() const { return komun_; }

  QLabel *Label4 = nullptr;
  QLabel *Label5 = nullptr;
  QPushButton *Button1 = nullptr;
  QPlainTextEdit *Memo1 = nullptr;
  QPlainTextEdit *Memo2 = nullptr;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  bool keyPress(QKeyEvent *event);
  TfKomun *komun_ = nullptr;
};

}  // namespace qlink
