/*
 * Pings the selected stations in turn and lists their attempts and successes. TCyclicPing does the
 * work and reports back through the display methods SetRow, SelectRow, SetStatus and SetGauge,
 * while this window supplies the packet length, the Start button and the timer ticks. Window
 * activation controls it all: activated() sets CyclicPingActive, without which Timer1Timer does
 * nothing, and losing the activation stops the run and stores the length.
 */
#include "diag/ui/tfcyklping.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ui/spinentry.h"
#include "core/conversions.h"
#include "core/fcfg.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "core/ui/forms.h"

namespace diag {

bool CyclicPingActive = false;

namespace {
using core::S;
}  // namespace

TfCyklPing::TfCyklPing(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fCyklPing"));
  setWindowTitle(QStringLiteral("Cyclic ping"));
  // Tab stops of 50, 100, 260, 330 and 400 pixels, grown with the font in
  // use so that a shortcut or IA text of 9 characters fits its column.
  const double scale =
      std::max(1.0, (fontMetrics().horizontalAdvance(QStringLiteral("2,40,41.. ")) + 8) / 50.0);
  // If the sample text plus 8 pixels measures 75, the scale is 1.5 and the stops become 75, 150,
  // 390, 495 and 600.
  const int stops[] = {50, 100, 260, 330, 400};
  QStringList tabs;
  for (int x : stops) tabs << QString::number(int(x * scale)) + QStringLiteral("|0");
  ZaklPopis->setTabString(tabs.join(u';'));
  ZaklPopis->setMinimumSize(int(500 * scale), 220);
  auto *captions = new QWidget(this);
  captions->setObjectName(QStringLiteral("PanelCaptions"));
  const char16_t *names[] = {u"Shortcut", u"IA", u"Name", u"Attempts", u"Successes"};
  // Captions start at the left edge and at the first four tab stops, so these numbers have to
  // change together with the stops above.
  const int xs[] = {0, 50, 100, 260, 330};
  for (int i = 0; i < 5; ++i) {
    auto *l = new QLabel(S(names[i]), captions);
    l->setObjectName(S(u"LabCol") + QString::number(i + 1));
    l->move(int(xs[i] * scale) + 4, 0);
  }
  captions->setFixedHeight(fontMetrics().height() + 2);

  auto *lenCaption = core::Named<QLabel>(this, u"LabDelka");
  lenCaption->setText(QStringLiteral("Length"));
  EditDelka_->setRange(PingLengthMin, PingLengthMax);
  EditDelka_->setSingleStep(10);
  // Only a starting value: the first activation replaces it with the stored length.
  EditDelka_->setValue(10);
  controls::KeepTypedText(EditDelka_);
  butStart->setText(QStringLiteral("Sta&rt"));
  Button2->setText(QStringLiteral("Quit"));
  // Enter in the length or the list starts no run: only the button does.
  butStart->setAutoDefault(false);
  Button2->setAutoDefault(false);
  auto *controlsRow = new QHBoxLayout;
  controlsRow->addWidget(lenCaption);
  controlsRow->addWidget(EditDelka_);
  controlsRow->addStretch();
  controlsRow->addWidget(butStart);
  controlsRow->addWidget(Button2);

  gauge_ = new QProgressBar(StatusBar1);
  gauge_->setObjectName(QStringLiteral("Gauge"));
  gauge_->setRange(0, 100);
  gauge_->setValue(100);
  gauge_->setFixedWidth(200);
  panel1_ = new QLabel(StatusBar1);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  StatusBar1->addWidget(gauge_);
  StatusBar1->addWidget(panel1_, 1);
  StatusBar1->setSizeGripEnabled(false);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(captions);
  layout->addWidget(ZaklPopis, 1);
  layout->addLayout(controlsRow);
  layout->addWidget(StatusBar1);

  connect(butStart, &QPushButton::clicked, this, &TfCyklPing::butStartClick);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  Timer1->setInterval(55);
  connect(Timer1, &QTimer::timeout, this, &TfCyklPing::Timer1Timer);
  // The timer runs from construction on, but its ticks have no effect until the window becomes
  // active.
  Timer1->start();
  run_.StavCyklPing = 0;
}

TfCyklPing::~TfCyklPing() { CyclicPingActive = false; }

// Rows count from 1. Missing rows are added empty up to the one asked for, so rows may be set in
// any order, but row must be at least 1.
void TfCyklPing::SetRow(int row, const QString &text) {
  while (ZaklPopis->count() < row) ZaklPopis->addItem(QString());
  ZaklPopis->item(row - 1)->setText(text);
}

// A row outside the list is ignored, so ShowCyclicPing can select row 1 even when the list is
// empty.
void TfCyklPing::SelectRow(int row) {
  if (row >= 1 && row <= ZaklPopis->count()) ZaklPopis->setCurrentRow(row - 1);
}

void TfCyklPing::SetStatus(int panel, const QString &text) {
  if (panel == 0)
    gauge_->setFormat(text);
  else
    panel1_->setText(text);
}

void TfCyklPing::SetGauge(int position) { gauge_->setValue(std::clamp(position, 0, 100)); }

// The caption doubles as the run state, so each place that changes it must use the same translated
// text that is compared here.
void TfCyklPing::butStartClick() {
  if (butStart->text() == core::TranslateText(S(u"Sta&rt"))) {
    // The length is checked before the run starts; if either refuses, the caption stays on Start
    // and the next click tries again.
    if (!controls::SpinEditsTaken({{EditDelka_, core::Tr("Length")}}) || !run_.Start()) return;
    butStart->setText(core::TranslateText(S(u"Stop")));
  } else {
    run_.Stop();
    butStart->setText(core::TranslateText(S(u"Sta&rt")));
  }
}

void TfCyklPing::Timer1Timer() {
  if (CyclicPingActive) run_.StepCyclicPing();
}

void TfCyklPing::activated(bool active) {
  // A length typed but not yet a number of the range (Start's refusal
  // took the activation to say so) stays as typed and is not stored.
  const bool typedLength = controls::HoldsTypedNonNumber(EditDelka_);
  if (active) {
    CyclicPingActive = true;
    if (!typedLength)
      EditDelka_->setValue(
          std::clamp(core::TextToInt(core::Settings.PocBytePing.str()), PingLengthMin, PingLengthMax));
  } else if (CyclicPingActive) {
    // Deactivation stops the run instead of pausing it, so coming back needs a new Start. The
    // check of the flag above keeps a window that was not active from storing its length.
    CyclicPingActive = false;
    run_.Stop();
    butStart->setText(core::TranslateText(S(u"Sta&rt")));
    if (!typedLength) core::Settings.PocBytePing = QString::number(EditDelka_->value()).left(5);
  }
}

void TfCyklPing::changeEvent(QEvent *event) {
  // By the time this event arrives isActiveWindow() already gives the new state, so one call
  // covers both gaining and losing the activation.
  if (event->type() == QEvent::ActivationChange) activated(isActiveWindow());
  QDialog::changeEvent(event);
}

void ShowCyclicPing() {
  TfCyklPing form(core::DialogOwner());
  core::FormBuilt(&form);
  // The list is filled before the window runs, so that row 1 exists when it is selected.
  form.Run().FillList();
  form.SelectRow(1);
  core::RunForm(form);
}

}  // namespace diag
