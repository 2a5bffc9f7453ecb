#pragma once
// The cyclic ping window "fCyklPing": the selected stations pinged in
// turn with their attempts and successes. Its 55 ms timer steps the run
// only while the window is the active window.

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

#include "controls/ui/tlistboxex.h"
#include "core/ui/forms.h"
#include "diag/cyclicping.h"

namespace diag {

class TfCyklPing : public QDialog, public TCyclicPingDisplay {
  Q_OBJECT
 public:
  explicit TfCyklPing(QWidget *parent = nullptr);
  ~TfCyklPing() override;

  TCyclicPing &Run() { return run_; }

  // --- TCyclicPingDisplay
  void SetRow(int row, const QString &text) override;
  void SelectRow(int row) override;
  void SetStatus(int panel, const QString &text) override;
  void SetGauge(int position) override;
  int EditDelka() const override { return EditDelka_->value(); }

  void butStartClick();
  void Timer1Timer();

 protected:
  void changeEvent(QEvent *event) override;

 private:
  void activated(bool active);

  TCyclicPing run_{*this};
  controls::TListBoxEx *ZaklPopis = core::Named<controls::TListBoxEx>(this, u"ZaklPopis");
  QSpinBox *EditDelka_ = core::Named<QSpinBox>(this, u"EditDelka");
  QPushButton *butStart = core::Named<QPushButton>(this, u"butStart");
  QPushButton *Button2 = core::Named<QPushButton>(this, u"Button2");
  QStatusBar *StatusBar1 = core::Named<QStatusBar>(this, u"StatusBar1");
  QProgressBar *gauge_ = nullptr;
  QLabel *panel1_ = nullptr;
  QTimer *Timer1 = core::Named<QTimer>(this, u"Timer1");
};

// True while the cyclic ping window is the active window.
extern bool CyclicPingActive;

// Opens the cyclic ping over the stations selected on the map.
void ShowCyclicPing();

}  // namespace diag
