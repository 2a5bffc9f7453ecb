/*
 * Puts a station into monitoring mode, decodes what it sends and shows the frames in a list and
 * the stations heard in a grid, with a copy in a text file. MonitoringVF drives a run from the
 * question "local or remote" to switching the mode off, and blocks in the modal window between.
 * Meanwhile the link calls ObsluhaMonitoring, which feeds received bytes or remote answers to
 * Decoder. The decoder's hooks queue lines and changed rows, and FlushListLines moves them to the
 * widgets on a short timer. The hook into the link may stand only while the window lives, so both
 * the end of a run and the destructor remove it.
 */
#include "diag/ui/tfmon.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ui/tnumedit.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textfile.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"
#include "diag/monitorfile.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/moncom.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "link/requestengine.h"

namespace diag {

using namespace Qt::StringLiterals;

namespace {

using core::Tr;

// The column header and the list share this font, so that the header's columns stand above those
// of the lines. The style hint picks another fixed-width font where Courier New is missing.
QFont FixedFont() {
  QFont f(u"Courier New"_s);
  f.setStyleHint(QFont::Monospace);
  f.setPointSize(9);
  return f;
}

QIcon LampIcon() {
  QPixmap p(12, 12);
  // A new pixmap holds undefined pixels, so it is cleared before the circle is drawn.
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0, 200, 0));
  painter.setPen(Qt::darkGreen);
  painter.drawEllipse(1, 1, 10, 10);
  return QIcon(p);
}

// The list takes at most this many lines before its oldest are dropped.
constexpr int MaxListLines = 100000;

}  // namespace

// --- local or remote

TfMonOt::TfMonOt(QWidget *parent) : QDialog(parent) {
  setObjectName(u"fMonOt"_s);
  setWindowTitle(u"Monitoring"_s);
  auto *text = core::Named<QLabel>(this, u"Label1");
  text->setText(u"Are you sure to start remote monitoring?"_s);
  auto *yes = core::Named<QPushButton>(this, u"bYes");
  yes->setText(u"&Yes"_s);
  auto *local = core::Named<QPushButton>(this, u"bLocal");
  local->setText(u"&Local"_s);
  auto *cancel = core::Named<QPushButton>(this, u"bCancel");
  cancel->setText(u"&Cancel"_s);
  connect(yes, &QPushButton::clicked, this, [this] { done(Remote); });
  connect(local, &QPushButton::clicked, this, [this] { done(Local); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(yes);
  buttons->addWidget(local);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
  core::FormBuilt(this);
}

// There are three outcomes in two values: True is local, False is remote, and False with preruseno
// set means the user gave up. The caller must therefore test preruseno before it uses the result.
// A target that is connected directly needs no question.
bool TfMonOt::JeMonitorLinkou(bool &preruseno) {
  preruseno = false;
  if (core::IsIaConnected(qlink::State().TargetIa)) return true;
  TfMonOt dialog;
  const int result = core::RunForm(dialog);
  if (result == Local) return true;
  if (result == Remote) return false;
  // Reached by Cancel, Escape and closing the dialog, which end with neither Local nor Remote.
  preruseno = true;
  return false;
}

// --- the monitoring request

quint8 SetMonitoringMode(quint8 mode) {
  // The message starts at index 1, as it does in ReceivedMessage; index 0 stays zero.
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = 0x09;
  data[3] = mode;
  auto &st = qlink::State();
  quint8 addressing = quint8(core::Settings.DruhAdresovani);
  if (st.FLinkou) {
    // This changes the shared link state, not a copy: the target stays 0 after the request.
    st.TargetIa = 0;
    addressing = quint8(core::SitZnamaAdr);
  }
  const quint8 result = qlink::SendRequest(false, addressing, st.TargetIa, data, 3, 0x19);
  qlink::ResetReceiveState();
  return result;
}

// --- the window

TfMon::TfMon(QWidget *parent) : QDialog(parent) {
  setObjectName(u"fMon"_s);
  setWindowTitle(u"Station monitoring"_s);
  PageControl1 = core::Named<QTabWidget>(this, u"PageControl1");
  auto *messages = core::Named<QWidget>(PageControl1, u"TabSheet1");
  auto *station = core::Named<QWidget>(PageControl1, u"TabSheet2");
  PageControl1->addTab(messages, u"Messages"_s);
  PageControl1->addTab(station, u"Station"_s);

  Label1 = core::Named<QLabel>(messages, u"Label1");
  Label1->setFont(FixedFont());
  List = core::Named<QListWidget>(messages, u"List");
  List->setFont(FixedFont());
  // The view may measure one row and take the others as equal, which matters in a list of up to
  // 100000 lines.
  List->setUniformItemSizes(true);
  // The width of 118 characters also settles the window's width, which is fixed to the layout's
  // size hint further down.
  const int lineWidth = QFontMetrics(FixedFont()).horizontalAdvance(QString(118, u'0'));
  List->setMinimumSize(lineWidth, 360);
  eCisloRadku = core::Named<QLineEdit>(messages, u"eCisloRadku");
  eCisloRadku->setReadOnly(true);
  eCisloRadku->setFixedWidth(QFontMetrics(font()).horizontalAdvance(u"00000000"_s) + 10);
  auto *quit1 = core::Named<QPushButton>(messages, u"bQuit");
  quit1->setText(u"&Quit"_s);
  auto *erase = core::Named<QPushButton>(messages, u"bErase");
  erase->setText(u"&Erase"_s);
  connect(quit1, &QPushButton::clicked, this, &QDialog::accept);
  connect(erase, &QPushButton::clicked, this, &TfMon::EraseClick);
  auto *mLayout = new QVBoxLayout(messages);
  mLayout->addWidget(Label1);
  mLayout->addWidget(List, 1);
  auto *mButtons = new QHBoxLayout;
  mButtons->addWidget(eCisloRadku);
  mButtons->addStretch();
  mButtons->addWidget(erase);
  mButtons->addWidget(quit1);
  mLayout->addLayout(mButtons);

  Grid = core::Named<QTableWidget>(station, u"Grid");
  Grid->setColumnCount(5);
  Grid->setHorizontalHeaderLabels(MonitoredStationHeaders);
  const int widths[] = {79, 56, 27, 55, 57};
  for (int c = 0; c < 5; ++c) Grid->setColumnWidth(c, widths[c] + 20);
  Grid->verticalHeader()->hide();
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  auto *quit2 = core::Named<QPushButton>(station, u"bQuit2");
  quit2->setText(u"&Quit"_s);
  auto *def = core::Named<QPushButton>(station, u"bDef");
  def->setText(u"&Def. file"_s);
  auto *sort = core::Named<QPushButton>(station, u"bSort");
  sort->setText(u"&Sort"_s);
  auto *save = core::Named<QPushButton>(station, u"bSave");
  save->setText(u"&Save"_s);
  eFiltrSite = core::Named<controls::TNumEdit>(station, u"eFiltrSite");
  eFiltrSite->setHex(true);
  eFiltrSite->setMinValue(0);
  eFiltrSite->setMaxValue(0xFFFF);
  eFiltrSite->setMaxLength(4);
  eFiltrSite->setFixedWidth(QFontMetrics(font()).horizontalAdvance(u"WWWWWW"_s) + 10);
  auto *filterLabel = core::Named<QLabel>(station, u"Label2");
  filterLabel->setText(u"Filter"_s);
  connect(quit2, &QPushButton::clicked, this, &QDialog::accept);
  connect(def, &QPushButton::clicked, this, &TfMon::DefFileClick);
  connect(sort, &QPushButton::clicked, this, &TfMon::SortClick);
  connect(save, &QPushButton::clicked, this, &TfMon::SaveClick);
  // textEdited comes only from typing, so filling the field from the settings when the window is
  // shown does not write back into them.
  connect(eFiltrSite, &QLineEdit::textEdited, this,
          [](const QString &t) { core::Settings.ParObec.SitFiltr = t.left(4).toUpper(); });
  auto *sLayout = new QHBoxLayout(station);
  sLayout->addWidget(Grid, 1);
  auto *sButtons = new QVBoxLayout;
  sButtons->addWidget(filterLabel);
  sButtons->addWidget(eFiltrSite);
  sButtons->addWidget(def);
  sButtons->addWidget(sort);
  sButtons->addWidget(save);
  sButtons->addStretch();
  sButtons->addWidget(quit2);
  sLayout->addLayout(sButtons);

  StatusBar1 = core::Named<QStatusBar>(this, u"StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  Gauge = core::Named<QProgressBar>(this, u"Gauge");
  Gauge->setRange(0, 100);
  Gauge->setFormat(u"Used"_s);
  Gauge->setFixedWidth(80);
  Panel0 = core::Named<QLabel>(this, u"Panel0");
  Panel1 = core::Named<QLabel>(this, u"Panel1");
  Panel2 = core::Named<QPushButton>(this, u"Panel2");
  Panel3 = core::Named<QPushButton>(this, u"Panel3");
  Panel2->setFlat(true);
  Panel3->setFlat(true);
  StatusBar1->addWidget(Gauge);
  StatusBar1->addWidget(Panel0);
  StatusBar1->addWidget(Panel1);
  StatusBar1->addWidget(Panel2);
  StatusBar1->addWidget(Panel3);
  connect(Panel2, &QPushButton::clicked, this, [this] {
    core::Settings.ParObec.FiltrovatSit = core::Settings.ParObec.FiltrovatSit ? 0 : 1;
    RefreshStatus();
  });
  connect(Panel3, &QPushButton::clicked, this, [this] {
    // Only the value 1 counts as "Yes", here as in RefreshStatus and ObsluhaMonitoring, so a
    // stored value other than 0 or 1 switches to 1.
    core::Settings.ParObec.MonZobrVse = core::Settings.ParObec.MonZobrVse == 1 ? 0 : 1;
    RefreshStatus();
  });

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(StatusBar1);
  setFixedWidth(sizeHint().width());
  // No default button, the status bar's switches included: a button clicked
  // last would become one, and Enter in the filter or the list would end
  // the run or turn a switch.
  for (QPushButton *b : findChildren<QPushButton *>()) b->setAutoDefault(false);

  // Timer1 runs only during a run and flushTimer_ only when something is queued, while Timer2
  // blinks the lamps from here on.
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TfMon::Timer1Timer);
  flushTimer_ = new QTimer(this);
  flushTimer_->setSingleShot(true);
  flushTimer_->setInterval(50);
  connect(flushTimer_, &QTimer::timeout, this, &TfMon::FlushListLines);
  Timer2 = new QTimer(this);
  Timer2->setInterval(200);
  connect(Timer2, &QTimer::timeout, this, &TfMon::Timer2Timer);
  Timer2->start();

  // These hooks run inside the decoder, while received bytes are still being worked off. The list
  // and grid hooks therefore only queue their data, and the error hook may open a message box,
  // which is why ObsluhaMonitoring guards against being entered again.
  Decoder.Out.ListLine = [this](const QString &s) { AddMonitorLine(s); };
  Decoder.Out.FileLine = [this](const QString &s) { FileLine(s); };
  Decoder.Out.ColumnHeader = [this](const QString &s) { Label1->setText(s); };
  Decoder.Out.StationHeard = [this](quint16 n, quint16 ia, quint8 l) { NoteStationHeard(n, ia, l); };
  Decoder.Out.Error = [](const QString &s) { core::ShowError(s); };
  Decoder.Out.Log = [](const QString &s) { qlink::WriteLog(s); };
  ClearStationTable();
  RefreshStatus();
  core::FormBuilt(this);
}

TfMon::~TfMon() {
  // The hook holds a pointer to this window and must not outlive it. The link object may be gone
  // first at exit, hence the test.
  if (qlink::fKomun) qlink::fKomun->OnMonitoring = nullptr;
  qlink::State().MonitoringActive = false;
}

// Being shown by the program starts a fresh display with the saved filter and tab; being hidden
// saves the tab for the next time.
bool TfMon::event(QEvent *e) {
  // A window brought back from the task bar is shown again by the system:
  // the run goes on, its lines and the stations heard stay.
  if (e->type() == QEvent::Show && !e->spontaneous()) {
    PocRadkuMon = 0;
    eCisloRadku->setText(u"0"_s);
    RefreshStatus();
    eFiltrSite->setText(core::Settings.ParObec.SitFiltr);
    // There are two tabs, so a stored number is forced to 0 or 1: 5 becomes 1 and -1 becomes 0.
    PageControl1->setCurrentIndex(qBound(0, core::Settings.ParObec.ZalozkaMon, 1));
    ClearStationTable();
  } else if (e->type() == QEvent::Hide) {
    core::Settings.ParObec.ZalozkaMon = PageControl1->currentIndex();
  }
  return QDialog::event(e);
}

void TfMon::EraseClick() {
  // Lines still queued go too, or the next tick would put them into the list just emptied. The
  // text file and the station table are not touched.
  pendingLines_.clear();
  List->clear();
  PocRadkuMon = 0;
  eCisloRadku->setText(u"0"_s);
}

void TfMon::AddMonitorLine(const QString &text) {
  // The count rises at once, but the field shows it only with the next flush.
  ++PocRadkuMon;
  // Lines go into the list once per tick, with one scroll: scrolling for
  // every line costs more the longer the list is.
  pendingLines_.append(text);
  // A running timer is not restarted: with lines arriving less than 50 ms apart each would put the
  // tick off again, and the list would stay empty as long as the stream lasted.
  if (!flushTimer_->isActive()) flushTimer_->start();
}

void TfMon::FlushListLines() {
  // MonitoringVF also calls this directly at the end of a run, when a tick may still be due.
  flushTimer_->stop();
  if (FTXTMon.isOpen()) FTXTMon.flush();
  if (!dirtyRows_.empty()) {
    // A row number can be out of date, because reading a definition file changes the rows without
    // emptying this queue; numbers past the end are skipped.
    for (int row : dirtyRows_)
      if (row < Stations.Rows.size()) FillStationRow(row);
    dirtyRows_.clear();
  }
  // This comes after the grid rows, as a station can be heard without leaving a line for the list.
  if (pendingLines_.isEmpty()) return;
  eCisloRadku->setText(QString::number(PocRadkuMon));
  // The view follows the end only while its last line is the current one.
  const bool follow = List->currentRow() == List->count() - 1;
  const int over = int(List->count() + pendingLines_.size()) - MaxListLines;
  if (over > 0) {
    // The oldest lines go in whole hundreds, in one step.
    const int drop = qMin(int(List->count()), (over + 99) / 100 * 100);
    List->model()->removeRows(0, drop);
    // When more lines wait than the list may hold, the whole list has just been dropped and only
    // the newest 100000 of the queue are kept.
    if (pendingLines_.size() > MaxListLines)
      pendingLines_ = pendingLines_.mid(pendingLines_.size() - MaxListLines);
    qlink::WriteLog(u"Monitoring window-Overflow"_s);
  }
  List->addItems(pendingLines_);
  pendingLines_.clear();
  // An empty list counts as followed, since its current row and its count less one are both -1; a
  // new run thus scrolls from its first lines.
  if (follow) {
    List->setCurrentRow(List->count() - 1);
    List->scrollToBottom();
  }
}

void TfMon::FileLine(const QString &text) {
  // Lines that come while no file is open are dropped without a message.
  if (!FTXTMon.isOpen()) return;
  // Written out on the list's tick and when the run ends.
  FTXTMon.write(core::ToCp1250(text));
  FTXTMon.write("\r\n", 2);
}

QString TfMon::ChannelText() const {
  // Air time is taken as a share of the run's whole seconds: 3 in 60 gives 5.0 %. Before the first
  // second has passed the result is 0, which avoids a division by zero, and the share is capped at
  // 100.
  double use = GMonSec > 0 ? Decoder.ChannelAirTime * 100 / GMonSec : 0;
  if (use > 100.0) use = 100.0;
  return Tr(u"Channel used:"_s) + QString::number(use, 'f', 1).rightJustified(4) + u"%"_s;
}

QString TfMon::ElapsedText() const {
  // 3725 seconds read 01:02:05. Two digits are a minimum, so the hours go on to 100 and beyond.
  return u"%1:%2:%3"_s.arg(GMonSec / 3600, 2, 10, QChar(u'0'))
      .arg(GMonSec / 60 % 60, 2, 10, QChar(u'0'))
      .arg(GMonSec % 60, 2, 10, QChar(u'0'));
}

void TfMon::RefreshStatus() {
  double use = GMonSec > 0 ? Decoder.ChannelAirTime * 100 / GMonSec : 0;
  Gauge->setValue(qRound(qMin(use, 100.0)));
  Panel0->setText(ChannelText());
  Panel1->setText(ElapsedText());
  const auto &p = core::Settings.ParObec;
  Panel2->setText(Tr(u"Filtr:"_s) + (p.FiltrovatSit ? QString(p.SitFiltr) : u"----"_s));
  Panel3->setText(Tr(u"Bad CRC:"_s) + (p.MonZobrVse == 1 ? Tr(u"Yes"_s) : Tr(u"No"_s)));
}

void TfMon::Timer1Timer() {
  // PocSec is the next full second to wait for and GMonSec the seconds counted, so PocSec stays
  // one ahead. A tick adds at most one second: after a pause of three seconds the following ticks,
  // 100 ms apart, catch up one by one, and the time does not drift with late ticks.
  if (start_.isValid() && start_.elapsed() >= qint64(PocSec) * 1000) {
    ++PocSec;
    ++GMonSec;
    RefreshStatus();
  }
}

void TfMon::Timer2Timer() {
  // The lamps' states are noted before BlinkStep changes them, so that only rows whose lamp
  // switched are drawn again.
  QList<bool> before;
  for (const TPopisSite &r : Stations.Rows) before.append(r.Sviti);
  if (!Stations.BlinkStep()) return;
  for (int i = 0; i < Stations.Rows.size(); ++i)
    if (before[i] != Stations.Rows[i].Sviti) FillStationRow(i);
}

void TfMon::UpdateMonitoredStation(quint16 net, quint16 ia, quint8 level) {
  // The row is drawn at once here, whereas NoteStationHeard leaves it to the tick. A negative row
  // means there is nothing to draw.
  const int row = Stations.UpdateMonitoredStation(net, ia, level);
  if (row >= 0) FillStationRow(row);
}

void TfMon::NoteStationHeard(quint16 net, quint16 ia, quint8 level) {
  // The grid follows on the list's tick: a cell update per frame costs more
  // than the frame's line.
  const int row = Stations.UpdateMonitoredStation(net, ia, level);
  if (row < 0) return;
  // A station heard ten times within one tick is queued once and drawn once, with its latest
  // values.
  if (std::find(dirtyRows_.begin(), dirtyRows_.end(), row) == dirtyRows_.end()) dirtyRows_.push_back(row);
  if (!flushTimer_->isActive()) flushTimer_->start();
}

// The row must be a valid index into Stations.Rows. The grid only grows here; ClearStationTable
// and FillStationGrid can make it smaller.
void TfMon::FillStationRow(int row) {
  if (Grid->rowCount() < Stations.Rows.size()) Grid->setRowCount(int(Stations.Rows.size()));
  const TPopisSite &r = Stations.Rows[row];
  auto set = [&](int col, const QString &text) {
    // Cells have no item until first written, and clearContents deletes the items again, so each
    // write has to be ready to create one.
    auto *item = Grid->item(row, col);
    if (!item) {
      item = new QTableWidgetItem;
      Grid->setItem(row, col, item);
    }
    item->setText(text);
    return item;
  };
  set(0, Stations.NetText(row));
  set(1, QString::number(r.Ia));
  // The icon is drawn at the first call and then shared by the rows, as a pixmap can be made only
  // once the application object exists. An empty icon takes the lamp away.
  static const QIcon lamp = LampIcon();
  set(2, QString())->setIcon(r.Sviti ? lamp : QIcon());
  set(3, TMonitoredStations::LevelText(r.Uroven));
  set(4, TMonitoredStations::LevelText(r.NejUroven));
}

void TfMon::FillStationGrid() {
  // One blank row remains when there are no stations, as after ClearStationTable.
  Grid->setRowCount(qMax(1, int(Stations.Rows.size())));
  for (int i = 0; i < Stations.Rows.size(); ++i) FillStationRow(i);
}

void TfMon::ClearStationTable() {
  Stations.Clear();
  // The queued numbers point into the rows just cleared and would redraw the wrong stations once
  // new ones are heard.
  dirtyRows_.clear();
  Grid->clearContents();
  Grid->setRowCount(1);
}

void TfMon::DefFileClick() {
  core::FileRequest req;
  req.mode = core::FileRequest::Open;
  req.folder = core::NormalizeDir(core::Settings.Adresare.MON);
  req.filter = u"*.def (*.def)"_s;
  const QString path = core::FileDialog(req);
  core::NormalizeDir(core::ProgramDir);
  if (path.isEmpty()) return;
  QFile f(core::FindPathCaseInsensitive(path));
  if (!f.open(QIODevice::ReadOnly)) {
    core::ShowError(u"File "_s + path + u" could not be opened."_s);
    return;
  }
  QString text = core::FromCp1250(core::Cp1250OfTextFile(f.readAll()));
  // The text is split at line feeds, so a carriage return left in place would stay at the end of
  // each line.
  text.replace(u"\r\n"_s, u"\n"_s);
  Stations.ReadDefLines(text.split(u'\n'));
  FillStationGrid();
}

void TfMon::SortClick() {
  // The grid holds copies of the texts, so a new order of the rows means filling all of it again.
  if (Stations.Sort()) FillStationGrid();
}

void TfMon::SaveClick() {
  core::FileRequest req;
  req.mode = core::FileRequest::Save;
  req.folder = core::NormalizeDir(core::Settings.Adresare.MON);
  qint32 size = 0;
  const QFileInfo db(core::Settings.AktuDbf);
  // The open network lends its name: "a.b.dbf" proposes "a.b.RDM", as only the last suffix is cut.
  req.fileName = (!core::Settings.AktuDbf.isEmpty() && core::QueryFileSize(core::Settings.AktuDbf, size))
                     ? db.completeBaseName() + u".RDM"_s
                     : u"NONAME.RDM"_s;
  req.filter = u"*.RDM (*.RDM)"_s;
  // The question is asked below instead, after the suffix has been added: "site" becomes
  // "site.RDM", and that is the file that would be overwritten.
  req.callerAsksOverwrite = true;
  QString path = core::FileDialog(req);
  core::NormalizeDir(core::ProgramDir);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += u".RDM"_s;
  if (core::FileHasData(path) && !core::AskYesNo(Tr(u"Overwrite file "_s) + path + u"?"_s)) return;
  QString error;
  if (!qlink::WriteExportFile(path, Stations.RdmLines(), &error)) core::ShowError(error);
}

// The link calls this again and again during a run. Copying the settings on each call lets the
// filter and the "Bad CRC" switch work in the middle of a run.
void TfMon::ObsluhaMonitoring() {
  const auto &p = core::Settings.ParObec;
  Decoder.Options.ShowData = p.kZobrDataMon != 0;
  Decoder.Options.ShowBadCrc = p.MonZobrVse == 1;
  Decoder.Options.NetFilter = p.FiltrovatSit != 0;
  Decoder.Options.NetFilterText = p.SitFiltr;
  Decoder.Options.AesKey = core::Settings.AesKey;
  Decoder.Options.FastModule = qlink::ActiveConnectedStation().ModuleId == 4;
  auto &st = qlink::State();
  if (FLinkou) {
    // Bytes are taken from the queue a block at a time; a message box of
    // the decoder may run the event loop, and a call from there leaves the
    // queue to this one, so the bytes keep their order.
    if (inLocal_ || !qlink::fKomun) return;
    // The link's split time-out: the link parser is idle here and never
    // sees the stream stop within a frame.
    if (!qlink::HasReceivedData()) {
      // In state 0 silence is normal and the count starts over. Within a frame each call that
      // finds the queue empty counts one: with a limit of 3 the fourth such call drops the
      // unfinished frame.
      if (Decoder.State() == 0) {
        splitTicks_ = 0;
      } else if (++splitTicks_ > qlink::GetSplitLimit()) {
        splitTicks_ = 0;
        Decoder.DropCutFrame();
      }
      return;
    }
    splitTicks_ = 0;
    inLocal_ = true;
    QByteArray block;
    // The queue is tested again after each block, so bytes that arrive during the decoding are
    // still taken in this call. The keep-alive goes out between blocks because a long backlog
    // holds the program here.
    while (qlink::HasReceivedData()) {
      core::SendKeepAliveIfDue();
      block.clear();
      qlink::fKomun->DataBuffer.TakeBytes(block, 4096);
      for (char c : std::as_const(block)) {
        // The flag belongs to the next byte alone. It is cleared as it is read, so the rest of the
        // block is not taken for new starts as well.
        const bool split = st.SplitTimeoutFlag;
        st.SplitTimeoutFlag = false;
        Decoder.FeedByte(quint8(c), split);
      }
    }
    inLocal_ = false;
    return;
  }
  // processEvents can bring the link's next call in here before this one is done; that call
  // returns at once, which stops the nesting and leaves a received answer to the outer one.
  if (inRemote_) return;
  inRemote_ = true;
  QCoreApplication::processEvents();
  inRemote_ = false;
  if (st.MessageReceived && st.ReceivedMessage[1] == 0x01 && st.ReceivedMessage[2] == 0x0E &&
      st.ReplyLength > 20) {
    // The flag is cleared before decoding: a message box of the decoder may let a further call in,
    // which would otherwise decode the same answer twice.
    st.MessageReceived = false;
    // The message starts at index 1, so one element less than the array's size can be used: 2047
    // of 2048. A longer reported length is cut to that.
    const int length = qMin<int>(st.ReplyLength, int(st.ReceivedMessage.size()) - 1);
    Decoder.RemoteAnswer(QByteArrayView(st.ReceivedMessage.data() + 1, length));
  }
}

// Returns when the window is closed or the start fails. The steps build on one another: the
// station must accept the mode before the file is opened, and both must succeed before the link is
// hooked.
void TfMon::MonitoringVF(bool aQelMon) {
  FModQelMon = aQelMon;
  pendingLines_.clear();
  List->clear();
  PocRadkuMon = 0;
  eCisloRadku->setText(u"0"_s);
  Decoder.ZobrHlavicky = false;
  // The clock, PocSec and GMonSec are set together, as Timer1Timer relies on the next second being
  // one ahead of those counted.
  start_.start();
  PocSec = 1;
  GMonSec = 0;
  Decoder.ChannelAirTime = 0;
  Label1->setText(Tr(u"Waiting for data ..."_s));
  RefreshStatus();

  bool preruseno = false;
  const bool linkou = TfMonOt::JeMonitorLinkou(preruseno);
  if (preruseno) return;
  FLinkou = linkou;
  // The answer is kept twice: the member steers ObsluhaMonitoring, and the link state steers
  // SetMonitoringMode, so it must be stored before the first request.
  auto &st = qlink::State();
  st.FLinkou = linkou;

  // The name is that of the selected station, or in a local run that of the station with the
  // connected serial number if the database has it. Row 0 leaves the name empty.
  int row = core::CurrentNetworkView().StationComboItemIndex() + 1;
  if (FLinkou) {
    const quint16 found = core::FindStationBySn(qlink::ActiveConnectedStation().SN);
    if (found) row = found;
  }
  const QString name = row > 0 ? core::GetStationName(row) : QString();

  // Cleared first, so that a non-zero value afterwards can only come from this request and not
  // from an earlier one.
  st.AckState[0] = 0;
  SetMonitoringMode(core::Settings.ParObec.kZobrDataMon ? 1 : 9);
  if (st.AckState[0] == 0) {
    // The main window's Stop or Esc ended the wait: the user's, no failure.
    if (!core::StopRequest) core::ShowError(Tr(u"Monitoring mode can not set."_s));
    return;
  }

  const QString path = MonitorFileName();
  // The station is already monitoring here, so a file that cannot be opened must switch it back
  // with mode 0 before leaving.
  if (const QString error = OpenMonitorFile(path); !error.isEmpty()) {
    core::ShowError(error);
    SetMonitoringMode(0);
    return;
  }
  const QDateTime now = QDateTime::currentDateTime();
  // An existing file is appended to, and the blank line sets this run apart from the one before.
  FileLine(QString());
  FileLine(Tr(QString::fromUtf16(MonitorRunText)) + name + u" "_s + Tr(u"Time: "_s) +
           core::DateTimeText(now));

  // A frame left unfinished by the last run must not be continued with the first bytes of this
  // one.
  Decoder.Reset();
  splitTicks_ = 0;
  setWindowTitle(Tr(u"Station monitoring fm :"_s) + name);
  st.MonitoringActive = true;
  // Hooked only now, with the file open and the decoder reset, because the first call can already
  // deliver lines.
  if (qlink::fKomun) qlink::fKomun->OnMonitoring = [this] { ObsluhaMonitoring(); };
  Timer1->start();
  Panel2->show();
  Panel3->show();

  core::RunForm(*this);

  st.MonitoringActive = false;
  // Unhooked before the closing request: in a local run ObsluhaMonitoring empties the receive
  // queue and could take the station's reply with it.
  if (qlink::fKomun) qlink::fKomun->OnMonitoring = nullptr;
  SetMonitoringMode(0);
  Timer1->stop();
  // Lines and rows still waiting for the tick are shown now, which also stops the flush timer
  // before the file is closed.
  FlushListLines();
  FTXTMon.flush();
  FTXTMon.close();
}

// An empty result means success; otherwise it is the message to show. An existing file is
// continued under the name found on disk, and a missing one is created.
QString TfMon::OpenMonitorFile(const QString &path) {
  qint32 size = 0;
  const bool exists = core::QueryFileSize(path, size);
  FTXTMon.setFileName(exists ? core::FindPathCaseInsensitive(path) : path);
  if (FTXTMon.open(exists ? QIODevice::Append : QIODevice::WriteOnly)) return {};
  return exists ? Tr(u"File "_s) + path + Tr(u".TXT could not be opened."_s)
                : Tr(u"File "_s) + path + Tr(u".TXT can not create."_s);
}

TfMon &fMon() {
  // The window has no parent and is kept between runs; should it be destroyed, the QPointer reads
  // null and a new one is made.
  static QPointer<TfMon> window;
  if (!window) window = new TfMon;
  return *window;
}

}  // namespace diag
