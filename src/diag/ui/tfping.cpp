/*
 * Runs a ping to one map station in a modal dialog and shows its figures, level bars and scale.
 * ShowPing builds the form, calls Prepare to reset the run and mark it as going, and then enters
 * the dialog. From there each tick of the communication window's timer steps the map dot and the
 * TPing object, which holds a reference back to the form. Labels are reached by object name
 * through two maps, and the flags shared with the rest of the program live in State(). The end of
 * the dialog stores the length and clears the active flag; ShowPing then writes the log and
 * removes the dot.
 */
#include "diag/ui/tfping.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>

#include "controls/ui/spinentry.h"
#include "core/conversions.h"
#include "core/converterror.h"
#include "core/fcfg.h"
#include "core/obecunit.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "diag/diagstate.h"
#include "diag/levelbars.h"
#include "diag/ui/mapdot.h"
#include "diag/ui/tfnasping.h"
#include "link/komun.h"
#include "link/linkstate.h"

namespace diag {

namespace {
using core::S;
constexpr int kBarLeft = 20;  // the scale starts 20 pixels into the ruler
constexpr int kBarHeight = 14;

// The first IA of a map station row, 0 when it has none.
quint16 FirstIaOfRow(int row) {
  // A row whose text yields no IA must not break a ping or a redraw, so the conversion error
  // becomes 0. Callers compare the result with the connected station's IA, so such a row normally
  // counts as another station.
  try {
    return core::FirstIaOfText(core::GetStationIaText(row));
  } catch (const core::ConvertError &) {
    return 0;
  }
}
}  // namespace

// The scale ruler under the level bars.
class TPravitko : public QWidget {
 public:
  explicit TPravitko(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Pravitko"));
    // The same width as the bar widgets, which stand in the same grid column, so a limit's tick
    // lies straight above the place where a bar reaches it.
    setFixedSize(kBarLeft + LevelBarWidth + 20, 22);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(Qt::black);
    p.drawLine(10, 16, 270, 16);
    p.drawLine(20, 14, 20, 18);
    p.drawLine(260, 14, 260, 18);
    // The limits are read afresh at every paint, so a repaint is enough after they change.
    const TGraphLimits m = CurrentGraphLimits();
    // Equal outer limits leave no span to divide, so only the base line and the end ticks are
    // drawn.
    if (m.M1 == m.M4) return;
    const int k = m.K();
    // k is the number of pixels per dB. With M1 = 100, M2 = 80 and k = 4 the tick stands at 20 +
    // 20 * 4 = 100.
    const int x2 = kBarLeft + (m.M1 - m.M2) * k;
    const int x3 = kBarLeft + (m.M1 - m.M3) * k;
    p.drawLine(x2, 14, x2, 18);
    p.drawLine(x3, 14, x3, 18);
    QFont f = font();
    f.setPointSize(7);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int xs[] = {kBarLeft, x2, x3, kBarLeft + LevelBarWidth};
    const int ms[] = {m.M1, m.M2, m.M3, m.M4};
    for (int i = 0; i < 4; ++i) {
      const QString t = u'-' + QString::number(ms[i]);
      // Half the text width is taken off to centre the figure on its tick. The y value is the
      // baseline, so the ascent keeps the text inside the top edge.
      p.drawText(xs[i] - fm.horizontalAdvance(t) / 2, fm.ascent(), t);
    }
  }
};

TfPing::TfPing(int row, QWidget *parent) : QDialog(parent), row_(row), ping_(std::make_unique<TPing>(*this)) {
  setObjectName(QStringLiteral("fPing"));
  setWindowTitle(QStringLiteral("Ping"));
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::Monospace);
  setFont(font());

  // --- bars, ruler and test time
  auto *top = new QGridLayout;
  Pravitko = new TPravitko(this);
  top->addWidget(Pravitko, 0, 2);
  // The end number is also the index into the frame, mark and offset arrays: 1 is the near end, 2
  // the far end that ShowFarEndBar shows or hides.
  for (int end = 1; end <= 2; ++end) {
    auto *zkr = core::Named<QLabel>(this, end == 1 ? u"LabZkr11" : u"LabZkr22");
    auto *uro = core::Named<QLabel>(this, end == 1 ? u"LabUro11" : u"LabUro22");
    zkr->setMinimumWidth(90);
    uro->setFont(mono);
    uro->setMinimumWidth(50);
    values_.insert(zkr->objectName(), zkr);
    values_.insert(uro->objectName(), uro);
    auto *bar = new QWidget(this);
    bar->setObjectName(end == 1 ? QStringLiteral("Bar1") : QStringLiteral("Bar2"));
    bar->setFixedSize(kBarLeft + LevelBarWidth + 20, kBarHeight + 2);
    // The three colour frames start stacked at full width and hidden; placeBar gives them their
    // real shares once a level is known.
    auto frame = [&](const QString &name, const QColor &c) {
      auto *f = new QFrame(bar);
      f->setObjectName(name);
      f->setAutoFillBackground(true);
      QPalette pal = f->palette();
      pal.setColor(QPalette::Window, c);
      f->setPalette(pal);
      f->setGeometry(kBarLeft, 1, LevelBarWidth, kBarHeight);
      f->hide();
      return f;
    };
    const QString n = QString::number(end);
    ImRed[end] = frame(S(u"ImRed") + n, Qt::red);
    ImYellow[end] = frame(S(u"ImYellow") + n, Qt::yellow);
    ImGreen[end] = frame(S(u"ImGreen") + n, QColor(0, 255, 0));
    ImGrafMax[end] = new QLabel(QStringLiteral("M"), bar);
    ImGrafMax[end]->setObjectName(S(u"ImGrafMax") + n);
    QFont small = font();
    small.setPointSize(7);
    small.setBold(true);
    ImGrafMax[end]->setFont(small);
    ImGrafMax[end]->setGeometry(kBarLeft, 0, 10, kBarHeight + 2);
    ImGrafMax[end]->hide();
    top->addWidget(zkr, end, 0);
    top->addWidget(uro, end, 1);
    top->addWidget(bar, end, 2);
    (end == 1 ? bar1_ : bar2_) = bar;
  }
  auto *timeCaption = core::Named<QLabel>(this, u"LabDobaTestu");
  timeCaption->setText(QStringLiteral("Time Test"));
  auto *labDoba = core::Named<QLabel>(this, u"labDoba");
  labDoba->setFont(mono);
  values_.insert(labDoba->objectName(), labDoba);
  captions_.insert(labDoba->objectName(), timeCaption);
  top->addWidget(timeCaption, 3, 0);
  top->addWidget(labDoba, 3, 1, 1, 2);

  // --- details
  details_ = new QWidget(this);
  details_->setObjectName(QStringLiteral("PanelDetails"));
  auto *grid = new QGridLayout(details_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(2);
  int r = 0;
  addCaption(grid, r, 0, u"Tx messages", u"LabPocVys");
  addValue(grid, r, 1, u"LabPocVys");
  addCaption(grid, r, 2, u"Rx messages", u"LabZprPrij");
  addValue(grid, r, 3, u"LabZprPrij");
  ++r;
  addCaption(grid, r, 0, u"Reliability", u"LabProcento");
  addValue(grid, r, 1, u"LabProcento");
  addCaption(grid, r, 2, u"Msg. time [s]", u"LabDobaZpr");
  addValue(grid, r, 3, u"LabDobaZpr");
  ++r;
  addCaption(grid, r, 0, u"Max. time [s]", u"LabDobaMax");
  addValue(grid, r, 1, u"LabDobaMax");
  addCaption(grid, r, 2, u"Min. time [s]", u"LabDobaMin");
  addValue(grid, r, 3, u"LabDobaMin");
  ++r;
  addCaption(grid, r, 0, u"Avg. time [s]", u"LabDobaPrum");
  addValue(grid, r, 1, u"LabDobaPrum");
  ++r;
  auto *line = new QFrame(details_);
  line->setFrameShape(QFrame::HLine);
  grid->addWidget(line, r++, 0, 1, 4);
  struct EndRow {
    const char16_t *caption, *v1, *v2;
  };
  // The value names are lookup keys and are compared case for case, so the mixed spellings such as
  // Laburo2 and LABQ1 must match those passed to SetText and Text.
  const EndRow rows[] = {
      {u"Station", u"LabZkr1", u"LabZkr2"},
      {u"IA", u"labAR1", u"labAR2"},
      {u"Ser. number", u"LabUniAdr1", u"LabUniAdr2"},
      {u"Level       [dBm]", u"LabUro1", u"Laburo2"},
      {u"Min. level  [dBm]", u"LabUro1Min", u"LabUro2Min"},
      {u"Max. level  [dBm]", u"LabUroMax1", u"LabUro2Max"},
      {u"Avg. lev. [dbm]", u"LabUroPrum1", u"LabUroPrum2"},
      {u"Var.rat.", u"LabVK1", u"LabVK2"},
      {u"Data Q", u"LABQ1", u"LabQ2"},
      {u"Data Q Max", u"LabQ1Max", u"LabQ2Max"},
      {u"Data Q Min", u"LabQ1Min", u"LabQ2Min"},
      {u"Avg. data Q.", u"LabDQPrum1", u"LabDQPrum2"},
      {u"Var.rat.", u"LabVKQ1", u"LabVKQ2"},
  };
  for (const EndRow &e : rows) {
    // Both captions of a row have the same text, so each is filed under the name of its value
    // label, which is unique.
    addCaption(grid, r, 0, e.caption, e.v1);
    addValue(grid, r, 1, e.v1);
    addCaption(grid, r, 2, e.caption, e.v2);
    addValue(grid, r, 3, e.v2);
    ++r;
  }
  auto *lenCaption = core::Named<QLabel>(details_, u"LabDelka");
  lenCaption->setText(QStringLiteral("Length"));
  // Placed in the details panel, so that it disappears with it in the compact view.
  EditDelka_->setParent(details_);
  EditDelka_->setRange(PingLengthMin, PingLengthMax);
  EditDelka_->setSingleStep(10);
  EditDelka_->setValue(10);
  controls::KeepTypedText(EditDelka_);
  // After the keeper: the last filter installed sees Enter first.
  EditDelka_->installEventFilter(this);
  grid->addWidget(lenCaption, r, 0);
  grid->addWidget(EditDelka_, r, 1);

  // --- buttons
  Button2->setText(QStringLiteral("&Quit"));
  Button3->setText(QStringLiteral("&Details"));
  Button4->setText(QStringLiteral("S&etting"));
  Button5->setText(QStringLiteral("&Stop"));
  Button5->setDefault(true);
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {Button5, Button3, Button4, Button2}) buttons->addWidget(b);
  // Tab order as they stand, so that the compact view opens on Stop, the
  // default, and Enter stops rather than quits.
  QWidget::setTabOrder(Button5, Button3);
  QWidget::setTabOrder(Button3, Button4);
  QWidget::setTabOrder(Button4, Button2);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button3, &QPushButton::clicked, this, &TfPing::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TfPing::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TfPing::Button5Click);

  auto *layout = new QVBoxLayout(this);
  // The window follows its layout's size, so it shrinks and grows with the details panel and
  // cannot be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(top);
  layout->addWidget(details_);
  layout->addLayout(buttons);

  InitMapDot();
  // The communication window's 55 ms tick steps the dot on the map and then
  // the ping while this exists.
  if (qlink::fKomun && qlink::fKomun->Timer1)
    connect(qlink::fKomun->Timer1, &QTimer::timeout, this, [this] {
      // The dialog is the context object of this connection, so Qt drops it when the dialog is
      // destroyed and no later tick reaches a deleted ping_.
      StepPingAnimation();
      ping_->StepPing();
    });
}

TfPing::~TfPing() = default;

QLabel *TfPing::addValue(QGridLayout *grid, int row, int column, const char16_t *name) {
  auto *l = core::Named<QLabel>(details_, name);
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::Monospace);
  l->setFont(mono);
  // Room for nine digits from the start; otherwise the fixed-size window would change its width as
  // figures grow.
  l->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QString(9, u'0')));
  values_.insert(l->objectName(), l);
  grid->addWidget(l, row, column);
  return l;
}

QLabel *TfPing::addCaption(QGridLayout *grid, int row, int column, const char16_t *text,
                           const char16_t *forValue) {
  auto *l = new QLabel(S(text), details_);
  l->setObjectName(S(u"Cap") + S(forValue));
  captions_.insert(S(forValue), l);
  grid->addWidget(l, row, column);
  return l;
}

// An unknown name gives a null pointer. SetText then does nothing and Text returns an empty
// string, so a misspelt name passes without any message.
QLabel *TfPing::value(const QString &name) const { return values_.value(name); }

void TfPing::SetText(const QString &name, const QString &text) {
  if (QLabel *l = value(name)) l->setText(text);
}

QString TfPing::Text(const QString &name) const {
  const QLabel *l = value(name);
  return l ? l->text() : QString();
}

QString TfPing::Caption(const QString &name) const {
  const QLabel *l = captions_.value(name);
  return l ? l->text() : QString();
}

int TfPing::EditDelka() const { return EditDelka_->value(); }

// Only the colour frames go; the "M" marks and the text labels stay as they are.
void TfPing::HideBars() {
  for (int end = 1; end <= 2; ++end) {
    ImRed[end]->hide();
    ImYellow[end]->hide();
    ImGreen[end]->hide();
  }
}

// Covers the whole far-end row: station, level, colour frames and mark. Showing it makes all three
// colours visible, so DrawLevelBars calls placeBar or hides them again right afterwards.
void TfPing::ShowFarEndBar(bool visible) {
  for (QWidget *w :
       {static_cast<QWidget *>(value(S(u"LabZkr22"))), static_cast<QWidget *>(value(S(u"LabUro22"))),
        static_cast<QWidget *>(ImYellow[2]), static_cast<QWidget *>(ImRed[2]),
        static_cast<QWidget *>(ImGreen[2]), static_cast<QWidget *>(ImGrafMax[2])})
    w->setVisible(visible);
}

// Lays the colours end to end for one level. Shares of 80 red, 60 yellow and 40 green put red at x
// = 20, yellow at 100 and green at 160. The best level so far is kept in the TPing object and the
// mark's offset here, and both are handed to MoveBestMark.
void TfPing::placeBar(int end, int level) {
  const TGraphLimits m = CurrentGraphLimits();
  quint16 &best = end == 1 ? ping_->MinuleU1 : ping_->MinuleU2;
  if (MoveBestMark(level, best, markOffset_[end], m)) ImGrafMax[end]->move(kBarLeft + markOffset_[end], 0);
  const TLevelBar bar = LevelBarFor(level, m);
  QPalette pal = ImRed[end]->palette();
  // A grey bar is the red frame in another colour, so the palette is set on each call to bring red
  // back afterwards.
  pal.setColor(QPalette::Window, bar.Grey ? QColor(Qt::gray) : QColor(Qt::red));
  ImRed[end]->setPalette(pal);
  ImRed[end]->setGeometry(kBarLeft, 1, bar.Red, kBarHeight);
  ImYellow[end]->setGeometry(kBarLeft + bar.Red, 1, bar.Yellow, kBarHeight);
  ImYellow[end]->setVisible(bar.YellowVisible);
  ImGreen[end]->setGeometry(kBarLeft + bar.Red + bar.Yellow, 1, bar.Green, kBarHeight);
  ImGreen[end]->setVisible(bar.GreenVisible);
  ImRed[end]->show();
  // The mark shares its parent with the frames, so it is raised to stay readable on top of them.
  ImGrafMax[end]->raise();
}

void TfPing::DrawLevelBars(quint8 u1, std::optional<quint8> u2) {
  ImRed[1]->show();
  ImGrafMax[1]->show();
  // Pinging the connected station itself has no far end. The second row is then not brought up,
  // and a second level is drawn only if that row is already visible.
  const bool farEnd = FirstIaOfRow(row_) != qlink::ActiveConnectedStation().IA;
  if (farEnd) ShowFarEndBar(true);
  placeBar(1, u1);
  if (!u2) {
    // Without a second level the bar and mark are hidden, since they would show an old reading;
    // the far end's two text labels stay.
    for (QWidget *w : {static_cast<QWidget *>(ImRed[2]), static_cast<QWidget *>(ImYellow[2]),
                       static_cast<QWidget *>(ImGreen[2]), static_cast<QWidget *>(ImGrafMax[2])})
      w->hide();
  } else if (farEnd || ImRed[2]->isVisible()) {
    placeBar(2, *u2);
  }
}

void TfPing::DrawLevelRuler() { Pravitko->update(); }

void TfPing::ApplyPingView() {
  const bool details = State().PingDetailsView;
  Button3->setText(core::TranslateText(details ? QStringLiteral("S&hort") : QStringLiteral("&Details")));
  // The order matters: the panel is switched first so that adjustSize sees the right content, and
  // the move comes last because centring needs the final size. For a 300 by 200 window over a
  // parent centred at (500, 400) the corner goes to (351, 301).
  details_->setVisible(details);
  adjustSize();
  if (QWidget *p = parentWidget()) move(p->geometry().center() - rect().center());
}

void TfPing::Prepare() {
  TDiagState &ds = State();
  // Set here and cleared in done, so the flag covers the dialog's whole run.
  ds.PingActive = true;
  ping_->PrvniPing = true;
  ping_->AdrBufPing = 0;
  try {
    // If the conversion fails, the shortcut keeps the value it had and the ping goes on.
    ping_->StationShortcut = core::GetStationShortcut(row_);
  } catch (const core::ConvertError &) {
  }
  ping_->ResetPingStatistics();
  EditDelka_->setValue(
      std::clamp(core::TextToInt(core::Settings.PocBytePing.str()), PingLengthMin, PingLengthMax));
  // The ping counts as running from the opening, so the button offers Stop before anything has
  // been clicked.
  Button5->setText(core::TranslateText(QStringLiteral("S&top")));
  ds.PingState = 1;
  // 255 is the largest value a quint8 level can have, so it serves as the starting point for the
  // best marks.
  ping_->MinuleU1 = ping_->MinuleU2 = 255;
  HideBars();
  ping_->PingBezi = true;
  ApplyPingView();
  const auto &active = qlink::ActiveConnectedStation();
  // The dot's route: from the station the PC is on (map station 1 when the
  // map lacks it) to the pinged one.
  const quint16 home = core::FindStationBySn(active.SN);
  ds.MapDot.SetRoute(home ? home : 1, quint16(row_));
  ds.MapDot.MapDotState = DotIdle;
  if (active.Valid && (core::Settings.DruhAdresovani == 1 || FirstIaOfRow(row_) != active.IA))
    ShowMapDot(true);
  // With the connected station as the target there is only one end to show.
  if (active.Valid && FirstIaOfRow(row_) == active.IA) ShowFarEndBar(false);
  ds.MapDot.MapDotStep = 0;
  // The start time is taken near the end of the setup, so that the work above does not count into
  // the test time.
  ping_->Cas0Ping = TPing::TickCount();
  ping_->SumarniDobaPingu = 0;
  ping_->ShowTestTime(0);
}

void TfPing::Button3Click() {
  // The choice lives in State() and not in the form, so the next ping opens in the same view.
  State().PingDetailsView = !State().PingDetailsView;
  ApplyPingView();
}

void TfPing::Button4Click() {
  ShowGraphLimits(true, this);
  // Only the ruler is redrawn here; the bars take up new limits at the next DrawLevelBars. After
  // Cancel the repaint changes nothing.
  DrawLevelRuler();
}

void TfPing::Button5Click() {
  // Stop always stops; a start takes the length as typed.
  if (!ping_->PingBezi && !controls::SpinEditsTaken({{EditDelka_, core::Tr("Length")}})) return;
  ping_->StartStop();
  // Read after StartStop has switched the run, so the caption names what the next click will do.
  Button5->setText(core::TranslateText(ping_->PingBezi ? QStringLiteral("S&top") : QStringLiteral("&Start")));
}

bool TfPing::eventFilter(QObject *watched, QEvent *event) {
  if (watched == EditDelka_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Button5Click();
      // The key is used up here. Passed on, it could also press the default button, which is this
      // same Stop, and the run would be switched twice.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Quit, Escape and the window's close button all end here, so the clean-up stands in this one
// place.
void TfPing::done(int r) {
  // FormClose: the length is kept for the next opening.
  core::Settings.PocBytePing = QString::number(EditDelka_->value()).left(5);
  ping_->EndWait();
  State().PingActive = false;
  QDialog::done(r);
}

void ShowPing(int row) {
  // Translated as created, before the figures fill it.
  TfPing form(row, core::DialogOwner());
  core::FormBuilt(&form);
  form.Prepare();
  core::RunForm(form);
  // The log is written while the form still exists, because the ping object belongs to it and
  // refers back to it.
  form.Ping().WritePingLog();
  ShowMapDot(false);
  State().PingState = 0;
  State().PingSentFlag = false;
}

}  // namespace diag
