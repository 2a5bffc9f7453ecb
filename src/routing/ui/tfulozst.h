#pragma once
// "Save routing table" / "Save relay tables": writes the routing tables or
// the fixed relay tables kept in the network database into the current or
// every selected station, logging each step.

#include <QDialog>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace routing {

class TTableTransfer;

class TfUlozST : public QDialog {
  Q_OBJECT
 public:
  explicit TfUlozST(QWidget *parent = nullptr);
  ~TfUlozST() override;

  // True: the relay tables (function 8), False: the routing tables
  // (function 20). Shown modally.
  void Spustit(bool dataRetrTab);
  void UlozVseSmerTabSt(bool vsechny);
  bool DataRetrTab = false;
  bool ByloEsc = false;

 protected:
  void reject() override;

 private:
  void Button1Click();
  void Button2Click();
  void Button4Click();

  QLabel *Label1_;
  QProgressBar *StavFunkce_;
  QLabel *Label2_;
  QProgressBar *StavPovedenych_;
  QPlainTextEdit *Memo1_;
  QPushButton *Button1_;
  QPushButton *Button2_;
  QPushButton *Button3_;
  QPushButton *Button4_;
  TTableTransfer *running_ = nullptr;
};

// Installs functions 8 and 20 into the main window's dispatcher.
void InstallTableTransferFunctions();

}  // namespace routing
