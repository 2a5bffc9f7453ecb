/*
 * Calibrates a station's RF level measurement from two reference levels, in one window with two
 * ways of talking to the station. The message way is a state machine on RfCalibrationState: a
 * request sets a state, Step moves it on as packets come, and loops around pump() wait for the
 * change. The test-mode way takes single level bytes in HandleSamples, steered by
 * CalibrationPoint, and stores through an EEPROM image. Both feed addSample, which after five
 * readings passes the point to pointDone; once both points are known, ComputeCalibration fills in
 * Adit and Multi.
 */
#include "diag/ui/tfkalibvf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

#include "controls/ui/tnumedit.h"
#include "core/conversions.h"
#include "core/converterror.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/translate.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/translateform.h"
#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "diag/diagstate.h"
#include "diag/rfcalibration.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "link/requestengine.h"

namespace diag {

namespace {

using core::Tr;

QPointer<TfKalibVF> &instance() {
  static QPointer<TfKalibVF> w;
  return w;
}

// One turn of a waiting loop: the events handled here let Step change the state the loop watches,
// and the 1 ms sleep keeps the loop from using up a processor core.
void pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QThread::msleep(1);
}

void sendRaw(const QByteArray &bytes) {
  if (qlink::fKomun) qlink::fKomun->VysliJenBuffer(bytes);
}

// The buffer is filled from index 1 and slot 0 stays zero, while the length counts the message
// bytes only: a message of 3 bytes sits in data[1] to data[3].
void sendMessage(TCalibrationMessage kind, quint8 adit = 0, quint8 multi = 0) {
  const QByteArray m = CalibrationMessage(kind, adit, multi);
  core::Pole2048 data{};
  for (int i = 0; i < m.size(); ++i) data[size_t(i + 1)] = quint8(m[i]);
  qlink::SendRequestNoWait(data, int(m.size()), 0);
}

QLabel *label(QWidget *parent, const char *text) { return new QLabel(QString::fromLatin1(text), parent); }

}  // namespace

TfKalibVF::TfKalibVF(QWidget *parent)
    : QDialog(parent),
      eAdit(core::Named<controls::TNumEdit>(this, u"eAdit")),
      eMulti(core::Named<controls::TNumEdit>(this, u"eMulti")),
      eMereni1(core::Named<controls::TNumEdit>(this, u"eMereni1")),
      eMereni2(core::Named<controls::TNumEdit>(this, u"eMereni2")) {
  setObjectName(QStringLiteral("fKalibVF"));
  setWindowTitle(QStringLiteral("RF calibration"));
  for (controls::TNumEdit *e : {eAdit, eMulti}) {
    e->setMinValue(0);
    e->setMaxValue(255);
  }
  for (controls::TNumEdit *e : {eMereni1, eMereni2}) {
    e->setMinValue(0);
    e->setMaxValue(120);
  }
  for (QLineEdit *e : {eAditOld, eMultiOld, eHruba, eOkamzita}) e->setReadOnly(true);
  for (QFrame *led : {LedMereni, Led1, Led2}) {
    led->setFixedSize(14, 14);
    led->setFrameShape(QFrame::Box);
  }
  butObnova->setText(QStringLiteral("<<<"));
  butObnova->setToolTip(QStringLiteral("Restore original values"));
  LedMereni->setToolTip(QStringLiteral("Measuring done signalization"));
  Led1->setToolTip(QStringLiteral("Measured value indication"));
  Led2->setToolTip(QStringLiteral("Measured value indication"));
  butMereni1->setText(QStringLiteral("Meter 1"));
  butMereni2->setText(QStringLiteral("Meter 2"));
  butMereni1->setToolTip(QStringLiteral("Start metering"));
  butMereni2->setToolTip(QStringLiteral("Start metering"));
  butUlozit->setText(QStringLiteral("&Save"));
  butDalsi->setText(QStringLiteral("&Next station"));
  butKonec->setText(QStringLiteral("&Quit"));

  auto *constants = new QGroupBox(QStringLiteral("Calibration constants"), this);
  auto *cg = new QGridLayout(constants);
  cg->addWidget(label(constants, "Adit"), 0, 1);
  cg->addWidget(label(constants, "Multi"), 0, 2);
  cg->addWidget(label(constants, "New"), 1, 0);
  cg->addWidget(eAdit, 1, 1);
  cg->addWidget(eMulti, 1, 2);
  cg->addWidget(butObnova, 1, 3);
  cg->addWidget(label(constants, "Original"), 2, 0);
  cg->addWidget(eAditOld, 2, 1);
  cg->addWidget(eMultiOld, 2, 2);
  cg->addWidget(label(constants, "Measuring validation"), 3, 0, 1, 2);
  cg->addWidget(LedMereni, 3, 2);

  auto *instant = new QGroupBox(QStringLiteral("Instant value"), this);
  auto *ig = new QGridLayout(instant);
  ig->addWidget(label(instant, "Raw value"), 0, 0);
  ig->addWidget(eHruba, 0, 1);
  ig->addWidget(label(instant, "Calculated value"), 1, 0);
  ig->addWidget(label(instant, "-"), 1, 1, Qt::AlignRight);
  ig->addWidget(eOkamzita, 1, 2);
  ig->addWidget(label(instant, "dBm"), 1, 3);

  auto *measuring = new QGroupBox(QStringLiteral("Measuring"), this);
  auto *mg = new QGridLayout(measuring);
  mg->addWidget(label(measuring, "Level 1"), 0, 0);
  mg->addWidget(label(measuring, "-"), 0, 1);
  mg->addWidget(eMereni1, 0, 2);
  mg->addWidget(label(measuring, "dBm"), 0, 3);
  mg->addWidget(Led1, 0, 4);
  mg->addWidget(butMereni1, 0, 5);
  mg->addWidget(label(measuring, "Level 2"), 1, 0);
  mg->addWidget(label(measuring, "-"), 1, 1);
  mg->addWidget(eMereni2, 1, 2);
  mg->addWidget(label(measuring, "dBm"), 1, 3);
  mg->addWidget(Led2, 1, 4);
  mg->addWidget(butMereni2, 1, 5);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(butUlozit);
  buttons->addWidget(butDalsi);
  buttons->addStretch();
  buttons->addWidget(butKonec);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(constants);
  layout->addWidget(instant);
  layout->addWidget(measuring);
  layout->addLayout(buttons);

  connect(butMereni1, &QPushButton::clicked, this, [this] { MeterClick(1); });
  connect(butMereni2, &QPushButton::clicked, this, [this] { MeterClick(2); });
  connect(butUlozit, &QPushButton::clicked, this, &TfKalibVF::butUlozitClick);
  connect(butObnova, &QPushButton::clicked, this, &TfKalibVF::butObnovaClick);
  // Next station sets opakovat before closing; the loop that ran the window reads it afterwards
  // and starts another round. Quit leaves it false.
  connect(butDalsi, &QPushButton::clicked, this, [this] {
    opakovat = true;
    accept();
  });
  connect(butKonec, &QPushButton::clicked, this, &QDialog::reject);
  connect(eAdit, &controls::TNumEdit::OnChange, this, &TfKalibVF::eMultiChange);
  connect(eMulti, &controls::TNumEdit::OnChange, this, &TfKalibVF::eMultiChange);
  connect(eMereni1, &controls::TNumEdit::OnChange, this, &TfKalibVF::ShowMeterCaptions);
  connect(eMereni2, &controls::TNumEdit::OnChange, this, &TfKalibVF::ShowMeterCaptions);
  core::FormBuilt(this);
  core::NoDefaultButton(this);
}

TfKalibVF::~TfKalibVF() = default;

void TfKalibVF::setLed(QFrame *led, bool lit) {
  led->setProperty("lit", lit);
  led->setStyleSheet(lit ? QStringLiteral("background-color: lime;")
                         : QStringLiteral("background-color: red;"));
}

void TfKalibVF::updateRestore() {
  butObnova->setEnabled(eAdit->text() != eAditOld->text() || eMulti->text() != eMultiOld->text());
}

// Starts a round with the station's present constants. ChangeEnabled is off while the edits are
// filled, since eMultiChange would otherwise pair one new value with an old one. Measured points
// are forgotten, so an average from the station before cannot be combined with one from this
// station.
void TfKalibVF::prepare(quint8 adit, quint8 multi) {
  ChangeEnabled = false;
  Adit = adit;
  Multi = multi;
  eAdit->setValue(adit);
  eMulti->setValue(multi);
  eAditOld->setText(QString::number(adit));
  eMultiOld->setText(QString::number(multi));
  eMereni1->setValue(core::Settings.ParKalibrace.Mer1);
  eMereni2->setValue(core::Settings.ParKalibrace.Mer2);
  U1Zmereno = U2Zmereno = false;
  PocetMereni = 0;
  SumaUrovni = 0;
  eHruba->clear();
  eOkamzita->clear();
  ShowMeterCaptions();
  for (QFrame *led : {LedMereni, Led1, Led2}) setLed(led, false);
  butObnova->setEnabled(false);
  ChangeEnabled = true;
}

void TfKalibVF::ShowLevel(quint8 raw) {
  eHruba->setText(QString::number(raw));
  eOkamzita->setText(QString::number(LevelMagnitude(raw, Adit, Multi)));
}

void TfKalibVF::ShowMeterCaptions() {
  // An emptied set value shows as none, not as 0.
  auto caption = [](const QString &value) {
    QString text = Tr("Measuring for") + QStringLiteral(" -") + value + QStringLiteral(" dBm");
    // The mnemonic goes in at a fixed place: in the untranslated text index 12 is the r of "for",
    // giving "Measuring fo&r -10 dBm".
    if (text.size() >= 12) text.insert(12, u'&');
    return text;
  };
  butMereni1->setText(caption(eMereni1->text()));
  butMereni2->setText(caption(eMereni2->text()));
}

// Called after each finished point, in either order, and does nothing until both are there.
// Measuring one point again reuses the kept average of the other. When no constants can be
// computed, the present ones stay.
void TfKalibVF::ComputeCalibration() {
  if (!U1Zmereno || !U2Zmereno) return;
  if (!controls::NoNumEditEmpty({{eMereni1, Tr("Level 1")}, {eMereni2, Tr("Level 2")}})) return;
  quint8 adit = 0, multi = 0;
  if (!ComputeCalibrationConstants(eMereni1->Value(), eMereni2->Value(), U1, U2, adit, multi)) {
    core::ShowError(Tr("Both results of measuring is same, calibration could not be done."));
    return;
  }
  Adit = adit;
  Multi = multi;
  eAdit->setValue(adit);
  eMulti->setValue(multi);
  setLed(LedMereni, true);
  updateRestore();
}

void TfKalibVF::eMultiChange() {
  if (!ChangeEnabled) return;
  // Bounding comes before the narrowing to a byte: 300 becomes 255, where a bare cast would give
  // 44.
  Adit = quint8(qBound(0, eAdit->Value(), 255));
  Multi = quint8(qBound(0, eMulti->Value(), 255));
  updateRestore();
}

void TfKalibVF::butObnovaClick() {
  butObnova->setEnabled(false);
  eAdit->setText(eAditOld->text());
  eMulti->setText(eMultiOld->text());
}

// Does nothing when no measuring window is open, so callers need not check. The pointer is cleared
// at once, while the deletion is left to the event loop.
void TfKalibVF::closeMeasuring() {
  if (measuring_) {
    measuring_->close();
    measuring_->deleteLater();
    measuring_ = nullptr;
  }
}

void TfKalibVF::MeterClick(int point) {
  if (!controls::NoNumEditEmpty({point == 1 ? controls::NamedNumEdit{eMereni1, Tr("Level 1")}
                                            : controls::NamedNumEdit{eMereni2, Tr("Level 2")}}))
    return;
  PocetMereni = 0;
  SumaUrovni = 0;
  const int value = point == 1 ? eMereni1->Value() : eMereni2->Value();
  core::ShowInfo(Tr("Set value ") + QStringLiteral(" -") + QString::number(value) + QStringLiteral(" dBm"));
  // A point still being measured may add readings while the message box is open; they are dropped,
  // so the new average starts from none.
  PocetMereni = 0;
  SumaUrovni = 0;
  if (NovaKalibrace) {
    // Reports that waited while nobody measured do not count for the point.
    dropPendingPackets();
    State().RfCalibrationState = quint8(point == 1 ? 30 : 31);
  } else {
    State().CalibrationPoint = quint8(point);
  }
  closeMeasuring();
  measuring_ = new core::TFormError(this);
  core::TranslateForm(measuring_);
  measuring_->Execute(false, Tr("Measuring under progress"));
}

// Averages the readings: a sum of 506 over 5 gives 101. An average of bytes is at most 255, so the
// cast loses nothing. The measuring window is closed before the computation, which may open a
// message box.
void TfKalibVF::pointDone(int point) {
  const quint8 average = quint8(RoundRatioHalfEven(SumaUrovni, PocetMereni));
  if (point == 1) {
    U1Zmereno = true;
    U1 = average;
    setLed(Led1, true);
  } else {
    U2Zmereno = true;
    U2 = average;
    setLed(Led2, true);
  }
  closeMeasuring();
  ComputeCalibration();
}

void TfKalibVF::addSample(quint8 raw, int point) {
  SumaUrovni += raw;
  ++PocetMereni;
  // The fifth reading completes the point. The state goes back before pointDone, which may open a
  // message box; readings arriving meanwhile are shown but no longer counted.
  if (PocetMereni < 5) return;
  if (NovaKalibrace)
    State().RfCalibrationState = 10;
  else
    State().CalibrationPoint = 0;
  pointDone(point);
}

// While a store is requested (20) or awaits its answer (21), a new measuring or a second store
// would overwrite the state that the answer is awaited in.
void TfKalibVF::SyncButtons() {
  const quint8 s = State().RfCalibrationState;
  const bool storing = NovaKalibrace && (s == 20 || s == 21);
  for (QPushButton *b : {butMereni1, butMereni2, butUlozit}) b->setEnabled(!storing);
}

// With messages, Save only sets state 20 and Step sends the constants. In test mode they go into
// bytes 23 and 24 of the EEPROM image, the two that RunTestModeCalibration reads, and the image is
// written at once. The Original fields are not updated, so Restore still leads back to the values
// from before the save.
void TfKalibVF::butUlozitClick() {
  if (!controls::NoNumEditEmpty({{eAdit, Tr("Adit")}, {eMulti, Tr("Multi")}})) return;
  if (NovaKalibrace) {
    State().RfCalibrationState = 20;
    SyncButtons();
    return;
  }
  const TTestModeRoutines &r = TestModeRoutines();
  if (!TestModeRoutinesInstalled()) return;
  sendRaw(QByteArray(1, '\x0D'));
  std::array<quint8, 128> &image = r.Eeprom();
  image[23] = Adit;
  image[24] = Multi;
  // The write restarts the level stream itself, as it is on.
  if (r.SaveEeprom())
    core::ShowInfo(Tr("Calibration constants saved"));
  else
    core::ShowError(Tr("EEPROM write error."));
}

// One round per station: read the EEPROM, run the window on its constants, then leave test mode
// whichever button closed it. A failed read ends the rounds without showing the window, after the
// station has been identified again.
void TfKalibVF::RunTestModeCalibration() {
  const TTestModeRoutines &r = TestModeRoutines();
  if (!TestModeRoutinesInstalled()) return;
  auto &st = qlink::State();
  do {
    opakovat = false;
    if (!r.ReadStationEeprom()) {
      IdentifyAfterTestMode();
      break;
    }
    const std::array<quint8, 128> &image = r.Eeprom();
    st.LevelStreamActive = true;
    State().CalibrationPoint = 0;
    prepare(image[23], image[24]);
    sendRaw(QByteArray("\x10\x35", 2));
    NovaKalibrace = false;
    core::RunForm(*this);
    closeMeasuring();
    // An emptied set value keeps the one stored before.
    if (!eMereni1->text().trimmed().isEmpty()) core::Settings.ParKalibrace.Mer1 = quint8(eMereni1->Value());
    if (!eMereni2->text().trimmed().isEmpty()) core::Settings.ParKalibrace.Mer2 = quint8(eMereni2->Value());
    // Every way out stops the stream, leaves test mode and gives the user's
    // port back.
    st.LevelStreamActive = false;
    // With the stream flag and the point cleared, bytes still arriving are not taken for readings
    // while the port is handed back.
    State().CalibrationPoint = 0;
    sendRaw(QByteArray(1, '\x0D'));
    r.LeaveTestMode();
    r.WaitWithMessages(150);
    r.RestoreUserPort();
    st.TestModeLink = false;
    IdentifyAfterTestMode();
  } while (opakovat);
}

// Enters calibration mode by message, then runs the window. False means the mode was not entered;
// enterFailure_ gives the reason, or stays None when the wait ended because fKomun was gone. True
// says only that the window was run, saved or not, and the caller must then end the mode through
// state 40.
bool TfKalibVF::RunMessageCalibration() {
  auto &st = qlink::State();
  auto &ds = State();
  // The messages go to address 0, the station on the link, and only its
  // answers count, whatever station an earlier function addressed.
  st.TargetIa = 0;
  targetIa_ = qlink::ActiveConnectedStation().IA;
  serialAddressing_ = core::Settings.DruhAdresovani == core::Uni;
  serial_ = 0;
  if (serialAddressing_) {
    // The combo index counts from 0, the serial lookup from 1. A serial that does not convert
    // leaves serial_ at 0.
    try {
      serial_ = quint32(
          core::CurrentNetworkView().StationSerial(core::CurrentNetworkView().StationComboItemIndex() + 1));
    } catch (const core::ConvertError &) {
    }
  }
  // The flag is cleared before the request leaves: a quick answer must not
  // be wiped by the wait that follows.
  dropPendingPackets();
  enterFailure_ = TEnterFailure::None;
  core::WaitAborted = false;
  core::WaitEndedByUser = false;
  ds.RfCalibrationState = 1;
  sendMessage(TCalibrationMessage::Enter);
  while (ds.RfCalibrationState != 0 && ds.RfCalibrationState != 3 && qlink::fKomun) pump();
  if (ds.RfCalibrationState != 3) return false;
  prepare(enteredAdit_, enteredMulti_);
  dropPendingPackets();
  // The watchdog starts afresh before state 10, in which Step gives up after 1000 ms without a
  // level report.
  TimeKalibWD.start();
  ds.RfCalibrationState = 10;
  NovaKalibrace = true;
  core::RunForm(*this);
  closeMeasuring();
  return true;
}

// Queued packets are dropped before the new state is set, so an older confirmation is not taken as
// the answer to this request.
void TfKalibVF::startWait(quint8 next) {
  TimeCyk0.start();
  dropPendingPackets();
  State().RfCalibrationState = next;
}

bool TfKalibVF::waitTimedOut() {
  const qint64 limit = core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str());
  if (TimeCyk0.elapsed() < limit) return false;
  // State 0 is set before the message box, because Step may run again while the box is open and
  // would find the same time-out.
  State().RfCalibrationState = 0;
  enterFailure_ = TEnterFailure::Reported;
  core::HideWait();
  core::ShowError(Tr("Comm. error."));
  return true;
}

// Esc or Enter in the wait window, or closing it, ends the wait: the user's
// end, not the station's silence, so without a message.
bool TfKalibVF::waitCancelled() {
  if (!core::WaitAborted && !core::WaitEndedByUser) return false;
  core::WaitAborted = false;
  core::WaitEndedByUser = false;
  // The state is kept before it is cleared, as it picks the log text and decides whether Leave is
  // sent.
  const quint8 s = State().RfCalibrationState;
  State().RfCalibrationState = 0;
  core::HideWait();
  if (s == 2) {
    enterFailure_ = TEnterFailure::Cancelled;
    // A late confirmation would leave the station in calibration mode.
    sendMessage(TCalibrationMessage::Leave);
    qlink::WriteLog(Tr("RF calibration: entering calibration mode cancelled"));
  } else if (s == 21) {
    qlink::WriteLog(Tr("RF calibration: waiting for the store cancelled, not confirmed by the station"));
  } else {
    qlink::WriteLog(Tr("RF calibration: waiting for the end of calibration mode cancelled"));
  }
  return true;
}

void TfKalibVF::dropPendingPackets() {
  qlink::State().LastQel98Packet.NewPacket = 0;
  qlink::TBufPevix p;
  while (qlink::HasReceivedPacket()) qlink::PopReceivedPacket(p);
}

// Only the station being calibrated counts, in every state; packets of
// other stations are passed over.
bool TfKalibVF::nextStationPacket(qlink::TBufPevix &p) {
  // On true p holds the station's packet; on false it may carry the last one passed over and must
  // not be used.
  qlink::State().LastQel98Packet.NewPacket = 0;
  while (qlink::HasReceivedPacket()) {
    qlink::PopReceivedPacket(p);
    if (FromCalibratedStation(p, targetIa_, serialAddressing_, serial_)) return true;
  }
  return false;
}

// One step of the state machine: 1 and 2 enter the mode, 3 hands over to RunMessageCalibration, 10
// shows levels, 30 and 31 measure a point, 20 and 21 store, 40 and 41 leave, 100 means the reports
// stopped, 0 is idle. A message box can bring this method in again from inside, so the state is
// set before a box opens and the packet loops read it afresh.
void TfKalibVF::Step() {
  auto &ds = State();
  qlink::TBufPevix p;
  const quint8 s = ds.RfCalibrationState;
  if (s == 0) return;
  if (s == 10 || s == 30 || s == 31) {
    // A timer never started counts as silence too. State 100 has no case below and does not
    // restart the timer, so the message appears once.
    if (!TimeKalibWD.isValid() || TimeKalibWD.elapsed() > 1000) {
      ds.RfCalibrationState = 100;
      closeMeasuring();
      core::ShowError(Tr("Message sending from station is aborted, calibration can not execute."));
      return;
    }
  } else if (s != 100) {
    TimeKalibWD.start();
  }
  switch (s) {
    case 1:
      TimeCyk0.start();
      ds.RfCalibrationState = 2;
      core::ShowWait(Tr("Entering calibration mode ..."));
      break;
    case 2:
      if (waitCancelled() || waitTimedOut()) break;
      while (ds.RfCalibrationState == 2 && nextStationPacket(p)) {
        // An accepted entry is 01 33 00 followed by the constants: 01 33 00 50 07 gives Adit 80
        // and Multi 7. With Delka 3 both become 0, with 4 only Multi does.
        if (p.Delka < 3) continue;
        if (p.Data[0] == 0x01 && p.Data[1] == 0x33) {
          if (p.Data[2] == 0) {
            enteredAdit_ = p.Delka > 3 ? p.Data[3] : 0;
            enteredMulti_ = p.Delka > 4 ? p.Data[4] : 0;
            ds.RfCalibrationState = 3;
            core::HideWait();
          } else {
            ds.RfCalibrationState = 0;
            enterFailure_ = TEnterFailure::Reported;
            core::HideWait();
            core::ShowError(Tr(CalibrationResultText(p.Data[2]).toLatin1().constData()));
          }
        } else if (p.Data[0] == 0x01 && p.Data[1] == 0x21) {
          core::HideWait();
          ds.RfCalibrationState = 0;
          enterFailure_ = TEnterFailure::ServiceRefused;
          // In mode 2 the refusal is not shown, since StartRfCalibration goes on with test mode.
          if (core::Settings.kKalibraceVF != 2)
            core::ShowError(Tr("Service error - function can not execute"));
        }
      }
      break;
    case 10:
    case 30:
    case 31:
      // A message box of the computation lets this run again inside; the
      // state says whether the measuring still goes on.
      while ((ds.RfCalibrationState == 10 || ds.RfCalibrationState == 30 || ds.RfCalibrationState == 31) &&
             nextStationPacket(p)) {
        if (p.Delka < 2 || p.Data[0] != 0x19) continue;
        TimeKalibWD.start();
        const quint8 raw = p.Data[1];
        ShowLevel(raw);
        // Read again for each packet: the fifth reading sets the state back to 10, and reports
        // behind it in the queue are only shown.
        const quint8 now = ds.RfCalibrationState;
        if (now == 30 || now == 31) addSample(raw, now == 30 ? 1 : 2);
      }
      break;
    case 20:
      core::WaitAborted = false;
      core::WaitEndedByUser = false;
      // Adit and Multi are taken at this step, not at the click on Save.
      sendMessage(TCalibrationMessage::Store, Adit, Multi);
      startWait(21);
      core::ShowWait(Tr("Waiting to store calibration"));
      break;
    case 40:
      core::WaitAborted = false;
      core::WaitEndedByUser = false;
      sendMessage(TCalibrationMessage::Leave);
      startWait(41);
      core::ShowWait(Tr("Ending calibration mode ..."));
      break;
    case 21:
    case 41:
      if (waitCancelled() || waitTimedOut()) break;
      while (ds.RfCalibrationState == s && nextStationPacket(p)) {
        if (p.Delka >= 2 && p.Data[0] == 0x01 && p.Data[1] == 0x33) {
          ds.RfCalibrationState = 0;
          core::HideWait();
          // A store the station refuses is not a stored calibration.
          const quint8 r = p.Delka >= 3 ? p.Data[2] : 0;
          // An answer of two bytes carries no result and counts as accepted. A refused leave is
          // only logged, a refused store is also shown.
          if (r != 0) {
            const QString text = Tr(CalibrationResultText(r).toLatin1().constData());
            qlink::WriteLog(
                (s == 21 ? Tr("RF calibration not stored: ") : Tr("RF calibration mode not ended: ")) + text);
            if (s == 21) core::ShowError(text);
          }
        }
      }
      break;
    default:
      break;
  }
}

// Each byte is one level. The point is read anew for each, since the fifth reading clears it: when
// a measuring has just begun and 7 bytes wait, 5 are counted and the last 2 only shown.
void TfKalibVF::HandleSamples() {
  if (!qlink::State().LevelStreamActive) return;
  while (qlink::HasReceivedData()) {
    const quint8 raw = qlink::ReadReceivedByte();
    ShowLevel(raw);
    const quint8 point = State().CalibrationPoint;
    if (point == 1 || point == 2) addSample(raw, point);
  }
}

// The window is made on first use and kept between calibrations. It has no parent to delete it, so
// its deletion is tied to the end of the application.
TfKalibVF &KalibVF() {
  QPointer<TfKalibVF> &w = instance();
  if (!w) {
    w = new TfKalibVF;
    core::TranslateForm(w);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, &QObject::deleteLater);
  }
  return *w;
}

namespace {

// The automatic mode tries the test-mode method after the message method,
// but not after the user cancelled, and away from the service cable only
// where no message has been shown yet: the test mode then says itself why
// it cannot run, and the user gets one message.
bool fallBackToTestMode(TfKalibVF::TEnterFailure failure) {
  if (failure == TfKalibVF::TEnterFailure::Cancelled) return false;
  // A time-out leaves Reported, for example: with TypPortu 0 test mode is then tried, with another
  // value it is not.
  if (core::Settings.ParPrenos.TypPortu == 0) return true;
  return failure == TfKalibVF::TEnterFailure::ServiceRefused;
}

}  // namespace

void StartRfCalibration() {
  TfKalibVF &w = KalibVF();
  const int mode = core::Settings.kKalibraceVF;
  if (mode == 0) {
    w.RunTestModeCalibration();
    return;
  }
  if (mode != 1 && mode != 2) return;
  auto &ds = State();
  do {
    w.opakovat = false;
    if (w.RunMessageCalibration()) {
      // From state 40 Step sends the leave message. Without Next station this function returns at
      // once and the leaving goes on in later steps.
      ds.RfCalibrationState = 40;
      // The next station's round waits until this one has left calibration.
      if (w.opakovat)
        while (ds.RfCalibrationState != 0 && qlink::fKomun) pump();
    } else if (mode == 2 && fallBackToTestMode(w.EnterFailure())) {
      // That method handles Next station in its own loop and returns with opakovat false, so the
      // loop here ends as well.
      w.RunTestModeCalibration();
    }
  } while (w.opakovat);
}

// State 0 is tested first, so an idle step does not create the window. The buttons are synced
// after the step, so a store that has just ended frees them in the same call.
void StepRfCalibration() {
  if (State().RfCalibrationState == 0) return;
  KalibVF().Step();
  KalibVF().SyncButtons();
}

void HandleCalibrationSamples() {
  if (!qlink::State().LevelStreamActive) return;
  KalibVF().HandleSamples();
}

// The waiting loops depend on these hooks: a state set to 1 or 40 moves on only when Step is
// called.
void InstallRfCalibration() {
  qlink::ReceiveParserHooks.StepRfCalibration = &StepRfCalibration;
  qlink::ReceiveParserHooks.HandleCalibrationSamples = &HandleCalibrationSamples;
}

}  // namespace diag
