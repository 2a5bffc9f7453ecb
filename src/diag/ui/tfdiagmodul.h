#pragma once
// The radio module diagnostic window "fDiagModul". The request goes out
// without waiting; the window's 10 ms timer watches the terminal's last
// decoded packet for the answer and shows the window once values came.

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "core/ui/forms.h"
#include "core/ui/waitfocus.h"
#include "core/waits.h"
#include "diag/modulediagnostic.h"

namespace diag {

class TfDiagModul : public QDialog {
  Q_OBJECT
 public:
  explicit TfDiagModul(QWidget *parent = nullptr);
  ~TfDiagModul() override;

  void Timer1Timer();
  void ShowModuleDiagnostic();
  void LogModuleDiagnostic();
  QLineEdit *Edit(int field) const { return edits_[size_t(field)]; }

  quint8 Stav = 1;
  int IndexCile = 0;
  // The station measured, fixed when the window is made: the main window's
  // current station, TargetIa and the rows (a sort, another network) may
  // change while an answer is awaited.
  quint16 TargetIa = 0;
  quint32 StationSerial = 0;
  QString StationText;
  QString StationName;

 protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  void release();
  void endWait();

  std::array<QLabel *, ModuleDiagFields> labels_{};
  std::array<QLineEdit *, ModuleDiagFields> edits_{};
  QLineEdit *eHlavniNazev = core::Named<QLineEdit>(this, u"eHlavniNazev");
  QPushButton *Button2 = core::Named<QPushButton>(this, u"Button2");
  QPushButton *butOpakovat = core::Named<QPushButton>(this, u"butOpakovat");
  QTimer *Timer1 = core::Named<QTimer>(this, u"Timer1");
  QElapsedTimer TimeCyk0;
  qint64 TimeDiff = 0;
  std::unique_ptr<core::WindowWait> repeatWait_;
  // While a repeat waits, Repeat is disabled and Enter presses nothing.
  std::optional<core::FocusDuringWait> repeatFocus_;
};

// The menu item "radio module diagnostic" on TargetIa: creates the window,
// which shows itself once the station answered. While one waits or is
// open, that one is returned and no second is made. Returned for the tests.
TfDiagModul *ShowRadioModuleDiagnostic();

}  // namespace diag
