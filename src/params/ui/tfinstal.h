#pragma once
// The installation window: the log of the installation of one station or
// of the selected stations, the progress of the current station and of the
// whole run.

#include <QDialog>
#include <memory>

#include "params/installation.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace params {

class TfInstal : public QDialog {
  Q_OBJECT
 public:
  explicit TfInstal(QWidget *parent = nullptr);
  ~TfInstal() override;

  TInstallation &Run() { return *run_; }
  void SetBulk(bool bulk);
  void SetStepProgress(int percent);
  void RunInstallation();
  void Button1Click();

 protected:
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

 private:
  QPlainTextEdit *Memo1_;
  QPushButton *Button1_;
  QProgressBar *Pravitko_;
  QLabel *procDilci_;
  QProgressBar *pHromadne_;
  QLabel *procHromadne_;
  QStatusBar *StatusBar1_;
  QTimer *Timer1_;
  std::unique_ptr<TInstallation> run_;
  bool bulk_ = false;
};

// Installs the current station (one selected) or the selected stations
// from their database records.
void ConfigureStationsFromDb();
// The dispatcher's function 14 "Put configuration into station".
void InstallInstallationFunction();

}  // namespace params
