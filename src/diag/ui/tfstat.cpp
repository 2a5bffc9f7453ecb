/*
 * Shows a station's statistics reply in a window of read-only fields and has it written to text
 * files. A reply read from the link, or handed in as stored, is kept in DataStat, and
 * ZobrazStatistiku decodes it, writes the copies and fills the fields. Repeat, the type switch and
 * the cyclic timer share ReadAgain, whose reading_ flag keeps two reads from overlapping. TypStat
 * holds the type on the screen, 0 for one day or 4 for four, and tells those three what to read
 * next.
 */
#include "diag/ui/tfstat.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/textformats.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/waitfocus.h"
#include "core/waits.h"
#include "link/programlog.h"

namespace diag {

namespace {

using core::S;

// The same font draws the fields and measures charW in the constructor, so widths given in
// characters hold only while both use it.
QFont StatFixedFont() {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::Monospace);
  f.setPointSize(9);
  return f;
}

QLabel *Caption(QWidget *parent, const QString &text, const QString &name = QString()) {
  auto *l = new QLabel(text, parent);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

// "Stat.txt" lives in the program folder, where the program keeps its
// current folder.
QString StatTxtFolder() { return core::ProgramDir.isEmpty() ? QDir::currentPath() : core::ProgramDir; }

}  // namespace

QLineEdit *TfStat::readOnlyEdit(QWidget *parent, const QString &name) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFont(StatFixedFont());
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

TfStat::TfStat(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fStat"));
  setWindowTitle(QStringLiteral("fStat"));
  // Width of one digit in the fields' font; a header of 20 characters gets room for 22.
  const int charW = QFontMetrics(StatFixedFont()).horizontalAdvance(u'0');

  // --- header
  auto *head = new QGridLayout;
  // edit points to the member pointer itself, so the loop below can create the field and store it
  // in the window.
  struct Head {
    QLineEdit **edit;
    const char16_t *name, *caption, *unit;
    int row, column, chars;
  };
  const Head heads[] = {
      {&ePCTime, u"ePCTime", u"PC Time", nullptr, 0, 0, 20},
      {&eModemTime, u"eModemTime", u"Modem time", u"UTC", 0, 1, 20},
      {&ePowerOn, u"ePowerOn", u"DC Power ON", nullptr, 1, 0, 20},
      {&eLastReset, u"eLastReset", u"Last Reset", nullptr, 1, 1, 20},
      {&eNetOn, u"eNetOn", u"AC Power ON", nullptr, 2, 0, 20},
      {&eNetOff, u"eNetOff", u"AC Pwr off", nullptr, 2, 1, 20},
      {&eVoltage12V, u"eVoltage12V", u"DC Supply", u"V", 3, 0, 6},
      {&eVoltage220V, u"eVoltage220V", u"ACC Supply", u"V", 3, 1, 6},
      {&eTemp, u"eTemp", u"Temperature", u"° C", 4, 0, 6},
  };
  for (const Head &h : heads) {
    *h.edit = readOnlyEdit(this, S(h.name));
    (*h.edit)->setMinimumWidth(charW * (h.chars + 2));
    // Each header column takes three grid columns for caption, field and unit, so column 1 starts
    // at grid column 3.
    head->addWidget(Caption(this, S(h.caption)), h.row, h.column * 3);
    head->addWidget(*h.edit, h.row, h.column * 3 + 1);
    if (h.unit) head->addWidget(Caption(this, S(h.unit)), h.row, h.column * 3 + 2);
  }

  // --- pages: basic Data1..Data3, extended DataR1..DataR3
  const char16_t *pageNames[] = {u"Data1", u"Data2", u"Data3", u"DataR1", u"DataR2", u"DataR3"};
  // Both sets can share captions and shortcut letters because ZobrazStatistiku shows one set at a
  // time.
  const char16_t *pageCaptions[] = {u"&Data", u"&Mesg", u"&Other", u"&Data", u"&Mesg", u"&Other"};
  // Pages count from 1 and entry 0 stays null. Basic page p has its extended twin at p + 3, so
  // page 2 pairs with 5.
  std::array<QGridLayout *, 7> grids{};
  for (int p = 1; p <= 6; ++p) {
    pages_[size_t(p)] = core::Named<QWidget>(Okno1, pageNames[p - 1]);
    grids[size_t(p)] = new QGridLayout(pages_[size_t(p)]);
    grids[size_t(p)]->setVerticalSpacing(2);
    Okno1->addTab(pages_[size_t(p)], S(pageCaptions[p - 1]));
  }
  for (int p = 1; p <= 3; ++p) {
    grids[size_t(p)]->addWidget(Caption(pages_[size_t(p)], S(u"Diff.")), 0, 2);
    const char16_t *days[] = {u"Day", u"Day-1", u"Day-2", u"Day-3"};
    for (int d = 1; d <= 4; ++d)
      grids[size_t(p + 3)]->addWidget(Caption(pages_[size_t(p + 3)], S(days[d - 1])), 0, d);
  }
  const auto &fields = StatFields();
  int editNumber = 0;
  // Extended edits are numbered page by page, day by day, row by row.
  for (int p = 1; p <= 3; ++p) {
    for (int d = 1; d <= 4; ++d) {
      for (const TStatField &f : fields) {
        // The earlier days have no fields for page 3 beyond place 11. Their EditX entries stay
        // null, which ZobrazStatistiku tests before it fills them.
        if (f.Page != p || (d > 1 && f.Place > 11 && p == 3)) continue;
        // Twelve rows are set aside per page, so page 2, place 3 is row 15. ZobrazStatistiku
        // repeats this formula and must change with it. Pages 1 and 2 must keep to places 1 to 12,
        // or their rows would run into the next page's, and page 3 to place 15, which gives row
        // 39, the last one EditX holds.
        const int xRow = (p - 1) * 12 + f.Place;
        QLineEdit *e = readOnlyEdit(pages_[size_t(p + 3)], S(u"Edit") + QString::number(++editNumber));
        e->setMinimumWidth(charW * 14);
        EditX[size_t(d)][size_t(xRow)] = e;
        grids[size_t(p + 3)]->addWidget(e, f.Place, d);
      }
    }
  }
  // values_ and diffs_ run parallel to the field table by index i, and both hold 39 entries, so a
  // longer table needs larger arrays.
  for (size_t i = 0; i < fields.size(); ++i) {
    const TStatField &f = fields[i];
    QWidget *page = pages_[size_t(f.Page)];
    // Page 2, place 5 gives 205, hence the object names e205 for the value and r205 for the
    // difference.
    const QString number = QString::number(f.Page * 100 + f.Place);
    auto *label = Caption(page, S(f.Label));
    values_[i] = readOnlyEdit(page, u'e' + number);
    values_[i]->setMinimumWidth(charW * 14);
    grids[size_t(f.Page)]->addWidget(label, f.Place, 0);
    grids[size_t(f.Page)]->addWidget(values_[i], f.Place, 1);
    // A field without a positive Row has no difference; its diffs_ entry stays null and is skipped
    // when filling.
    if (f.Row > 0) {
      diffs_[i] = readOnlyEdit(page, u'r' + number);
      diffs_[i]->setMinimumWidth(charW * 10);
      grids[size_t(f.Page)]->addWidget(diffs_[i], f.Place, 2);
    }
    auto *xLabel = Caption(pages_[size_t(f.Page + 3)], S(f.Label));
    grids[size_t(f.Page + 3)]->addWidget(xLabel, f.Place, 0);
    // This caption depends on the module in the reply, so the basic page's label is kept for
    // ZobrazStatistiku to rewrite. The extended page's label gets a name but is not rewritten
    // there.
    if (f.Row == 21) {
      label->setObjectName(QStringLiteral("LabRepairBits"));
      xLabel->setObjectName(QStringLiteral("LabRepairBitsR"));
      repairBits_ = label;
    }
  }
  // The empty row 16 takes up spare height, so the fields above stay close together at the top.
  for (int p = 1; p <= 6; ++p) grids[size_t(p)]->setRowStretch(16, 1);

  // --- buttons
  tlacOpak->setText(QStringLiteral("Re&peat"));
  tlacOpak->setDefault(true);
  Button1->setText(QStringLiteral("Cyclic"));
  Button2->setText(QStringLiteral("&Quit"));
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {tlacOpak, tlacTyp, Button1, Button2}) buttons->addWidget(b);
  connect(tlacOpak, &QPushButton::clicked, this, &TfStat::tlacOpakClick);
  connect(tlacTyp, &QPushButton::clicked, this, &TfStat::tlacTypClick);
  connect(Button1, &QPushButton::clicked, this, &TfStat::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // Single shot, because Timer1Timer starts the next wait itself once its read is over; the pause
  // thus counts from the end of a read.
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TfStat::Timer1Timer);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(Okno1);
  layout->addLayout(buttons);
  AktuTextTlacTypu();
}

// Reads into a local buffer first, so a failed read leaves the previous reply in DataStat.
bool TfStat::ZjistiStat(int kind) {
  QByteArray data;
  if (!ReadStatistics(kind, data)) return false;
  DataStat = data;
  return ZobrazStatistiku(kind);
}

// Decoding comes before the first change to the window, so an incomplete reply leaves title, tabs
// and fields as they were and returns false.
bool TfStat::ZobrazStatistiku(int kind) {
  const int days = StatDays(kind);
  TStatDecoded d;
  if (DecodeStatistics(DataStat, days, d) != TStatStatus::Complete) {
    // A reply cut short is never read past; what was shown stays.
    qlink::WriteLog(S(u"Statistics reply too short: ") + QString::number(DataStat.size()) +
                    qlink::LogContext());
    core::ShowError(core::TranslateText(S(u"Incomplete statistics received from the station.")));
    return false;
  }
  // A one-day reply shows pages 1 to 3 and a four-day reply pages 4 to 6; the other set is hidden
  // but keeps its old texts.
  for (int p = 1; p <= 3; ++p) Okno1->setTabVisible(Okno1->indexOf(pages_[size_t(p)]), days == 1);
  for (int p = 4; p <= 6; ++p) Okno1->setTabVisible(Okno1->indexOf(pages_[size_t(p)]), days == 4);

  const QDateTime now = QDateTime::currentDateTime();
  // Taken once, so the written copy and the PC Time field carry the same moment.
  const QString pcTime = core::DateTimeText(now);
  const QString station = stationLine_.isEmpty() ? StatStationLine(StationIa) : stationLine_;
  setWindowTitle(station);
  QString error;
  const bool written = WriteStatistics(d, station, pcTime, StatTxtFolder(), &error);
  ePCTime->setText(pcTime);
  // The header comes from day 1, the current day, for both types of reply.
  const auto &r = d.StatRowText[1];
  eModemTime->setText(r[33]);
  ePowerOn->setText(r[34]);
  eLastReset->setText(r[37]);
  eNetOn->setText(r[35]);
  eNetOff->setText(r[36]);
  eVoltage12V->setText(r[38]);
  eVoltage220V->setText(r[39]);
  eTemp->setText(r[40]);
  // A copy that cannot be written is reported; what the station answered is
  // shown all the same.
  if (!written) core::ShowError(core::TranslateText(S(u"File not written: ")) + error);
  const auto &fields = StatFields();
  if (days == 1) {
    // Only a basic reading calls Take, so an extended one read in between does not become the base
    // of the next differences.
    const auto diff = Differences.Take(d);
    if (repairBits_) repairBits_->setText(d.ModuleLabel);
    for (size_t i = 0; i < fields.size(); ++i) {
      values_[i]->setText(StatFieldText(d, fields[i]));
      // Differences are looked up by the field's Row, while the edits go by its position in the
      // table.
      if (diffs_[i]) diffs_[i]->setText(diff[size_t(fields[i].Row)]);
    }
  } else {
    for (int day = 1; day <= 4; ++day)
      for (const TStatField &f : fields) {
        QLineEdit *e = EditX[size_t(day)][size_t((f.Page - 1) * 12 + f.Place)];
        if (e) e->setText(StatFieldText(d, f, day));
      }
  }
  return true;
}

// The button names the type it would switch to, not the one shown: with TypStat 0 it offers the
// extended view.
void TfStat::AktuTextTlacTypu() {
  tlacTyp->setText(core::TranslateText(TypStat == 0 ? S(u"E&xtended") : S(u"&Basic")));
}

// The first read comes before the window opens. If it fails, nothing is shown and TypStat keeps
// its old value.
bool TfStat::Statistika(int kind) {
  Differences.Restart();
  OnLine = true;
  if (!ZjistiStat(kind)) return false;
  TypStat = kind;
  AktuTextTlacTypu();
  core::PlaySoundAnswer();
  core::RunForm(*this);
  return true;
}

// The station line must be set before ZobrazStatistiku, which uses it for the title and the
// written copy.
void TfStat::StatistikaObec(int kind, const QByteArray &reply, const QString &station) {
  OnLine = false;
  DataStat = reply;
  stationLine_ = station;
  Differences.Restart();
  if (!ZobrazStatistiku(kind)) return;
  TypStat = kind;
  AktuTextTlacTypu();
  core::RunForm(*this);
}

void TfStat::showEvent(QShowEvent *event) {
  // FormActivate; a window restored from the task bar goes on cycling.
  if (!event->spontaneous()) scyklus = 0;
  // A stored reply cannot be read again, so only Quit remains. OnLine must therefore be set before
  // the window is run.
  tlacOpak->setVisible(OnLine);
  tlacTyp->setVisible(OnLine);
  Button1->setVisible(OnLine);
  QDialog::showEvent(event);
}

bool TfStat::ReadAgain(int kind) {
  // One read at a time: Repeat and the type switch wait for it, and a
  // cyclic tick that falls into it is left out. Leaving the window ends it.
  core::WindowWait wait(this);
  reading_ = true;
  // Disabling a button that has the focus makes Qt move the focus away, so this guard is set up
  // before the two are disabled and goes only after they are enabled again.
  core::FocusDuringWait focus(this, {tlacOpak, tlacTyp});
  tlacOpak->setEnabled(false);
  tlacTyp->setEnabled(false);
  const bool ok = ZjistiStat(kind);
  tlacOpak->setEnabled(true);
  tlacTyp->setEnabled(true);
  reading_ = false;
  return ok;
}

void TfStat::tlacOpakClick() {
  if (reading_) return;
  if (ReadAgain(TypStat)) core::PlaySoundAnswer();
}

void TfStat::tlacTypClick() {
  if (reading_) return;
  const int shown = TypStat;
  // Switched before the read; shown keeps the old type in case the read fails.
  TypStat = TypStat == 0 ? 4 : 0;
  if (ReadAgain(TypStat)) {
    AktuTextTlacTypu();
    core::PlaySoundAnswer();
  } else {
    // Nothing new is shown: Repeat, the cyclic reading and the caption stay
    // with the view on the screen.
    TypStat = shown;
  }
}

// The first tick comes after 10 ms, so cycling starts almost at once; later ticks use the pause
// from the settings. Stopping during a read clears scyklus, which keeps Timer1Timer from starting
// the timer again.
void TfStat::Button1Click() {
  if (scyklus) {
    Button1->setText(core::TranslateText(S(u"Cyclic")));
    Timer1->stop();
    scyklus = 0;
  } else {
    Button1->setText(core::TranslateText(S(u"Stop")));
    scyklus = 1;
    Timer1->setInterval(10);
    Timer1->start();
  }
}

void TfStat::Timer1Timer() {
  Timer1->stop();
  // Taken from the settings at each tick, so a changed pause applies from the next wait on. A
  // setting of 0 still gives 10 ms.
  Timer1->setInterval(std::max(10, core::TextToInt(core::Settings.ParObec.ProdlevaZprav.str())));
  if (!reading_ && ReadAgain(TypStat)) core::PlaySoundAnswer();
  // Tested after the read, because Cyclic stays enabled meanwhile and may have been switched off.
  // A tick left out because of another read still starts the next wait.
  if (scyklus) Timer1->start();
}

void Statistika(int kind) {
  // The form can live on the stack because its Statistika returns only after the modal window has
  // closed.
  TfStat form(core::DialogOwner());
  core::FormBuilt(&form);
  form.Statistika(kind);
}

}  // namespace diag
