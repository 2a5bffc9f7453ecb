#pragma once
// The service cable's test mode ("install mode"): the window "fNasPevix"
// that switches the station on the PC's serial port into test mode, reads
// its EEPROM, writes, programs and verifies it, and the routines every
// test-mode user calls. In test mode the station speaks raw two-byte
// commands at 2400 Bd 8N1; the link's parser stays away (TestModeLink) and
// the bytes are taken from the receive queue one by one.

#include <QByteArray>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/ui/forms.h"
#include "maintenance/eeprom.h"

namespace core {
class TFormError;
}

namespace maintenance {

class TfNasPevix : public QDialog {
  Q_OBJECT
 public:
  explicit TfNasPevix(QWidget *parent = nullptr);

  // The handshake into test mode; True when the station confirmed it.
  // ByloStorno: the user pressed the window's button.
  bool TestStav(bool &ByloStorno);
  // Writes ObsahEEP, programs it, reads it back and verifies it while the
  // error window shows that it saves; True when verified. The station must
  // be in test mode.
  bool UlozeniEEPROM();
  // ZrusTestMod, 150 ms, and on the serial transport the user's port again.
  void NavratZTestModu();
  // 0x10 0x37.
  void ZrusTestMod();
  void VysliEEP();
  void PrepisEEP();
  bool SumaEEPOk() const { return EepromSumOk(ObsahEEP); }
  bool VeriEEPOk() const { return EepromVerifyOk(ObsahEEP, ObsahVerifEEP); }

  // Runs the EEPROM read (and with ReadOnly False the PEVIX bit) in the
  // modal window; see SetPevixBit and ReadStationEeprom.
  bool RunEeprom(bool readOnly);

  void Timer1Timer();
  void Button1Click();

  TEepromImage ObsahEEP{};
  TEepromImage ObsahVerifEEP{};
  bool UlozeniEEP = false;
  bool VysledekZjisteni = false;

 protected:
  void reject() override;
  void changeEvent(QEvent *event) override;

 private:
  void setStatus(const QString &text);
  void closeErrorWindow();
  void endWrite();

  QLabel *Label1 = core::Named<QLabel>(this, u"Label1");
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
  QTimer *Timer1 = new QTimer(this);

  bool AStorno = false;
  quint8 Rizeni = 0;
  quint8 RezimTestStav = 0;
  bool konec = false;
  bool ModNastaven = false;
  bool StavCTS = false;
  bool StavRTS = false;
  QByteArray PrijStr;
  bool ByloY = false;
  bool JenZjistitEEP = false;
  bool PrislaEEP = false;
  bool PrislaVerifEEP = false;
  int TimeOut = 0;
  bool streamWasOn_ = false;
  bool wasActive_ = false;
  core::TFormError *errorWindow_ = nullptr;
};

// The window, created on first use and kept until exit.
TfNasPevix &NasPevix();

// The Service menu's "Set to PEVIX": test mode, read, set the PEVIX bit,
// write, program, verify, leave test mode and restore the user's port.
// Refused with a message, nothing sent, unless the link is the serial port.
void SetPevixBit();
// Test mode and the EEPROM read into NasPevix().ObsahEEP; True leaves the
// station in test mode (TestModeLink set), False has left it. Refused as
// SetPevixBit is away from the serial port.
bool ReadStationEeprom();
// Closes the serial port, sets 2400 Bd 8N1 and opens the configured port
// (COM1 to COM11 only).
void ReopenPortAt2400();
// Closes the serial port, applies the user's port settings and opens it
// again; on the serial transport the link then identifies the station anew.
void RestoreUserPort();
// Processes window messages until Ms milliseconds have passed.
void WaitWithMessages(int ms);

// Gives the RF calibration the test-mode routines; once at start-up.
void InstallTestMode();

}  // namespace maintenance
