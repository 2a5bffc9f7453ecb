/*
 * Starts and stops a test transmission of the station and tracks whether its transmitter may still
 * be on. Each of the three buttons goes through run, which locks them, sends the request and sets
 * them again by the code and the acknowledge. mayTransmit_ carries the outcome over to reject,
 * which offers a stop before the window closes. A close during a request is remembered in
 * closeAfterAnswer_ and repeated by run when the answer is known.
 */
#include "diag/ui/tftestvys.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"
#include "core/ui/waitfocus.h"
#include "diag/testtransmission.h"

namespace diag {

namespace {
using core::Tr;
}  // namespace

TfTestVys::TfTestVys(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fTestVys"));
  setWindowTitle(QStringLiteral("Start and stop of testing transmission"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto *start = new QGroupBox(QStringLiteral("Start transmission"), this);
  auto *sl = new QHBoxLayout(start);
  tlacBezModulace->setText(QStringLiteral("&Without modulation"));
  tlacSModulaci->setText(QStringLiteral("With &modulation"));
  sl->addWidget(tlacBezModulace);
  sl->addWidget(tlacSModulaci);
  auto *stop = new QGroupBox(QStringLiteral("Stop transmission"), this);
  auto *stl = new QHBoxLayout(stop);
  tlacStop->setText(QStringLiteral("S&top"));
  stl->addWidget(tlacStop);
  Button1->setText(QStringLiteral("&Quit"));
  // Reserves room for this long message plus 8 pixels, so that the window need not widen when it
  // appears.
  Label1->setMinimumWidth(Label1->fontMetrics().horizontalAdvance(QStringLiteral(
                              "Message for transmission without modulation did not confirmaet")) +
                          8);
  auto *groups = new QHBoxLayout;
  groups->addWidget(start);
  groups->addWidget(stop);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addLayout(groups);
  layout->addLayout(buttons);
  connect(tlacBezModulace, &QPushButton::clicked, this, [this] { run(TxWithoutModulation); });
  connect(tlacSModulaci, &QPushButton::clicked, this, [this] { run(TxWithModulation); });
  connect(tlacStop, &QPushButton::clicked, this, [this] { run(TxStop); });
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TfTestVys::~TfTestVys() = default;

// Sets the opening state: nothing transmitted yet, so both starts are offered and Stop is not.
void TfTestVys::Prepare() {
  mayTransmit_ = false;
  Label1->clear();
  tlacBezModulace->setEnabled(true);
  tlacSModulaci->setEnabled(true);
  tlacStop->setEnabled(false);
}

void TfTestVys::run(quint8 code) {
  // While the answer waits no other request goes out; an unanswered stop
  // leaves the buttons as they were.
  const bool startsWere = tlacBezModulace->isEnabled(), stopWas = tlacStop->isEnabled();
  // Created before the buttons are disabled, because disabling the one with the focus would hand
  // the focus on to another widget.
  core::FocusDuringWait focus(this, {tlacBezModulace, tlacSModulaci, tlacStop});
  for (QPushButton *b : {tlacBezModulace, tlacSModulaci, tlacStop}) b->setEnabled(false);
  Label1->setText(Tr("Message sent, waiting for answer..."));
  // Marks the time in which reject must not close the window, as this function still uses it after
  // the answer.
  waiting_ = true;
  const bool ack = SendTransmissionRequest(code);
  waiting_ = false;
  // A start whose acknowledge was lost may still have keyed the
  // transmitter: S&top stays available until a stop is acknowledged.
  if (code != TxStop) mayTransmit_ = true;
  // Only an acknowledged stop clears the flag. After a start and a stop that both went unanswered
  // it is still true, and closing asks the question.
  if (code == TxStop && ack) mayTransmit_ = false;
  // Switches the starts and Stop to opposite states. Where Stop has to stay available next to the
  // starts, it is enabled again after this call; the other order would leave it disabled.
  auto starts = [this](bool on) {
    tlacBezModulace->setEnabled(on);
    tlacSModulaci->setEnabled(on);
    tlacStop->setEnabled(!on);
  };
  switch (code) {
    case TxWithoutModulation:
      if (ack) {
        Label1->setText(Tr("Message for transmission without modulation sent."));
        // The two starts stay disabled from the lock above, so only a stop can follow an
        // acknowledged start.
        tlacStop->setEnabled(true);
      } else {
        Label1->setText(Tr("Message for transmission without modulation did not confirmaet"));
        starts(true);
        tlacStop->setEnabled(true);
      }
      break;
    case TxWithModulation:
      Label1->setText(ack ? Tr("Message for transmission with modulation sent.")
                          : Tr("Message for transmission with modulation does not confirmed."));
      // Acknowledged, the starts stay off; unanswered, they come back for another try. Stop is
      // available in both cases.
      starts(!ack);
      tlacStop->setEnabled(true);
      break;
    default:
      if (ack) {
        Label1->setText(Tr("Message for switch of transmission sent."));
        starts(true);
      } else {
        Label1->setText(Tr("Message for swith off transmission did not confirmed"));
        tlacBezModulace->setEnabled(startsWere);
        tlacSModulaci->setEnabled(startsWere);
        tlacStop->setEnabled(stopWas);
      }
      break;
  }
  if (closeAfterAnswer_) {
    // Cleared first, since reject can call run again for the stop, which would find the old
    // request to close.
    closeAfterAnswer_ = false;
    reject();
  }
}

// Quit and the other ways of rejecting the dialog pass here. Yes sends the stop through run before
// the window closes, No closes it without a request.
void TfTestVys::reject() {
  // Closed while an answer waits: the window goes once it is known whether
  // the transmitter is on.
  if (waiting_) {
    closeAfterAnswer_ = true;
    return;
  }
  if (mayTransmit_) {
    core::MessageRequest q;
    q.kind = core::MsgKind::Question;
    q.caption = windowTitle();
    q.text = Tr("The transmitter may still be on. Stop the transmission?");
    q.buttons = core::mbYes | core::mbNo;
    q.defaultButton = core::mbYes;
    if (core::MessageBox(q) == core::mbYes) run(TxStop);
  }
  QDialog::reject();
}

void ShowTestTransmission() {
  TfTestVys form(core::DialogOwner());
  core::FormBuilt(&form);
  // Prepare comes before the window is shown, so that it opens with an empty message line and Stop
  // disabled.
  form.Prepare();
  core::RunForm(form);
}

}  // namespace diag
