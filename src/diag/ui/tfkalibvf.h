#pragma once
// The RF level calibration window "fKalibVF": two known levels fed to the
// station give two averaged raw values, and the straight line through them
// the constants Adit and Multi. By test mode the station on the service
// cable streams raw level bytes and the constants go into its EEPROM; by
// messages (0x01 0x33) the station reports levels and takes the constants
// itself.

#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/ui/forms.h"
#include "core/waits.h"
#include "link/packetring.h"

namespace controls {
class TNumEdit;
}
namespace core {
class TFormError;
}

namespace diag {

class TfKalibVF : public QDialog {
  Q_OBJECT
 public:
  explicit TfKalibVF(QWidget *parent = nullptr);
  ~TfKalibVF() override;

  // The rounds of both methods; True when the station took the enter.
  bool RunMessageCalibration();
  void RunTestModeCalibration();

  // One 10 ms step of the calibration by messages.
  void Step();
  // While the store of the message method waits for the station, neither a
  // measuring nor another store can start.
  void SyncButtons();
  // The test-mode level bytes waiting in the receive queue.
  void HandleSamples();

  void ShowLevel(quint8 raw);
  void ComputeCalibration();
  void ShowMeterCaptions();
  void MeterClick(int point);
  void butUlozitClick();
  void butObnovaClick();
  void eMultiChange();

  bool ChangeEnabled = false;
  QElapsedTimer TimeCyk0;
  bool NovaKalibrace = false;
  core::TWatchedTime TimeKalibWD;  // the station's silence, not this program's pauses
  quint8 Adit = 0, Multi = 0;
  int PocetMereni = 0;
  quint32 SumaUrovni = 0;
  bool U1Zmereno = false, U2Zmereno = false;
  quint8 U1 = 0, U2 = 0;
  bool opakovat = false;

  // How the last enter ended when it did not: the automatic mode goes on
  // with the test-mode method only where that makes sense.
  enum class TEnterFailure { None, Cancelled, ServiceRefused, Reported };
  TEnterFailure EnterFailure() const { return enterFailure_; }

 private:
  void prepare(quint8 adit, quint8 multi);
  void addSample(quint8 raw, int point);
  void pointDone(int point);
  void startWait(quint8 next);
  bool waitTimedOut();
  bool waitCancelled();
  // Received packets are taken one by one from the ring, so that another
  // station's message arriving in the same tick does not hide ours.
  void dropPendingPackets();
  bool nextStationPacket(qlink::TBufPevix &p);
  void setLed(QFrame *led, bool lit);
  void updateRestore();
  void closeMeasuring();

  controls::TNumEdit *eAdit;
  controls::TNumEdit *eMulti;
  QLineEdit *eAditOld = core::Named<QLineEdit>(this, u"eAditOld");
  QLineEdit *eMultiOld = core::Named<QLineEdit>(this, u"eMultiOld");
  QPushButton *butObnova = core::Named<QPushButton>(this, u"butObnova");
  QFrame *LedMereni = core::Named<QFrame>(this, u"LedMereni");
  QLineEdit *eHruba = core::Named<QLineEdit>(this, u"eHruba");
  QLineEdit *eOkamzita = core::Named<QLineEdit>(this, u"eOkamzita");
  controls::TNumEdit *eMereni1;
  controls::TNumEdit *eMereni2;
  QFrame *Led1 = core::Named<QFrame>(this, u"Led1");
  QFrame *Led2 = core::Named<QFrame>(this, u"Led2");
  QPushButton *butMereni1 = core::Named<QPushButton>(this, u"butMereni1");
  QPushButton *butMereni2 = core::Named<QPushButton>(this, u"butMereni2");
  QPushButton *butUlozit = core::Named<QPushButton>(this, u"butUlozit");
  QPushButton *butDalsi = core::Named<QPushButton>(this, u"butDalsi");
  QPushButton *butKonec = core::Named<QPushButton>(this, u"butKonec");

  core::TFormError *measuring_ = nullptr;
  // The station being calibrated, as the round began.
  quint16 targetIa_ = 0;
  bool serialAddressing_ = false;
  quint32 serial_ = 0;
  quint8 enteredAdit_ = 0, enteredMulti_ = 0;
  TEnterFailure enterFailure_ = TEnterFailure::None;
};

// The window, created on first use and kept until exit.
TfKalibVF &KalibVF();

// The Service menu's "RF calibration": the method of Settings.kKalibraceVF
// (0 test mode, 1 messages, 2 messages and test mode when they fail).
void StartRfCalibration();
// Called by the communication window's 10 ms tick.
void StepRfCalibration();
void HandleCalibrationSamples();

// Hands the two steps to the link's receive parser; once at start-up.
void InstallRfCalibration();

}  // namespace diag
