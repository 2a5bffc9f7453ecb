/*
 * Reads the inputs of a station's module and writes its outputs, once or in a repeating cycle. The
 * Read and Write buttons lead to start(), which either runs one exchange on the spot or arms
 * Timer1, whose ticks then drive ObsluhaPerCIO through the states in StavCio: 1, 2, 3 for reading,
 * 5, 6, 7 for writing, and 10 to clear the bar after a single exchange. Answers arrive in the link
 * state's shared ReplyBuffer; NastavDataCio moves them into DataCIO and the widgets. A write is
 * built from DataCIO and the output boxes, so a successful read has to come first.
 */
#include "diag/ui/tfcio.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <optional>

#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/tfnastav.h"
#include "core/ui/waitfocus.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/requestengine.h"

namespace diag {

namespace {

// The radio group keeps its last choice from one opening to the next.
int LastAction = 0;

// Indexed by output number, the same index that ComboBox and CioOutputIndex use, so reordering the
// captions alone would label the wrong output.
const char16_t *const kOutputNames[CioOutputCount] = {u"OUT1", u"OUT2",  u"OUT3",   u"OUT4",
                                                      u"OUT5", u"PWSAV", u"Battery"};
const char16_t *const kInputNames[CioInputCount] = {u"UNI1", u"UNI2", u"UNI3", u"UNI4",
                                                    u"UNI5", u"12V",  u"230V", u"TEMP"};
// Object names of the raw and converted fields, in the order of TCioInput: NastavDataCio casts the
// same index to that type.
const char16_t *const kRawNames[CioInputCount] = {u"eUni1S", u"eUni2S", u"eUni3S", u"eUni4S",
                                                  u"eUni5S", u"e12VS",  u"e230Vs", u"eTEMPs"};
const char16_t *const kValueNames[CioInputCount] = {u"eUNI1v", u"eUNI2v", u"eUNI3v", u"eUNI4v",
                                                    u"eUNI5v", u"e12Vv",  u"e230Vv", u"eTEMPv"};

using core::S;
using core::Tr;

}  // namespace

TfCio::TfCio(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fCio"));
  setWindowTitle(QStringLiteral("CIO operation"));

  auto *write = new QGroupBox(QStringLiteral("Write"), this);
  auto *wg = new QGridLayout(write);
  for (int o = 0; o < CioOutputCount; ++o) {
    ComboBox[o] = core::Named<QComboBox>(write, QStringLiteral("ComboBox") + QString::number(o + 1));
    // The position in the list is the value passed on to BuildCioWrite: 0 for "0", 1 for "1" and 2
    // for "-". CioOutputIndex answers in the same terms, so the order is fixed.
    ComboBox[o]->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("-")});
    wg->addWidget(new QLabel(S(kOutputNames[o]), write), o, 0);
    wg->addWidget(ComboBox[o], o, 1);
  }
  // The empty row below the outputs takes the spare height and keeps the rows together at the top.
  wg->setRowStretch(CioOutputCount, 1);

  auto *read = new QGroupBox(QStringLiteral("Read"), this);
  auto *rg = new QGridLayout(read);
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::Monospace);
  const int width = QFontMetrics(fixed).horizontalAdvance(QStringLiteral("-000.0 \u00B0C")) + 12;
  for (int i = 0; i < CioInputCount; ++i) {
    eRaw[i] = core::Named<QLineEdit>(read, kRawNames[i]);
    eValue[i] = core::Named<QLineEdit>(read, kValueNames[i]);
    for (QLineEdit *e : {eRaw[i], eValue[i]}) {
      e->setReadOnly(true);
      e->setFont(fixed);
      e->setAlignment(Qt::AlignRight);
      e->setMinimumWidth(width);
    }
    rg->addWidget(new QLabel(S(kInputNames[i]), read), i, 0);
    rg->addWidget(eRaw[i], i, 1);
    rg->addWidget(eValue[i], i, 2);
  }

  // Item 0 must stay the single-shot choice, because start() tests for index 0 and treats every
  // other index as periodic.
  Akce = new core::TRadioGroup(QStringLiteral("Akce"), QStringLiteral("Action"),
                               {QStringLiteral("Single-shot"), QStringLiteral("Auto")}, this);
  Akce->setItemIndex(LastAction);
  butCteni->setText(QStringLiteral("R&ead"));
  butZapis->setText(QStringLiteral("&Write"));
  butStop->setText(QStringLiteral("&Stop"));
  butKonec->setText(QStringLiteral("&Quit"));
  LInfo->setText(QStringLiteral("Periodic read in progress..."));
  ProgBar_cteni->setOrientation(Qt::Vertical);
  ProgBar_cteni->setRange(0, 100);
  ProgBar_cteni->setValue(0);
  ProgBar_cteni->setTextVisible(false);

  auto *side = new QVBoxLayout;
  side->addWidget(Akce);
  side->addWidget(butCteni);
  side->addWidget(butZapis);
  side->addWidget(butStop);
  side->addStretch();
  side->addWidget(butKonec);
  auto *top = new QHBoxLayout;
  top->addWidget(write);
  top->addWidget(read);
  top->addWidget(ProgBar_cteni);
  top->addLayout(side);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(LInfo);

  connect(butCteni, &QPushButton::clicked, this, [this] { start(false); });
  connect(butZapis, &QPushButton::clicked, this, [this] { start(true); });
  connect(butStop, &QPushButton::clicked, this, &TfCio::butStopClick);
  connect(butKonec, &QPushButton::clicked, this, &QDialog::reject);
  connect(Timer1, &QTimer::timeout, this, &TfCio::ObsluhaPerCIO);
  core::NoDefaultButton(this);
}

TfCio::~TfCio() = default;

void TfCio::setProgress(int value) { ProgBar_cteni->setValue(value); }

// Sends a one-byte request; the command sits at index 1 and index 0 is not counted in the length.
// On success the answer is only left in ReplyBuffer, and the caller has to call NastavDataCio to
// show it.
bool TfCio::ZjistiStavCio() {
  core::WindowWait wait(this);
  core::Pole2048 data{};
  data[1] = CioRead;
  const quint8 result = qlink::SendRequest(true, quint8(core::Settings.DruhAdresovani),
                                           qlink::State().TargetIa, data, 1, CioControl);
  if (result != 0) return false;
  core::PlaySoundAnswer();
  return true;
}

// Combines the box positions with the module state last read into DataCIO. Unlike ZjistiStavCio it
// shows the answer itself when the write succeeds.
bool TfCio::ProvedZapisDoCIO() {
  std::array<int, CioOutputCount> lists{};
  for (int o = 0; o < CioOutputCount; ++o) lists[size_t(o)] = ComboBox[o]->currentIndex();
  core::Pole2048 data{};
  const int length = BuildCioWrite(DataCIO, lists, data);
  core::WindowWait wait(this);
  const quint8 result = qlink::SendRequest(false, quint8(core::Settings.DruhAdresovani),
                                           qlink::State().TargetIa, data, quint16(length), CioControl);
  // Without evaluation the link hands back answer byte 5, which is one of
  // the module's own kept bytes, not a status: the answer itself tells.
  if (result == qlink::NoReply || qlink::State().ReplyBuffer[1] != CioWrite) return false;
  NastavDataCio();
  core::PlaySoundAnswer();
  return true;
}

void TfCio::NastavDataCio() {
  const auto &st = qlink::State();
  // The reported length is capped at the buffer size, so a longer answer cannot lead the decoder
  // past its end.
  TakeCioAnswer(st.ReplyBuffer.data(), qMin<int>(st.ReplyLength, qlink::ReplyBufferSize), DataCIO);
  for (int i = 0; i < CioInputCount; ++i) {
    eRaw[i]->setText(CioRawText(DataCIO, TCioInput(i)));
    eValue[i]->setText(CioValueText(DataCIO, TCioInput(i)));
  }
  // The boxes follow the state taken from the answer, which replaces a choice made there but not
  // yet written.
  for (int o = 0; o < CioOutputCount; ++o) ComboBox[o]->setCurrentIndex(CioOutputIndex(DataCIO, o));
}

void TfCio::start(bool write) {
  if (Akce->ItemIndex() == 0) {
    setProgress(50);
    // Nothing else is asked while the request waits.
    const auto usable = [this](bool on) {
      Akce->setEnabled(on);
      butCteni->setEnabled(on);
      butZapis->setEnabled(on);
    };
    // The focus stays off Quit meanwhile, and no button is the default:
    // the disabled button would hand them on, and Enter would then quit
    // the window under the request.
    std::optional<core::FocusDuringWait> focus;
    // The guard is set up before the three widgets are disabled, since disabling the focused one
    // is what moves the focus.
    focus.emplace(this, std::initializer_list<QWidget *>{butCteni, butZapis, Akce});
    usable(false);
    const bool ok = write ? ProvedZapisDoCIO() : ZjistiStavCio();
    usable(true);
    // Released only after the widgets are enabled again, when they can hold the focus.
    focus.reset();
    // A write has already shown its answer in ProvedZapisDoCIO, so only a read is left to show.
    if (ok && !write) NastavDataCio();
    if (!ok) {
      setProgress(0);
      return;
    }
    setProgress(100);
    // State 10 makes the first tick, 200 ms later, empty the bar and stop the timer, so the full
    // bar stays visible briefly.
    StavCio = 10;
    Timer1->start(200);
    return;
  }
  LInfo->setText(write ? Tr(u"Periodic write in progress...") : Tr(u"Periodic read in progress..."));
  Akce->setEnabled(false);
  butCteni->setEnabled(false);
  butZapis->setEnabled(false);
  butStop->setEnabled(true);
  // Only the starting state is set here; the first request goes out on the first tick, 55 ms
  // later.
  StavCio = write ? 5 : 1;
  Timer1->start(55);
}

// One step per tick: send (1 or 5), check the answer (2 or 6), pause (3 or 7), then send again.
// State 0 matches no case, so a late tick after a stop does nothing.
void TfCio::ObsluhaPerCIO() {
  auto &st = qlink::State();
  switch (StavCio) {
    case 1:
    case 5: {
      const bool write = StavCio == 5;
      CitacCio = 0;
      // The next state recognises its answer by this byte; a command code left from the previous
      // round would pass for a new answer.
      st.ReplyBuffer[1] = 0;
      // The state moves on before the request, so a tick arriving during it cannot send a second
      // one, and a stop that sets 0 meanwhile is not overwritten.
      StavCio = write ? 6 : 2;
      setProgress(50);
      st.PasswordRequestDone = false;
      if (write)
        ProvedZapisDoCIO();
      else
        ZjistiStavCio();
      break;
    }
    case 2:
    case 6: {
      if (!st.PasswordRequestDone) break;
      const quint8 expected = StavCio == 6 ? CioWrite : CioRead;
      // An answer with another code leaves the old values on show, and the cycle still goes on to
      // its pause and the next attempt.
      if (st.ReplyBuffer[1] == expected) {
        NastavDataCio();
        CitacCio = 0;
        setProgress(100);
      }
      StavCio = StavCio == 6 ? 7 : 3;
      break;
    }
    case 3:
    case 7: {
      bool barOff = false;
      // The pause setting is asked for again on each tick rather than kept from the start of the
      // pause.
      const bool over = CioPauseTick(CitacCio, CioPauseSetting(), barOff);
      if (barOff) setProgress(0);
      if (over) StavCio = StavCio == 7 ? 5 : 1;
      break;
    }
    case 10:
      setProgress(0);
      Timer1->stop();
      StavCio = 0;
      break;
    default:
      break;
  }
}

// Ends a periodic run: the timer and state stop the cycle here, while StopRequest is a
// program-wide flag outside this window.
void TfCio::butStopClick() {
  LInfo->clear();
  Timer1->stop();
  core::StopRequest = true;
  StavCio = 0;
  butCteni->setEnabled(true);
  butZapis->setEnabled(true);
  butStop->setEnabled(false);
  setProgress(0);
  Akce->setEnabled(true);
}

void TfCio::KomunikaceCIO() {
  if (core::Settings.ParPrenos.TypPortu == 0 && !CheckCioPort()) return;
  // The station asked, not one chosen on the map while its answer came.
  const int row = core::CurrentNetworkView().StationComboItemIndex() + 1;
  // This read fills DataCIO before the window opens, giving the first write a real module state to
  // build on.
  if (!ZjistiStavCio()) return;
  LInfo->clear();
  NastavDataCio();
  butCteni->setEnabled(true);
  butZapis->setEnabled(true);
  butKonec->setEnabled(true);
  butStop->setEnabled(false);
  setWindowTitle(Tr(u"Station CIO control") + u':' + core::GetStationName(row).trimmed() +
                 QStringLiteral(" (") + core::GetStationShortcut(row).trimmed() + u')');
  Akce->setEnabled(true);
  core::RunForm(*this);
  StavCio = 0;
}

void TfCio::done(int r) {
  Timer1->stop();
  StavCio = 0;
  // A group with nothing chosen reports a negative index, which is stored as 0 so that the next
  // window opens on single-shot.
  LastAction = qMax(0, Akce->ItemIndex());
  QDialog::done(r);
}

void KomunikaceCIO() {
  TfCio form(core::DialogOwner());
  core::FormBuilt(&form);
  form.KomunikaceCIO();
}

}  // namespace diag
