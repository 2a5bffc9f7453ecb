/*
 * Asks one station's radio module for its diagnostic values, then shows and logs them without
 * blocking the program while it waits. A 10 ms timer steps Stav: 1 sends the first request and 2
 * waits for its answer with the window still hidden; 3 and 4 do the same for "Repeat" in the open
 * window; 0 is idle. The window opens only after a good first answer, and a first request that
 * fails or is ended by the user deletes the form. ShowRadioModuleDiagnostic fixes the target and
 * station texts beforehand, and release() ends the form's life, so a pointer to it must not be
 * kept beyond that.
 */
#include "diag/ui/tfdiagmodul.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

#include "core/conversions.h"
#include "core/converterror.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/requestengine.h"

namespace diag {

namespace {

using core::S;
using core::Tr;

// Object names of the caption and the field, then the visible caption and the unit.
struct TRow {
  const char16_t *label, *edit, *caption, *unit;
};
// The order is that of the decoded texts: text i of DecodeModuleDiagnostic goes into the field of
// row i.
const TRow kRows[ModuleDiagFields] = {
    {u"cSW", u"eSW", u"Software", u""},
    {u"cRSSI", u"eRSSI", u"Receiver signal strength indicator", u"dbm"},
    {u"cNapetiRX", u"eNapetiRX", u"Power voltage at RX", u"V"},
    {u"cProudRX", u"eProudRX", u"Power current at RX", u"A"},
    {u"cTeplota", u"eTeplota", u"Radio module temperature", u"  \u00B0  C"},
    {u"cVykon", u"eVykon", u"TX RF power", u"W"},
    {u"cNapetiTX", u"eNapetiTX", u"Power voltage at TX", u"V"},
    {u"cProudTX", u"eProudTX", u"Power current at TX", u"A"},
    {u"cPSV", u"ePSV", u"Standing wave ratio", u""},
    {u"cErr", u"eErr", u"Errors", u""},
};

// The window that waits or is open: a second use of the menu item makes no
// second one, which would take the same answer and log it once more.
QPointer<TfDiagModul> currentDiagModul;

}  // namespace

TfDiagModul::TfDiagModul(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fDiagModul"));
  setWindowTitle(QStringLiteral("radio module diagnostic"));
  auto *grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Station name"), this), 0, 0);
  eHlavniNazev->setReadOnly(true);
  eHlavniNazev->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(eHlavniNazev, 0, 1, 1, 2);
  for (int i = 0; i < ModuleDiagFields; ++i) {
    const TRow &r = kRows[i];
    labels_[size_t(i)] = core::Named<QLabel>(this, r.label);
    labels_[size_t(i)]->setText(S(r.caption));
    edits_[size_t(i)] = core::Named<QLineEdit>(this, r.edit);
    edits_[size_t(i)]->setReadOnly(true);
    edits_[size_t(i)]->setFocusPolicy(Qt::NoFocus);
    edits_[size_t(i)]->setAlignment(Qt::AlignRight);
    // Wide enough for a sample such as "-120.00" in the font in use, plus 16 pixels for the frame
    // and margins.
    edits_[size_t(i)]->setMinimumWidth(
        edits_[size_t(i)]->fontMetrics().horizontalAdvance(QStringLiteral("-120.00")) + 16);
    grid->addWidget(labels_[size_t(i)], i + 1, 0);
    grid->addWidget(edits_[size_t(i)], i + 1, 1);
    grid->addWidget(new QLabel(S(r.unit), this), i + 1, 2);
  }
  Button2->setText(QStringLiteral("&Quit"));
  butOpakovat->setText(QStringLiteral("Repeat"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butOpakovat);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // A repeat asked while one waits would send a second request.
  connect(butOpakovat, &QPushButton::clicked, this, [this] {
    // The click only sets the state; the request itself goes out on the next timer tick.
    if (Stav == 0) Stav = 3;
  });
  Timer1->setInterval(10);
  connect(Timer1, &QTimer::timeout, this, &TfDiagModul::Timer1Timer);
  // Runs before the window is visible, because the first request and its wait happen while it is
  // still hidden.
  Timer1->start();
}

TfDiagModul::~TfDiagModul() = default;

// "Repeat" has the focus whenever the window comes up, so Enter reads again.
void TfDiagModul::showEvent(QShowEvent *event) {
  butOpakovat->setFocus();
  QDialog::showEvent(event);
}

void TfDiagModul::changeEvent(QEvent *event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) butOpakovat->setFocus();
  QDialog::changeEvent(event);
}

// Common end of a wait, whatever its outcome. The state goes to 0 first, so that later ticks do
// not handle the same wait again; the button is enabled before the focus guard goes, so that it
// can take the focus. After a first request the two guards are empty and resetting them does
// nothing.
void TfDiagModul::endWait() {
  Stav = 0;
  core::HideWait();
  repeatWait_.reset();
  butOpakovat->setEnabled(true);
  repeatFocus_.reset();
}

void TfDiagModul::release() {
  Timer1->stop();
  Stav = 0;
  repeatWait_.reset();
  repeatFocus_.reset();
  // Cleared at once, since the deletion comes later and a new use of the menu item must not get a
  // form that is about to go.
  if (currentDiagModul == this) currentDiagModul = nullptr;
  // Deferred because this may run inside the handler of the form's own timer, which still needs
  // the object until it returns.
  deleteLater();
}

void TfDiagModul::Timer1Timer() {
  auto &st = qlink::State();
  switch (Stav) {
    case 1:
    case 3: {
      core::Pole2048 data{};
      // The two request bytes start at index 1; a matching answer carries the same pair in Data[0]
      // and Data[1].
      data[1] = 0x01;
      data[2] = 0x2E;
      qlink::SendRequestNoWait(data, 2, TargetIa);
      Stav = Stav == 1 ? 2 : 4;
      TimeCyk0.start();
      // A packet or a user's abort left from earlier would otherwise end this wait on its first
      // tick.
      st.LastQel98Packet.NewPacket = 0;
      core::WaitAborted = false;
      core::WaitEndedByUser = false;
      // A repeat runs while the window is open: its way out ends the wait.
      if (Stav == 4) {
        repeatWait_ = std::make_unique<core::WindowWait>(this);
        // Taken before the button is disabled, while it can still hold the focus.
        repeatFocus_.emplace(this, std::initializer_list<QWidget *>{butOpakovat});
        butOpakovat->setEnabled(false);
      }
      core::ShowWait(Tr(u"Waiting for radio module diagnostic.."));
      break;
    }
    case 2:
    case 4: {
      const bool first = Stav == 2;
      // Esc aborts, Enter ends the wait: the user's end, no "Comm. error.".
      if (core::WaitAborted || core::WaitEndedByUser) {
        core::WaitAborted = false;
        endWait();
        if (first) release();
        return;
      }
      TimeDiff = TimeCyk0.elapsed();
      const qint64 t = core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str());
      // With a time-out of 0 the wait ends on its first tick, as the elapsed time is never below
      // 0.
      if (TimeDiff >= t) {
        // The wait ends before the message appears, so ticks that arrive while it is shown find
        // state 0 and raise no second error.
        endWait();
        core::ShowError(Tr(u"Comm. error."));
        if (first) release();
        return;
      }
      // The gauge shows the time left: with a time-out of 2000 ms and 500 ms gone it stands at 75.
      if (t != 0)
        qlink::ShowGaugeProgress(int(std::nearbyint(qMax(0.0, double(t - TimeDiff) * 100.0 / double(t)))));
      // A reference into the shared link state, not a copy: clearing NewPacket below leaves the
      // data in place for ShowModuleDiagnostic to read.
      const qlink::TLastQel98Packet &p = st.LastQel98Packet;
      if (!p.NewPacket) return;
      if (!ModuleDiagFromTarget(p, TargetIa, core::Settings.DruhAdresovani == 1, StationSerial)) {
        st.LastQel98Packet.NewPacket = 0;  // someone else's: keep waiting
        return;
      }
      // An answer needs more than two bytes, beginning with 0x01 and then 0x2E for values or 0x21
      // for a refusal. Anything else is dropped and the wait goes on until the time-out.
      if (p.Delka <= 2 || p.Data[0] != 0x01 || (p.Data[1] != 0x21 && p.Data[1] != 0x2E)) {
        st.LastQel98Packet.NewPacket = 0;
        return;
      }
      // Taken: a later request waits for an answer of its own.
      st.LastQel98Packet.NewPacket = 0;
      endWait();
      if (p.Data[1] == 0x21) {
        core::ShowError(Tr(u"Unsupported function"));
        if (first) release();
        return;
      }
      ShowModuleDiagnostic();
      // A repeat finds the window open and only refreshes its fields.
      if (first && !isVisible()) {
        // Shown from outside this timer's handler, so the timer keeps
        // running for "Repeat" while the window is open.
        QTimer::singleShot(0, this, [this] {
          core::RunForm(*this);
          // Reached when the window has been closed. A failed repeat does not come here and leaves
          // the window open with its old values.
          release();
        });
      }
      break;
    }
    default:
      break;
  }
}

void TfDiagModul::ShowModuleDiagnostic() {
  eHlavniNazev->setText(StationName);
  const qlink::TLastQel98Packet &p = qlink::State().LastQel98Packet;
  // Answer byte k is packet byte k - 1.
  std::array<quint8, 23> a{};
  // The array has 23 places and index 0 stays unused, so at most 22 bytes fit: a packet of 30
  // bytes is cut to 22, and a[22] takes Data[21].
  const int length = qMin<int>(p.Delka, 22);
  for (int k = 1; k <= length; ++k) a[size_t(k)] = p.Data[size_t(k - 1)];
  const TModuleDiagTexts texts = DecodeModuleDiagnostic(a.data(), length);
  for (int i = 0; i < ModuleDiagFields; ++i) edits_[size_t(i)]->setText(texts[size_t(i)]);
  LogModuleDiagnostic();
}

// Reads the texts back from the widgets, so the log carries the captions and values as the window
// shows them.
void TfDiagModul::LogModuleDiagnostic() {
  std::array<QString, ModuleDiagFields> labels;
  TModuleDiagTexts texts;
  for (int i = 0; i < ModuleDiagFields; ++i) {
    labels[size_t(i)] = labels_[size_t(i)]->text();
    texts[size_t(i)] = edits_[size_t(i)]->text();
  }
  // The station measured, not the one the main window shows now.
  WriteModuleDiagLog(Tr(u"radio module diagnostic"), StationText, labels, texts);
}

TfDiagModul *ShowRadioModuleDiagnostic() {
  // A form still waiting or open is handed back unchanged, with its own target even if another
  // station has been chosen since.
  if (currentDiagModul) return currentDiagModul;
  auto *form = new TfDiagModul(core::DialogOwner());
  core::FormBuilt(form);
  const auto &view = core::CurrentNetworkView();
  const int index = view.StationComboItemIndex();
  form->IndexCile = index + 1;
  // Target, text, name and serial number are copied now, because the selection may change before
  // the answer arrives.
  form->TargetIa = qlink::State().TargetIa;
  if (index >= 0 && index < view.StationComboCount()) form->StationText = view.StationComboItem(index);
  try {
    // If the name cannot be converted, the serial number is not read either; the form is still
    // returned and keeps its initial values for them.
    form->StationName = core::GetStationName(form->IndexCile);
    form->StationSerial = quint32(view.StationSerial(form->IndexCile));
  } catch (const core::ConvertError &) {
  }
  currentDiagModul = form;
  return form;
}

}  // namespace diag
