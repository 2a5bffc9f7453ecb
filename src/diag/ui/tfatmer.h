#pragma once
// The GPRS signal window "fATMer": the station's address table and its GPRS
// module's cell and signal report, also appended to the statistics file.

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/ui/forms.h"
#include "core/ui/mainwindowlock.h"

namespace diag {

class TfATMer : public QDialog {
  Q_OBJECT
 public:
  explicit TfATMer(QWidget *parent = nullptr);
  ~TfATMer() override;

  // One measurement; the first shows the window modally at its end.
  void RunAtMeasurement(bool first);
  void ShowAtReport(bool first);
  QStringList MemoLines() const;
  // Holds the main window for as long as the window exists.
  void LockMainWindow();
  // Quit, Esc or the close box has ended the window.
  bool Released() const { return released_; }
  static constexpr int HelpContext = 29;

 protected:
  void done(int r) override;

 private:
  QPlainTextEdit *Memo1 = core::Named<QPlainTextEdit>(this, u"Memo1");
  QPushButton *butKonec = core::Named<QPushButton>(this, u"butKonec");
  QPushButton *butNapoveda = core::Named<QPushButton>(this, u"butNapoveda");
  QPushButton *butOpakovat = core::Named<QPushButton>(this, u"butOpakovat");
  bool released_ = false;
  core::TMainWindowLock mainLock_;
};

// The menu item "GPRS receive signal strength measuring" on the selected
// station.
void ShowGprsSignalMeasurement();

}  // namespace diag
