#pragma once
// The station RESET dialog: what the station is to clear or initialise,
// sent to the current station or, with a pause between them, to every
// selected station.

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace controls {
class TNumEdit;
}

namespace params {

class TfProcRes : public QDialog {
  Q_OBJECT
 public:
  explicit TfProcRes(QWidget *parent = nullptr);

  int PocetVybranych = 1;   // selected stations, at least 1
  int HromadneUspechu = 0;  // stations sent to so far

  void Button1Click();

 protected:
  void showEvent(QShowEvent *event) override;
  void reject() override;

 private:
  void setProgress();

  bool running_ = false;  // sending to the selected stations
  bool stopped_ = false;  // closed while running

  QCheckBox *b0_, *b1_, *b2_, *b3_, *b4_, *B5_, *chDataloger_, *b7_;
  QLabel *Label1_;
  controls::TNumEdit *eProdleva_;
  QLabel *Label2_;
  QListWidget *List_;
  QProgressBar *pHromadne_;
  QLabel *procHromadne_;
  QPushButton *Button1_, *butStorno_;

  friend void ShowResetDialog();
};

// "Station RESET" of the service menu.
void ShowResetDialog();

}  // namespace params
