/*
 * Compares the stations of the open network with the central database and copies the differences
 * in the direction chosen for each. One window holds two pages, the list of stations and the
 * parameters of one station, and both are views of the data in Sync_: a click changes Sync_ and
 * the grid is repainted from it. Work on the central database starts with a CentralDbWork guard on
 * busy_, and the handlers test busy_ because messages can arrive during a run. Compare comes
 * first, since it fills the rows that the other actions need. Local changes made on the detail
 * page are only noted in NacistDatabazi and are saved when the window is destroyed.
 */
#include "maintenance/ui/tfnetsynchro.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ui/tlinecontainer.h"
#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/listhighlight.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "maintenance/centralnetworks.h"
#include "maintenance/registrystatements.h"
#include "maintenance/tmydb.h"
#include "maintenance/ui/centralsession.h"
#include "maintenance/ui/syncdialogs.h"
#include "maintenance/ui/tflogsql.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/networkfiles.h"

namespace maintenance {

namespace {

using core::Tr;

QTableWidgetItem *SyncCell(const QString &text) {
  auto *item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

// The pictures of the four directions and of the mark.
QString DirectionPicture(quint8 direction) {
  // A direction that is neither of the two copies nor equality is shown as a question mark.
  switch (direction) {
    case kToLocal:
      return QStringLiteral("\u2190");  // central to local
    case kToCentral:
      return QStringLiteral("\u2192");  // local to central
    case kSyncEqual:
      return QStringLiteral("=");
    default:
      return QStringLiteral("?");
  }
}

void SetUpGrid(QTableWidget *grid, const QStringList &titles, const QList<int> &widths) {
  grid->setColumnCount(int(titles.size()));
  grid->setHorizontalHeaderLabels(titles);
  for (int i = 0; i < widths.size(); ++i) grid->setColumnWidth(i, widths[i]);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  core::KeepCurrentRowHighlighted(grid);  // Details acts on the current row
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(16);
}

// The width a column needs for Text in the grid's font: the item view's
// text margins on both sides and the grid line.
int SyncColumnWidthFor(const QTableWidget *grid, const QString &text) {
  // For a text of 100 pixels and a style margin of 2, the margin becomes 3 and the column 100 + 6
  // + 2 = 108 pixels.
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  return grid->fontMetrics().horizontalAdvance(text) + 2 * margin + 2;
}

// The widest time stamp a time column shows: its form with the font's
// widest digit.
QString WidestTimeStamp(const QFontMetrics &fm) {
  // In a proportional font the digits may differ in width. If 4 were the widest, the stamp
  // measured would be 4444-44-44 44:44:44, and no real time could be wider.
  QChar widest = u'0';
  for (QChar d : QStringLiteral("0123456789"))
    if (fm.horizontalAdvance(d) > fm.horizontalAdvance(widest)) widest = d;
  QString stamp = QStringLiteral("0000-00-00 00:00:00");
  for (QChar &c : stamp)
    if (c.isDigit()) c = widest;
  return stamp;
}

}  // namespace

TfNetSynchro::TfNetSynchro(QWidget *parent)
    : QDialog(parent),
      MyDB(std::make_unique<TMyDB>()),
      Pages_(core::Named<QStackedWidget>(this, u"PageControl1")),
      TabSynchro_(core::Named<QWidget>(this, u"TabSynchro")),
      DetailSynchroTabSheet_(core::Named<QWidget>(this, u"DetailSynchroTabSheet")),
      GridSynchro_(core::Named<QTableWidget>(this, u"GridSynchro")),
      DetailSynchroGrid_(core::Named<QTableWidget>(this, u"DetailSynchroGrid")),
      ListZarad_(core::Named<QListWidget>(this, u"ListZarad")),
      DetailSynchroList_(core::Named<QListWidget>(this, u"DetailSynchroList")),
      butPorovnat_(core::Named<QPushButton>(this, u"butPorovnat")),
      butSynchro_(core::Named<QPushButton>(this, u"butSynchro")),
      butDetail_(core::Named<QPushButton>(this, u"butDetail")),
      butVypSynchroVse_(core::Named<QPushButton>(this, u"butVypSynchroVse")),
      Button2_(core::Named<QPushButton>(this, u"Button2")),
      DetailSynchroButton_(core::Named<QPushButton>(this, u"DetailSynchroButton")),
      CloseDetailSynchroButton_(core::Named<QPushButton>(this, u"CloseDetailSynchroButton")),
      lbStationNames_(core::Named<QLabel>(this, u"lbStationNames")) {
  setObjectName(QStringLiteral("fQelEvid"));
  setWindowTitle(QStringLiteral("Synchronization of network with central database"));

  // Sync_ reaches the operator through these hooks alone. Several capture this window, so Sync_
  // must not be used after the window is gone.
  TSyncCallbacks hooks;
  hooks.Status = [this](const QString &s) { AddStatusLine(s); };
  hooks.AskYesNo = [](const QString &q) { return core::AskYesNo(q); };
  hooks.AskSaveForAll = [](const QString &q, const QString &c, bool &all) {
    return AskSaveForAll(q, c, all);
  };
  hooks.Warning = [](const QString &t) { core::ShowWarning(t); };
  hooks.Error = [](const QString &t) { core::ShowError(t); };
  hooks.SaveAndReload = [this] { SaveAndReload(); };
  // Works on the global network database, so a synchronisation changes the network that is open in
  // the program.
  Sync_ = std::make_unique<TNetworkSync>(*MyDB, network::Dbf1, std::move(hooks));

  SetUpGrid(GridSynchro_,
            {Tr("Local name"), Tr("IA"), Tr("Local time"), QStringLiteral("<=>"), Tr("Central time"),
             Tr("IA"), Tr("Central name"), Tr("Remarks:"), Tr("ID"), QString()},
            {152, 37, 110, 24, 105, 48, 126, 64, 56, 30});
  // The local and central times are whole in the font the grid has here.
  const int stampWidth = SyncColumnWidthFor(GridSynchro_, WidestTimeStamp(GridSynchro_->fontMetrics()));
  // The widths given above are minimums. With a stamp of 130 pixels both columns get 130; with one
  // of 100 they stay at 110 and 105.
  for (int column : {2, 4})
    GridSynchro_->setColumnWidth(column, qMax(GridSynchro_->columnWidth(column), stampWidth));
  SetUpGrid(
      DetailSynchroGrid_,
      {Tr("Parameter name"), Tr("Local database"), QStringLiteral("<=>"), Tr("Cental database"), Tr("Unit")},
      {212, 128, 22, 119, 100});
  GridSynchro_->setRowCount(1);
  // The filter gives Enter a meaning in both grids: it opens the details from the list and closes
  // them from the detail page.
  GridSynchro_->installEventFilter(this);
  DetailSynchroGrid_->installEventFilter(this);
  connect(GridSynchro_, &QTableWidget::cellPressed, this, &TfNetSynchro::GridPressed);
  connect(GridSynchro_, &QTableWidget::cellDoubleClicked, this, [this] { Details(); });
  connect(DetailSynchroGrid_, &QTableWidget::cellPressed, this, [this](int row, int column) {
    // Column 2 holds the direction. The row is checked against Shown because an empty grid still
    // displays one blank line, which can be pressed.
    if (busy_ || column != 2 || row < 0 || row >= Sync_->Shown.size()) return;
    quint8 &d = Sync_->Shown[row].Direction;
    // Only the two copy directions swap. A difference with another direction keeps it.
    if (d == kToLocal || d == kToCentral) d = d == kToLocal ? kToCentral : kToLocal;
    FillDetailGrid();
  });
  connect(DetailSynchroGrid_, &QTableWidget::cellDoubleClicked, this, [this] { CloseDetails(); });

  butPorovnat_->setText(Tr("Compare"));
  butSynchro_->setText(Tr("Synchronize"));
  butDetail_->setText(Tr("Details"));
  butVypSynchroVse_->setText(QStringLiteral("Označit vše"));
  Button2_->setText(Tr("Close"));
  DetailSynchroButton_->setText(Tr("Synchronize"));
  CloseDetailSynchroButton_->setText(Tr("Close"));
  // In a dialog an auto-default button would take Enter, which the grids use for opening and
  // closing the details.
  for (QPushButton *b : {butPorovnat_, butSynchro_, butDetail_, butVypSynchroVse_, Button2_,
                         DetailSynchroButton_, CloseDetailSynchroButton_})
    b->setAutoDefault(false);
  // Both need compared rows, so they wait until Compare has connected and filled the grid.
  butSynchro_->setEnabled(false);
  butDetail_->setEnabled(false);
  connect(butPorovnat_, &QPushButton::clicked, this, &TfNetSynchro::Compare);
  connect(butSynchro_, &QPushButton::clicked, this, &TfNetSynchro::Synchronize);
  connect(butDetail_, &QPushButton::clicked, this, &TfNetSynchro::Details);
  connect(butVypSynchroVse_, &QPushButton::clicked, this, &TfNetSynchro::MarkAll);
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
  connect(DetailSynchroButton_, &QPushButton::clicked, this, &TfNetSynchro::DetailSynchronize);
  connect(CloseDetailSynchroButton_, &QPushButton::clicked, this, &TfNetSynchro::CloseDetails);

  auto *synchroButtons = new QVBoxLayout;
  for (QPushButton *b : {butPorovnat_, butSynchro_, butDetail_, butVypSynchroVse_, Button2_})
    synchroButtons->addWidget(b);
  synchroButtons->addStretch();
  auto *synchroBottom = new QHBoxLayout;
  synchroBottom->addWidget(ListZarad_, 1);
  synchroBottom->addLayout(synchroButtons);
  auto *synchro = new QVBoxLayout(TabSynchro_);
  synchro->addWidget(GridSynchro_, 3);
  synchro->addLayout(synchroBottom, 1);

  auto *detailButtons = new QVBoxLayout;
  detailButtons->addWidget(DetailSynchroButton_);
  detailButtons->addWidget(CloseDetailSynchroButton_);
  detailButtons->addStretch();
  auto *detailBottom = new QHBoxLayout;
  detailBottom->addWidget(DetailSynchroList_, 1);
  detailBottom->addLayout(detailButtons);
  auto *detail = new QVBoxLayout(DetailSynchroTabSheet_);
  detail->addWidget(lbStationNames_);
  detail->addWidget(DetailSynchroGrid_, 3);
  detail->addLayout(detailBottom, 1);

  Pages_->addWidget(TabSynchro_);
  Pages_->addWidget(DetailSynchroTabSheet_);
  Pages_->setCurrentWidget(TabSynchro_);
  auto *top = new QVBoxLayout(this);
  top->addWidget(Pages_);
  // Wide enough for every column of the grid.
  int columns = 0;
  // The nominal widths add up to 752 pixels. With 50 for the scroll bar, frame and margins that
  // makes 802, and the window keeps its 820; wider time columns can push it beyond that.
  for (int c = 0; c < GridSynchro_->columnCount(); ++c) columns += GridSynchro_->columnWidth(c);
  const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
  const int around =
      GridSynchro_->verticalScrollBar()->sizeHint().width() + 2 * GridSynchro_->frameWidth() + 4 * margin;
  resize(qMax(820, columns + around), 560);
  core::FormBuilt(this);
}

// The body runs before the members and child widgets are destroyed, so SaveAndReload can still
// write to the status lists and use the hooks' targets.
TfNetSynchro::~TfNetSynchro() {
  // Local changes of the detail page are saved once the window goes.
  if (NacistDatabazi) SaveAndReload();
}

void TfNetSynchro::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The window can be shown again after being hidden; the automatic compare belongs to the first
  // time only.
  if (shownOnce_) return;
  shownOnce_ = true;
  GridSynchro_->setFocus();
  // Started from the event loop after this handler has returned, so the long database work does
  // not run inside the show event.
  QTimer::singleShot(0, this, &TfNetSynchro::Compare);
}

void TfNetSynchro::AddStatusLine(const QString &text) {
  // Messages go to the list of the page in view, which means that lines written while the details
  // are being opened land on the station page.
  QListWidget *list = Pages_->currentWidget() == DetailSynchroTabSheet_ ? DetailSynchroList_ : ListZarad_;
  list->addItem(text);
  list->setCurrentRow(list->count() - 1);
  // Painted at once, because a long run may not get back to the event loop before the next line.
  list->repaint();
}

bool TfNetSynchro::ConnectCentral() {
  return ConnectCentralDb(*MyDB, PripojenoSQL, [this](const QString &s) { AddStatusLine(s); });
}

bool TfNetSynchro::CheckServerTime() {
  return CheckCentralServerTime(*MyDB, [this](const QString &s) { AddStatusLine(s); });
}

void TfNetSynchro::Compare() {
  const CentralDbWork work(this, busy_);
  // If the guard does not let the work run, the method leaves before it touches the buttons or the
  // connection.
  if (!work.Runs()) return;
  butPorovnat_->setEnabled(false);
  butVypSynchroVse_->setEnabled(false);
  if (ConnectCentral() && CheckServerTime()) {
    // Set anew before each compare, as the network file or its active station may have changed.
    // The name loses its path and last extension: "a.b.xml" gives "a.b".
    Sync_->Author = core::ProgramSwitches.JmenoPrihlaseneho;
    Sync_->NetworkName = QFileInfo(network::Dbf1.TableName()).completeBaseName();
    Sync_->ActiveNa = network::Net().ActiveNa;
    // False only compares, True also copies the marked stations. The grid is filled in either
    // outcome, so the rows read before a failure are visible.
    const bool done = Sync_->CompareOrSynchronize(false);
    FillGrid();
    // A pass that failed part-way lists only some of the stations.
    if (!work.Left()) AddStatusLine(done ? Tr("Done") : Tr("Comparison not finished"));
    // Reached after an unfinished compare as well, but not when the connection or the time check
    // failed; in that case the two buttons keep their earlier state.
    butSynchro_->setEnabled(true);
    butDetail_->setEnabled(true);
  }
  butPorovnat_->setEnabled(true);
  butVypSynchroVse_->setEnabled(true);
}

void TfNetSynchro::Synchronize() {
  const CentralDbWork work(this, busy_);
  if (!work.Runs()) return;
  const bool stamp = network::DbStampOnChange;
  // Switched off while the run writes local records and given back its former value at the end,
  // also when the connection failed. A new early return between these two points would leave it
  // off.
  network::DbStampOnChange = false;
  if (ConnectCentral() && CheckServerTime()) {
    const bool synchronised = Sync_->CompareOrSynchronize(true);
    // The second pass compares again even if the first one failed, so the grid shows what both
    // databases hold now. It is skipped when the operator has left the run.
    const bool compared = !work.Left() && Sync_->CompareOrSynchronize(false);
    FillGrid();
    if (!work.Left())
      AddStatusLine(!synchronised ? Tr("Synchronization not finished")
                    : compared    ? Tr("Done")
                                  : Tr("Comparison not finished"));
  }
  network::DbStampOnChange = stamp;
}

void TfNetSynchro::MarkAll() {
  if (busy_) return;
  Sync_->MarkAll();
  FillGrid();
}

void TfNetSynchro::FillGrid() {
  const QList<TSyncRow> &rows = Sync_->Rows;
  // The selection is kept by row number, not by station: after a compare with a different set of
  // rows it may rest on another station.
  const int current = GridSynchro_->currentRow();
  GridSynchro_->clearContents();
  GridSynchro_->setRowCount(qMax(1, int(rows.size())));
  for (int r = 0; r < rows.size(); ++r) {
    const TSyncRow &s = rows[r];
    // The blank cells at 3 and 9 are the direction and the mark, which PaintRow fills from the
    // station's state. Their items must exist before it is called.
    const QString cells[] = {s.LocalName,           s.LocalIa,   s.LocalTime,   QString(),
                             s.CentralTime,         s.CentralIa, s.CentralName, QString(),
                             QString::number(s.Id), QString()};
    for (int c = 0; c < 10; ++c) GridSynchro_->setItem(r, c, SyncCell(cells[c]));
    PaintRow(r);
  }
  if (current >= 0 && current < GridSynchro_->rowCount()) GridSynchro_->setCurrentCell(current, 0);
}

void TfNetSynchro::PaintRow(int row) {
  if (row < 0 || row >= Sync_->Rows.size()) return;
  // Direction and mark are kept in a state found by the row's key, apart from the texts of the
  // row, so a change of either needs only this repaint.
  const TSyncState &s = Sync_->State(Sync_->Rows[row].Key);
  QTableWidgetItem *dir = GridSynchro_->item(row, 3);
  QTableWidgetItem *mark = GridSynchro_->item(row, 9);
  // A row that FillGrid has not filled yet has no items to paint.
  if (!dir || !mark) return;
  dir->setText(DirectionPicture(s.Direction));
  dir->setTextAlignment(Qt::AlignCenter);
  dir->setBackground(s.Projection && s.Direction < 2 ? QColor(255, 168, 168) : QColor(Qt::white));
  // The mark is a character, a ticked or an empty box, not a real check box; GridPressed does the
  // toggling.
  mark->setText(s.Marked() ? QStringLiteral("\u2611") : QStringLiteral("\u2610"));
  mark->setTextAlignment(Qt::AlignCenter);
  mark->setBackground(QColor(Qt::white));
}

// The column decides what a press does: 3 turns the direction, 8 changes the ID and 9 toggles the
// mark. The placeholder row of an empty grid and stations without kSyncMarkable do not react.
void TfNetSynchro::GridPressed(int row, int column) {
  if (busy_) return;
  if (row < 0 || row >= Sync_->Rows.size()) return;
  // A copy, so the key and the old ID stay as they were while the dialog is open and the database
  // changes.
  const TSyncRow r = Sync_->Rows[row];
  if (!(Sync_->State(r.Key).Flags & kSyncMarkable)) return;
  if (column == 3) {
    if (Sync_->ReverseDirection(row)) PaintRow(row);
  } else if (column == 8) {
    // A row without a local time offers no change, since the new ID is written to the local
    // database.
    if (r.LocalTime.isEmpty()) return;
    int id = r.Id;
    if (!ShowChangeIdDialog(id) || id == r.Id) return;
    // The file is saved only if the ID was accepted. Both steps leave their reason in LastError,
    // which the one message below shows.
    if (!Sync_->ChangeLocalId(r.Key, id) || !network::Dbf1.Save()) {
      AddStatusLine(Tr("ID not changed: ") + network::Dbf1.LastError());
      return;
    }
    // The rows still carry the old ID, so the whole comparison is made again.
    Compare();
  } else if (column == 9) {
    Sync_->ToggleMark(row);
    PaintRow(row);
  }
}

void TfNetSynchro::Details() {
  const CentralDbWork work(this, busy_);
  if (!work.Runs()) return;
  const int row = GridSynchro_->currentRow();
  if (row < 0 || row >= Sync_->Rows.size()) return;
  // The line may have been dropped since the compare: the details only
  // read, so they are read again over a new line.
  bool opened = Sync_->OpenDetails(Sync_->Rows[row].Id);
  // One retry, and only for a lost line. If the failure had another cause or the operator left,
  // the station page simply stays.
  if (!opened && !work.Left() && CentralLineLost(*MyDB) && ConnectCentral())
    opened = Sync_->OpenDetails(Sync_->Rows[row].Id);
  if (!opened) return;
  lbStationNames_->setText(Tr("Local name") + QStringLiteral(": ") + Sync_->Rows[row].LocalName +
                           QStringLiteral(" / ") + Tr("Central name") + QStringLiteral(": ") +
                           Sync_->Rows[row].CentralName);
  FillDetailGrid();
  // The page is switched after its label and grid are filled, so the previous station's values are
  // not shown under the new one.
  Pages_->setCurrentWidget(DetailSynchroTabSheet_);
  // A finished DetailSynchronize leaves the button disabled; opening a station makes it usable
  // again.
  DetailSynchroButton_->setEnabled(true);
  DetailSynchroGrid_->setFocus();
}

void TfNetSynchro::FillDetailGrid() {
  const QList<TShownDifference> &shown = Sync_->Shown;
  const int current = DetailSynchroGrid_->currentRow();
  DetailSynchroGrid_->clearContents();
  DetailSynchroGrid_->setRowCount(qMax(1, int(shown.size())));
  for (int r = 0; r < shown.size(); ++r) {
    const TShownDifference &d = shown[r];
    // Both values are held as CP1250 bytes and are converted only for display, so Shown keeps them
    // exactly as they were compared.
    const QString cells[] = {d.Display, core::FromCp1250(d.Local), DirectionPicture(d.Direction),
                             core::FromCp1250(d.Central), d.Unit};
    for (int c = 0; c < 5; ++c) DetailSynchroGrid_->setItem(r, c, SyncCell(cells[c]));
    DetailSynchroGrid_->item(r, 2)->setTextAlignment(Qt::AlignCenter);
    DetailSynchroGrid_->item(r, 2)->setBackground(QColor(Qt::white));
  }
  if (current >= 0 && current < DetailSynchroGrid_->rowCount())
    DetailSynchroGrid_->setCurrentCell(current, 0);
}

void TfNetSynchro::DetailSynchronize() {
  CentralDbWork work(this, busy_);
  if (!work.Runs()) return;
  // Lets CloseDetails reach this run while it waits and messages are handled. It points to a local
  // object and must be cleared before any return.
  detailRun_ = &work;
  // The clock's read, the run's first statement, finds a line the server
  // dropped since the compare; the run goes on over a new line.
  bool timeOk = CheckServerTime();
  // The new connection is tried once and before anything is written, so no copied parameter can be
  // sent twice by it.
  if (!timeOk && !work.Left() && CentralLineLost(*MyDB)) timeOk = ConnectCentral() && CheckServerTime();
  const bool done = timeOk && !work.Left() && Sync_->DetailSynchronize();
  detailRun_ = nullptr;
  if (!timeOk && !work.Left()) return;
  // Refilled after an unfinished run too, because part of the differences may have been dealt
  // with.
  FillDetailGrid();
  // Noted even if the run failed later, or the local values already changed would not be saved.
  // The flag is only set here; SaveAndReload clears it.
  if (Sync_->LocalChanged) NacistDatabazi = true;
  if (work.Left()) {
    // "Close" gave the run up: back to the stations, the run not finished.
    if (isVisible()) {
      // Done here because CloseDetails returns while busy_ is set. If the window itself was closed
      // there is no page to go back to.
      Pages_->setCurrentWidget(TabSynchro_);
      GridSynchro_->setFocus();
    }
    return;
  }
  if (!done) {
    // The station keeps its mark and its direction for the next try.
    AddStatusLine(Tr("Synchronization not finished"));
    return;
  }
  // The differences of this station are done; the button returns when details are opened again.
  DetailSynchroButton_->setEnabled(false);
  // The bulk row of the station: equal now, its times read again.
  const int id = Sync_->DetailID;
  // The station page is corrected in place, without another compare. The loop does not stop at the
  // first match, so every row with this ID is updated.
  for (int r = 0; r < Sync_->Rows.size(); ++r) {
    TSyncRow &row = Sync_->Rows[r];
    if (row.Id != id) continue;
    TSyncState &s = Sync_->State(row.Key);
    // With the flags cleared the row is no longer markable, and GridPressed ignores it until the
    // next compare.
    s.Flags = 0;
    s.Direction = kSyncEqual;
    // SelDevId moves the database to the station whose time is then read. If it is not found, the
    // row keeps its old time.
    if (network::Dbf1.SelDevId(id)) row.LocalTime = network::Dbf1.GetTimeStamp();
    QList<QList<QByteArray>> ts;
    // A failed or empty answer leaves the old central time in place. The copy itself is finished
    // by then, so "Done" is still reported.
    if (SelectRows(*MyDB, SqlCentralTimestamp(id), ts, [this](const QString &t) { AddStatusLine(t); }) &&
        !ts.isEmpty())
      row.CentralTime = core::FromCp1250(ts.first().value(0));
    if (QTableWidgetItem *i = GridSynchro_->item(r, 2)) i->setText(row.LocalTime);
    if (QTableWidgetItem *i = GridSynchro_->item(r, 4)) i->setText(row.CentralTime);
    PaintRow(r);
  }
  AddStatusLine(Tr("Done"));
}

void TfNetSynchro::CloseDetails() {
  // A run of this page that waits for the server is given up; the page
  // closes once it has unwound.
  if (detailRun_) detailRun_->Leave();
  // With a run in progress only the request to leave has been made. DetailSynchronize sees it
  // through Left() and changes the page itself.
  if (busy_) return;
  Pages_->setCurrentWidget(TabSynchro_);
  GridSynchro_->setFocus();
}

void TfNetSynchro::SaveAndReload() {
  network::TKestun *main = FindMainWindow();
  if (!network::Dbf1.Save()) {
    // NacistDatabazi stays as it was after a failed save, so if it was set the destructor tries
    // once more.
    AddStatusLine(Tr("Network not saved: ") + network::Dbf1.LastError());
    return;
  }
  NacistDatabazi = false;
  // The file is saved even without a main window; the steps below only redraw its map.
  if (!main) return;
  // The map drawn anew from the file with the view, the current station and
  // the temporary stations kept; the link then enrols its station again.
  main->Interaction()->UlozPuvodniScrol();
  // The map is hidden while it is rebuilt. The scroll position must be stored before this and the
  // scale restored after the connections are drawn, as reopening replaces what is shown.
  main->Cont()->hide();
  main->ReopenNetworkKeepingTemporaries();
  main->Cont()->show();
  qlink::State().CarrierLost = true;
  main->GenerateConnections(true);
  core::StopRequest = false;
  main->Interaction()->ObnovaMeritka();
}

bool TfNetSynchro::eventFilter(QObject *watched, QEvent *event) {
  // While a run is in progress Enter goes the normal way, so it cannot open or close the details
  // under it.
  if (event->type() == QEvent::KeyPress && !busy_) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == GridSynchro_) {
        Details();
        // True ends the handling here, so the grid does not see the key as well.
        return true;
      }
      if (watched == DetailSynchroGrid_) {
        CloseDetails();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ShowNetworkSynchronization() {
  if (!EnsureCentralLogin()) return;
  // A local window: its destructor runs when this function returns, and that is when pending local
  // changes are saved.
  TfNetSynchro window(FindMainWindow());
  core::RunForm(window);
}

}  // namespace maintenance
