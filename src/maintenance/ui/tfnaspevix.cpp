/*
 * Drives a station on the serial service cable through test mode to read, change, write and verify
 * its EEPROM image. Two state machines do the work. RezimTestStav runs in the polling loop of
 * TestStav and gets the station into test mode; Rizeni is stepped by Timer1 and moves the image.
 * RunEeprom chains the two, while UlozeniEEPROM enters the second one at its write half and
 * expects test mode to be on already. Leaving has a fixed order: the leave command goes out while
 * the port is still at 2400 Bd, then a pause, then the user's port settings return.
 */
#include "maintenance/ui/tfnaspevix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

#include "core/arrayofbyte.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/waitwindows.h"
#include "core/ui/windowplace.h"
#include "core/waits.h"
#include "diag/rfcalibration.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/portsettings.h"
#include "link/requestengine.h"

namespace maintenance {

namespace {

using core::Tr;

const char *const kNotPossible = "It is not possible to switch station to install mode.";

// One pass of the window messages, without spinning the processor.
void pump() {
  // Button clicks, timers and activation changes are handled inside this call, so a loop around
  // pump() must test konec and qlink::fKomun again after it.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QThread::msleep(1);
}

void sendRaw(const QByteArray &bytes) {
  if (qlink::fKomun) qlink::fKomun->VysliJenBuffer(bytes);
}

void showNotConnected() {
  if (qlink::ConnectionHooks.SetStatusText)
    qlink::ConnectionHooks.SetStatusText(Tr("Station is not connected"));
}

// Test mode speaks raw bytes on the serial port of the service cable; on
// UDP or TCP they would go to a station far away, which the handshake would
// reset. Nothing is sent there.
bool OnServiceCable() {
  if (core::Settings.ParPrenos.TypPortu == 0) return true;
  core::ShowError(
      Tr("Test mode needs the station on the service cable: choose the serial port as the "
         "communication port."));
  return false;
}

// The QPointer turns null when the window is deleted, so NasPevix() sees that and builds a new one
// instead of using a dangling pointer.
QPointer<TfNasPevix> &instance() {
  static QPointer<TfNasPevix> w;
  return w;
}

}  // namespace

TfNasPevix::TfNasPevix(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fNasPevix"));
  setWindowTitle(QStringLiteral("PEVIX settings"));
  Label1->setMinimumSize(300, 60);
  Label1->setAlignment(Qt::AlignCenter);
  Button1->setText(QStringLiteral("&Cancel"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Button1, 0, Qt::AlignHCenter);
  Timer1->setInterval(55);
  connect(Timer1, &QTimer::timeout, this, &TfNasPevix::Timer1Timer);
  connect(Button1, &QPushButton::clicked, this, &TfNasPevix::Button1Click);
  core::FormBuilt(this);
}

void TfNasPevix::setStatus(const QString &text) { Label1->setText(text); }

void TfNasPevix::Button1Click() {
  // AStorno separates this button from Esc: RunEeprom then skips its error message. The base
  // reject() is called directly, as konec is already set here.
  AStorno = true;
  qlink::State().TestModeLink = false;
  konec = true;
  QDialog::reject();
}

void TfNasPevix::reject() {
  // Esc or closing during the handshake ends it unconfirmed.
  if (RezimTestStav != 0) konec = true;
  QDialog::reject();
}

// Switching to another window ends the handshake, but only after this one has been active once.
// Without wasActive_, a window that starts inactive could give up before the operator saw it.
void TfNasPevix::changeEvent(QEvent *event) {
  if (event->type() == QEvent::ActivationChange && RezimTestStav != 0) {
    if (isActiveWindow())
      wasActive_ = true;
    else if (wasActive_)
      konec = true;
  }
  QDialog::changeEvent(event);
}

bool TfNasPevix::TestStav(bool &ByloStorno) {
  qlink::TfKomun *k = qlink::fKomun;
  // The window is reused, so the results of the previous handshake are cleared before the loop
  // reads them.
  konec = false;
  ModNastaven = false;
  ByloY = false;
  AStorno = false;
  wasActive_ = false;
  RezimTestStav = 10;
  Button1->setText(Tr("&Cancel"));
  setStatus(Tr("Reseting..."));
  core::TWatchedTime start;
  start.start();
  // Not modal here: the loop below processes the messages itself. RunEeprom makes the window modal
  // for the second half.
  setModal(false);
  core::BringToFront(this);
  // The link object can be replaced while messages run. The saved pointer is compared with the
  // global one before it is used again, here and after the inner pumps.
  while (!konec && k && k == qlink::fKomun) {
    pump();
    switch (RezimTestStav) {
      case 10: {
        core::Pole2048 data{};
        data[1] = 0x01;
        data[2] = 0x0B;
        data[3] = 0x6E;
        qlink::SendRequestNoWait(data, 3, 0);
        RezimTestStav = 11;
        break;
      }
      case 11:
        // The request of state 10 gets more than 100 ms on the old port settings before the port
        // is closed and reopened. The clock restarts so that the 2000 ms of the next state do not
        // include this wait.
        if (start.elapsed() > 100) {
          start.start();
          RezimTestStav = 1;
          ReopenPortAt2400();
        }
        break;
      case 1: {
        StavRTS = true;
        k->com->ToggleRTS(true);
        bool resetShown = false;
        // There is no time limit here: the wait ends with a 'Y', with konec or with a replaced
        // link. Every pass copies the CTS input to DTR and takes at most one received byte. After
        // 2 s the operator is asked once to reset the station by hand.
        while (!ByloY && !konec) {
          pump();
          if (k != qlink::fKomun) return false;
          StavCTS = (k->com->GetStatus() & 0x10) != 0;
          k->com->ToggleDTR(StavCTS);
          if (qlink::HasReceivedData() && qlink::ReadReceivedByte() == 'Y') ByloY = true;
          if (!resetShown && start.elapsed() > 2000) {
            resetShown = true;
            setStatus(Tr("Reset connected station") + u'\n' + Tr("(switch off and on or") + u'\n' +
                      Tr("disconnect and connect service cable)"));
          }
        }
        if (ByloY) {
          setStatus(Tr("Wait please..."));
          RezimTestStav = 2;
        }
        break;
      }
      case 2: {
        // Four levels of 20 ms, low, high, low, high, take about 80 ms and start from the high
        // level set in state 1. No messages are handled meanwhile.
        for (bool level : {false, true, false, true}) {
          StavRTS = level;
          k->com->ToggleRTS(level);
          QThread::msleep(20);
        }
        PrijStr.clear();
        core::TWatchedTime testP;
        testP.start();
        // The confirmation has 4 s to come. Bytes are compared in blocks of five, and a block that
        // differs is dropped whole before the next is collected.
        while (!ModNastaven) {
          if (testP.elapsed() > 4000 || konec) break;
          pump();
          if (k != qlink::fKomun) return false;
          if (!qlink::HasReceivedData()) continue;
          PrijStr.append(char(qlink::ReadReceivedByte()));
          if (PrijStr.size() == 5) {
            if (PrijStr == TestModeConfirmation) {
              ModNastaven = true;
              k->com->ToggleRTS(true);
              k->com->ToggleDTR(true);
            }
            PrijStr.clear();
          }
        }
        RezimTestStav = 0;
        konec = true;
        break;
      }
      default:
        konec = true;
        break;
    }
  }
  RezimTestStav = 0;
  // A cancel is reported apart from the result, because False alone also covers a timeout, Esc and
  // a lost activation.
  ByloStorno = AStorno;
  if (isVisible()) hide();
  return ModNastaven;
}

bool TfNasPevix::RunEeprom(bool readOnly) {
  auto &st = qlink::State();
  // Set before the handshake, so that the link's parser leaves the incoming bytes to this window.
  // After a successful read-only run it stays set, and the caller has to end test mode.
  st.TestModeLink = true;
  JenZjistitEEP = readOnly;
  VysledekZjisteni = false;
  bool cancelled = false;
  const bool inTestMode = TestStav(cancelled);
  if (!cancelled) {
    if (!inTestMode) {
      core::ShowError(Tr(kNotPossible));
      st.TestModeLink = false;
    } else {
      PrijStr.clear();
      // State 2 is the entry for reading. Timer1 steps the sequence while RunForm holds the modal
      // window; a read-only success closes it, other outcomes stay on show until the operator
      // does.
      Rizeni = 2;
      setStatus(Tr("Wait please..."));
      Timer1->start(55);
      Button1->setText(Tr(readOnly ? "&Cancel" : "&Quit"));
      AStorno = false;
      setModal(true);
      core::RunForm(*this);
      Timer1->stop();
    }
  }
  // A window closed in the middle of the sequence leaves Rizeni at its last step; zero makes sure
  // that no later tick continues it.
  Rizeni = 0;
  Timer1->stop();
  return VysledekZjisteni;
}

// The pointer is set only while UlozeniEEPROM waits, so in a run started by RunEeprom this does
// nothing.
void TfNasPevix::closeErrorWindow() {
  if (errorWindow_) errorWindow_->done(QDialog::Accepted);
}

// Turns the level stream on again if state 6 found it active. Clearing streamWasOn_ makes a second
// call harmless.
void TfNasPevix::endWrite() {
  auto &st = qlink::State();
  if (streamWasOn_) {
    sendRaw(QByteArray("\x10\x35", 2));
    st.LevelStreamActive = true;
  }
  streamWasOn_ = false;
}

// Each tick performs one step, and the interval set there is the pause before the next. Reading
// uses 2 and 3, writing 4 to 7; a step that ends the sequence sets Rizeni to 0 and stops the
// timer.
void TfNasPevix::Timer1Timer() {
  auto &st = qlink::State();
  switch (Rizeni) {
    case 2:
      sendRaw(EepromReadCommand());
      Timer1->setInterval(55);
      PrislaEEP = false;
      PrijStr.clear();
      TimeOut = 0;
      Rizeni = 3;
      break;
    case 3: {
      while (qlink::HasReceivedData() && PrijStr.size() < EepromSize)
        PrijStr.append(char(qlink::ReadReceivedByte()));
      if (PrijStr.size() >= EepromSize) {
        // What follows the image is not part of it.
        while (qlink::HasReceivedData()) qlink::ReadReceivedByte();
        for (int i = 0; i < EepromSize; ++i) ObsahEEP[size_t(i)] = quint8(PrijStr[i]);
        PrislaEEP = true;
      }
      if (!PrislaEEP) {
        // Every tick with an incomplete image counts, even if some bytes came. The 37th gives up:
        // 37 x 55 ms is about 2 s.
        if (++TimeOut > 36) {
          setStatus(Tr(kNotPossible));
          st.TestModeLink = false;
          Rizeni = 0;
          Timer1->stop();
        }
      } else if (!SumaEEPOk()) {
        setStatus(Tr("Invalid EEPROM checksum."));
        st.TestModeLink = false;
        Rizeni = 0;
        Timer1->stop();
      } else if (JenZjistitEEP) {
        VysledekZjisteni = true;
        Rizeni = 0;
        Timer1->stop();
        QDialog::accept();
      } else if (ObsahEEP[PevixByte] & PevixBit) {
        setStatus(Tr("PEVIX is already set."));
        Button1->setText(Tr("&Quit"));
        Rizeni = 0;
        Timer1->stop();
      } else {
        ObsahEEP[PevixByte] |= PevixBit;
        Rizeni = 4;
      }
      break;
    }
    case 4:  // W1
      while (qlink::HasReceivedData()) qlink::ReadReceivedByte();
      VysliEEP();
      // The pauses space the commands: 100 ms between loading the image and programming it, then
      // 200 ms before the read-back is requested.
      Timer1->setInterval(100);
      Rizeni = 5;
      break;
    case 5:  // W2
      UlozeniEEP = false;
      PrepisEEP();
      Timer1->setInterval(200);
      Rizeni = 6;
      break;
    case 6:  // W3: the read-back must reach this sequencer, not the level samples
      streamWasOn_ = st.LevelStreamActive;
      st.LevelStreamActive = false;
      Timer1->setInterval(55);
      PrislaVerifEEP = false;
      PrijStr.clear();
      TimeOut = 0;
      sendRaw(EepromReadCommand());
      Rizeni = 7;
      break;
    case 7: {  // W4
      while (qlink::HasReceivedData() && PrijStr.size() < EepromSize)
        PrijStr.append(char(qlink::ReadReceivedByte()));
      if (PrijStr.size() >= EepromSize) {
        // Closing the wait window only ends its loop. The rest of this step still runs before
        // UlozeniEEPROM continues, so UlozeniEEP is final when it is returned.
        closeErrorWindow();
        for (int i = 0; i < EepromSize; ++i) ObsahVerifEEP[size_t(i)] = quint8(PrijStr[i]);
        PrislaVerifEEP = true;
      }
      if (PrislaVerifEEP) {
        Rizeni = 0;
        Timer1->stop();
        if (VeriEEPOk()) {
          UlozeniEEP = true;
          setStatus(Tr("PEVIX is set"));
        } else {
          setStatus(Tr("Invalid EEPROM verification."));
        }
        endWrite();
      } else if (++TimeOut > 54) {
        Rizeni = 0;
        Timer1->stop();
        closeErrorWindow();
        setStatus(Tr(kNotPossible));
        endWrite();
      }
      break;
    }
    default:
      break;
  }
}

void TfNasPevix::ZrusTestMod() { sendRaw(LeaveTestModeCommand()); }
void TfNasPevix::VysliEEP() { sendRaw(EepromLoadCommand(ObsahEEP)); }
void TfNasPevix::PrepisEEP() { sendRaw(EepromProgramCommand()); }

// The caller fills ObsahEEP beforehand. Execute blocks here while Timer1 carries the write through
// states 4 to 7 and closes the window; the pointer to this local window is cleared right after.
bool TfNasPevix::UlozeniEEPROM() {
  UlozeniEEP = false;
  streamWasOn_ = false;
  Rizeni = 4;
  Timer1->start(100);
  core::TFormError wait;
  core::TranslateForm(&wait);
  errorWindow_ = &wait;
  wait.Execute(true, Tr("Saving EEPROM. Wait please..."));
  errorWindow_ = nullptr;
  // Zero means that the sequence ended by itself. Of the unfinished states only 7 has the level
  // stream switched off, so only there is it restored.
  if (Rizeni != 0) {
    // The wait was closed before the write ended: stop it there.
    if (Rizeni == 7) endWrite();
    Rizeni = 0;
    Timer1->stop();
  }
  return UlozeniEEP;
}

void TfNasPevix::NavratZTestModu() {
  ZrusTestMod();
  // The leave command needs time to go out at 2400 Bd; closing the port at once could cut it off.
  WaitWithMessages(150);
  if (core::Settings.ParPrenos.TypPortu == 0) {
    RestoreUserPort();
  } else if (qlink::fKomun && qlink::fKomun->com->Connected()) {
    // Test mode opened the serial port beside the user's UDP or TCP link.
    qlink::fKomun->com->Disconnect();
  }
}

TfNasPevix &NasPevix() {
  QPointer<TfNasPevix> &w = instance();
  if (!w) {
    w = new TfNasPevix;
    core::TranslateForm(w);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, &QObject::deleteLater);
  }
  return *w;
}

void ReopenPortAt2400() {
  qlink::TfKomun *k = qlink::fKomun;
  if (!k) return;
  qlink::TCOMPort &com = *k->com;
  com.Disconnect();
  com.SetBaudRate(qlink::br2400);
  com.SetDataBits(qlink::db8);
  com.SetStopBits(qlink::sb1);
  com.SetParity(qlink::ptNone);
  // Test mode works on COM1 to COM11 only.
  const int box = core::Settings.ParPrenos.BOX1;
  bool opened = false;
  // BOX1 counts from zero: 0 is COM1 and 10 is COM11. With 11 nothing is opened and the failure
  // message appears.
  if (box >= 0 && box <= 10) {
    com.SetPort(box);
    opened = com.Connect();
  }
  if (opened)
    showNotConnected();
  else
    core::ShowSerialPortInitFailed();
}

void RestoreUserPort() {
  qlink::TfKomun *k = qlink::fKomun;
  if (!k) return;
  k->com->Disconnect();
  qlink::ApplyPortSettings(false);  // shows its own failure
  if (core::Settings.ParPrenos.TypPortu == 0 && k->com->Connected()) showNotConnected();
}

void WaitWithMessages(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) pump();
}

void SetPevixBit() {
  if (!OnServiceCable()) return;
  TfNasPevix &w = NasPevix();
  // The result is not needed, as the window has shown it and the way out is the same for each
  // outcome. TestModeLink is cleared last, after the port has the user's settings again.
  w.RunEeprom(false);
  // Every way out leaves test mode, also a cancelled or failed handshake.
  w.ZrusTestMod();
  WaitWithMessages(150);
  RestoreUserPort();
  qlink::State().TestModeLink = false;
}

bool ReadStationEeprom() {
  if (!OnServiceCable()) return false;
  TfNasPevix &w = NasPevix();
  // Success returns with the port still at 2400 Bd and the station in test mode, ready for
  // UlozeniEEPROM. The caller must then leave test mode itself.
  if (w.RunEeprom(true)) return true;
  w.NavratZTestModu();
  qlink::State().TestModeLink = false;
  return false;
}

void InstallTestMode() {
  diag::TTestModeRoutines r;
  r.ReadStationEeprom = &ReadStationEeprom;
  r.SaveEeprom = [] { return NasPevix().UlozeniEEPROM(); };
  // A reference to the window's own image, so changes made through it are what SaveEeprom writes.
  r.Eeprom = []() -> TEepromImage & { return NasPevix().ObsahEEP; };
  r.LeaveTestMode = [] { NasPevix().ZrusTestMod(); };
  r.RestoreUserPort = &RestoreUserPort;
  r.WaitWithMessages = &WaitWithMessages;
  r.NavratZTestModu = [] { NasPevix().NavratZTestModu(); };
  diag::SetTestModeRoutines(std::move(r));
}

}  // namespace maintenance
