#pragma once
// "complete ARET": the selected station's complete automatic relay table,
// read once shortly after the window opens, listed as text and saved on
// request.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace routing {

class TfKompletARET : public QDialog {
  Q_OBJECT
 public:
  explicit TfKompletARET(QWidget *parent = nullptr);

  quint8 Stav = 0;  // 1: the request is still to be sent
  bool ReadCompleteAret();
  void Button1Click();

 private:
  QPlainTextEdit *Memo1_;
  QPushButton *Button4_;
  QPushButton *Button1_;
  QTimer *Timer1_;
};

// "Complete automatic relay table".
void ShowCompleteAret();

}  // namespace routing
