/*
 * Runs a radio link test between the station selected when the window is built and a second one,
 * one step per timer tick. Stav holds the number of the next step: Timer1Timer takes it, sets it
 * to zero and calls runStep, which sets a new number only when the step succeeded, so zero
 * afterwards means finished or failed. If holdsTestConfig_ is still set at that point,
 * restoreAfterTest runs. The steps read their parameters from core::Settings.ParTestRad, so the
 * fields are stored there before a test starts. Closing during a step is put off until it returns.
 */
#include "diag/ui/tftestrad.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <optional>

#include "controls/ui/keychar.h"
#include "controls/ui/spinentry.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/translateform.h"
#include "core/waits.h"
#include "diag/ber.h"
#include "diag/networkaddressing.h"
#include "diag/ui/tfstat.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "params/compare.h"
#include "params/configread.h"
#include "params/configwrite.h"
#include "params/stationimage.h"

namespace diag {

namespace {

using core::Tr;

}  // namespace

TfTestRad::TfTestRad(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fTestRad"));
  setWindowTitle(QStringLiteral("TestRad"));
  // The station under test is fixed here, because the steps move TargetIa between the two stations
  // and could not find the first one again from it.
  VychoziAR = qlink::State().TargetIa;

  auto *test = new QWidget(PageControl);
  test->setObjectName(QStringLiteral("TabTest"));
  auto *tl = new QVBoxLayout(test);
  tl->addWidget(new QLabel(QStringLiteral("Test progress"), test));
  List = core::Named<QListWidget>(test, u"List");
  tl->addWidget(List);
  PageControl->addTab(test, QStringLiteral("Test"));

  auto *setting = new QWidget(PageControl);
  setting->setObjectName(QStringLiteral("TabSetting"));
  auto *sg = new QGridLayout(setting);
  eSouborTest = core::Named<QLineEdit>(setting, u"eSouborTest");
  eSouborPoTestu = core::Named<QLineEdit>(setting, u"eSouborPoTestu");
  for (QLineEdit *e : {eSouborTest, eSouborPoTestu}) controls::KeepToCodePage(e);  // 8-bit settings
  butProTest = core::Named<QPushButton>(setting, u"butProTest");
  butPoTestu = core::Named<QPushButton>(setting, u"butPoTestu");
  butProTest->setText(QStringLiteral("For test"));
  butPoTestu->setText(QStringLiteral("After test"));
  eAdrProtistanice = core::Named<QSpinBox>(setting, u"eAdrProtistanice");
  // The whole quint16 range can be entered here; the narrower limit of the bit error rate request
  // is checked by step 1 of the test.
  eAdrProtistanice->setRange(0, 65535);
  eDelka = core::Named<QSpinBox>(setting, u"eDelka");
  eDelka->setRange(0, 2048);
  ePocTestZprav = core::Named<QSpinBox>(setting, u"ePocTestZprav");
  ePocTestZprav->setRange(0, 65535);
  for (QSpinBox *e : {eAdrProtistanice, eDelka, ePocTestZprav}) controls::KeepTypedText(e);
  for (QLineEdit *e : {eSouborTest, eSouborPoTestu})
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(40, u'x')));
  sg->addWidget(new QLabel(QStringLiteral("Test configuration file"), setting), 0, 0);
  sg->addWidget(eSouborTest, 0, 1);
  sg->addWidget(butProTest, 0, 2);
  sg->addWidget(new QLabel(QStringLiteral("COnfiguration file after test"), setting), 1, 0);
  sg->addWidget(eSouborPoTestu, 1, 1);
  sg->addWidget(butPoTestu, 1, 2);
  sg->addWidget(new QLabel(QStringLiteral("2nd station interface address"), setting), 2, 0);
  sg->addWidget(eAdrProtistanice, 2, 1, Qt::AlignLeft);
  sg->addWidget(new QLabel(QStringLiteral("Test length message"), setting), 3, 0);
  sg->addWidget(eDelka, 3, 1, Qt::AlignLeft);
  sg->addWidget(new QLabel(QStringLiteral("Number of test messages"), setting), 4, 0);
  sg->addWidget(ePocTestZprav, 4, 1, Qt::AlignLeft);
  sg->setRowStretch(5, 1);
  PageControl->addTab(setting, QStringLiteral("Setting"));

  auto *protocol = new QWidget(PageControl);
  protocol->setObjectName(QStringLiteral("TabProtocol"));
  auto *pl = new QVBoxLayout(protocol);
  Prot = core::Named<QListWidget>(protocol, u"Prot");
  pl->addWidget(Prot);
  PageControl->addTab(protocol, QStringLiteral("Protocol"));

  panel_ = new QLabel(StatusBar);
  panel_->setMinimumWidth(50);
  // The label has to fill its own background, or the green that step 11 puts in its palette would
  // not be painted.
  panel_->setAutoFillBackground(true);
  StatusBar->addWidget(panel_);
  StatusBar->setSizeGripEnabled(false);
  butStart->setText(QStringLiteral("Sta&rt"));
  butUlozProt->setText(QStringLiteral("Save file"));
  butKonec->setText(QStringLiteral("Quit"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(butStart);
  buttons->addWidget(butUlozProt);
  buttons->addStretch();
  buttons->addWidget(butKonec);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar);

  connect(butStart, &QPushButton::clicked, this, &TfTestRad::butStartClick);
  connect(butUlozProt, &QPushButton::clicked, this, &TfTestRad::saveProtocolFile);
  // Stop ends the ping loop and StopRequest the wait of a running request; reject then leads to
  // done, which decides whether the window can close now or only after the step.
  connect(butKonec, &QPushButton::clicked, this, [this] {
    Stop = true;
    core::StopRequest = true;
    reject();
  });
  connect(butProTest, &QPushButton::clicked, this, [this] { chooseFile(eSouborTest); });
  connect(butPoTestu, &QPushButton::clicked, this, [this] { chooseFile(eSouborPoTestu); });

  // A child of this window for its lifetime, but with the Window flag a window of its own. It is
  // built once and serves all four counter readings, and as a separate form it needs its own
  // translation.
  fStat = new TfStat(this);
  fStat->setWindowFlag(Qt::Window);
  core::TranslateForm(fStat);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TfTestRad::Timer1Timer);
  // The timer runs as long as the window exists; a tick with Stav at zero returns without doing
  // anything.
  Timer1->start();
  core::FormBuilt(this);  // the file names and values below are the user's
  loadSettings();
  core::NoDefaultButton(this);
}

TfTestRad::~TfTestRad() = default;

// Fills the fields from the settings, both when the window is shown and each time it becomes
// active.
void TfTestRad::loadSettings() {
  const auto &p = core::Settings.ParTestRad;
  eSouborTest->setText(p.cSouborTest);
  eSouborPoTestu->setText(p.cSouborPoTestu);
  // A number typed but not yet of its range (Start's refusal took the
  // activation to say so) stays as typed, and is not stored below.
  const auto load = [](QSpinBox *e, int v) {
    if (!controls::HoldsTypedNonNumber(e)) e->setValue(v);
  };
  load(eAdrProtistanice, p.cAdrProtistanice);
  load(eDelka, p.cDelka);
  load(ePocTestZprav, p.cPocTestZprav);
}

// The counterpart of loadSettings. The cast to quint16 loses nothing, since the spin boxes end at
// 65535 or below, and a field holding text that is no number leaves the stored value as it was.
void TfTestRad::storeSettings() {
  auto &p = core::Settings.ParTestRad;
  p.cSouborTest = eSouborTest->text();
  p.cSouborPoTestu = eSouborPoTestu->text();
  const auto store = [](const QSpinBox *e, quint16 &v) {
    if (!controls::HoldsTypedNonNumber(e)) v = quint16(e->value());
  };
  store(eAdrProtistanice, p.cAdrProtistanice);
  store(eDelka, p.cDelka);
  store(ePocTestZprav, p.cPocTestZprav);
}

void TfTestRad::showEvent(QShowEvent *event) {
  loadSettings();
  QDialog::showEvent(event);
}

// The settings are the common copy: the fields are stored when the window loses the activation and
// loaded again when it gets it back.
void TfTestRad::changeEvent(QEvent *event) {
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow())
      loadSettings();
    else
      storeSettings();
  }
  QDialog::changeEvent(event);
}

// Every way of closing ends here. During a step or a restore it only notes the result code, and
// Timer1Timer calls it again after the step; otherwise it first writes back the configuration for
// after the test if the station may still hold the test one.
void TfTestRad::done(int r) {
  storeSettings();
  Stop = true;
  if (inStep_ || restoring_) {
    // A step's wait ends on Stop/StopRequest, a restore runs to its end; the
    // window closes after them.
    if (inStep_) core::StopRequest = true;
    closing_ = true;
    closeResult_ = r;
    return;
  }
  closing_ = false;
  // No step may start any more, as the restore below can let timer ticks through.
  Stav = 0;
  if (holdsTestConfig_) restoreAfterTest(true);
  QDialog::done(r);
}

void TfTestRad::progress(const QString &line) {
  List->addItem(line);
  List->scrollToBottom();
}

void TfTestRad::butStartClick() {
  // A test that runs keeps its state and its results: Start waits for its end.
  if (testRunning()) return;
  if (!controls::SpinEditsTaken({{eAdrProtistanice, core::Tr("2nd station interface address")},
                                 {eDelka, core::Tr("Test length message")},
                                 {ePocTestZprav, core::Tr("Number of test messages")}}))
    return;
  startHadFocus_ = focusWidget() == butStart;
  if (startHadFocus_) setFocus(Qt::OtherFocusReason);
  butStart->setEnabled(false);
  // The steps read the settings and not the fields, so the values just accepted must be there
  // before the first step.
  storeSettings();
  // Only requests the first step; the next timer tick runs it.
  Stav = 1;
  Stop = false;
  List->clear();
  Prot->clear();
  // Takes away the green left by an earlier test that ended well.
  panel_->setPalette(palette());
  panel_->clear();
  Counters = {};
  core::StopRequest = false;
}

// Loads a configuration file for the write that follows. On failure the reason goes to the
// progress list, and an empty error text adds no line.
bool TfTestRad::loadFile(const QString &name) {
  QString error;
  if (LoadTestConfigFile(name, error)) return true;
  if (!error.isEmpty()) progress(error);
  return false;
}

// Writes the loaded configuration to the station under test, whichever station the step before had
// selected. The return value tells whether the write succeeded, while sent tells whether the
// station may have been changed: it is false only for the two module refusals, so a write that
// failed in any other way counts as sent.
bool TfTestRad::writeConfig(bool *sent) {
  qlink::State().TargetIa = VychoziAR;
  quint16 result = 0;
  const int written = params::WriteConfigToStation(0, false, true, result, false, nullptr);
  if (sent) *sent = written != params::WriteModuleRefused && written != params::WriteModuleChangeNotAllowed;
  if (written != params::WriteOk) {
    progress(Tr("Error saving station configuration."));
    return false;
  }
  progress(Tr("Configuration saved to station."));
  return true;
}

// Returns false only when the request itself failed, which ends the test. An answer without a
// valid rate returns true: its text goes into the result and the test carries on.
bool TfTestRad::measureBer(quint16 from, quint16 to, QString &result) {
  TBerResult r;
  if (RequestBer(from, to, r) != 0) {
    result = Tr("Comm. error");
    progress(result);
    return false;
  }
  if (!r.Valid) {
    result = Tr("Invalid data");
    progress(result);
    return true;
  }
  const QString errors = Tr("Nr of err. :") + u' ' + QString::number(r.Errors);
  const QString rate = Tr("Ber              :") + r.Ber;
  progress(errors);
  progress(rate);
  result = errors + u' ' + rate;
  return true;
}

// Leaves TargetIa on the station it read, so later steps select their own station again.
bool TfTestRad::readCounters(quint16 ia, TLinkCounters &c) {
  qlink::State().TargetIa = ia;
  // The statistics file names the station whose counters these are.
  const bool second = ia != VychoziAR;
  fStat->StationIa = second ? std::optional<quint16>(ia) : std::nullopt;
  progress(Tr("Waiting for statistics from ") + QString::number(ia));
  std::optional<TNetworkAddressing> byIa;  // by its IA, as its BER request
  // The object lives to the end of the function and so spans the statistics request below; for the
  // station under test it is not created.
  if (second) byIa.emplace();
  if (!fStat->ZjistiStat(0) || !CountersFromStatistics(fStat->DataStat, c)) return false;
  progress(QStringLiteral("%1 %2 %3").arg(c.Sent).arg(c.NotSent).arg(c.Repeated));
  return true;
}

// Pings the second station the set number of times or until Stop. The loop tests its condition at
// the end, so a count of 0 still sends one ping. The result is that of the last ping: with a count
// of 3 and only the third answered it returns true. TargetIa is put back afterwards.
bool TfTestRad::pingTest() {
  auto &st = qlink::State();
  const quint16 saved = st.TargetIa;
  st.TargetIa = core::Settings.ParTestRad.cAdrProtistanice;
  const TNetworkAddressing byIa;
  int count = 0;
  bool answered = false;
  do {
    progress(Tr("Testing PING sent to IA=") + QString::number(st.TargetIa) + QStringLiteral(".."));
    ++count;
    answered = PingOnce(Stop);
    progress(answered ? Tr("PING ok") : Tr("No answer to PING"));
  } while (count < core::Settings.ParTestRad.cPocTestZprav && !Stop);
  st.TargetIa = saved;
  return answered;
}

// Drives the test. A step can take longer than the timer interval, and inStep_ keeps a tick that
// arrives meanwhile from starting another one.
void TfTestRad::Timer1Timer() {
  if (inStep_) {
    // Every request of a step clears the stop request as it starts: while
    // the window waits to close, each one is cut short again.
    if (closing_) core::StopRequest = true;
    return;
  }
  const quint8 step = Stav;
  if (step == 0 || restoring_) return;
  // Cleared before the step runs, so that a step which just returns ends the test; only success
  // sets the next number.
  Stav = 0;
  inStep_ = true;
  runStep(step);
  inStep_ = false;
  // Once the test configuration is being written, a failed step must not
  // leave the station so (it may not be reachable with it). Leaving
  // restores it too.
  if (!closing_ && Stav == 0 && holdsTestConfig_) restoreAfterTest(false);
  butStart->setEnabled(!testRunning());
  if (startHadFocus_ && butStart->isEnabled()) {
    startHadFocus_ = false;
    // The focus goes back to Start only if the window itself still holds it; a user who moved it
    // elsewhere meanwhile keeps it there.
    if (focusWidget() == this) butStart->setFocus(Qt::OtherFocusReason);
  }
  // inStep_ is false by now, so this call goes through to the real close.
  if (closing_) done(closeResult_);
}

void TfTestRad::restoreAfterTest(bool leaving) {
  restoring_ = true;
  // Cleared before the write, so that neither done nor a later tick starts a second restore, even
  // if this one fails.
  holdsTestConfig_ = false;
  // Quit set StopRequest to cut the step's wait short; the restore's own
  // requests must run.
  core::StopRequest = false;
  progress(leaving ? Tr("Test ended, restoring the configuration after test...")
                   : Tr("Test failed, restoring the configuration after test..."));
  // Nothing is written when the file can not be loaded; both cases count as not restored in the
  // log and in the message below.
  const bool ok = loadFile(core::Settings.ParTestRad.cSouborPoTestu) && writeConfig();
  const QString ia = QString::number(VychoziAR);
  qlink::WriteLog((leaving ? Tr("Radio link test ended early") : Tr("Radio link test failed")) +
                  (ok ? Tr("; configuration after test restored in IA ")
                      : Tr("; configuration after test NOT restored in IA ")) +
                  ia);
  if (!ok) {
    const QString text = Tr("The station (IA ") + ia + Tr(") still holds the test configuration.");
    progress(text);
    core::ShowError(text);
  } else if (leaving) {
    core::ShowInfo(Tr("Radio link test ended; the configuration after test was written to the station."));
  }
  restoring_ = false;
}

// Carries out one step and sets Stav to the following one on success. Returning without setting it
// ends the test. Steps 5 and 6 read the counters before the pings of step 7, steps 8 and 9 the
// same counters after them.
void TfTestRad::runStep(quint8 step) {
  const quint16 second = core::Settings.ParTestRad.cAdrProtistanice;
  auto &st = qlink::State();
  switch (step) {
    case 1:
      // The bit error rate request names its receiver by one byte.
      if (VychoziAR > BerMaxIa || second > BerMaxIa) {
        progress(Tr("Bit error rate can be measured only towards IA 1 to 255."));
        return;
      }
      progress(Tr("Setting default configuration..."));
      st.TargetIa = VychoziAR;
      if (!params::ReadConfigFromStation(quint8(core::Settings.DruhAdresovani), true, nullptr)) {
        progress(Tr("Can not read station configuration."));
        return;
      }
      // ModuleTypeIdByte counts bytes from one and the block is indexed from zero, hence the minus
      // one.
      params::ReadModuleId = params::BasicConfigBlock[params::ModuleTypeIdByte - 1];
      if (loadFile(core::Settings.ParTestRad.cSouborTest)) Stav = 2;
      return;
    case 2: {
      // A failed write may already have changed part of the station; one
      // refused for its module sent nothing, and the station is as it was.
      bool sent = true;
      const bool ok = writeConfig(&sent);
      // Set even when the write failed: with sent true and ok false the step returns with Stav at
      // zero, and the timer tick then restores the station.
      holdsTestConfig_ = sent;
      if (!ok) return;
      progress(Tr("Delay before measuring..."));
      // The delay is made by the timer itself: the next tick comes after 3 seconds, with the
      // window still usable, and step 3 sets the interval back to 100 ms.
      Timer1->setInterval(3000);
      Stav = 3;
      return;
    }
    case 3:
      Timer1->setInterval(100);
      progress(Tr("Measuring bit error rate from ") + QString::number(VychoziAR) + Tr(" to ") +
               QString::number(second));
      if (measureBer(VychoziAR, second, Counters.Ber1)) Stav = 4;
      return;
    case 4:
      progress(Tr("Measuring bit error rate from ") + QString::number(second) + Tr(" to ") +
               QString::number(VychoziAR));
      if (measureBer(second, VychoziAR, Counters.Ber2)) Stav = 5;
      return;
    case 5:
    case 8:
      // Step 5 fills entry 0 and goes on to 6, step 8 fills entry 1 and goes on to 9.
      if (readCounters(VychoziAR, Counters.Tested[step == 5 ? 0 : 1])) Stav = step + 1;
      return;
    case 6:
    case 9:
      if (readCounters(second, Counters.Second[step == 6 ? 0 : 1])) Stav = step + 1;
      return;
    case 7:
      st.TargetIa = second;
      if (pingTest()) Stav = 8;
      return;
    case 10:
      if (loadFile(core::Settings.ParTestRad.cSouborPoTestu)) Stav = 11;
      return;
    case 11: {
      st.TargetIa = VychoziAR;
      progress(QString::fromUtf8("Prob\u00edh\u00e1 nastaven\u00ed na c\u00edlov\u00e9 parametry..."));
      if (!writeConfig()) return;
      // Must be cleared before the step returns: Stav stays zero at the end of a good test too,
      // and with the flag set the tick would take it for a failure and restore.
      holdsTestConfig_ = false;
      QPalette p = panel_->palette();
      p.setColor(QPalette::Window, Qt::green);
      panel_->setPalette(p);
      panel_->setText(Tr("End of test"));
      Counters.Serial = params::GetImageSerialNumber();
      Counters.DateTime = core::DateTimeText(QDateTime::currentDateTime());
      Prot->clear();
      Prot->addItems(BuildProtocol(Counters));
      core::PlaySoundEnd();
      return;
    }
    default:
      return;
  }
}

// The name is taken over only after the file passed the examination; a refused file leaves the
// field as it was. It is stored at once because the steps read the settings.
void TfTestRad::chooseFile(QLineEdit *edit) {
  core::FileRequest req;
  req.mode = core::FileRequest::Open;
  req.folder = core::NormalizeDir(core::Settings.Adresare.Param);
  req.filter = QStringLiteral("*.rf (*.rf)");
  const QString name = core::KeptFileDialog(req);
  if (name.isEmpty()) return;
  QString error;
  if (!ExamineTestConfigFile(name, error)) {
    core::ShowError(error);
    return;
  }
  edit->setText(name);
  storeSettings();
}

void TfTestRad::saveProtocolFile() {
  core::FileRequest req;
  req.mode = core::FileRequest::Save;
  req.folder = core::NormalizeDir(core::Settings.Adresare.Sestavy);
  req.callerAsksOverwrite = true;
  req.filter = QStringLiteral("*.* (*)");
  const QString name = core::FileDialog(req);
  if (name.isEmpty()) return;
  // The dialog was told to leave the overwrite question to its caller, so it is asked here, before
  // the opening below truncates the file.
  if (QFileInfo::exists(name) && !core::AskYesNo(Tr("File ") + name + Tr(" exist, overwrite?"))) return;
  QFile f(name);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    core::ShowError(Tr("File ") + name + Tr(" can not be created.") + u' ' + f.errorString());
    return;
  }
  QByteArray out;
  // One line per list entry, in code page 1250 with CR LF line ends; an empty protocol gives an
  // empty file.
  for (int i = 0; i < Prot->count(); ++i) out += core::ToCp1250(Prot->item(i)->text()) + "\r\n";
  f.write(out);
}

// The form takes the station under test from TargetIa as it is constructed, so the station must be
// selected before this call.
void ShowRadioLinkTest() {
  TfTestRad form(core::DialogOwner());
  core::RunForm(form);
}

}  // namespace diag
