/*
 * Turns the ticked reset functions into one flag byte and sends it with SendReset to the current
 * station or, in a loop, to the selected ones. ShowResetDialog sets PocetVybranych before the
 * window opens, and that number picks the path in Button1Click. Up to 1, the dialog closes first
 * and a message gives the result; above 1, the window stays open, logs each station in List_ and
 * pauses between them. The pause lets events in, so reject can run in the middle of the loop and
 * ends it through stopped_ and core::StopRequest.
 */
#include "params/ui/tfprocres.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecstrings.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/waitfocus.h"
#include "core/waits.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "link/stationtarget.h"
#include "params/stationreset.h"

namespace params {

namespace {
using core::Tr;
}  // namespace

TfProcRes::TfProcRes(QWidget *parent)
    : QDialog(parent),
      b0_(core::Named<QCheckBox>(this, u"b0")),
      b1_(core::Named<QCheckBox>(this, u"b1")),
      b2_(core::Named<QCheckBox>(this, u"b2")),
      b3_(core::Named<QCheckBox>(this, u"b3")),
      b4_(core::Named<QCheckBox>(this, u"b4")),
      B5_(core::Named<QCheckBox>(this, u"B5")),
      chDataloger_(core::Named<QCheckBox>(this, u"chDataloger")),
      b7_(core::Named<QCheckBox>(this, u"b7")),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      eProdleva_(core::Named<controls::TNumEdit>(this, u"eProdleva")),
      Label2_(core::Named<QLabel>(this, u"Label2")),
      List_(core::Named<QListWidget>(this, u"List")),
      pHromadne_(core::Named<QProgressBar>(this, u"pHromadne")),
      procHromadne_(core::Named<QLabel>(this, u"procHromadne")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      butStorno_(core::Named<QPushButton>(this, u"butStorno")) {
  setObjectName(QStringLiteral("fProcRes"));
  b0_->setText(QStringLiteral("Hard RESET"));
  b1_->setText(QStringLiteral("Init ARET"));
  b2_->setText(QStringLiteral("Init CIO"));
  b3_->setText(QStringLiteral("Clear statistics"));
  b4_->setText(QStringLiteral("Clear adres table"));
  B5_->setText(QStringLiteral("Clear journal"));
  chDataloger_->setText(QStringLiteral("Erase datalogger"));
  b7_->setText(QStringLiteral("Default station configuration"));
  Label1_->setText(QStringLiteral("Message pause [ms]"));
  // The limit lies below 65535, the largest value of the quint16 that Button1Click casts the pause
  // to.
  eProdleva_->setMaxValue(65500);
  eProdleva_->setText(QStringLiteral("5000"));
  Label2_->setText(QStringLiteral("State"));
  pHromadne_->setRange(0, 100);
  pHromadne_->setTextVisible(false);
  procHromadne_->setText(QStringLiteral("    0 %"));
  Button1_->setText(QStringLiteral("&Ok"));
  butStorno_->setText(QStringLiteral("&Cancel"));
  Button1_->setDefault(true);

  auto *boxes = new QVBoxLayout;
  for (QCheckBox *b : {b0_, b1_, b2_, b3_, b4_, B5_, chDataloger_, b7_}) boxes->addWidget(b);
  boxes->addStretch();
  auto *state = new QGridLayout;
  state->addWidget(Label1_, 0, 0);
  state->addWidget(eProdleva_, 0, 1);
  state->addWidget(Label2_, 1, 0, 1, 2);
  state->addWidget(List_, 2, 0, 1, 2);
  state->addWidget(pHromadne_, 3, 0);
  state->addWidget(procHromadne_, 3, 1);
  List_->setMinimumWidth(260);
  auto *columns = new QHBoxLayout;
  columns->addLayout(boxes);
  columns->addLayout(state, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1_);
  buttons->addWidget(butStorno_);
  auto *top = new QVBoxLayout(this);
  top->addLayout(columns, 1);
  top->addLayout(buttons);

  connect(Button1_, &QPushButton::clicked, this, &TfProcRes::Button1Click);
  connect(butStorno_, &QPushButton::clicked, this, &QDialog::reject);
  core::FormBuilt(this);
}

// Cancel, Esc and the close box end a run over the stations: the pause
// under way ends and no further station is sent the reset.
void TfProcRes::reject() {
  // The loop in Button1Click is still on the stack when this branch runs: stopped_ ends the loop
  // and StopRequest ends a wait. Without a run neither is set, so a plain close leaves no stop
  // request behind for a later wait.
  if (running_) {
    stopped_ = true;
    core::StopRequest = true;
  }
  QDialog::reject();
}

void TfProcRes::showEvent(QShowEvent *event) {
  // Restored from the task bar, the window keeps the run's list.
  if (!event->spontaneous()) {
    pHromadne_->setValue(0);
    List_->clear();
  }
  QDialog::showEvent(event);
}

void TfProcRes::setProgress() {
  // The divisor is at least 1, so a count of 0 cannot divide by zero, and the result is capped at
  // 100. With 1 of 3 stations done it is 33.3, shown as 33 in both the label and the bar.
  const double percent = std::min(1.0, double(HromadneUspechu) / std::max(1, PocetVybranych)) * 100;
  procHromadne_->setText(u' ' + QStringLiteral("%1").arg(percent, 5, 'f', 0) + QStringLiteral(" %"));
  pHromadne_->setValue(int(std::lround(percent)));
}

void TfProcRes::Button1Click() {
  // The pause is read once: an emptied field is no pause of 0 ms.
  if (PocetVybranych > 1 && !controls::NoNumEditEmpty({{eProdleva_, Label1_->text()}})) return;
  const int pause = std::clamp(eProdleva_->Value(), 0, int(core::MaxDelayMs));
  // No function starts under the reset: the main window's Stop ends its wait.
  core::TFunctionHold hold;
  hold.Take();
  // accept only hides the dialog and sets its result. The object belongs to ShowResetDialog and
  // outlives this method, so the check boxes can still be read below.
  if (PocetVybranych <= 1) accept();
  // A failure here ends the method before anything is sent. With several stations the window stays
  // open and Ok can be pressed again.
  if (!qlink::AddressCurrentStation()) return;
  const quint16 ia = qlink::State().TargetIa;

  TResetChoice c;
  c.HardReset = b0_->isChecked();
  c.InitAret = b1_->isChecked();
  c.InitCio = b2_->isChecked();
  c.ClearStatistics = b3_->isChecked();
  c.ClearAddrTable = b4_->isChecked();
  c.ClearJournal = B5_->isChecked();
  c.EraseDatalogger = chDataloger_->isChecked();
  // The question comes only when the box is ticked. A No drops this one function; the others that
  // are ticked are still sent.
  c.DefaultConfig =
      b7_->isChecked() && core::AskYesNo(Tr(u"Are you sure to set station configuration to default?"));
  const quint8 flags = ResetFlags(c);
  HromadneUspechu = 0;

  if (PocetVybranych < 2) {
    // Esc or the close box of the wait window, or the main window's Stop;
    // Enter ends the wait alone (the engine tells).
    bool userEnded = false;
    const core::StationRun run([&userEnded] { userEnded = true; });
    core::ShowWait(Tr(u"Sending message for RESET"));
    QString reason;
    const bool ok = SendReset(ia, flags, &reason);
    core::HideWait();
    // Must be read before StopRequest is cleared on the next line, otherwise a Stop from the main
    // window would be reported as a failed send.
    const bool stopped = userEnded || core::StopRequest || qlink::LastWaitEndedByUser();
    core::StopRequest = false;  // it ended this wait only
    if (ok)
      core::ShowInfo(Tr(u"Message for RESET sent"));
    else if (!stopped)  // a wait the user ended is no failure to report
      core::ShowError(Tr(u"Message for RESET was not confirmed: ") + reason);
    return;
  }

  core::FocusDuringWait focus(this, {Button1_});
  // Clicks are still delivered during the pauses, so an enabled Ok could start a second run inside
  // this one.
  Button1_->setEnabled(false);
  running_ = true;
  stopped_ = false;
  const int count = core::CurrentNetworkView().MapStationCount();
  const bool bySerial = qlink::EffectiveAddressing(quint8(core::Settings.DruhAdresovani)) != 0;
  for (int i = 1; i <= count && !stopped_; ++i) {
    // StationSelected counts from 0, while GetStationIa, StationSerial and GetStationShortcut take
    // the number from 1: for i = 1 this asks about entry 0 and the calls below about station 1.
    if (core::CurrentNetworkView().StationSelected(i - 1) != 1) continue;
    const quint16 target = core::GetStationIa(i);
    const qint32 serial = core::CurrentNetworkView().StationSerial(i);
    QString reason;
    bool ok = false, sent = false;
    // Only the address in use is checked. By serial number, a station whose IA is 0 is still sent
    // to as long as its serial number is above 0.
    if (bySerial ? serial > 0 : target != 0) {
      qlink::TLinkState &st = qlink::State();
      st.TargetIa = target;
      // The serial-number path leads to this station, not to the one
      // chosen on the map.
      const qint32 before = st.TargetSn;
      if (bySerial) st.TargetSn = serial;
      ok = SendReset(target, flags, &reason);
      // Put back at once, whether or not the send was confirmed, so that the earlier serial number
      // is in the link state again during the pause and after the run.
      st.TargetSn = before;
      sent = true;
    } else {
      // IA 0 would reset the station on the cable in its place.
      reason = bySerial ? Tr(u"Station has invalid serial number.") : core::ObecText(core::resIaNotSelected);
    }
    const QString station = QStringLiteral(" : ") + core::GetStationShortcut(i);
    List_->addItem(
        ok     ? Tr(u"Message sent to station") + station
        : sent ? Tr(u"Message not confirmed by station") + station + QStringLiteral(" (") + reason + u')'
               : Tr(u"Message not sent to station") + station + QStringLiteral(" (") + reason + u')');
    // Counts stations dealt with, not successes: unconfirmed and skipped ones are included.
    // Otherwise the bar would not reach 100 % and the last station would not get its Done line.
    ++HromadneUspechu;
    setProgress();
    // There is no pause after the last station: with 3 selected, the pauses follow the first and
    // the second, and the third gives Done.
    if (HromadneUspechu < PocetVybranych) {
      List_->addItem(Tr(u"Delay..."));
      // The lambda is how a reject during the pause cuts it short; the loop condition then sees
      // stopped_ as well.
      core::DelayMsUntil(quint16(pause), [this] { return stopped_; });
    } else {
      List_->addItem(Tr(u"Done"));
    }
    List_->scrollToBottom();
  }
  running_ = false;
  if (stopped_) {
    core::StopRequest = false;  // it ended this run's wait only
    return;                     // the window is closed
  }
  // Ok can start another run, perhaps with other boxes ticked. The count then begins at 0 again,
  // while the list keeps the lines of the earlier run.
  Button1_->setEnabled(true);
  butStorno_->setText(Tr(u"&Quit"));
}

void ShowResetDialog() {
  TfProcRes dialog;
  // Must be set before the form runs. A count of 0 is handled like 1: the reset goes to the
  // current station.
  dialog.PocetVybranych = core::CountSelectedStations();
  if (dialog.PocetVybranych > 1) {
    dialog.eProdleva_->setValue(core::Settings.ParObec.TimeDelayReset);
  } else {
    // The pause, the list and the progress serve only the run over several stations.
    for (QWidget *w : std::initializer_list<QWidget *>{dialog.Label1_, dialog.eProdleva_, dialog.Label2_,
                                                       dialog.List_, dialog.pHromadne_, dialog.procHromadne_})
      w->hide();
  }
  // The combo index counts from 0 and the name is asked for by row from 1: index 2 gives row 3.
  const int row = core::CurrentNetworkView().StationComboItemIndex() + 1;
  dialog.setWindowTitle(Tr(u"Reset stanice ") + core::GetStationName(row));
  core::RunForm(dialog);
}

}  // namespace params
