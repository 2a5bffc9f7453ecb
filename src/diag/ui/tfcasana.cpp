/*
 * Shows the received level as a trace of single samples and as one bar per second, live from the
 * sampler thread or from a saved file. In a live run butStartClick starts the sampler, which posts
 * a queued Drain; Drain takes the waiting output and draws it on the window's thread, with xline,
 * xlineScrol and lastScroll_ carrying the position from one batch to the next. ShowLevels draws a
 * whole file through the same two drawing methods. PrepareMeasuring must set the calibration
 * before a run is started.
 */
#include "diag/ui/tfcasana.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/linkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"
#include "diag/rfcalibration.h"
#include "link/komun.h"
#include "link/linkstate.h"

namespace diag {

namespace {

using core::Tr;

constexpr int GraphWidth = 600;
constexpr int GraphHeight = 270;
// One pixel per sample for the longest run: 550 s * 50 samples = 27500.
constexpr int ScrollWidth = 27500;
constexpr int ScrollBoxHeight = 290;
constexpr int ScrollAxisY = 35;  // Y1ScrolPosun
constexpr int BarAxisY = 45;     // Yposun
constexpr int BarOriginX = 40;   // XPosun
constexpr int LevelBarHeight = 210;

// The receive queue the sampler reads; a spare one without the link.
qlink::TDataBuffer &ReceiveQueue() {
  // Static, so the reference handed to the sampler stays valid after this call.
  static qlink::TDataBuffer spare;
  return qlink::fKomun ? qlink::fKomun->DataBuffer : spare;
}

// Three pixels per dB, weaker levels lower: -50 dBm lies at 45 and -120 dBm at 45 + 70 * 3 = 255,
// inside the 270-pixel graph.
int BarY(int v) { return BarAxisY + (v - 50) * 3; }
int ScrollY(int v) { return ScrollAxisY + (v - 50) * 3; }

// Button i gets id i, so checkedId() serves directly as the index of the measuring time or display
// mode. The list must not be empty, because button 0 is checked at the end.
QButtonGroup *RadioItems(QGroupBox *box, const QStringList &items) {
  auto *group = new QButtonGroup(box);
  auto *layout = new QVBoxLayout(box);
  for (int i = 0; i < items.size(); ++i) {
    auto *b = new QRadioButton(items[i], box);
    b->setObjectName(box->objectName() + QString::number(i));
    group->addButton(b, i);
    layout->addWidget(b);
  }
  group->button(0)->setChecked(true);
  return group;
}

// A limit text that is no number counts as 80.
int LimitOf(const core::ShortText<3> &text) { return core::TextToIntDef(text.str(), 80); }

}  // namespace

TfCasAna::TfCasAna(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fCasAna"));
  setWindowTitle(QStringLiteral("Time analysis"));
  rDobaMereni->setTitle(QStringLiteral("Measuring time"));
  dobaGroup_ = RadioItems(rDobaMereni, {QStringLiteral("10 s"), QStringLiteral("50 s"),
                                        QStringLiteral("100 s"), QStringLiteral("550 s")});
  rRezim->setTitle(QStringLiteral("Display mode"));
  rezimGroup_ = RadioItems(rRezim, {QStringLiteral("Immediate value"), QStringLiteral("Average")});

  // The order in which pages are added matters: pages 0 to 3 match the measuring index and page 4
  // is the trace, which rRezimClick relies on.
  for (TAnaCanvas *c : {Okno10, Okno50, Okno100}) {
    c->Resize(GraphWidth, GraphHeight);
    PageControl1->addWidget(c);
  }
  // A file longer than a run has more bars than the 550 s image holds: they
  // are reached by scrolling.
  Okno->Resize(GraphWidth, GraphHeight);
  ScrolOkno->setWidget(Okno);
  ScrolOkno->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PageControl1->addWidget(ScrolOkno);
  // The image is 20 pixels lower than its box, which leaves room for the horizontal scroll bar.
  ImScrol->Resize(ScrollWidth, ScrollBoxHeight - 20);
  Scrol->setWidget(ImScrol);
  Scrol->setFixedHeight(ScrollBoxHeight);
  Scrol->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Scrol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  PageControl1->addWidget(Scrol);
  PageControl1->setFixedSize(GraphWidth + 4, ScrollBoxHeight + 4);
  chStopRol->setText(QStringLiteral("Stop scrolling"));

  LevelBar->setFixedSize(24, LevelBarHeight);
  Panel1->setStyleSheet(QStringLiteral("background-color: lime"));
  Panel2->setStyleSheet(QStringLiteral("background-color: yellow"));
  Panel3->setStyleSheet(QStringLiteral("background-color: red"));
  PanelDb->setStyleSheet(QStringLiteral("background-color: palette(button)"));
  Panel1->setGeometry(0, 0, 24, 70);
  Panel2->setGeometry(0, 70, 24, 70);
  Panel3->setGeometry(0, 140, 24, 70);
  // One dB of the bar: the three panels span the 70 dB from -50 to -120.
  Pixel1Db = double(Panel1->height() + Panel2->height() + Panel3->height()) / 70.0;
  // Taken, like the scale above (210 / 70 = 3 pixels per dB), from the panels' first layout,
  // before LayOutLevelBar changes their heights.
  Panel3end = Panel3->y() + Panel3->height();
  PanelDb->hide();

  ePocVzorku->setReadOnly(true);
  ePocVzorku->setText(QStringLiteral("0"));
  labTime->setText(QStringLiteral("00:00"));
  gTime->setRange(0, 10);
  gTime->setValue(0);
  gTime->setTextVisible(false);
  // Push buttons in a QDialog are auto-default; without this, Enter could press one of them.
  for (QPushButton *b : {butStart, butUlozit, butKonec}) b->setAutoDefault(false);
  butStart->setText(QStringLiteral("Sta&rt"));
  butUlozit->setText(QStringLiteral("&Save"));
  butKonec->setText(QStringLiteral("&Quit"));

  auto *count = new QHBoxLayout;
  auto *countLabel = new QLabel(QStringLiteral("Number of samples"), this);
  countLabel->setObjectName(QStringLiteral("labPocVzorku"));
  count->addWidget(countLabel);
  count->addWidget(ePocVzorku);
  auto *left = new QVBoxLayout;
  left->addWidget(rDobaMereni);
  left->addWidget(rRezim);
  left->addWidget(chStopRol);
  left->addLayout(count);
  left->addWidget(labTime);
  left->addWidget(gTime);
  left->addStretch();
  left->addWidget(butStart);
  left->addWidget(butUlozit);
  left->addWidget(butKonec);
  auto *top = new QHBoxLayout(this);
  top->addLayout(left);
  top->addWidget(LevelBar, 0, Qt::AlignTop);
  top->addWidget(PageControl1);

  connect(butStart, &QPushButton::clicked, this, &TfCasAna::butStartClick);
  connect(butUlozit, &QPushButton::clicked, this, &TfCasAna::butUlozitClick);
  connect(butKonec, &QPushButton::clicked, this, &TfCasAna::butKonecClick);
  connect(rezimGroup_, &QButtonGroup::idClicked, this, [this] { rRezimClick(); });
  connect(dobaGroup_, &QButtonGroup::idClicked, this, [this] { rDobaMereniClick(); });
  Timer1->setInterval(500);
  // The end sound comes from this timer, up to about half a second after EndTimeAnalysis set the
  // flag. Clearing the flag first makes it sound once per run.
  connect(Timer1, &QTimer::timeout, this, [this] {
    if (!KonecCasAna) return;
    KonecCasAna = false;
    core::PlaySoundEnd();
  });
  Timer1->start();

  // The sampler's raw writes and its results reach this thread as queued
  // calls; once the window is gone they are dropped.
  TimeAnaThread = std::make_unique<TTimeAnaThread>(
      ReceiveQueue(),
      [this](const QByteArray &bytes) {
        // The lambda captures its own copy of bytes, because it runs later, when the sampler's
        // reference may no longer be valid.
        QMetaObject::invokeMethod(
            this, [bytes] { core::CurrentLinkView().VysliJenBuffer(bytes); }, Qt::QueuedConnection);
      },
      [this] {
        QMetaObject::invokeMethod(
            this, [this] { Drain(); }, Qt::QueuedConnection);
      });
  // This starts the thread but no run: the state stays 0 until StartRun.
  TimeAnaThread->start();

  ClearTimeGraphs();
  const auto &ca = core::Settings.CasAna;
  // A stored value outside the range has no button, and button() would return null; the first
  // choice then stays checked.
  if (ca.Rezim >= 0 && ca.Rezim < 2) rezimGroup_->button(ca.Rezim)->setChecked(true);
  if (ca.Doba >= 0 && ca.Doba < 4) dobaGroup_->button(ca.Doba)->setChecked(true);
  chStopRol->setChecked(ca.StopRol != 0);
  // setChecked() does not emit idClicked, so the page for the restored choice has to be selected
  // here.
  rRezimClick();
  core::FormBuilt(this);
}

// Waits for the sampler to end while the window is still whole, since both of its callbacks hold
// this.
TfCasAna::~TfCasAna() { TimeAnaThread->Finish(); }

int TfCasAna::MeasuringIndex() const { return qMax(0, dobaGroup_->checkedId()); }

// The index is clamped to 0..3, but the visible page does not change; the caller follows with
// rRezimClick, as ShowLevels does.
void TfCasAna::SetMeasuringIndex(int i) { dobaGroup_->button(qBound(0, i, 3))->setChecked(true); }

// Immediate value, or no checked button, selects the trace on page 4; Average selects the graph of
// the measuring time.
void TfCasAna::rRezimClick() {
  PageControl1->setCurrentIndex(rezimGroup_->checkedId() <= 0 ? 4 : MeasuringIndex());
}

void TfCasAna::rDobaMereniClick() { rRezimClick(); }

void TfCasAna::PrepareMeasuring(quint8 adit, quint8 multi) {
  KonecCasAna = false;
  TimeAnaThread->Adit = adit;
  TimeAnaThread->Multi = multi;
  butUlozit->show();
  gTime->show();
  gTime->setValue(0);
  labTime->show();
  LayOutLevelBar();
}

// Divides the bar at the two limits from the settings. With Mez3 = 70 and Mez2 = 90, green gets
// (70 - 50) * 3 = 60 pixels, yellow 60 and red the remaining 210 - 120 = 90. Limits below 50 or in
// reverse order give a height of 0 instead of a negative one.
void TfCasAna::LayOutLevelBar() {
  const int mez3 = LimitOf(core::Settings.BarGrafPing.Mez3);
  const int mez2 = LimitOf(core::Settings.BarGrafPing.Mez2);
  const int h1 = qMax(0, int(std::lround((mez3 - 50) * Pixel1Db)));
  const int h2 = qMax(0, int(std::lround((mez2 - mez3) * Pixel1Db)));
  Panel1->setGeometry(0, 0, Panel1->width(), h1);
  Panel2->setGeometry(0, h1, Panel2->width(), h2);
  Panel3->setGeometry(0, h1 + h2, Panel3->width(), qMax(0, Panel3end - h1 - h2));
}

// PanelDb is a cover in the background colour laid over the bar from the top, so a weaker signal
// leaves less colour: level 90 hides (90 - 50) * 3 = 120 of the 210 pixels, and level 120 hides
// them all. A level below 50 hides nothing.
void TfCasAna::ShowLevelBar(int level) {
  PanelDb->setGeometry(0, 0, Panel1->width(), qMax(0, int(std::lround((level - 50) * Pixel1Db))));
  PanelDb->raise();
  PanelDb->show();
}

void TfCasAna::ClearTimeGraphs() {
  for (TAnaCanvas *c : {Okno10, Okno50, Okno100, Okno, ImScrol}) {
    QImage &img = c->Image();
    img.fill(palette().color(QPalette::Button));
    QPainter p(&img);
    p.setPen(Qt::black);
    // With a one-pixel pen drawRect covers one pixel more than the size given, hence the - 1 to
    // keep the right and bottom edges inside.
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
    if (c != ImScrol) {
      // The level scale of the averages graphs.
      for (int v = 50; v <= 120; v += 10) {
        p.drawText(QRect(0, BarY(v) - 7, BarOriginX - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(-v));
        p.drawLine(BarOriginX - 3, BarY(v), BarOriginX, BarY(v));
      }
      c->update();
      continue;
    }
    p.drawLine(0, ScrollAxisY, img.width() - 1, ScrollAxisY);
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    // A second every 50 pixels; the last tick stands on the right edge.
    const int seconds = img.width() / AnaSamplesPerSecond;
    for (int i = 0; i <= seconds; ++i) {
      const int x = AnaSamplesPerSecond * i;
      p.drawLine(x, ScrollAxisY - 5, x, ScrollAxisY + 5);
      // The shift of 3 or 7 pixels roughly centres the number on its tick. The first and last
      // ticks get none, as it would be cut off at the image edge.
      if (i >= 1 && i < seconds) p.drawText(x - (i < 10 ? 3 : 7), ScrollAxisY - 18 + 10, QString::number(i));
    }
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // One dotted line every 10 dB: 65 is ScrollY(60) and 245 is ScrollY(120).
    for (int y = 65; y <= 245; y += 30) p.drawLine(0, y, img.width() - 1, y);
    c->update();
  }
}

// The progress bar stops at its maximum while the text keeps counting: 75 seconds give "1:15", 5
// give "0:05".
void TfCasAna::ShowElapsedTime(int seconds) {
  gTime->setValue(qMin(seconds, gTime->maximum()));
  labTime->setText(QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

// Continues the trace by one pixel per sample. The caller owns x and first, so they persist
// between batches, while the end of the last line is kept in lastScroll_. The very first sample is
// a single point, having no predecessor to join. Levels outside the valid range are drawn too:
// below 50 they rise above the axis, and at 38 or less they fall off the image.
void TfCasAna::DrawScrollPoints(const QByteArray &levels, int &x, bool &first) {
  if (levels.isEmpty()) return;
  QImage &img = ImScrol->Image();
  QPainter p(&img);
  p.setPen(Qt::red);
  for (char c : levels) {
    const QPoint pt(x, ScrollY(quint8(c)));
    if (first) {
      p.drawPoint(pt);
      first = false;
    } else {
      p.drawLine(lastScroll_, pt);
    }
    lastScroll_ = pt;
    ++x;
  }
  ImScrol->update();
  // Keeps the newest sample at the right edge: with a viewport of 600 and x = 700 the position
  // becomes 100. qMax never moves the view back, so a position further right is kept.
  if (!chStopRol->isChecked() && x > Scrol->viewport()->width()) {
    QScrollBar *bar = Scrol->horizontalScrollBar();
    bar->setValue(qMax(bar->value(), x - Scrol->viewport()->width()));
  }
}

// Draws one second as a vertical line from its strongest to its weakest level, with a red mark at
// the average. Lines are three pixels wide, except for 550 s, where the bars are one pixel apart
// and would cover each other.
void TfCasAna::DrawSecondBar(int index, int x, const TSecondBar &bar) {
  TAnaCanvas *canvas = index == 0 ? Okno10 : index == 1 ? Okno50 : index == 2 ? Okno100 : Okno;
  QPainter p(&canvas->Image());
  p.setPen(Qt::black);
  const int y1 = BarY(bar.MinUr), y2 = BarY(bar.MaxUr);
  const int half = index == 3 ? 0 : 1;
  for (int dx = -half; dx <= half; ++dx) p.drawLine(x + dx, y1, x + dx, y2);
  if (bar.PocetOk > 0) {
    // For example, a sum of 4015 over 50 samples is 80.3, rounded to 80, and the mark lies at 45 +
    // 30 * 3 = 135.
    const int y = BarY(int(std::lround(double(bar.SumUr) / bar.PocetOk)));
    p.fillRect(x, y, 2, 2, Qt::red);
  }
  canvas->update();
}

void TfCasAna::Drain() {
  TTimeAnaOutput o = TimeAnaThread->Take();
  const int index = MeasuringIndex();
  // Handled before the samples are drawn, so that those in the same batch start on empty graphs at
  // the initial positions.
  if (o.RunStarted) {
    ClearTimeGraphs();
    // The first bar stands one step right of the axis. Ten bars at step 50 then end at 540 and 550
    // bars at step 1 end at 590, both inside the 600-pixel graph.
    xline = BarOriginX + BarStep(index);
    xlineScrol = 0;
    PrvniZobrazeniScrol = true;
    Scrol->horizontalScrollBar()->setValue(0);
  }
  DrawScrollPoints(o.Levels, xlineScrol, PrvniZobrazeniScrol);
  ePocVzorku->setText(QString::number(o.IdxVzorku));
  // Only the newest sample of the batch reaches the level bar.
  if (!o.Levels.isEmpty()) ShowLevelBar(quint8(o.Levels.back()));
  for (const TSecondBar &bar : o.Bars) {
    DrawSecondBar(index, xline, bar);
    xline += BarStep(index);
  }
  ShowElapsedTime(o.PocSekund);
  // Comes last, so the run's final samples and bars are drawn before the controls are reset.
  if (o.Ended) EndTimeAnalysis();
}

// Resets the controls as a manual stop does, but also sets the flag that makes Timer1 play the end
// sound. StopRun is not called, because the sampler itself reported the end.
void TfCasAna::EndTimeAnalysis() {
  core::SendTestStreamEnd();
  KonecCasAna = true;
  butStart->setText(Tr(QStringLiteral("Sta&rt")));
  rDobaMereni->setEnabled(true);
}

// One button starts and stops: any state but 0 means that a run is requested or under way, so the
// click ends it.
void TfCasAna::butStartClick() {
  if (TimeAnaThread->Rezim() != 0) {
    core::SendTestStreamEnd();
    butStart->setText(Tr(QStringLiteral("Sta&rt")));
    TimeAnaThread->StopRun();
    rDobaMereni->setEnabled(true);
    return;
  }
  // Locked for the whole run, because Drain reads the index from these buttons for each batch; a
  // change would send the next bars to another graph with another step.
  rDobaMereni->setEnabled(false);
  const int index = MeasuringIndex();
  gTime->setRange(0, MeasuringSeconds(index));
  ShowElapsedTime(0);
  // Empties the graphs at once. Drain does it again when the new run reports its start, since a
  // call queued by the previous run may still draw in between.
  ClearTimeGraphs();
  butStart->setText(Tr(QStringLiteral("Stop")));
  TimeAnaThread->StartRun(index);
}

void TfCasAna::butUlozitClick() {
  QDir::setCurrent(core::ProgramDir);
  core::FileRequest req;
  req.mode = core::FileRequest::Save;
  req.folder = core::NormalizeDir(core::Settings.Adresare.STA);
  qint32 size = 0;
  const QString &db = core::Settings.AktuDbf;
  // The proposed name follows the current database if that file exists: "net.dbf" gives "net.ANA".
  req.fileName = !db.isEmpty() && core::QueryFileSize(db, size)
                     ? QFileInfo(db).completeBaseName() + QStringLiteral(".ANA")
                     : QStringLiteral("NONAME.ANA");
  req.filter = QStringLiteral("*.ANA (*.ANA)");
  req.callerAsksOverwrite = true;
  QString path = core::FileDialog(req);
  // A file dialog may change the process's current directory; this puts it back, so that relative
  // paths still start at the program folder.
  QDir::setCurrent(core::ProgramDir);
  if (path.isEmpty()) return;
  // Added before the overwrite question, so that the question concerns the file that will really
  // be written.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".ANA");
  if (QFileInfo::exists(path) && !core::AskYesNo(Tr(QStringLiteral("Overwrite file ")) + path + u'?')) return;
  QString error;
  if (!SaveAnaFile(path, TimeAnaThread->Complete(), &error))
    core::ShowError(Tr(QStringLiteral("File ")) + path + Tr(QStringLiteral(" could not be written: ")) +
                    error);
}

void TfCasAna::butKonecClick() {
  TimeAnaThread->StopRun();
  reject();
}

// Closing by the window's close box passes through closeEvent and then done(), and both call this;
// stored_ lets only the first call take effect. Any run still active is stopped as well.
void TfCasAna::StoreSettings() {
  if (stored_) return;
  stored_ = true;
  core::Settings.CasAna.Doba = MeasuringIndex();
  core::Settings.CasAna.Rezim = qMax(0, rezimGroup_->checkedId());
  core::Settings.CasAna.StopRol = chStopRol->isChecked() ? 1 : 0;
  TimeAnaThread->StopRun();
}

void TfCasAna::closeEvent(QCloseEvent *event) {
  StoreSettings();
  QDialog::closeEvent(event);
}

void TfCasAna::done(int r) {
  StoreSettings();
  QDialog::done(r);
}

// Turns the window into a viewer: the controls for measuring are hidden, the size of the data
// selects the measuring time, and all levels are drawn in one pass.
void TfCasAna::ShowLevels(const QByteArray &levels) {
  butStart->hide();
  butUlozit->hide();
  chStopRol->hide();
  gTime->hide();
  labTime->hide();
  ePocVzorku->setText(QString::number(levels.size()));
  const int index = MeasuringIndexForFileSize(levels.size());
  SetMeasuringIndex(index);
  rDobaMereni->setEnabled(false);
  rRezimClick();
  int x = index == 2 ? 200 : 0;
  // A file may hold more samples than a run gives: the trace grows to reach
  // every one at a pixel per sample, and the bars at their step.
  ImScrol->Resize(qMax(ScrollWidth, x + int(levels.size()) + 1), ScrollBoxHeight - 20);
  // Rounded up, so that an incomplete last second gets its bar: 120 samples make (120 + 49) / 50 =
  // 3 blocks. For the full 64000 samples the 550 s graph needs 40 + 1280 + 10 = 1330 pixels.
  const int blocks = int((levels.size() + AnaSamplesPerSecond - 1) / AnaSamplesPerSecond);
  if (index == 3) Okno->Resize(qMax(GraphWidth, BarOriginX + blocks * BarStep(index) + 10), GraphHeight);
  // Must follow the resizing, because Resize leaves a new image without frame, axis or scale.
  ClearTimeGraphs();
  bool first = true;
  int barX = BarOriginX;
  for (int from = 0; from < levels.size(); from += AnaSamplesPerSecond) {
    const QByteArray block = levels.mid(from, AnaSamplesPerSecond);
    TSecondBar bar;
    for (char c : block) bar.Add(quint8(c));
    // Neither x nor barX advances here, so the following blocks close up to the previous ones.
    if (bar.PocetOk == 0) continue;  // a block without a valid level leaves no trace
    DrawScrollPoints(block, x, first);
    // Advanced before drawing, which puts the first bar one step right of the axis, as in a live
    // run.
    barX += BarStep(index);
    DrawSecondBar(index, barX, bar);
  }
  Scrol->horizontalScrollBar()->setValue(0);
}

// Runs the live analysis of the station on the service cable. It needs the routines for reading
// and accessing the EEPROM; the one that leaves test mode is optional. Once the read has been
// tried, both outcomes end with IdentifyAfterTestMode.
void StartTimeAnalysis() {
  const TTestModeRoutines &tm = TestModeRoutines();
  if (!tm.ReadStationEeprom || !tm.Eeprom) {
    core::ShowError(Tr(QStringLiteral("Service cable test mode is not available.")));
    return;
  }
  if (!tm.ReadStationEeprom()) {
    IdentifyAfterTestMode();
    return;
  }
  {
    // The block destroys the form, and so ends the sampler thread, before the stream is ended and
    // test mode is left.
    TfCasAna form(core::DialogOwner());
    // Bytes 23 and 24 of the EEPROM are passed as Adit and Multi.
    form.PrepareMeasuring(tm.Eeprom()[23], tm.Eeprom()[24]);
    core::RunForm(form);
  }
  core::SendTestStreamEnd();
  if (tm.NavratZTestModu) tm.NavratZTestModu();
  qlink::State().TestModeLink = false;
  IdentifyAfterTestMode();
}

void ViewTimeAnalysisFile() {
  QDir::setCurrent(core::ProgramDir);
  core::FileRequest req;
  req.mode = core::FileRequest::Open;
  req.folder = core::NormalizeDir(core::Settings.Adresare.STA);
  const QString &db = core::Settings.AktuDbf;
  if (!db.isEmpty() && QFileInfo::exists(db)) {
    // The folder and name are joined without a separator, so the folder must already end in one.
    // The name is offered only if that file exists.
    const QString proposed = req.folder + QFileInfo(db).completeBaseName() + QStringLiteral(".ANA");
    if (QFileInfo::exists(proposed)) req.fileName = proposed;
  }
  req.filter = QStringLiteral("*.ANA (*.ANA)");
  const QString path = core::FileDialog(req);
  QDir::setCurrent(core::ProgramDir);
  if (path.isEmpty()) return;
  QByteArray levels;
  int skipped = 0;
  qint64 cut = 0;
  QString error;
  if (!ReadAnaFile(path, levels, skipped, &error, &cut)) {
    core::ShowError(Tr(QStringLiteral("File ")) + path + Tr(QStringLiteral(" could not be opened: ")) +
                    error);
    return;
  }
  if (cut > 0)
    core::ShowWarning(Tr(QStringLiteral("File ")) + path + Tr(QStringLiteral(" holds ")) +
                      QString::number(cut) + Tr(QStringLiteral(" bytes; a time analysis holds at most ")) +
                      QString::number(AnaMaxSamples) + Tr(QStringLiteral(" samples: only the first ")) +
                      QString::number(AnaMaxSamples) + Tr(QStringLiteral(" are shown.")));
  if (skipped > 0)
    core::ShowWarning(QString::number(skipped) +
                      Tr(QStringLiteral(" bytes of the file are no level and were skipped.")));
  // This form has a sampler thread too, but it stays idle: ShowLevels hides the Start button.
  TfCasAna form(core::DialogOwner());
  form.ShowLevels(levels);
  core::RunForm(form);
}

}  // namespace diag
