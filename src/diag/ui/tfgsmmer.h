#pragma once
// The window "fGsmMer" of the GSM signal quality measurement: a measurement
// started with a phone number, an AT command repeated at the chosen delay
// with its answers shown and recorded in the network's ".GSM" file, and the
// stop. The communication window's 55 ms tick steps it.

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <optional>

#include "core/ui/forms.h"
#include "diag/gsmmeasure.h"

class QWidget;

namespace diag {

class TfGsmMer : public QDialog {
  Q_OBJECT
 public:
  explicit TfGsmMer(QWidget *parent = nullptr);
  ~TfGsmMer() override;

  // One step of the measurement (ObsluhaStavuGsm).
  void ObsluhaStavuGsm();
  // Sends one request of this kind to the station on the link; 0 when it
  // was answered.
  quint8 SendGsmCommand(quint8 kind, const QString &text);

  void butZapClick();    // "&On"
  void butVypClick();    // "O&ff"
  void butKonecClick();  // "&Quit": closes at once; a measurement on is sent the stop

  quint8 GsmState() const { return gsmState_; }
  bool MereniSpusteno = false;
  bool SouborGsmOtevren() const { return file_.IsOpen(); }

 protected:
  void showEvent(QShowEvent *event) override;
  void done(int r) override;

 private:
  void fillCombos();
  void memoLine(const QString &text);
  // SendGsmCommand inside a wait that the window's way out ends:
  // whether it was answered, nullopt when the window was left.
  std::optional<bool> Ask(quint8 kind, const QString &text);
  void sendStopNoWait();

  QSpinBox *eProdleva = core::Named<QSpinBox>(this, u"eProdleva");
  QComboBox *cTelCis = core::Named<QComboBox>(this, u"cTelCis");
  QComboBox *cAtCmd = core::Named<QComboBox>(this, u"cAtCmd");
  QPushButton *butZap = core::Named<QPushButton>(this, u"butZap");
  QPushButton *butVyp = core::Named<QPushButton>(this, u"butVyp");
  QPushButton *butKonec = core::Named<QPushButton>(this, u"butKonec");
  QWidget *Panel1 = core::Named<QWidget>(this, u"Panel1");
  QPlainTextEdit *Memo1 = core::Named<QPlainTextEdit>(Panel1, u"Memo1");

  quint8 gsmState_ = 0;
  bool ZadostVyrizena = false;
  bool KvalitaPrisla = false;
  bool OdpovedPrisla = false;
  bool starting_ = false;      // the start request is under way
  bool stopOwed_ = false;      // started, and the stop not yet answered
  bool waiting_ = false;       // a request of this window waits
  bool stopOnUnwind_ = false;  // left while waiting: the stop goes once the wait has unwound
  QElapsedTimer delay_;        // since the last answer
  TGsmFile file_;
};

// The Service menu's "GSM signal quality measurement" on the station on
// the link.
void ShowGsmMeasurement();

}  // namespace diag
