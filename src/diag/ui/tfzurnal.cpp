/*
 * Shows a station's journal in a filtered grid, from pages read over the link, a raw copy already
 * held, or blocks stored in the log file. All three sources fill List, and FillJournalGrid turns
 * List and the date, group and subgroup filters into rows. A live read pumps the event loop while
 * it waits, so the user can close the window in the middle of it. JournalWindowOpen,
 * JournalReadDone and OknoZavreno carry that news between the read loop, closeEvent and the
 * release timer. The on-line and raw paths run Prepare first and set AktuGridPovolen after it.
 */
#include "diag/ui/tfzurnal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>

#include "controls/ui/keychar.h"
#include "controls/ui/spinentry.h"
#include "core/conversions.h"
#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/derivedfiles.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "core/ui/listhighlight.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "network/ui/kestun.h"
#include "params/parfile.h"

namespace diag {

// Can be cleared before the window is deleted: one left to its release timer is dropped from here,
// so that a new window can be made meanwhile.
TfZurnal *fZurnal = nullptr;
// Set by ShowJournal and cleared by closeEvent. A service read does not set it and passes service
// = true instead.
bool JournalWindowOpen = false;
// False while ReadJournalPages runs. Timer1 deletes a closed window only when this is true,
// because the read loop still uses its members.
bool JournalReadDone = true;

namespace {

using core::S;
using core::Tr;

// A journal log file of this size is not read for the stored view.
constexpr qint64 MaxJournalLogSize = 64 * 1024 * 1024;

QString CaptionOf(int row) {
  return Tr(u"Station journal ") + core::GetStationName(row) + S(u", ") + core::GetStationShortcutIaText(row);
}

// The combo index counts from 0 and the station row from 1, so item 0 gives row 1.
QString CaptionOfSelected() { return CaptionOf(core::CurrentNetworkView().StationComboItemIndex() + 1); }

}  // namespace

// The reset makes the view forget its current row, so FillJournalGrid saves the row before this
// call and sets it again after.
void TJournalGridModel::SetRows(std::vector<TJournalRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

QVariant TJournalGridModel::data(const QModelIndex &index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(rows_.size())) return {};
  // The column goes straight in as an index, so columnCount must not exceed the cells a
  // TJournalRow holds.
  return rows_[size_t(index.row())][size_t(index.column())];
}

QVariant TJournalGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= Header.size()) return {};
  return Header[section];
}

TfZurnal::TfZurnal(QWidget *parent) : QDialog(parent), model_(new TJournalGridModel(this)) {
  setObjectName(S(u"fZurnal"));
  setWindowTitle(S(u"Station journal"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setSizeGripEnabled(true);
  model_->Header = {Tr(u"Index"), Tr(u"Date"), Tr(u"Type"), Tr(u"Data")};
  Grid->setModel(model_);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  core::KeepCurrentRowHighlighted(Grid);  // the steps go from the current row
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  Grid->horizontalHeader()->setStretchLastSection(true);
  const int digit = fontMetrics().horizontalAdvance(u'0');
  // With digits 8 pixels wide the index column gets 6 * 8 + 10 = 58 and the date column 19 * 8 +
  // 10 = 162. With digits 4 pixels wide the sums are 34 and 86, and the minima 39 and 124 apply.
  Grid->setColumnWidth(0, qMax(39, digit * 6 + 10));
  Grid->setColumnWidth(1, qMax(124, digit * 19 + 10));
  Grid->setColumnWidth(2, 314);
  Grid->setColumnWidth(3, 253);

  butZacatel->setText(S(u"Start"));
  butVsechno->setText(S(u"all"));
  butKonec->setText(S(u"&Quit"));
  Label4->setText(S(u"Step"));
  // fillFromSettings bounds the stored step to the same 1 to 2000; change both together.
  eKrok->setRange(1, 2000);
  eKrok->setValue(20);
  eKrok->setFocusPolicy(Qt::StrongFocus);
  controls::KeepTypedText(eKrok);
  for (QLineEdit *e : {ePocCelkem, eObsPamet}) e->setReadOnly(true);
  controls::KeepToCodePage(eFiltrDatum);  // kept in the settings as 8-bit text
  eFiltrDatum->setText(S(u"31.12.2002-31.12.2004"));
  for (QComboBox *c : {ComboZakl, ComboPodskup}) {
    c->setFocusPolicy(Qt::StrongFocus);  // the wheel changes a filter only with the pointer over it
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(18);
  }

  GroupBox1->setTitle(S(u"Station journal parameters"));
  auto *params = new QFormLayout(GroupBox1);
  params->addRow(S(u"Number of records"), ePocCelkem);
  labObsPamet->setText(S(u"Used memory"));
  params->addRow(labObsPamet, eObsPamet);

  auto *filters = new QGridLayout;
  filters->addWidget(new QLabel(S(u"Date filter"), this), 0, 0);
  filters->addWidget(eFiltrDatum, 0, 1);
  filters->addWidget(new QLabel(S(u"Group"), this), 1, 0);
  filters->addWidget(ComboZakl, 1, 1);
  filters->addWidget(new QLabel(S(u"Subgroup"), this), 2, 0);
  filters->addWidget(ComboPodskup, 2, 1);

  auto *top = new QHBoxLayout;
  top->addWidget(GroupBox1);
  top->addLayout(filters);
  top->addStretch();

  auto *panel = new QHBoxLayout(Panel1);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(Label1, 1);
  panel->addWidget(Pravitko, 1);
  Pravitko->setRange(0, 100);

  auto *buttons = new QHBoxLayout;
  for (QWidget *w :
       {static_cast<QWidget *>(butZacatel), static_cast<QWidget *>(butXKrokMinus),
        static_cast<QWidget *>(ButXKrokPlus), static_cast<QWidget *>(butPoslednichX),
        static_cast<QWidget *>(butVsechno), static_cast<QWidget *>(Label4), static_cast<QWidget *>(eKrok)})
    buttons->addWidget(w);
  buttons->addStretch();
  buttons->addWidget(butKonec);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Grid, 1);
  layout->addWidget(Panel1);
  layout->addLayout(buttons);
  resize(800, 520);

  connect(butZacatel, &QPushButton::clicked, this, &TfZurnal::butZacatelClick);
  connect(butXKrokMinus, &QPushButton::clicked, this, &TfZurnal::butXKrokMinusClick);
  connect(ButXKrokPlus, &QPushButton::clicked, this, &TfZurnal::ButXKrokPlusClick);
  connect(butPoslednichX, &QPushButton::clicked, this, &TfZurnal::butPoslednichXClick);
  connect(butVsechno, &QPushButton::clicked, this, &TfZurnal::butVsechnoClick);
  connect(butKonec, &QPushButton::clicked, this, &QWidget::close);
  connect(eKrok, &QSpinBox::valueChanged, this, &TfZurnal::eKrokChange);
  // A refill the user asks for says again why a bad filter keeps the grid.
  connect(ComboZakl, &QComboBox::activated, this, [this] {
    reportedFilter_.reset();
    ComboZaklChange();
  });
  connect(ComboPodskup, &QComboBox::activated, this, [this] {
    reportedFilter_.reset();
    ComboPodskupChange();
  });
  // Enter checks the filter here first, so each press reports a bad one, while FillJournalGrid
  // reports the same text only once. Storing the text keeps later refills quiet.
  connect(eFiltrDatum, &QLineEdit::returnPressed, this, [this] {
    TDateFilter f;
    if (!ParseDateFilter(eFiltrDatum->text(), f)) {
      reportedFilter_ = eFiltrDatum->text();
      core::ShowError(Tr(u"Invalid date filter: ") + eFiltrDatum->text());
      return;
    }
    FillJournalGrid();
  });
  // closeEvent starts this timer for an on-line window. It polls until the read loop has ended and
  // only then lets the window go.
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] {
    if (JournalReadDone) {
      Timer1->stop();
      // Stopping the timer makes isActive false, so this flag keeps ReleasedByItsTimer true until
      // the event loop does the deletion.
      released_ = true;
      deleteLater();
    }
  });
  core::FormBuilt(this);
  // setValue(20) ran before the signal was connected, so the step captions are set by hand.
  eKrokChange();
}

TfZurnal::~TfZurnal() {
  // By now the pointer may belong to a newer window, which must stay reachable.
  if (fZurnal == this) fZurnal = nullptr;
}

void TfZurnal::LockMainWindow() {
  if (network::Kestun)
    network::Kestun->Lock(mainLock_, network::TKestun::TLockKind::Journal);
  else
    mainLock_.Take({});
}

void TfZurnal::fillFromSettings() {
  const auto &s = core::Settings;
  // A stored step of 0 becomes 1 and one of 5000 becomes 2000.
  eKrok->setValue(qBound(1, int(s.kZurnalKrok), 2000));
  eFiltrDatum->setText(s.kZurnalCasFiltr);
  // setValue sends no signal when the value stays the same, so the captions are refreshed here in
  // either case.
  eKrokChange();
}

// Resets the window for a new journal and leaves AktuGridPovolen off for the caller to turn on.
// DataSurova must not be cleared here: ShowServiceJournal fills it before ShowJournal comes to
// this call.
void TfZurnal::Prepare(bool onLine) {
  ProhlizeniLOG = false;
  // Must precede FillGroupCombo, which calls FillJournalGrid several times while the date filter
  // still holds the old text.
  AktuGridPovolen = false;
  model_->SetRows({});
  List.clear();
  ListDilci.clear();
  // Loaded before FillGroupCombo, which builds the group table from these descriptions.
  Descriptions.Load(core::NormalizeDir(core::Settings.Adresare.KONFIG), params::EnglishUi);
  FillGroupCombo();
  PocetZaznamuCelkem = 0;
  setWindowTitle(CaptionOfSelected());
  ePocCelkem->setText(S(u"0"));
  eObsPamet->setText(S(u"0"));
  fillFromSettings();
  OnLine = onLine;
  setOnlineControlsVisible(onLine);
}

void TfZurnal::eKrokChange() {
  const QString n = QString::number(step());
  butXKrokMinus->setText(S(u"- ") + n);
  ButXKrokPlus->setText(S(u"+ ") + n);
  butPoslednichX->setText(Tr(u"Last") + u' ' + n);
}

void TfZurnal::setStepButtonsEnabled(bool on) {
  for (QPushButton *b : {butZacatel, butXKrokMinus, ButXKrokPlus, butPoslednichX, butVsechno})
    b->setEnabled(on);
}

void TfZurnal::setOnlineControlsVisible(bool on) {
  for (QWidget *w :
       {static_cast<QWidget *>(butZacatel), static_cast<QWidget *>(butXKrokMinus),
        static_cast<QWidget *>(ButXKrokPlus), static_cast<QWidget *>(butPoslednichX),
        static_cast<QWidget *>(butVsechno), static_cast<QWidget *>(Label4), static_cast<QWidget *>(eKrok)})
    w->setVisible(on);
}

// Also 0 when no row is current, so the answer does not prove that a record exists; on an empty
// grid stationIndex(0) gives -1.
int TfZurnal::CurrentRow() const { return Grid->currentIndex().isValid() ? Grid->currentIndex().row() : 0; }

void TfZurnal::SetCurrentRow(int row) {
  if (model_->rowCount() == 0) return;
  // Callers may pass a row past the end: 500 in a grid of 120 rows selects row 119.
  row = qBound(0, row, model_->rowCount() - 1);
  const QModelIndex i = model_->index(row, 0);
  Grid->setCurrentIndex(i);
  Grid->scrollTo(i);
}

int TfZurnal::stationIndex(int row) const {
  if (row < 0 || row >= model_->rowCount()) return -1;
  bool ok = false;
  const int v = model_->Rows()[size_t(row)][0].toInt(&ok);
  // An index cell that is no number gives -1, the same as a row outside the grid.
  return (ok ? v : 0) - 1;
}

// True when the station indexes rise by exactly 1 from row to row, so the grid holds the whole
// stretch and a step needs no read. Rows with indexes 10, 11, 13 pass for rows 0 to 1 and fail for
// 0 to 2; a filter or a time order can cause such gaps. A single row passes.
bool TfZurnal::consecutive(int from, int to) const {
  for (int r = from + 1; r <= to; ++r)
    if (stationIndex(r) != stationIndex(r - 1) + 1) return false;
  return true;
}

// Requests count records from start and goes on from where each answer ended, until enough have
// come, an answer brings none, or the read is stopped. Events are handled inside, so the window
// may be closed before this returns; callers that touch it afterwards hold a QPointer. True means
// that the last request was answered, not that all the records asked for arrived.
bool TfZurnal::ReadJournalPages(quint16 start, quint16 count, bool service) {
  qlink::TLinkState &st = qlink::State();
  // Must be false before events are handled: a close starts Timer1, which would otherwise delete
  // the window under this loop.
  JournalReadDone = false;
  // Keeps a click handled during the wait from starting a second read inside this one.
  setStepButtonsEnabled(false);
  DataSurova.clear();
  int received = 0;
  Pravitko->setValue(0);
  quint16 reqStart = start, reqCount = count;
  bool noData = false;
  for (;;) {
    bool finished = false;
    noData = false;
    const QByteArray request = BuildJournalRequest(reqStart, reqCount);
    core::Pole2048 data{};
    // The link buffers are used from element 1, as ReplyBuffer is below, so the request is copied
    // in one place further on.
    std::copy(request.begin(), request.end(), data.begin() + 1);
    qlink::SendRequestNoWait(data, int(request.size()), st.TargetIa);
    st.AckState[0] = 0;
    st.ReplyTimer = 0;
    core::WaitAborted = false;
    core::WaitEndedByUser = false;
    // closeEvent leaves this set and the step buttons do nothing while it is, so the first read of
    // a new window has to clear it.
    core::StopRequest = false;
    ePocCelkem->setText(S(u"0"));
    eObsPamet->setText(S(u" 0"));
    Label1->setText(Tr(u"Waiting for data ..."));
    Panel1->setVisible(true);
    st.JournalAnswerFlag = false;
    // ReadJournalForService can reuse a window closed earlier, whose flag is still set and would
    // end the wait at once.
    OknoZavreno = false;
    // Cleared so that an earlier 0x01 0x21 message is not taken for the reply to this request.
    st.ReceivedMessage[1] = st.ReceivedMessage[2] = 0;
    const qint32 timeout = core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str());
    int shown = -1;
    for (;;) {
      // With a timeout of 5000 and the timer at 1250, p is 25 and the gauge shows 75. A timeout
      // below 1 gives 100 and avoids the division by zero.
      const int p = timeout < 1
                        ? 100
                        : int(std::lround(std::min(100.0, double(st.ReplyTimer) * 100.0 / double(timeout))));
      // The loop turns every few milliseconds, so the gauge is touched only when the percentage
      // changes.
      if (p != shown) {
        shown = p;
        qlink::ShowGaugeProgress(100 - p);
        qlink::ShowGaugeText(S(u"TimeOut:") + QString::number((timeout - st.ReplyTimer) / 1000));
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      // Tested right after the events, where a close would have been handled. A service read has
      // no open window and must not stop here.
      if (!JournalWindowOpen && !service) {
        // Closed during the wait: no time-out is counted any longer.
        qlink::ShowGaugeProgress(0);
        qlink::ShowGaugeText(QString());
        // From here Timer1 may delete the window, so nothing of it is used after this line.
        JournalReadDone = true;
        return false;
      }
      QThread::msleep(5);
      if (st.JournalAnswerFlag && st.ReplyBuffer[1] == 0x01 && st.ReplyBuffer[2] == 0x27) break;
      if (st.ReceivedMessage[1] == 0x01 && st.ReceivedMessage[2] == 0x21) break;
      if (st.ReplyTimer > timeout) break;
      if (core::WaitAborted || core::WaitEndedByUser || core::StopRequest || OknoZavreno) break;
    }
    qlink::ShowGaugeProgress(0);
    qlink::ShowGaugeText(QString());
    if (JournalWindowOpen || service) {
      // Time-out, refusal and user stop all arrive here without the answer flag and count as no
      // data.
      if (!st.JournalAnswerFlag || OknoZavreno) {
        noData = true;
      } else {
        // A reply length of 0 or less hands over JournalAnswerLimit bytes, and a longer one is cut
        // to that limit.
        const int length = qBound(0, int(st.ReplyLength), JournalAnswerLimit);
        const QByteArray reply(reinterpret_cast<const char *>(&st.ReplyBuffer[1]),
                               length > 0 ? length : JournalAnswerLimit);
        TJournalAnswer a;
        ParseJournalAnswer(reply, Descriptions, a, DataSurova);
        // The step buttons work out their read ranges from this total, so each answer refreshes
        // it.
        PocetZaznamuCelkem = a.Total;
        ePocCelkem->setText(QString::number(a.Total));
        eObsPamet->setText(UsedMemoryText(a.UsedMemory));
        received += a.Parsed;
        ListDilci = a.Lines;
        // Merged into what earlier reads left in List, so stepping back and forth widens the
        // stretch the grid holds.
        MergeJournalPage(List, ListDilci);
        FillJournalGrid();
        // An answer without records ends the read: asking again would not move on.
        if (count > received && a.Parsed > 0 && reqStart + a.Parsed < a.Total) {
          // With start 0 and count 100, a page of 40 records leads to a request for 60 records
          // from index 40.
          reqStart = quint16(reqStart + a.Parsed);
          reqCount = quint16(count - received);
        } else {
          finished = true;
        }
      }
    }
    if (!noData && JournalWindowOpen) {
      // The bar is measured against what can arrive: 200 asked for, 120 in the station and 60
      // received give 50 percent. It stays at 99 until the limit is reached; 239 of 240 would
      // round to 100.
      const int limit = qMin<int>(count, PocetZaznamuCelkem);
      if (limit > 0)
        Pravitko->setValue(received >= limit ? 100 : qMin(99, int(std::lround(received * 100.0 / limit))));
    }
    // In a read of all records a time-out does not end the loop: the same request is sent again
    // until an answer comes or the read is stopped.
    if (Vsechno) noData = false;
    if (finished || noData || core::StopRequest) break;
    if (!(service || (JournalWindowOpen && !OknoZavreno))) break;
  }
  JournalReadDone = true;
  // After a stop the step buttons stay disabled and the labels are left alone.
  if (core::StopRequest) return false;
  setStepButtonsEnabled(true);
  if (!OknoZavreno) {
    // Tested before noData, which is also set in this case and would give the less exact text.
    if (st.ReceivedMessage[1] == 0x01 && st.ReceivedMessage[2] == 0x21)
      Label1->setText(Tr(u"Unsupported function"));
    else if (noData)
      Label1->setText(Tr(u"No incoming data"));
    // Without an answer the panel stays, as it carries the message just set.
    if (st.JournalAnswerFlag) Panel1->setVisible(false);
  }
  return st.JournalAnswerFlag;
}

void TfZurnal::ShowRawJournal() {
  List.clear();
  // Only the first JournalRawCapacity bytes are parsed, and the memory figure below is capped to
  // match.
  ListDilci = ParseRawJournal(DataSurova.left(JournalRawCapacity), Descriptions);
  AddSortedUnique(List, ListDilci);
  ePocCelkem->setText(QString::number(ListDilci.size()));
  // The copy's own byte count: an empty copy uses no memory.
  eObsPamet->setText(MemoryUseText(int(qMin<qsizetype>(DataSurova.size(), JournalRawCapacity))));
  FillJournalGrid();
}

// Each change of filter and each page read ends here, and the rows are rebuilt from List each
// time. Nothing happens while Prepare has refilling switched off or after the window was closed.
void TfZurnal::FillJournalGrid() {
  if (!AktuGridPovolen || OknoZavreno) return;
  TJournalView view;
  if (!ParseDateFilter(eFiltrDatum->text(), view.Date)) {
    // The grid keeps what it shows; a read's pages say so once.
    if (reportedFilter_ != eFiltrDatum->text()) {
      reportedFilter_ = eFiltrDatum->text();
      core::ShowError(Tr(u"Invalid date filter: ") + eFiltrDatum->text());
    }
    return;
  }
  reportedFilter_.reset();
  const int g = ComboZakl->currentIndex(), sg = ComboPodskup->currentIndex();
  // Index 0 is the "All" entry and an empty combo has -1; both leave the pointer as it was, so no
  // group is chosen. The pointers lead into the member tables, which must not change before
  // FilterJournal is done.
  if (g > 0 && g < int(ListFiltrZaklKod.size())) view.Group = &ListFiltrZaklKod[size_t(g)];
  if (sg > 0 && sg < int(ListFiltrPodskupKod.size())) view.Subgroup = &ListFiltrPodskupKod[size_t(sg)];
  view.Order = core::Settings.ParObec.kTridZurnal;
  const int current = CurrentRow();
  // A stored journal gets no further pages, so List is passed directly and not as a copy.
  if (ProhlizeniLOG) {
    model_->SetRows(FilterJournal(List, view));
  } else {
    // Pages merge into List by index, so a time order is only shown.
    QStringList shown = List;
    model_->SetRows(FilterJournal(shown, view));
  }
  // Restores the row number, not the record: after a filter change the same row can show another
  // record, or the last one if fewer remain.
  SetCurrentRow(current);
}

void TfZurnal::FillGroupCombo() {
  ComboZakl->clear();
  ComboPodskup->clear();
  ListFiltrZaklKod.clear();
  ListFiltrPodskupKod.clear();
  // Without descriptions both combos stay empty, which FillJournalGrid takes as no group filter.
  if (Descriptions.ListKod.isEmpty()) return;
  ListFiltrZaklKod = BuildGroupTable(Descriptions.ListKod);
  // Entry 0 of both tables stands for no filter, so a combo index is also the table index.
  ListFiltrZaklKod[0].Name = Tr(u"All");
  for (const TJournalGroup &g : ListFiltrZaklKod) ComboZakl->addItem(g.Name);
  const int saved = core::Settings.kZurnalZaklSkupFiltr;
  ComboZakl->setCurrentIndex(saved < ComboZakl->count() ? saved : 0);
  // setCurrentIndex does not send activated, so the subgroups are built by hand. This has to come
  // before the saved subgroup is restored, as it resets that combo to 0.
  ComboZaklChange();
  const int savedSub = core::Settings.kZurnalPodskupFiltr;
  if (savedSub < ComboPodskup->count()) ComboPodskup->setCurrentIndex(savedSub);
  FillJournalGrid();
}

void TfZurnal::ComboZaklChange() {
  const int g = ComboZakl->currentIndex();
  // With "All" chosen this one entry remains, so the renaming of entry 0 below holds in both
  // cases.
  ListFiltrPodskupKod = {{0, Tr(u"All")}};
  if (g > 0 && g < int(ListFiltrZaklKod.size()))
    ListFiltrPodskupKod = BuildSubgroupTable(Descriptions.ListKod, ListFiltrZaklKod[size_t(g)].Code);
  ListFiltrPodskupKod[0].Name = Tr(u"All");
  ComboPodskup->clear();
  for (const TJournalGroup &s : ListFiltrPodskupKod) ComboPodskup->addItem(s.Name);
  ComboPodskup->setCurrentIndex(0);
  FillJournalGrid();
  ComboZakl->setToolTip(ComboZakl->currentText());
  ComboPodskup->setToolTip(ComboPodskup->currentText());
}

void TfZurnal::ComboPodskupChange() {
  FillJournalGrid();
  ComboPodskup->setToolTip(ComboPodskup->currentText());
}

// The step as typed: an emptied one is no step of the last value.
bool TfZurnal::stepTaken() { return controls::SpinEditsTaken({{eKrok, Tr(u"Step")}}); }

void TfZurnal::butZacatelClick() {
  if (model_->rowCount() > 0) SetCurrentRow(0);
}

void TfZurnal::butXKrokMinusClick() {
  if (core::StopRequest) return;
  if (!stepTaken()) return;
  const int n = step(), cur = CurrentRow();
  if (consecutive(qMax(0, cur - n), cur)) {
    // With a step of 20, row 30 goes to row 10 and row 5 goes to row 0.
    SetCurrentRow(cur + 1 > n ? cur - n : 0);
  } else if (!ProhlizeniLOG) {
    // At station index 50 with a step of 20 this reads 30 to 49, the records just before the
    // current one.
    ReadJournalPages(quint16(qMax(0, stationIndex(cur) - n)), quint16(n), false);
  }
}

void TfZurnal::ButXKrokPlusClick() {
  if (core::StopRequest) return;
  if (!stepTaken()) return;
  const int n = step(), cur = CurrentRow();
  const int last = model_->rowCount() - 1;
  if (last - cur >= n && consecutive(cur, cur + n)) {
    SetCurrentRow(cur + n);
    return;
  }
  if (ProhlizeniLOG) return;
  const int s = qMax(0, stationIndex(cur));
  // At index 90 of 100 records a step of 20 is cut to 100 - 90 - 1 = 9, which reads 91 to 99. On
  // the last record the result is 0 and nothing is read.
  const int c = s + n < PocetZaznamuCelkem ? n : PocetZaznamuCelkem - s - 1;
  if (c <= 0) return;
  QPointer<TfZurnal> self(this);
  // The row of s stays where it is: the new records come after it.
  if (ReadJournalPages(quint16(s + 1), quint16(c), false) && self) SetCurrentRow(cur + n);
}

void TfZurnal::butPoslednichXClick() {
  if (core::StopRequest) return;
  if (!stepTaken()) return;
  const int n = step();
  QPointer<TfZurnal> self(this);
  bool ok = true;
  // With no total known yet, a read from the start brings it; the real last records are worked out
  // from it below.
  if (PocetZaznamuCelkem == 0) ok = ReadJournalPages(0, quint16(n), false);
  if (!self) return;
  const int last = model_->rowCount() - 1;
  if (last >= 0) SetCurrentRow(last);
  // No read is needed when the grid ends at the station's last record and the rows of the step
  // before it have no gaps.
  if (last >= 0 && stationIndex(last) == PocetZaznamuCelkem - 1 && consecutive(qMax(0, last - n), last))
    return;
  // With 500 records and a step of 20 this reads 480 to 499; with only 10 records it starts at 0.
  if (ok && !ProhlizeniLOG && ReadJournalPages(quint16(qMax(0, PocetZaznamuCelkem - n)), quint16(n), false) &&
      self)
    SetCurrentRow(model_->rowCount() - 1);
}

void TfZurnal::butVsechnoClick() {
  if (core::StopRequest) return;
  QPointer<TfZurnal> self(this);
  Vsechno = true;
  ReadJournalPages(0, JournalAllRecords, false);
  // The window may be gone after the read, and then its flag must not be written.
  if (self) Vsechno = false;
}

bool TfZurnal::LoadStoredJournal(const QString &name) {
  List.clear();
  fillFromSettings();
  const QString file = core::GetLogFileName();
  QFile f(file);
  // Leaves before ShowWait, so there is no wait message to take down.
  if (!f.exists()) return false;
  ProhlizeniLOG = true;
  core::ShowWait(Tr(u"Looking for selected station record(s)..."));
  QStringList lines;
  // A file that is too large or cannot be opened leaves lines empty, and the caller then reports
  // that no journal was found.
  if (f.size() <= MaxJournalLogSize && f.open(QIODevice::ReadOnly)) {
    lines = core::FromCp1250(f.readAll()).split(u'\n');
    for (QString &l : lines)
      if (l.endsWith(u'\r')) l.chop(1);
  }
  Panel1->setVisible(true);
  labObsPamet->setVisible(false);
  eObsPamet->setVisible(false);
  List = StoredJournalLines(lines, name);
  if (!List.isEmpty()) {
    AktuGridPovolen = true;
    FillJournalGrid();
    ePocCelkem->setText(QString::number(List.size()));
    Panel1->setVisible(false);
  }
  core::HideWait();
  setOnlineControlsVisible(false);
  return !List.isEmpty();
}

void TfZurnal::showEvent(QShowEvent *event) {
  // Restored from the task bar, the window keeps its place, its size and
  // the progress of a read under way.
  if (event->spontaneous()) {
    QDialog::showEvent(event);
    return;
  }
  Pravitko->setValue(0);
  const auto &p = core::Settings.ParPosZurnal;
  // Without a saved size the window keeps the 800 by 520 from the constructor.
  if (p.Width > 0 && p.Height > 0)
    core::RestoreWindowPlace(this, QPoint(p.Left, p.Top), QSize(p.Width, p.Height));
  QDialog::showEvent(event);
}

void TfZurnal::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    // Goes through closeEvent like Quit, so settings, log block and lock are handled the same way.
    close();
    return;
  }
  // Enter belongs to the date filter, not to a default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

void TfZurnal::closeEvent(QCloseEvent *event) {
  // Taken before the flag is cleared below. A second close finds it false, so the block is not
  // appended twice.
  const bool wasOpen = JournalWindowOpen && fZurnal == this;
  // Ends a read under way: its loop sees these flags once the event handling that led here
  // returns.
  core::StopRequest = true;
  OknoZavreno = true;
  if (fZurnal == this) JournalWindowOpen = false;
  auto &s = core::Settings;
  s.kZurnalKrok = quint16(step());
  s.kZurnalCasFiltr = eFiltrDatum->text().left(255);
  // No selection gives -1, which is stored as 0, the "All" entry.
  s.kZurnalZaklSkupFiltr = quint8(qMax(0, ComboZakl->currentIndex()));
  s.kZurnalPodskupFiltr = quint8(qMax(0, ComboPodskup->currentIndex()));
  if (OnLine && wasOpen) {
    const QString file = core::GetLogFileName();
    QFile log(file);
    // Holds whatever has been read so far, so it must be built before List is cleared.
    const QByteArray block = JournalLogBlock(windowTitle(), List);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append) || log.write(block) != block.size()) {
      core::CoreLog(S(u"Journal not written: ") + file);
      core::ShowError(Tr(u"File not written: ") + file);
    }
    List.clear();
    ListDilci.clear();
    // Given back now and not at deletion, so the main window need not wait for the read loop to
    // end.
    UnlockMainWindow();
    Timer1->start();
  }
  const QPoint frame = core::FramePosition(this);
  s.ParPosZurnal = {frame.x(), frame.y(), width(), height()};
  QDialog::closeEvent(event);
}

void ShowJournal(bool onLine) {
  if (onLine) {
    if (fZurnal && JournalWindowOpen) {
      core::BringToFront(fZurnal);
      return;
    }
    // One closed during its read goes by itself once the read has ended.
    if (fZurnal && fZurnal->ReleasedByItsTimer()) fZurnal = nullptr;
    if (!fZurnal) {
      fZurnal = new TfZurnal;
      core::TranslateForm(fZurnal);
    }
    fZurnal->LockMainWindow();
  }
  if (!fZurnal) return;
  TfZurnal *w = fZurnal;
  // Switches refilling off, so AktuGridPovolen has to be set after it.
  w->Prepare(onLine);
  core::BringToFront(w);
  JournalWindowOpen = true;
  qlink::State().JournalAnswerFlag = false;
  // A reused window still has this set from its last close, and FillJournalGrid would refuse to
  // fill the grid.
  w->OknoZavreno = false;
  w->AktuGridPovolen = true;
  w->OnLine = onLine;
  if (!onLine) {
    w->findChild<QWidget *>(QStringLiteral("Panel1"))->setVisible(false);
    w->ShowRawJournal();
    return;
  }
  QPointer<TfZurnal> self(w);
  // Reading one record brings the total, from which butPoslednichXClick then works out the last
  // records.
  const bool ok = w->ReadJournalPages(0, 1, false);
  // w may be deleted by now, so self is tested before w is used.
  if (!self || core::StopRequest) return;
  if (ok) {
    w->findChild<QWidget *>(QStringLiteral("Panel1"))->setVisible(false);
    w->butPoslednichXClick();
  }
}

void ShowStoredJournal() {
  const int row = core::CurrentNetworkView().StationComboItemIndex() + 1;
  // A local window and not fZurnal: closing it stores the settings but writes no journal block and
  // leaves JournalWindowOpen alone.
  TfZurnal w;
  w.setWindowTitle(CaptionOfSelected());
  w.Descriptions.Load(core::NormalizeDir(core::Settings.Adresare.KONFIG), params::EnglishUi);
  w.FillGroupCombo();
  if (!w.LoadStoredJournal(core::GetStationName(row))) {
    core::ShowError(Tr(u"Journal not found for selected station."));
    return;
  }
  core::RunForm(w);
}

bool ReadJournalForService() {
  // A journal window the user has open ends as its Quit would end it (an
  // on-line one writes its journal block); one that its own timer releases
  // once its read has ended is left to it. The read below then takes a
  // window of its own.
  if (fZurnal && fZurnal->isVisible()) fZurnal->close();
  if (fZurnal && fZurnal->ReleasedByItsTimer()) fZurnal = nullptr;
  if (!fZurnal) {
    fZurnal = new TfZurnal;
    core::TranslateForm(fZurnal);
  }
  TfZurnal *w = fZurnal;
  w->Prepare(true);
  w->AktuGridPovolen = true;
  w->OnLine = true;
  w->LockMainWindow();
  return w->ReadJournalPages(0, JournalAllRecords, true);
}

std::optional<QByteArray> ReadJournalRawForService() {
  const bool ok = ReadJournalForService();
  QByteArray raw;
  if (fZurnal) {
    // Copied before the window is deleted, which has to happen whether or not the read succeeded.
    raw = fZurnal->DataSurova;
    delete fZurnal;  // never shown: nothing to store on close; its lock goes with it
  }
  if (!ok) return std::nullopt;
  return raw;
}

void ShowServiceJournal(const QByteArray &raw, quint32 serial) {
  if (!fZurnal) {
    fZurnal = new TfZurnal;
    core::TranslateForm(fZurnal);
  }
  fZurnal->DataSurova = raw;
  ShowJournal(false);
  // Named by the station the journal came from: the one checked in or the
  // record's, which need not be the station chosen in the main window.
  if (fZurnal) {
    // A serial above 0x7FFFFFFF does not fit qint32, so it is not looked up and the caption shows
    // the number. The title is set after ShowJournal because Prepare writes the selected station's
    // caption.
    const int row = serial <= 0x7FFFFFFF ? core::FindStationBySn(qint32(serial)) : 0;
    fZurnal->setWindowTitle(row > 0 ? CaptionOf(row) : Tr(u"Station journal ") + QString::number(serial));
  }
}

}  // namespace diag
