#pragma once
// The window shown while the network database is sorted.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace network {

class TfTrideni : public QDialog {
  Q_OBJECT
 public:
  explicit TfTrideni(QWidget *parent = nullptr);
  int DruhTrideni = 0;  // 0 IA, 1 name, 2 shortcut
  bool AkceUkoncena = false;
  bool StopUzivatelem = false;
  void Button1Click();

 protected:
  void reject() override;

 private:
  void Timer1Timer();
  QLabel *Label1_;
  QProgressBar *pStav_;
  QPushButton *Button1_;
  QTimer *Timer1_;
};

// "Sort by": Interface address (0), Name (1), Short cut (2).
void SortDatabase(int kind);

}  // namespace network
