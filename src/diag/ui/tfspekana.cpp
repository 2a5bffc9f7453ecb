/*
 * Runs a frequency sweep on a station and plots its levels, or shows a sweep loaded from a file.
 * For a live sweep, PrepareMeasuring fills the fields, the start button sends the request, and
 * Timer1 passes queued answers to TakeSample, which decodes, stores and draws them. KonecMereni is
 * true while no sweep runs, and ChangeEn is false while code sets fields that depend on each
 * other. The picture is painted incrementally into one image: DrawFrequencyAxis erases it, so
 * DrawLevelAxis and then the samples must follow. ShowSamples takes the place of PrepareMeasuring
 * for a file and leaves the stored sweep settings alone.
 */
#include "diag/ui/tfspekana.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "controls/ui/spinentry.h"
#include "core/arrayofbyte.h"
#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"
#include "diag/ui/tfnasping.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "params/ui/quickrfread.h"

namespace diag {

namespace {

using core::Tr;

constexpr int ImageWidth = 720;
constexpr int ImageHeight = 400;

// Level limits of the graph: Mez4 is the start of the level axis and Mez1 its end, with the colour
// changes at Mez3 and Mez2 between them.
struct TLimits {
  int Mez1, Mez2, Mez3, Mez4;
};
// Converts the limits from their text settings on each call, so a change made in the settings
// window is seen at the next drawing.
TLimits Limits() {
  const auto &b = core::Settings.BarGrafPing;
  return {core::TextToInt(b.Mez1.str()), core::TextToInt(b.Mez2.str()), core::TextToInt(b.Mez3.str()),
          core::TextToInt(b.Mez4.str())};
}

QString Khz(double v) { return QStringLiteral("%1").arg(v, 8, 'f', 2); }

}  // namespace

TfSpekAna::TfSpekAna(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fSpekAna"));
  setWindowTitle(QStringLiteral("Spectral analysis"));
  Okno->Resize(ImageWidth, ImageHeight);
  Pravitko->setFrameShape(QFrame::Box);
  Pravitko->setStyleSheet(QStringLiteral("QFrame#Pravitko { border: 1px solid blue; }"));
  Pravitko->setCursor(Qt::SizeHorCursor);
  LinePravitko->setFrameShape(QFrame::VLine);
  LinePravitko->setFrameShadow(QFrame::Plain);
  Pravitko->installEventFilter(this);
  // Lets a press on the centre line reach the ruler frame below it, where the event filter handles
  // dragging.
  LinePravitko->setAttribute(Qt::WA_TransparentForMouseEvents);
  Pravitko->hide();

  grParametry->setTitle(QStringLiteral("Measurement parameters"));
  for (QDoubleSpinBox *e : {eKmitMin, eKmitMax, eKrok}) {
    e->setDecimals(2);
    e->setRange(0, 10000000);
    e->setSuffix(QStringLiteral(" kHz"));
  }
  // ShowSamples lowers this minimum to 0, because a file may hold a finer step.
  eKrok->setMinimum(0.5);
  eKrok->setSingleStep(0.5);
  // A sweep may have more steps than the samples kept: the count is shown whole.
  ePocVzorku->setRange(1, std::numeric_limits<int>::max());
  eDelkaVzorku->setRange(1, 65535);
  for (QAbstractSpinBox *e :
       std::initializer_list<QAbstractSpinBox *>{eKmitMin, eKmitMax, eKrok, ePocVzorku, eDelkaVzorku})
    controls::KeepTypedText(e);
  labDelkaVzorku->setText(QStringLiteral("Sample length"));
  labDelkaJednotka->setText(QStringLiteral("ms"));
  auto *params = new QFormLayout(grParametry);
  params->addRow(QStringLiteral("Start frequency"), eKmitMin);
  params->addRow(QStringLiteral("Stop frequency"), eKmitMax);
  params->addRow(QStringLiteral("Step"), eKrok);
  params->addRow(QStringLiteral("Number of samples"), ePocVzorku);
  auto *length = new QHBoxLayout;
  length->addWidget(eDelkaVzorku);
  length->addWidget(labDelkaJednotka);
  params->addRow(labDelkaVzorku, length);

  grPravitko->setTitle(QStringLiteral("Scroll bar"));
  for (QDoubleSpinBox *e : {eKanRoztec, ePravitkoPozice}) {
    e->setDecimals(1);
    e->setRange(0, 10000000);
    e->setSingleStep(0.5);
    e->setSuffix(QStringLiteral(" kHz"));
  }
  auto *ruler = new QFormLayout(grPravitko);
  ruler->addRow(QStringLiteral("Width"), eKanRoztec);
  ruler->addRow(QStringLiteral("Position"), ePravitkoPozice);

  labZbyva->setText(QStringLiteral("Remaining time:"));
  labTime->setText(QStringLiteral("00:00:00"));
  gTime->setTextVisible(false);
  for (QPushButton *b : {butStartStop, ButUlozit, butNastaveni, Button2}) b->setAutoDefault(false);
  butStartStop->setText(QStringLiteral("&Start"));
  ButUlozit->setText(QStringLiteral("Save"));
  butNastaveni->setText(QStringLiteral("Setting"));
  Button2->setText(QStringLiteral("&Quit"));

  auto *side = new QVBoxLayout;
  side->addWidget(grParametry);
  side->addWidget(grPravitko);
  auto *time = new QHBoxLayout;
  time->addWidget(labZbyva);
  time->addWidget(labTime);
  side->addLayout(time);
  side->addWidget(gTime);
  side->addStretch();
  side->addWidget(butStartStop);
  side->addWidget(ButUlozit);
  side->addWidget(butNastaveni);
  side->addWidget(Button2);
  auto *top = new QHBoxLayout(this);
  top->addWidget(Okno, 0, Qt::AlignTop);
  top->addLayout(side);

  connect(butStartStop, &QPushButton::clicked, this, &TfSpekAna::butStartStopClick);
  connect(ButUlozit, &QPushButton::clicked, this, &TfSpekAna::ButUlozitClick);
  connect(butNastaveni, &QPushButton::clicked, this, &TfSpekAna::butNastaveniClick);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  for (QDoubleSpinBox *e : {eKmitMin, eKmitMax, eKrok})
    connect(e, &QDoubleSpinBox::valueChanged, this, [this] { ParamsChanged(false); });
  connect(ePocVzorku, &QSpinBox::valueChanged, this, [this] { ParamsChanged(true); });
  // The ruler width goes into the settings at each change, while the sweep fields are stored only
  // when the window closes.
  connect(eKanRoztec, &QDoubleSpinBox::valueChanged, this, [this] {
    core::Settings.ParSpektAna.KanRoztec = eKanRoztec->value();
    UpdateRuler();
  });
  connect(ePravitkoPozice, &QDoubleSpinBox::valueChanged, this, [this] { PlaceRulerFromPosition(); });
  Timer1->setInterval(55);
  connect(Timer1, &QTimer::timeout, this, &TfSpekAna::Timer1Timer);
  Timer2->setInterval(1000);
  connect(Timer2, &QTimer::timeout, this, &TfSpekAna::Timer2Timer);
  // Runs for the whole life of the window; its handler does nothing unless a sweep with a
  // remaining time is under way.
  Timer2->start();
  clock_.start();
  core::FormBuilt(this);
}

TfSpekAna::~TfSpekAna() = default;

// Maps a level linearly to a pixel row, larger values lower in the picture. The lower limit lands
// at Line2Top + 5 and the upper at Line2Top + Line2Length - 15. With limits 40 and 120, level 80
// falls halfway between these rows. An empty or reversed range gives 0 instead of dividing by
// zero.
int TfSpekAna::LevelToY(double v) const {
  if (HorniMezDBM <= DolniMezDBM) return 0;
  return int(std::lround((v - DolniMezDBM) * (Line2Length - 20) / (HorniMezDBM - DolniMezDBM) + Line2Top)) +
         5;
}

// Maps kHz linearly onto LabMin to LabMax: with 400000 to 401000 in the fields, 400250 lies a
// quarter of the way along. A zero span gives the middle of the axis.
int TfSpekAna::FrequencyToX(double khz) const {
  const double start = eKmitMin->value(), stop = eKmitMax->value();
  if (stop == start) return (LabMin + LabMax) / 2;
  return LabMin + int(std::lround((khz - start) * (LabMax - LabMin) / (stop - start)));
}

// Must run before the window is shown for a measurement: it sets the ranges, the level limits and
// the idle state that the other methods rely on.
void TfSpekAna::PrepareMeasuring(int bandMinKhz, int bandMaxKhz, double spacingKhz) {
  auto &p = core::Settings.ParSpektAna;
  // A stored span that leaves the station's band is replaced by the whole band and its channel
  // spacing. For a band of 400000 to 410000, a stored start of 399000 causes this; a span inside
  // the band is kept.
  if (bandMinKhz > p.PocKmit || bandMaxKhz < p.KoncKmit) {
    p.PocKmit = bandMinKhz;
    p.KoncKmit = bandMaxKhz;
    p.Krok = spacingKhz;
  }
  // Each setValue below would otherwise run ParamsChanged on half-filled fields and overwrite the
  // step or the count.
  ChangeEn = false;
  eKmitMin->setRange(bandMinKhz, bandMaxKhz);
  eKmitMax->setRange(bandMinKhz, bandMaxKhz);
  eKmitMin->setValue(qBound<double>(bandMinKhz, p.PocKmit, bandMaxKhz));
  eKmitMax->setValue(qBound<double>(bandMinKhz, p.KoncKmit, bandMaxKhz));
  eKmitMin->setSingleStep(p.Krok > 0 ? p.Krok : 0.5);
  // The step may not exceed the band, yet the maximum stays at 0.5 or more so that it cannot fall
  // below the minimum.
  eKrok->setMaximum(qMax(0.5, double(bandMaxKhz - bandMinKhz)));
  eDelkaVzorku->setValue(p.CasVzorku);
  eKrok->setSingleStep(0.5);
  eKrok->setValue(p.Krok);
  // Computed here because ParamsChanged is muted; it uses the values the fields accepted, after
  // their clamping and rounding.
  ePocVzorku->setValue(CountFromStep(eKmitMin->value(), eKmitMax->value(), eKrok->value()));
  const TLimits m = Limits();
  // Needed before the axes are drawn, since LevelToY scales by these two values.
  DolniMezDBM = m.Mez4;
  HorniMezDBM = m.Mez1;
  eKanRoztec->setValue(p.KanRoztec);
  ChangeEn = true;
  gTime->setValue(0);
  DrawFrequencyAxis();
  DrawLevelAxis();
  UpdateRuler();
  KonecMereni = true;
  DataUlozeni.clear();
  ButUlozit->setEnabled(false);
  // Marks a live measurement, which lets StoreSettings write the fields back on closing.
  ByloOnLine = true;
}

// Keeps step and count consistent: an edited count sets the step, any other edit sets the count.
// From 400000 to 400100 a count of 11 gives 100 / 10 = 10 kHz. A count of 1 has no interval, so
// the step stays. ChangeEn stops the field set here from triggering the opposite calculation.
void TfSpekAna::ParamsChanged(bool fromCount) {
  if (!ChangeEn) return;
  ChangeEn = false;
  const double start = eKmitMin->value(), stop = eKmitMax->value();
  if (fromCount) {
    if (ePocVzorku->value() > 1) eKrok->setValue((stop - start) / (ePocVzorku->value() - 1));
  } else if (eKrok->value() != 0) {
    ePocVzorku->setValue(CountFromStep(start, stop, eKrok->value()));
  }
  ChangeEn = true;
  DrawFrequencyAxis();
  DrawLevelAxis();
  UpdateRuler();
}

void TfSpekAna::DrawFrequencyAxis() {
  const double start = eKmitMin->value(), stop = eKmitMax->value();
  // While the start lies above the stop, for example halfway through typing, the old picture
  // stays.
  if (start > stop) return;
  QImage &img = Okno->Image();
  // Erases everything, including the level axis and drawn samples.
  img.fill(palette().color(QPalette::Button));
  QPainter p(&img);
  p.setPen(Qt::black);
  p.drawLine(LabMin, Line1Y, LabMax, Line1Y);
  p.drawLine(LabMin, Line2Top, LabMin, Line2Top + Line2Length);
  auto label = [&](double f, int x) {
    p.drawText(QRect(x - 40, 2, 80, 14), Qt::AlignCenter, Khz(f).trimmed());
  };
  label(start, LabMin);
  label(stop, LabMax);
  if (stop > start) {
    const double step = LabelStep(start, stop);
    // The first multiple of the step above the start: for start 400010 and step 20 it is 400020. A
    // start that is itself a multiple is passed over, because it already has its label.
    double first = std::floor(start / step) * step + step;
    for (double f = first; f < stop; f += step) {
      const int x = FrequencyToX(f);
      label(f, x);
      p.drawLine(x, 2 + 17, x, 2 + 27);
    }
    if (step / 10 >= 1) {
      const double minor = step / 10;
      // Starting ten small steps back covers the stretch between the start and the first labelled
      // mark. Each position is computed from k, so rounding errors do not add up along the axis.
      for (int k = -10; k <= 10000; ++k) {
        const double f = first + k * minor;
        if (f < start) continue;
        if (f > stop) break;
        const int x = FrequencyToX(f);
        p.drawLine(x, 2 + 19, x, 2 + 25);
      }
    }
  }
  // Puts the line of Level3 back to the left end of the axis for a new drawing.
  pen_ = QPoint(LabMin, LevelToY(DolniMezDBM));
  Okno->update();
}

void TfSpekAna::DrawLevelAxis() {
  const TLimits m = Limits();
  QImage &img = Okno->Image();
  QPainter p(&img);
  p.setPen(Qt::black);
  auto number = [&](int v) {
    const int y = LevelToY(v);
    p.drawText(QRect(LabMin - 35 - 30, y - 7, 60, 14), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("%1").arg(v, 5));
  };
  // The lowest limit gets a number only; the other three also get a tick and a dotted line across
  // the graph.
  number(m.Mez4);
  for (int v : {m.Mez3, m.Mez2, m.Mez1}) {
    const int y = LevelToY(v);
    p.setPen(Qt::black);
    p.drawLine(LabMin - 5, y, LabMin + 5, y);
    number(v);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawLine(LabMin, y, LabMax, y);
  }
  p.setPen(Qt::black);
  // Ticks at every ten are drawn only if they line up with all four limits. With Mez4 at 50 and
  // Mez1 at 100 they fall at 60, 70, 80 and 90; the loop ends there because Mez1 has its own tick.
  if (m.Mez1 % 10 == 0 && m.Mez2 % 10 == 0 && m.Mez3 % 10 == 0 && m.Mez4 % 10 == 0) {
    for (int v = m.Mez4 + 10; v <= 300; v += 10) {
      const int y = LevelToY(v);
      p.drawLine(LabMin - 5, y, LabMin + 5, y);
      if (v >= m.Mez1 - 10) break;
    }
  }
  Okno->update();
}

// Adds one sample to the existing picture: a coloured bar between Level1 and Level2 and a piece of
// the blue line through Level3. The step counts from 1, and samples must come in order, because
// pen_ carries the end of the line from one call to the next.
void TfSpekAna::DrawSpectralSample(double topHz, double bottomHz, const TSpectralSample &s, int step,
                                   int count) {
  const TLimits m = Limits();
  // Levels below the axis are raised to its start, so a bar cannot run out past it.
  const int l1 = qMax<int>(s.Level1, m.Mez4), l2 = qMax<int>(s.Level2, m.Mez4);
  const double length = LabMax - LabMin;
  const int x =
      topHz == bottomHz
          ? (LabMin + LabMax) / 2
          : LabMin + int(std::lround(length * (double(s.Frequency) - bottomHz) / (topHz - bottomHz)));
  // A bar is as wide as the distance between samples and centred on its frequency. With 11 samples
  // on a 600 pixel axis it is 60 wide, 30 to each side.
  const double w = count >= 2 ? length / (count - 1) : LabMax - LabMin;
  int left = int(std::lround(x - w / 2)), right = int(std::lround(x + w / 2));
  // The first and last bars are cut at their own frequency, since their outer halves would stick
  // out past the ends of the axis.
  if (step == 1) left = count == 1 ? LabMin : x;
  if (step == count) right = x;
  // With more samples than pixels the width can round to nothing; one pixel keeps the sample
  // visible.
  if (right <= left) right = left + 1;
  QPainter p(&Okno->Image());
  auto fill = [&](int from, int to, const QColor &c) {
    if (to < from) std::swap(from, to);
    const int y1 = LevelToY(from), y2 = LevelToY(to);
    // The right edge is exclusive, so neighbouring bars do not overlap.
    p.fillRect(QRect(QPoint(left, qMin(y1, y2)), QPoint(right - 1, qMax(y1, y2))), c);
  };
  // Zones by level magnitude: up to Mez3 lime, to Mez2 yellow, beyond red.
  const int lo = qMin(l1, l2), hi = qMax(l1, l2);
  // A bar is split at the limits it crosses. With Mez3 at 60 and Mez2 at 80, levels 50 and 90 give
  // green from 50 to 60, yellow from 60 to 80 and red from 80 to 90.
  if (lo <= m.Mez3) fill(lo, qMin(hi, m.Mez3), Qt::green);
  if (hi > m.Mez3 && lo <= m.Mez2) fill(qMax(lo, m.Mez3), qMin(hi, m.Mez2), Qt::yellow);
  if (hi > m.Mez2) fill(qMax(lo, m.Mez2), hi, Qt::red);
  p.setPen(Qt::blue);
  const QPoint pt(count < 2 ? (step == 1 ? LabMin : LabMax) : x, LevelToY(s.Level3));
  // The first sample has no predecessor, so it only sets the starting point.
  if (step == 1)
    pen_ = pt;
  else
    p.drawLine(pen_, pt);
  pen_ = pt;
  Okno->update();
}

// Fits the ruler to the current span, at least one pixel wide: 25 kHz of a 1000 kHz span takes a
// fortieth of the axis. Without a width or a span it is hidden.
void TfSpekAna::UpdateRuler() {
  const double start = eKmitMin->value(), stop = eKmitMax->value();
  const double width = eKanRoztec->value();
  if (width > 0 && stop != start) {
    const int px = qMax(1, int(std::lround(width / (stop - start) * (LabMax - LabMin))));
    // A visible ruler keeps its centre when resized. Before the window is shown isVisible is
    // false, so the ruler starts in the middle.
    const int centre = Pravitko->isVisible() ? Pravitko->x() + Pravitko->width() / 2 : (LabMin + LabMax) / 2;
    Pravitko->setGeometry(centre - px / 2, Line1Y, px, Line2Length);
    LinePravitko->setGeometry(px / 2, 0, 1, Line2Length);
    Pravitko->show();
    ShowRulerPosition();
  } else {
    Pravitko->hide();
  }
}

void TfSpekAna::ShowRulerPosition() {
  if (ZakazAktuPozice) return;
  const double start = eKmitMin->value(), stop = eKmitMax->value();
  const int centre = Pravitko->x() + Pravitko->width() / 2;
  // Without the blocker the new value would call PlaceRulerFromPosition and shift the ruler to the
  // rounded frequency.
  const QSignalBlocker block(ePravitkoPozice);
  // The inverse of FrequencyToX for the ruler's centre, rounded to whole kHz.
  ePravitkoPozice->setValue(
      double(std::lround(start + (stop - start) * double(centre - LabMin) / double(LabMax - LabMin))));
}

void TfSpekAna::PlaceRulerFromPosition() {
  const double start = eKmitMin->value(), stop = eKmitMax->value();
  // Tests isHidden rather than isVisible, so a position can also be applied before the window
  // itself is shown.
  if (stop == start || Pravitko->isHidden()) return;
  ZakazAktuPozice = true;
  const double pos = ePravitkoPozice->value();
  // Half the ruler's width is taken off because move sets the left edge, while the position means
  // the centre.
  Pravitko->move(
      int(std::lround((pos - start) / (stop - start) * (LabMax - LabMin) + LabMin - Pravitko->width() / 2.0)),
      Line1Y);
  ZakazAktuPozice = false;
}

bool TfSpekAna::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Pravitko) {
    // Cast only once the type is known: the filter sees every event.
    const auto mouse = [event] { return static_cast<QMouseEvent *>(event); };
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        PosunPovolen = true;
        PuvOdchylkaMysiX = int(mouse()->position().x());
        return true;
      case QEvent::MouseMove:
        if (PosunPovolen) {
          // Uses the parent's coordinates, because the ruler itself moves under the mouse during
          // the drag.
          const int x = Pravitko->mapToParent(mouse()->position().toPoint()).x();
          Pravitko->move(x - Pravitko->width() / 2, Pravitko->y());
          ShowRulerPosition();
        }
        return true;
      case QEvent::MouseButtonRelease:
        PosunPovolen = false;
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Starts or stops the sweep with the same field values. Old answers are dropped first, so that
// those of an earlier sweep are not counted in the new one. The call does not wait; Timer1Timer
// collects the answers.
void TfSpekAna::SendSpectralRequest(bool start) {
  qlink::State().SpectrumAnswerFlag = false;
  qlink::State().SpectrumAnswers.clear();
  const QByteArray request = BuildSpectralRequest(start, eKmitMin->value(), eKmitMax->value(), eKrok->value(),
                                                  quint16(eDelkaVzorku->value()));
  core::Pole2048 data{};
  // The payload goes in from index 1, and the length passed on does not count index 0.
  std::copy(request.begin(), request.end(), data.begin() + 1);
  qlink::SendRequestNoWait(data, int(request.size()), qlink::State().TargetIa);
}

// Ends the sweep on this side only; a caller that breaks it off early sends the stop request
// itself. With enableSave false the save button keeps its state.
void TfSpekAna::Finish(bool enableSave) {
  KonecMereni = true;
  Timer1->stop();
  if (enableSave) ButUlozit->setEnabled(true);
  butStartStop->setText(Tr(QStringLiteral("Sta&rt")));
}

void TfSpekAna::butStartStopClick() {
  // The same button stops a running sweep; the samples received so far remain and can be saved.
  if (!KonecMereni) {
    SendSpectralRequest(false);
    Finish(true);
    return;
  }
  if (!controls::SpinEditsTaken({{eKmitMin, Tr("Start frequency")},
                                 {eKmitMax, Tr("Stop frequency")},
                                 {eKrok, Tr("Step")},
                                 {ePocVzorku, Tr("Number of samples")},
                                 {eDelkaVzorku, Tr("Sample length")}}))
    return;
  CasDoKonce = MinulyCasDoKonce = 0;
  ButUlozit->setEnabled(false);
  // Both times start equal: StartTimeMereni stays fixed for the average per sample, CasMereni0
  // moves with each sample for the timeout.
  StartTimeMereni = CasMereni0 = clock_.elapsed();
  gTime->setRange(0, qMax(1, ePocVzorku->value()));
  gTime->setValue(0);
  PocetKroku = 0;
  KonecMereni = false;
  DataUlozeni.clear();
  DrawFrequencyAxis();
  DrawLevelAxis();
  SendSpectralRequest(true);
  Timer1->start();
  butStartStop->setText(Tr(QStringLiteral("Stop")));
}

// Takes over what the link has queued, or checks for silence if nothing came. A tick that found
// answers skips the timeout check.
void TfSpekAna::Timer1Timer() {
  qlink::TLinkState &st = qlink::State();
  if (!st.SpectrumAnswers.isEmpty()) {
    st.SpectrumAnswerFlag = false;
    // Every step that came since the last look, in order; none after the last.
    while (!KonecMereni && !st.SpectrumAnswers.isEmpty()) TakeSample(st.SpectrumAnswers.takeFirst());
    return;
  }
  if (KonecMereni) return;
  // The wait covers the station's timeout plus the time of one sample: 3000 and 500 ms allow 3500
  // ms since the last accepted sample.
  const qint64 limit = core::TextToInt(core::Settings.ParObec.TimeOutInst.str()) + eDelkaVzorku->value();
  if (clock_.elapsed() - CasMereni0 >= limit) {
    // Finish comes first because it stops Timer1, so the timeout is not reported again while the
    // message is open.
    Finish(true);
    core::ShowError(Tr(QStringLiteral("Timemout for receiving sample.")));
  }
}

// Handles one answer. An undecodable one changes nothing, not even the timeout clock, so a stream
// of them still ends in a timeout.
void TfSpekAna::TakeSample(const QByteArray &answer) {
  TSpectralSample s;
  bool last = false;
  if (!DecodeSpectralAnswer(reinterpret_cast<const quint8 *>(answer.constData()), int(answer.size()), s,
                            last))
    return;
  CasMereni0 = clock_.elapsed();
  ++PocetKroku;
  const int count = ePocVzorku->value();
  quint32 remaining = 0;
  // Average time per sample times the samples left, in seconds: 25 of 100 samples in 5000 ms give
  // 75 * 200 / 1000 = 15.
  if (count - PocetKroku > 0)
    remaining = quint32(
        std::lround((count - PocetKroku) * (double(CasMereni0 - StartTimeMereni) / PocetKroku) / 1000));
  // Only a changed estimate restarts the countdown; otherwise Timer2Timer goes on counting down
  // from the previous one.
  if (remaining != MinulyCasDoKonce) CasDoKonce = MinulyCasDoKonce = remaining;
  if (last) Finish(true);
  // Once the list is full, each new sample replaces the last entry, so its size stays bounded and
  // it still ends with the newest sample.
  if (DataUlozeni.size() < SpectralMaxSamples)
    DataUlozeni.append(s);
  else
    DataUlozeni.last() = s;
  const double bottom = WholeKhzAsHz(eKmitMin->value());
  const double top = WholeKhzAsHz(eKmitMax->value());
  DrawSpectralSample(top, bottom, s, PocetKroku, count);
  if (count == 1) DrawSpectralSample(top, bottom, s, count, count);
  // The field is in kHz and the sample in Hz, so the sound needs an exact match: 401000 in the
  // field and 401000000 in the sample.
  if (double(s.Frequency) == eKmitMax->value() * 1000) core::PlaySoundEnd();
  gTime->setValue(qMin(gTime->maximum(), gTime->value() + 1));
}

// Counts down once a second between estimates and stops at zero; 3725 seconds are shown as
// 1:02:05.
void TfSpekAna::Timer2Timer() {
  if (KonecMereni || CasDoKonce == 0) return;
  --CasDoKonce;
  labTime->setText(QStringLiteral("%1:%2:%3")
                       .arg(CasDoKonce / 3600)
                       .arg(CasDoKonce / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(CasDoKonce % 60, 2, 10, QLatin1Char('0')));
}

void TfSpekAna::butNastaveniClick() {
  // Limits are compared by value, because a redraw erases the samples and is needed only after a
  // real change.
  const auto before = Limits();
  ShowGraphLimits(false, this);
  const auto after = Limits();
  if (before.Mez1 != after.Mez1 || before.Mez2 != after.Mez2 || before.Mez3 != after.Mez3 ||
      before.Mez4 != after.Mez4) {
    DrawFrequencyAxis();
    DrawLevelAxis();
  }
}

void TfSpekAna::ButUlozitClick() {
  QDir::setCurrent(core::ProgramDir);
  core::FileRequest req;
  req.mode = core::FileRequest::Save;
  req.folder = core::NormalizeDir(core::Settings.Adresare.STA);
  req.filter = QStringLiteral("*.SAN (*.SAN)");
  // The question is asked below instead, since the suffix added after the dialog can change which
  // file is written.
  req.callerAsksOverwrite = true;
  QString path = core::FileDialog(req);
  // Sets the working directory again in case the file dialog moved it.
  QDir::setCurrent(core::ProgramDir);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".SAN");
  if (core::FileHasData(path) &&
      !core::AskYesNo(Tr(QStringLiteral("File ")) + path + Tr(QStringLiteral(" exist, overwrite?"))))
    return;
  QString error;
  if (!WriteSanFile(path, DataUlozeni, &error))
    core::ShowError(Tr(QStringLiteral("File ")) + path + Tr(QStringLiteral(" could not be written: ")) +
                    error);
}

void TfSpekAna::StoreSettings() {
  // Closing may come through here more than once; only the first pass stops the sweep and stores
  // the fields.
  if (stored_) return;
  stored_ = true;
  if (!KonecMereni) {
    SendSpectralRequest(false);
    Finish(false);
  }
  // Values shown from a file must not replace the stored measurement settings.
  if (!ByloOnLine) return;
  auto &p = core::Settings.ParSpektAna;
  p.CasVzorku = quint16(eDelkaVzorku->value());
  p.Krok = eKrok->value();
  p.PocKmit = eKmitMin->value();
  p.KoncKmit = eKmitMax->value();
}

// Accepting, rejecting and closing a QDialog all lead through done, so the settings are stored on
// each of these paths.
void TfSpekAna::done(int r) {
  StoreSettings();
  QDialog::done(r);
}

// Turns the window into a read-only view: the measuring controls are hidden, the sweep fields are
// disabled, and all samples are drawn at once.
void TfSpekAna::ShowSamples(const QList<TSpectralSample> &samples) {
  for (QWidget *w :
       {static_cast<QWidget *>(labDelkaVzorku), static_cast<QWidget *>(eDelkaVzorku),
        static_cast<QWidget *>(labDelkaJednotka), static_cast<QWidget *>(butStartStop),
        static_cast<QWidget *>(ButUlozit), static_cast<QWidget *>(butNastaveni),
        static_cast<QWidget *>(labZbyva), static_cast<QWidget *>(labTime), static_cast<QWidget *>(gTime)})
    w->hide();
  for (QWidget *w : {static_cast<QWidget *>(eKmitMin), static_cast<QWidget *>(eKmitMax),
                     static_cast<QWidget *>(eKrok), static_cast<QWidget *>(ePocVzorku)})
    w->setEnabled(false);
  ChangeEn = false;
  // The lines read: a file without a sample shows none.
  ePocVzorku->setMinimum(0);
  ePocVzorku->setValue(int(samples.size()));
  // Span and step need two samples; with fewer, those fields keep the values they had.
  if (samples.size() > 1) {
    const double start = samples.first().Frequency / 1000.0, stop = samples.last().Frequency / 1000.0;
    // The ranges are widened first, because setValue clamps to them.
    eKmitMin->setRange(0, qMax(start, stop));
    eKmitMax->setRange(0, qMax(start, stop));
    eKrok->setMinimum(0);
    eKmitMin->setValue(start);
    eKmitMax->setValue(stop);
    // The step is taken from the first pair, converted from Hz: 400000000 and 400012500 give 12.5
    // kHz.
    eKrok->setValue((double(samples[1].Frequency) - double(samples[0].Frequency)) / 1000.0);
  }
  eDelkaVzorku->setValue(core::Settings.ParSpektAna.CasVzorku);
  eKrok->setSingleStep(0.5);
  const TLimits m = Limits();
  DolniMezDBM = m.Mez4;
  HorniMezDBM = m.Mez1;
  eKanRoztec->setValue(core::Settings.ParSpektAna.KanRoztec);
  ChangeEn = true;
  DrawFrequencyAxis();
  DrawLevelAxis();
  UpdateRuler();
  DataUlozeni = samples;
  if (!samples.isEmpty()) {
    // The first and last samples set the ends of the axis, so the list is expected in order of
    // frequency.
    const double bottom = samples.first().Frequency, top = samples.last().Frequency;
    const int count = int(samples.size());
    for (int i = 0; i < count; ++i) DrawSpectralSample(top, bottom, samples[i], i + 1, count);
    if (count == 1) DrawSpectralSample(top, bottom, samples[0], 1, 1);
  }
  ByloOnLine = false;
}

void StartSpectralAnalysis() {
  int bandMin = 0, bandMax = 0;
  double spacing = 0;
  // Without the station's band there is nothing to limit the fields with, so the window does not
  // open.
  if (!params::QuickReadRfChannel(bandMin, bandMax, spacing)) return;
  TfSpekAna form(core::DialogOwner());
  form.PrepareMeasuring(bandMin, bandMax, spacing);
  core::RunForm(form);
}

void ViewSpectralAnalysisFile() {
  QDir::setCurrent(core::ProgramDir);
  core::FileRequest req;
  req.mode = core::FileRequest::Open;
  req.folder = core::NormalizeDir(core::Settings.Adresare.STA);
  req.filter = QStringLiteral("*.SAN (*.SAN)");
  const QString path = core::FileDialog(req);
  QDir::setCurrent(core::ProgramDir);
  if (path.isEmpty()) return;
  QList<TSpectralSample> samples;
  int skipped = 0;
  QString error;
  if (!ReadSanFile(path, samples, skipped, &error)) {
    core::ShowError(Tr(QStringLiteral("File ")) + path + Tr(QStringLiteral(" could not be opened: ")) +
                    error);
    return;
  }
  // Skipped lines are only reported; the samples that could be read are still shown.
  if (skipped > 0)
    core::ShowWarning(QString::number(skipped) +
                      Tr(QStringLiteral(" lines of the file are no sample and were skipped.")));
  TfSpekAna form(core::DialogOwner());
  form.ShowSamples(samples);
  core::RunForm(form);
}

}  // namespace diag
