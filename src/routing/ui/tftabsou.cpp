/*
 * Reads neighbour tables from one station or the whole network into a grid and a log file, or
 * shows such a log again. A start button, or the timer armed by PrepareSelected, leads through
 * StartRun to StahniPar, which asks station after station and passes each answer to
 * DecodeNeighbours. The run stays on the window's thread and processes events between attempts, so
 * the buttons reach it through core::StopRequest and core::SkipStation. With SouborProhlizeni set
 * before the window is shown, showEvent loads that file instead, and the run's controls are
 * hidden.
 */
#include "routing/ui/tftabsou.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ui/tenhgauge.h"
#include "controls/ui/tstringgrid.h"
#include "core/activenaia.h"
#include "core/cp1250.h"
#include "core/derivedfiles.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/tfaktualizace.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/stationtarget.h"
#include "network/bulkdownload.h"
#include "network/ui/kestun.h"
#include "params/dbstore.h"
#include "routing/tabsoucreate.h"

namespace routing {

namespace {

using core::Tr;

void SelectRow(int row) { network::SetCurrentStation(row); }

// Rounds to the nearest whole percent without floating point: 1 of 3 gives 203 / 6 = 33, 2 of 3
// gives 403 / 6 = 67. A total of 0 gives 0 instead of a division by zero.
int RoundPercent(int part, int total) { return total <= 0 ? 0 : (part * 200 + total) / (2 * total); }

// The position is the grid column. A change here must go with the count of 13 used throughout and
// the columns 1, 4, 5 and 6 tested in eventFilter.
const char *const kHeaders[] = {"Station",    "ID",           "Group", "NA", "IA",
                                "statistic",  "Lev [-dbm]",   "DQI",   "RX", "ART",
                                "Time [min]", "Penalization", "Mobil"};

}  // namespace

TfTabSou::TfTabSou(QWidget *parent)
    : QDialog(parent),
      lStavFunkce_(new QLabel(QStringLiteral("Function state"), this)),
      lStavPovedenych_(new QLabel(QStringLiteral("Saved"), this)),
      StavFunkce_(core::Named<controls::TEnhGauge>(this, u"StavFunkce")),
      StavPovedenych_(core::Named<controls::TEnhGauge>(this, u"StavPovedenych")),
      butVse_(core::Named<QPushButton>(this, u"butVse")),
      butVybrana_(core::Named<QPushButton>(this, u"butVybrana")),
      butDalsi_(core::Named<QPushButton>(this, u"butDalsi")),
      butKonec_(core::Named<QPushButton>(this, u"butKonec")),
      Grid_(core::Named<controls::TStringGrid>(this, u"Grid")),
      StatusBar1_(core::Named<QLabel>(this, u"StatusBar1")),
      Timer1_(new QTimer(this)) {
  setObjectName(QStringLiteral("fTabSou"));
  setWindowTitle(QStringLiteral("regular neighbour table"));
  butVse_->setText(QStringLiteral("Fm whole &net"));
  butVybrana_->setText(QStringLiteral("Fm &Selected"));
  butDalsi_->setText(QStringLiteral("&Next"));
  butKonec_->setText(QStringLiteral("&Cancel"));
  for (QPushButton *b : {butVse_, butVybrana_, butDalsi_, butKonec_}) b->setAutoDefault(false);
  butDalsi_->setEnabled(false);
  Grid_->setColCount(13);
  Grid_->setFixedCols(0);
  Grid_->setFixedRows(1);
  Grid_->setRowCount(2);
  Grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int c = 0; c < 13; ++c) {
    Grid_->setCells(c, 0, QString::fromLatin1(kHeaders[c]));
    const int textWidth = Grid_->fontMetrics().horizontalAdvance(QString::fromLatin1(kHeaders[c])) + 16;
    Grid_->setColWidths(c, c == 0 ? 150 : qMax(56, textWidth));
  }
  Grid_->setMinimumSize(760, 300);
  Grid_->viewport()->installEventFilter(this);
  // Row 0 of the grid carries the captions instead, which is why eventFilter looks for presses on
  // that row.
  Grid_->horizontalHeader()->hide();
  StatusBar1_->setAlignment(Qt::AlignCenter);
  StatusBar1_->setFrameShape(QFrame::Panel);
  StatusBar1_->setAutoFillBackground(true);
  StavFunkce_->setText(QString());
  StavPovedenych_->setText(QString());
  StavFunkce_->setMinimumSize(200, 18);
  StavPovedenych_->setMinimumSize(200, 18);

  auto *gauges = new QHBoxLayout;
  gauges->addWidget(lStavFunkce_);
  gauges->addWidget(StavFunkce_, 1);
  gauges->addWidget(lStavPovedenych_);
  gauges->addWidget(StavPovedenych_, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(butVse_);
  buttons->addWidget(butVybrana_);
  buttons->addWidget(butDalsi_);
  buttons->addStretch(1);
  buttons->addWidget(butKonec_);
  auto *main = new QVBoxLayout(this);
  main->addLayout(gauges);
  main->addWidget(Grid_, 1);
  main->addLayout(buttons);
  main->addWidget(StatusBar1_);
  resize(1040, 520);
  if (network::Kestun) resize(width(), qMax(400, network::Kestun->height()));

  butVse_->setEnabled(core::CurrentNetworkView().DbStationCount() > 0);
  Timer1_->setInterval(1000);
  connect(Timer1_, &QTimer::timeout, this, [this] {
    if (Stav != 1) return;
    // Cleared before the click, because the run processes events and a further timer tick could
    // otherwise come back here during it. The timer lets the window appear first; the reading
    // starts at its next tick, within about a second.
    Stav = 0;
    butVybrana_->click();
  });
  Timer1_->start();
  connect(butVse_, &QPushButton::clicked, this, [this] { StartRun(true); });
  connect(butVybrana_, &QPushButton::clicked, this, [this] { StartRun(false); });
  connect(butDalsi_, &QPushButton::clicked, this, [] { core::SkipStation = true; });
  connect(butKonec_, &QPushButton::clicked, this, [this] {
    core::StopRequest = true;
    reject();
  });
  core::FormBuilt(this);
  TabSouFormCreate();
}

// The colour shows because the constructor turned on autoFillBackground; a label paints no
// background of its own otherwise.
void TfTabSou::SetStatus(const QString &text, const QColor &color) {
  StatusBar1_->setText(text);
  QPalette pal = StatusBar1_->palette();
  pal.setColor(QPalette::Window, color);
  StatusBar1_->setPalette(pal);
}

// Resets what an earlier window may have left: the two request flags are global, and a StopRequest
// still set by Cancel would end the next run before its first reading. It also clears
// SouborProhlizeni, so a file name has to be set after this call.
void TfTabSou::Prepare() {
  setWhatsThis(QString());
  lStavPovedenych_->setText(Tr("Saved"));
  SetStatus(QString(), QApplication::palette().color(QPalette::Button));
  StavFunkce_->setProgress(0);
  StavPovedenych_->setProgress(0);
  core::StopRequest = false;
  core::SkipStation = false;
  Grid_->setRowCount(2);
  for (int c = 0; c < 13; ++c) Grid_->setCells(c, 1, QString());
  SouborProhlizeni.clear();
}

// Like Prepare, but keeps the file name and sets Stav to 1, on which the timer presses the button
// for the selected station.
void TfTabSou::PrepareSelected() {
  const QString keep = SouborProhlizeni;
  Prepare();
  SouborProhlizeni = keep;
  VsechnyStanice = false;
  Stav = 1;
}

// VsechnyStanice is set before the run because eventFilter reads it while the run processes
// events.
void TfTabSou::StartRun(bool vsechny) {
  StavFunkce_->setProgress(0);
  StavPovedenych_->setProgress(0);
  core::StopRequest = false;
  core::SkipStation = false;
  butKonec_->setText(Tr("&Cancel"));
  Grid_->setRowCount(2);
  for (int c = 0; c < 13; ++c) Grid_->setCells(c, 1, QString());
  SetStatus(QString(), QApplication::palette().color(QPalette::Button));
  VsechnyStanice = vsechny;
  StahniPar(vsechny);
}

// The blank row under the captions is filled first: with 2 rows and row 1 empty the cells go into
// row 1, the next call grows the grid to 3 rows and uses row 2. Cells missing from a short list
// become empty, so a station name alone makes a whole row.
void TfTabSou::AddGridRow(const QStringList &cells) {
  int row = Grid_->RowCount();
  const bool blankFirst = row == 2 && Grid_->Model()->Row(1).join(QString()).isEmpty();
  if (blankFirst)
    row = 1;
  else
    Grid_->setRowCount(row + 1);
  for (int c = 0; c < 13; ++c) Grid_->setCells(c, row, cells.value(c));
  Grid_->setCurrent(0, row);
}

// Shows one station's answer and adds it to the log. The station's name stands on its first row
// only, and an answer without entries still gets a row with the name. When the log could not be
// opened, the grid is filled all the same.
void TfTabSou::DecodeNeighbours(int row, const QByteArray &answer) {
  const QList<TNeighbourEntry> entries = DecodeNeighbourAnswer(answer);
  if (!ChybaZapisu) {
    const QString stamp = core::DateTimeText(QDateTime::currentDateTime());
    FSTA.write(core::ToCp1250(stamp) + "\r\n");
    FSTA.write(core::ToCp1250(NeighbourLogHeader(core::GetStationIa(row))) + "\r\n");
  }
  const QString station = core::GetStationShortcutIaText(row);
  if (entries.isEmpty()) AddGridRow({station});
  for (int i = 0; i < entries.size(); ++i) {
    QStringList cells = NeighbourCells(entries[i], i);
    cells.prepend(i == 0 ? station : QString());
    AddGridRow(cells);
    if (!ChybaZapisu) FSTA.write(core::ToCp1250(NeighbourLogLine(entries[i])) + "\r\n");
  }
}

void TfTabSou::StahniPar(bool vsechny) {
  // Every way out of the window (Esc and the close box too) ends the run at
  // once, between two stations as well as during a request.
  core::WindowWait wait(this);
  // Both start buttons stay off during the run, since processEvents would deliver a click and
  // start a second run inside this one.
  butVse_->setEnabled(false);
  butVybrana_->setEnabled(false);
  butDalsi_->setEnabled(true);
  ChybaZapisu = false;
  const QString fileName = core::GetSouFileName();
  FSTA.setFileName(fileName);
  // A missing or empty log is created; one with content is appended to, so earlier readings stay.
  const bool create = core::GetFileSizeOrZero(fileName) == 0;
  if (!FSTA.open(create ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append)) {
    qlink::WriteLog(create ? QStringLiteral("EInOutError by creating STA for writing GetPar")
                           : QStringLiteral("EInOutError by writing GetPar"));
    ChybaZapisu = true;
  }
  core::NetworkView &view = core::CurrentNetworkView();
  // The combo box counts from 0 and rows from 1: index 2 is row 3. An index below 0 is taken as
  // the first row.
  quint16 row = quint16(std::max(0, view.StationComboItemIndex()) + 1);
  const quint16 remembered = row;
  int total = 1;
  bool atEnd = false;
  auto finish = [this] {
    if (FSTA.isOpen()) FSTA.close();
    butDalsi_->setEnabled(false);
  };
  if (vsechny) {
    total = core::CountStationRows();
    if (total == 0) {
      core::ShowError(Tr("No station."));
      finish();
      return;
    }
    if (core::Settings.DruhAdresovani == core::Uni) {
      core::ShowError(Tr("Function can not be completed using SNA."));
      finish();
      return;
    }
    row = 0;
    // Starting from 0, this steps to the first station row, or sets atEnd.
    core::NextStationRow(row, atEnd);
    if (!atEnd) SelectRow(row);
  }
  int done = 0, saved = 0;
  QList<int> failed;
  while (!atEnd) {
    ++done;
    // A whole-network run passes over rows without a serial number, yet they count in done, as the
    // gauge is measured against total.
    if (!vsechny || view.StationSerial(row) != 0) {
      // ShowDatabaseTableHex, for one, takes 0 as no matching record, so a match found for another
      // station does not carry over.
      params::DbStoreState().MatchedDbStation = 0;
      // The selected station is asked where the user addresses it: the typed
      // address, or the connected station's own IA. The whole-network run
      // asks each station by its row (a typed address would stand for all).
      bool addressed = true;
      if (vsechny) {
        // Without an address in the active network the station on the
        // cable would answer in its place.
        const std::optional<quint16> ia = core::ActiveNaIaOfRow(row);
        qlink::State().TargetIa = ia.value_or(0);
        addressed = ia || core::Settings.DruhAdresovani == core::Uni;
      } else {
        addressed = qlink::AddressCurrentStation();  // it told the user why not
      }
      StatusBar1_->setText(Tr("Reading neighbour table from station") +
                           core::GetStationNameShortcutText(row));
      core::SkipStation = false;
      bool ok = false;
      QByteArray answer;
      const auto &read = network::BulkStationAccess().ReadNeighbours;
      // Up to three attempts. Events are processed before each one, so a click on Next or Cancel
      // takes effect here and not in the middle of a request. A station without an address gets no
      // attempt and counts as failed, as does one skipped.
      for (int attempt = 0; attempt < 3 && !ok && addressed; ++attempt) {
        QCoreApplication::processEvents();
        if (core::StopRequest || core::SkipStation) break;
        ok = read && read(answer);
      }
      // The request was for this station only; left set, it would belong to the next one.
      core::SkipStation = false;
      if (ok) DecodeNeighbours(row, answer);
      StavFunkce_->setProgress(RoundPercent(done, total));
      if (ok) {
        ++saved;
        StavPovedenych_->setProgress(RoundPercent(saved, total));
      } else {
        AddGridRow({core::GetStationShortcutIaText(row)});
        failed << row;
      }
    }
    if (core::StopRequest || !vsechny) break;
    core::NextStationRow(row, atEnd);
    if (!atEnd) {
      SelectRow(row);
      // Waits a second between stations, and a stop request ends the wait early.
      core::DelayMsUntil(1000, [] { return core::StopRequest; });
    }
  }
  // A stopped run ends without the sound and colour of a finished one.
  if (saved > 0 && !core::StopRequest) {
    core::PlaySoundEnd();
    SetStatus(StatusBar1_->text(), QColor(0x00, 0xFF, 0x00));
  }
  butKonec_->setText(Tr("&Quit"));
  // The run moved the current station along with it, so the user's selection is put back.
  if (vsechny) SelectRow(remembered);
  if (!failed.isEmpty()) {
    QString text;
    for (int r : std::as_const(failed)) {
      // The length is tested before a name is added, so the list ends with a whole name and can
      // run somewhat past 200 characters.
      if (text.size() >= 200) break;
      if (!text.isEmpty()) text += QStringLiteral(", ");
      text += core::GetStationShortcutIaText(r);
    }
    if (!core::StopRequest) {
      StavFunkce_->setProgress(100);
      qlink::WriteLog(QStringLiteral("Table does not obtain from ") + text);
    }
  }
  StatusBar1_->setText(Tr("Done"));
  finish();
  butVse_->setEnabled(view.DbStationCount() > 0);
  butVybrana_->setEnabled(true);
}

// Takes out the rows below the captions, sorts them and writes them back from row 1. The grid is
// hidden meanwhile, so the half-written order is not seen.
void TfTabSou::SortBy(int col) {
  QList<QStringList> rows;
  for (int r = 1; r < Grid_->RowCount(); ++r) rows << Grid_->Model()->Row(r);
  Grid_->hide();
  // In a log file's view every row carries its station ("AR=n").
  SortNeighbourRows(rows, col, !SouborProhlizeni.isEmpty());
  for (int r = 0; r < rows.size(); ++r) Grid_->Model()->setRow(r + 1, rows[r]);
  Grid_->show();
}

void TfTabSou::ShowFile() {
  for (QWidget *w :
       std::initializer_list<QWidget *>{lStavFunkce_, lStavPovedenych_, StavFunkce_, StavPovedenych_, butVse_,
                                        butVybrana_, butDalsi_, StatusBar1_})
    w->hide();
  Grid_->setMinimumHeight(Grid_->minimumHeight() + 40);
  butKonec_->setText(Tr("&Close"));
  setWindowTitle(windowTitle() + QStringLiteral(" : ") + QFileInfo(SouborProhlizeni).fileName());
  QFile f(SouborProhlizeni);
  if (!f.open(QIODevice::ReadOnly)) {
    core::ShowError(Tr("File not found.") + u' ' + SouborProhlizeni);
    return;
  }
  QStringList lines;
  // A log is a text file of modest size; a stray huge file is cut, and
  // the user told so.
  constexpr qint64 kMaxLogBytes = 64 * 1024 * 1024;
  const bool cut = f.size() > kMaxLogBytes;
  QList<QByteArray> raw = f.read(kMaxLogBytes).split('\n');
  if (cut && !raw.isEmpty()) raw.removeLast();                   // a line cut in two is no entry
  // Splitting "a\nb\n" gives "a", "b" and an empty piece, which is no line of the log.
  if (!raw.isEmpty() && raw.last().isEmpty()) raw.removeLast();  // the last line's end
  for (const QByteArray &l : std::as_const(raw)) lines << core::FromCp1250(l);
  const QList<QStringList> rows = ReadNeighbourLog(lines);
  for (const QStringList &r : rows) AddGridRow(r);
  if (cut)
    core::ShowWarning(Tr("The file is larger than 64 MB; only its first 64 MB are shown.") + u' ' +
                      SouborProhlizeni);
}

void TfTabSou::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Once: restored from the task bar, the file is not read again nor its
  // name added to the caption a second time.
  if (!event->spontaneous() && !SouborProhlizeni.isEmpty()) ShowFile();
}

bool TfTabSou::eventFilter(QObject *watched, QEvent *event) {
  // A press on the header of ID, IA, statistic or level sorts a single
  // station's table.
  if (watched == Grid_->viewport() && event->type() == QEvent::MouseButtonPress && !VsechnyStanice) {
    // The event was sent to the viewport, so its position is already in the coordinates indexAt
    // expects.
    const QModelIndex i = Grid_->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (i.isValid() && i.row() == 0 &&
        (i.column() == 1 || i.column() == 4 || i.column() == 5 || i.column() == 6)) {
      SortBy(i.column());
      // Consuming the press keeps the caption row from being selected.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfTabSou::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TabSouFormCreate() {
  // The date is passed as one number, year first: 9 March 2024 becomes 20240309, so later days
  // compare greater.
  const QDate d = QDate::currentDate();
  DailyUpdateCheck(d.year() * 10000 + d.month() * 100 + d.day(), [] { core::CheckForUpdates(false); });
}

void ShowNeighbourTables() {
  TfTabSou form;
  form.Prepare();
  core::RunForm(form);
}

// The reading starts by itself here, while after ShowNeighbourTables it waits for a button.
void ShowNeighbourTablesOfSelected() {
  TfTabSou form;
  form.PrepareSelected();
  core::RunForm(form);
}

// Prepare is not called, since it would clear the file name that makes showEvent load the log.
void ShowNeighbourTableFile(const QString &fileName) {
  TfTabSou form;
  form.SouborProhlizeni = fileName;
  core::RunForm(form);
}

}  // namespace routing
