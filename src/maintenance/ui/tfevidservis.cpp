#include "maintenance/ui/tfevidservis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "controls/ui/tcodepagememo.h"
#include "controls/ui/tnumedit.h"
#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/listhighlight.h"
#include "core/ui/translateform.h"
#include "core/ui/waitfocus.h"
#include "core/waits.h"
#include "diag/portstatistics.h"
#include "diag/statistics.h"
#include "diag/ui/tfstat.h"
#include "diag/ui/tfstport.h"
#include "link/linkstate.h"
#include "link/packetring.h"
#include "link/requestengine.h"
#include "link/stationtarget.h"
#include "maintenance/serviceconfig.h"
#include "maintenance/servicedata.h"
#include "maintenance/tmydb.h"
#include "maintenance/ui/centralsession.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/networkfiles.h"
#include "params/configread.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/stationimage.h"
#include "params/ui/tfparam.h"

namespace maintenance {

namespace {

using core::Tr;

// The journal window shown from the records, when it is open.
bool JournalWindowOpen() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("fZurnal") && w->isVisible()) return true;
  return false;
}

// The one open service window.
QPointer<TfEvidServis> openWindow;

}  // namespace

TfEvidServis::TfEvidServis(QWidget *parent)
    : QDialog(parent),
      AEcDbf(std::make_unique<network::TDBXML>()),
      Grid_(core::Named<QTableWidget>(this, u"Grid")),
      List_(core::Named<QListWidget>(this, u"List")),
      Memo1_(core::Named<controls::TCodePageMemo>(this, u"Memo1")),  // the notes are stored as 8-bit text
      butUpdatePozn_(core::Named<QPushButton>(this, u"butUpdatePozn")),
      gVlozit_(core::Named<QGroupBox>(this, u"gVlozit")),
      chRezim_(core::Named<QComboBox>(this, u"chRezim")),
      butVlozit_(core::Named<QPushButton>(this, u"butVlozit")),
      eVyrCislo_(core::Named<controls::TNumEdit>(this, u"eVyrCislo")),
      eAs_(core::Named<controls::TNumEdit>(this, u"eAs")),
      eAR_(core::Named<controls::TNumEdit>(this, u"eAR")),
      butHledat_(core::Named<QPushButton>(this, u"butHledat")),
      butVse_(core::Named<QPushButton>(this, u"butVse")),
      butParam_(core::Named<QPushButton>(this, u"butParam")),
      butStatVF_(core::Named<QPushButton>(this, u"butStatVF")),
      butStatPort_(core::Named<QPushButton>(this, u"butStatPort")),
      butZurnal_(core::Named<QPushButton>(this, u"butZurnal")),
      butGenDBF_(core::Named<QPushButton>(this, u"butGenDBF")),
      butKonec_(core::Named<QPushButton>(this, u"butKonec")),
      Timer1_(new QTimer(this)) {
  setObjectName(QStringLiteral("fEvidServis"));
  setWindowTitle(QStringLiteral("Serviced station"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setInterval(50);
  connect(Timer1_, &QTimer::timeout, this, [this] {
    if (progress_)
      progress_->setText(progress_->text() + u'.');
    else
      AppendToLast(QStringLiteral("."));
  });

  const QStringList header = ServiceGridHeader();
  Grid_->setColumnCount(header.size());
  Grid_->setHorizontalHeaderLabels(header);
  Grid_->setRowCount(1);
  Grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  core::KeepCurrentRowHighlighted(Grid_);  // the buttons act on the current row
  Grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_->verticalHeader()->hide();
  Grid_->setMinimumSize(760, 180);
  for (int c = 4; c < header.size(); ++c) Grid_->setColumnWidth(c, 48);
  connect(Grid_, &QTableWidget::itemSelectionChanged, this, [this] {
    if (serverWaits_ == 0) GridClick();
  });

  chRezim_->addItems({QStringLiteral("Online"), QStringLiteral("Offline")});
  const int rezim = core::Settings.ParObec.kRezimEvid;
  chRezim_->setCurrentIndex(rezim == 1 ? 1 : 0);
  eAs_->setHex(true);
  eAs_->setDigits(4);
  eAR_->setDigits(4);
  // At most four digits each: a longer address is refused as typed, never
  // searched for.
  eAs_->setMaxValue(0xFFFF);
  eAR_->setMaxValue(9999);
  for (controls::TNumEdit *e : {eVyrCislo_, eAs_, eAR_}) e->setAllowEmpty(true);

  butUpdatePozn_->setText(QStringLiteral("Change"));
  butVlozit_->setText(QStringLiteral("&Insert"));
  butHledat_->setText(QStringLiteral("Find"));
  butHledat_->setDefault(true);
  butVse_->setText(QStringLiteral("All"));
  butParam_->setText(QStringLiteral("Configuration"));
  butStatVF_->setText(QStringLiteral("Stat...RF"));
  butStatPort_->setText(QStringLiteral("Stat..Ports"));
  butZurnal_->setText(QStringLiteral("journal"));
  butGenDBF_->setText(QStringLiteral("Make DBF"));
  butKonec_->setText(QStringLiteral("&Quit"));
  gVlozit_->setTitle(QString());

  auto *mode = new QHBoxLayout(gVlozit_);
  auto *labMode = core::Named<QLabel>(this, u"labRezim");
  labMode->setText(QStringLiteral("Mode"));
  mode->addWidget(labMode);
  mode->addWidget(chRezim_);
  mode->addWidget(butVlozit_);

  auto *search = core::Named<QGroupBox>(this, u"GroupBox1");
  search->setTitle(QStringLiteral("Check out data"));
  auto *sg = new QGridLayout(search);
  const std::pair<const char *, QWidget *> fields[] = {
      {"Serial number", eVyrCislo_}, {"Network address", eAs_}, {"Interface address", eAR_}};
  int r = 0;
  for (const auto &[text, edit] : fields) {
    auto *l = new QLabel(QString::fromUtf8(text), search);
    sg->addWidget(l, r, 0);
    sg->addWidget(edit, r++, 1);
  }
  sg->addWidget(butHledat_, r, 0);
  sg->addWidget(butVse_, r, 1);

  auto *buttons = new QVBoxLayout;
  for (QPushButton *b : {butParam_, butStatVF_, butStatPort_, butZurnal_, butGenDBF_, butKonec_})
    buttons->addWidget(b);
  buttons->addStretch();

  auto *labMemo = core::Named<QLabel>(this, u"labPoznamky");
  labMemo->setText(QStringLiteral("Remarks:"));
  auto *notes = new QVBoxLayout;
  notes->addWidget(labMemo);
  notes->addWidget(Memo1_);
  notes->addWidget(butUpdatePozn_);

  auto *middle = new QHBoxLayout;
  auto *left = new QVBoxLayout;
  left->addWidget(gVlozit_);
  left->addWidget(search);
  middle->addLayout(left);
  middle->addWidget(List_, 1);
  middle->addLayout(notes, 1);
  middle->addLayout(buttons);
  auto *top = new QVBoxLayout(this);
  top->addWidget(Grid_, 1);
  top->addLayout(middle);
  List_->setMinimumWidth(260);

  // While a handler waits for the server only the ways out act.
  auto idle = [this](void (TfEvidServis::*handler)()) {
    return [this, handler] {
      if (serverWaits_ == 0) (this->*handler)();
    };
  };
  connect(butVlozit_, &QPushButton::clicked, this, idle(&TfEvidServis::Insert));
  connect(butHledat_, &QPushButton::clicked, this, [this] {
    if (serverWaits_ == 0) Find(false);
  });
  connect(butVse_, &QPushButton::clicked, this, [this] {
    if (serverWaits_ == 0) Find(true);
  });
  connect(butUpdatePozn_, &QPushButton::clicked, this, idle(&TfEvidServis::ChangeNotes));
  connect(butStatVF_, &QPushButton::clicked, this, idle(&TfEvidServis::ShowStatRf));
  connect(butStatPort_, &QPushButton::clicked, this, idle(&TfEvidServis::ShowStatPort));
  connect(butKonec_, &QPushButton::clicked, this, &QDialog::close);
  connect(butZurnal_, &QPushButton::clicked, this, idle(&TfEvidServis::ShowJournal));
  connect(butParam_, &QPushButton::clicked, this, idle(&TfEvidServis::ShowConfiguration));
  connect(butGenDBF_, &QPushButton::clicked, this, idle(&TfEvidServis::MakeNetwork));
  // The journal only where the journal window is there to show it.
  butZurnal_->setVisible(bool(ServiceJournal().show));
  butGenDBF_->hide();
  SetDataButtons(false);
  butVlozit_->setEnabled(false);
}

TfEvidServis::~TfEvidServis() { Leave(); }

void TfEvidServis::AddLine(const QString &text, bool select) {
  const bool follow = List_->count() == 0 || List_->currentRow() == List_->count() - 1;
  List_->addItem(text);
  if (follow || select) List_->setCurrentRow(List_->count() - 1);
}

void TfEvidServis::AppendToLast(const QString &text) {
  if (QListWidgetItem *last = List_->item(List_->count() - 1)) last->setText(last->text() + text);
}

void TfEvidServis::EndStep(bool ok) {
  Timer1_->stop();
  AppendToLast(ok ? QStringLiteral(" ok") : QStringLiteral(" nok"));
}

void TfEvidServis::SetDataButtons(bool on) {
  for (QPushButton *b :
       {butStatVF_, butStatPort_, butUpdatePozn_, butVse_, butHledat_, butZurnal_, butParam_, butGenDBF_})
    b->setEnabled(on);
}

void TfEvidServis::ShowJournal() {
  if (!ServiceJournal().show) return;
  QByteArray raw;
  quint32 serial = 0;
  if (CteniStanice) {
    if (!Data.Journal) return;
    raw = *Data.Journal;
    serial = Data.VyrCislo;
  } else {
    // The row chosen now: another may be clicked while the server is waited for.
    const QTableWidgetItem *sn = Grid_->item(Grid_->currentRow(), 2);
    serial = sn ? sn->text().toUInt() : 0;
    if (!ReadBlob("LOG", raw)) return;
  }
  ServiceJournal().show(raw, serial);
}

void TfEvidServis::PrepareCheckIn() {
  CteniStanice = true;
  insertKey_.clear();
  insertMayBeStored_ = false;
  setWindowTitle(Tr("Check in station to service"));
  SetDataButtons(false);
  butVlozit_->setEnabled(false);
  butGenDBF_->hide();
  gVlozit_->show();
}

void TfEvidServis::PrepareCheckOut(bool transfer) {
  CteniStanice = false;
  setWindowTitle(Tr("Checkout out serviced station"));
  gVlozit_->hide();
  SetDataButtons(false);
  butGenDBF_->setVisible(!transfer);
  if (!transfer) {
    butVse_->setEnabled(true);
    butHledat_->setEnabled(true);
  }
}

bool TfEvidServis::CheckIn() {
  // Closed while a step waits, the window stays until the check-in has
  // returned; it is released then.
  const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_DeleteOnClose, false);
  checkingIn_ = true;
  left_ = false;
  const bool ok = ReadStation();
  checkingIn_ = false;
  setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
  if (left_ && deleteOnClose) deleteLater();
  return ok && !left_;
}

bool TfEvidServis::ReadStation() {
  AddLine(Tr("Getting configuration"));
  Timer1_->start();
  AEcDbf->Clear();
  AEcDbf->Append();
  if (!params::ReadConfigFromStation(quint8(core::Settings.DruhAdresovani), false, AEcDbf.get()) || left_) {
    EndStep(false);
    return false;
  }
  EndStep(true);
  const qlink::TLinkState &st = qlink::State();
  const int length = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
  Data.Params = QByteArray(reinterpret_cast<const char *>(st.ReplyBuffer.data()) + 1, length);
  for (int i = 1; i <= 10 && i < int(params::StationImage.AddrNa.size()); ++i) {
    params::StationImage.AddrNa[i] = 0;
    params::StationImage.AddrIa[i] = 0;
  }
  params::DecodeAddrTable();
  for (int i = 0; i < 9; ++i) {
    Data.Na[i] = params::StationImage.AddrNa[i + 1];
    Data.Ia[i] = params::StationImage.AddrIa[i + 1];
  }
  const auto &bc = params::BasicConfigBlock;
  Data.VyrCislo = quint32(bc[8]) << 16 | quint32(bc[9]) << 8 | bc[10];
  const int module = bc[47];
  Data.ExtConf = PackExtConf(*AEcDbf, network::ModuleInfo().PortCount(module));
  Data.StatAir.clear();
  Data.StatPort.clear();
  if (module != 14) {
    AddLine(Tr("Checking statistics..."));
    Timer1_->start();
    QByteArray rf;
    // The extended statistics (81 04 04): "Stat...RF" shows them later.
    bool refused = false;
    const bool ok = diag::ReadStatistics(4, rf, &refused) && !left_;
    EndStep(ok);
    if (!ok) {
      if (!left_) AddLine(refused ? Tr("Unsupported function") : Tr("Comm. error."), true);
      return false;
    }
    Data.StatAir = rf;
    AddLine(Tr("Checking port statistics..."));
    Timer1_->start();
    qlink::TBufPevix port;
    if (!diag::ReadPortStatistics(port) || left_) {
      EndStep(false);
      if (!left_)
        AddLine(qlink::IsRefusalPacket(port) ? Tr("Unsupported function") : Tr("Comm. error."), true);
      return false;
    }
    EndStep(true);
    Data.StatPort = QByteArray(reinterpret_cast<const char *>(port.Data.data()),
                               qMin<int>(port.Delka, int(port.Data.size())));
  }
  AddLine(Tr("Checking journal..."));
  Data.Journal.reset();
  if (ServiceJournal().read) Data.Journal = ServiceJournal().read();
  if (left_) {
    AppendToLast(QStringLiteral(" nok"));
    return false;
  }
  AppendToLast(Data.Journal ? QStringLiteral(" ok") : Tr("Can not determine"));
  AddLine(Tr("Using button INSERT data into database"));
  butVlozit_->setEnabled(true);
  butZurnal_->setEnabled(true);
  butStatVF_->setEnabled(true);
  butStatPort_->setEnabled(true);
  butParam_->setEnabled(true);
  return true;
}

// The window's ways out end a wait for the server at once; a window closed
// meanwhile is released once the handler has unwound, not under it.
class TfEvidServis::ServerWait {
 public:
  explicit ServerWait(TfEvidServis *w) : w_(w), wait_(w) {
    if (w_->serverWaits_++ == 0) {
      w_->deleteOnCloseKept_ = w_->testAttribute(Qt::WA_DeleteOnClose);
      w_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
  }
  ~ServerWait() {
    if (--w_->serverWaits_ > 0) return;
    w_->setAttribute(Qt::WA_DeleteOnClose, w_->deleteOnCloseKept_);
    if (wait_.Left()) {
      if (w_->deleteOnCloseKept_) w_->deleteLater();
      return;
    }
    // A row chosen while the server was waited for gets its notes now:
    // otherwise the memo shows another row's notes and Change stores them
    // into the chosen one.
    QTimer::singleShot(0, w_, [w = w_] {
      if (w->serverWaits_ == 0) w->GridClick();
    });
  }
  ServerWait(const ServerWait &) = delete;
  ServerWait &operator=(const ServerWait &) = delete;

 private:
  TfEvidServis *w_;
  core::WindowWait wait_;
};

void TfEvidServis::Insert() {
  Data.Notes = Memo1_->toPlainText();
  // Every press sends the record under the check-in's one key: a press after
  // one whose answer was lost finds what that one stored.
  if (insertKey_.isEmpty()) insertKey_ = NewServiceQueueKey();
  const QByteArray plain = ServiceInsertStatement(Data);
  const QByteArray statement = WithQueuedInsertKey(plain, insertKey_).value_or(plain);
  if (chRezim_->currentIndex() == 1) {
    // Only a stored record ends the check-in; after a failed write the
    // data stay for another try. While another copy holds the file the
    // window stays alive, but the same record is not queued twice; its
    // close ends the wait.
    core::FocusDuringWait focus(this, {butVlozit_});
    butVlozit_->setEnabled(false);
    // Queued with its key it is looked for at the transfer, as it may be
    // stored already; otherwise it goes as never sent. It keeps the time of
    // this check-in, not of the transfer.
    const QByteArray queued = insertMayBeStored_ ? statement : plain;
    if (QueueServiceStatement(ServiceQueueFileName(),
                              WithQueuedInsertTime(queued, QDateTime::currentDateTime()).value_or(queued),
                              [this] { return !isVisible(); })) {
      AddLine(Tr("Station data saved to local disc"), true);
    } else {
      butVlozit_->setEnabled(true);
      AddLine(Tr("Data can not save to local disc"), true);
    }
    return;
  }
  ServerWait wait(this);
  AddLine(Tr("Connecting SQL..."));
  TMyDB db;
  if (!ConnectServiceDb(db)) {
    EndStep(false);
    AddLine(db.GetErrorText(), true);
    return;
  }
  EndStep(true);
  std::optional<quint32> stored;
  if (insertMayBeStored_) {
    const std::optional<QByteArray> lookup = QueuedInsertLookup(db, statement);
    if (!lookup || !db.ExecQuery(*lookup)) {
      AddLine(Tr("Error: ") + db.GetErrorText(), true);
      return;
    }
    MYSQL_RES *result = db.StoreResult();
    if (const auto row = db.FetchRow(result)) stored = row->value(0).toUInt();
    db.FreeMyResult(result);
  }
  if (!stored) {
    const std::optional<QByteArray> insert = RebuildQueuedInsert(db, statement);
    if (!insert || !db.ExecQuery(*insert)) {
      insertMayBeStored_ = insertMayBeStored_ || insert.has_value();
      AddLine(Tr("Error: ") + db.GetErrorText(), true);
      return;
    }
    stored = db.GetLastInsertID();
  }
  AddLine(Tr("Record added to database"), true);
  PoslID = *stored;
  db.Disconnect();
  ListCondition(" WHERE ID = " + QByteArray::number(PoslID) + " ");
  butVlozit_->setEnabled(false);
  butUpdatePozn_->setEnabled(true);
  butVse_->setEnabled(true);
  butHledat_->setEnabled(true);
  CteniStanice = false;
}

void TfEvidServis::AddGridRow(const QList<QByteArray> &row, bool append) {
  int target = Grid_->rowCount() - 1;
  if (append) {
    const QTableWidgetItem *id = Grid_->item(target, 0);
    if (id && !id->text().isEmpty()) Grid_->setRowCount(++target + 1);
  }
  const QStringList cells = ServiceGridCells(row);
  for (int c = 0; c < cells.size(); ++c) Grid_->setItem(target, c, new QTableWidgetItem(cells[c]));
}

void TfEvidServis::ListFirstRows() {
  ServerWait wait(this);
  AddLine(Tr("Checking data ..."));
  TMyDB db;
  if (!ConnectServiceDb(db)) {
    core::ShowError(Tr("No connection to SQL datatbase."));
    return;
  }
  int n = 0;
  const bool queried = db.ExecQuery(ServiceFirstRowsQuery());
  if (queried) {
    MYSQL_RES *result = db.StoreResult();
    QList<QList<QByteArray>> rows;
    while (auto row = db.FetchRow(result)) rows.append(*row);
    db.FreeMyResult(result);
    Grid_->setRowCount(qMax(1, int(rows.size())));
    for (const auto &row : rows) {
      const QStringList cells = ServiceGridCells(row);
      for (int c = 0; c < cells.size(); ++c) Grid_->setItem(n, c, new QTableWidgetItem(cells[c]));
      if (n == 0) Memo1_->setPlainText(core::FromCp1250(row.value(22)));
      ++n;
    }
  }
  EndStep(n > 0);
  if (!queried) AddLine(Tr("Error: ") + db.GetErrorText(), true);
  if (n > 0) {
    SetDataButtons(true);
    OldRow = 0;  // its notes are shown already
    Grid_->selectRow(0);
  }
}

void TfEvidServis::Find(bool all) {
  ServerWait wait(this);
  AddLine(Tr("Checking data ..."));
  TMyDB db;
  if (!ConnectServiceDb(db)) {
    AddLine(db.GetErrorText(), true);
    return;
  }
  const QString serial = eVyrCislo_->text().trimmed();
  std::optional<int> na, ia;
  if (!eAs_->text().trimmed().isEmpty()) na = eAs_->Value();
  if (!eAR_->text().trimmed().isEmpty()) ia = eAR_->Value();
  QByteArray condition = all ? QByteArray() : ServiceFindCondition(db, serial, na, ia);
  if (!condition.isEmpty()) condition = " WHERE " + condition;
  QList<QList<QByteArray>> rows;
  if (!db.ExecQuery(ServiceRowsQuery(condition, true))) {
    // The server refused or the line broke: that is no answer that
    // nothing matches.
    EndStep(false);
    AddLine(Tr("Error: ") + db.GetErrorText(), true);
    return;
  }
  MYSQL_RES *result = db.StoreResult();
  while (auto row = db.FetchRow(result)) rows.append(*row);
  db.FreeMyResult(result);
  if (rows.isEmpty()) {
    EndStep(false);
    core::ShowInfo(Tr("No record found for given condition."));
    return;
  }
  Grid_->setRowCount(rows.size());
  for (int i = 0; i < rows.size(); ++i) {
    const QStringList cells = ServiceGridCells(rows[i]);
    for (int c = 0; c < cells.size(); ++c) Grid_->setItem(i, c, new QTableWidgetItem(cells[c]));
  }
  CteniStanice = false;
  EndStep(true);
  SetDataButtons(true);
  OldRow = -1;
  Grid_->selectRow(0);
  GridClick();
}

void TfEvidServis::ListCondition(const QByteArray &condition) {
  ServerWait wait(this);
  AddLine(Tr("Checking data ..."));
  TMyDB db;
  if (!ConnectServiceDb(db)) {
    AddLine(db.GetErrorText(), true);
    return;
  }
  if (!db.ExecQuery(ServiceRowsQuery(condition, false))) {
    EndStep(false);
    AddLine(Tr("Error: ") + db.GetErrorText(), true);
    return;
  }
  int n = 0;
  MYSQL_RES *result = db.StoreResult();
  while (auto row = db.FetchRow(result)) {
    AddGridRow(*row, true);
    ++n;
  }
  db.FreeMyResult(result);
  EndStep(n > 0);
  if (n == 0) {
    core::ShowInfo(Tr("No record found for given condition."));
    return;
  }
  OldRow = -1;
  Grid_->selectRow(Grid_->rowCount() - 1);
  GridClick();
}

quint32 TfEvidServis::SelectedId() const {
  const QTableWidgetItem *item = Grid_->item(Grid_->currentRow(), 0);
  return item ? item->text().toUInt() : 0;
}

void TfEvidServis::GridClick() {
  const int row = Grid_->currentRow();
  if (row < 0 || row == OldRow || SelectedId() == 0) return;
  OldRow = row;
  ServerWait wait(this);
  AddLine(Tr("Checking data ..."));
  TMyDB db;
  if (!ConnectServiceDb(db)) {
    AddLine(db.GetErrorText(), true);
    return;
  }
  bool ok = false;
  if (db.ExecQuery(ServiceNotesQuery(SelectedId()))) {
    MYSQL_RES *result = db.StoreResult();
    if (auto r = db.FetchRow(result)) {
      Memo1_->setPlainText(core::FromCp1250(r->value(0)));
      ok = true;
    }
    db.FreeMyResult(result);
  }
  EndStep(ok);
}

void TfEvidServis::ChangeNotes() {
  ServerWait wait(this);
  AddLine(Tr("Updating ..."));
  TMyDB db;
  if (!ConnectServiceDb(db)) {
    AddLine(db.GetErrorText(), true);
    return;
  }
  EndStep(SelectedId() != 0 && db.ExecQuery(ServiceNotesUpdate(db, SelectedId(), Memo1_->toPlainText())));
}

bool TfEvidServis::ReadBlob(const QByteArray &column, QByteArray &data) {
  ServerWait wait(this);
  AddLine(Tr("Checking data ..."));
  TMyDB db;
  if (!ConnectServiceDb(db)) {
    AddLine(db.GetErrorText(), true);
    return false;
  }
  bool ok = false;
  if (db.ExecQuery(ServiceBlobQuery(column, SelectedId()))) {
    MYSQL_RES *result = db.StoreResult();
    if (auto r = db.FetchRow(result)) {
      data = DecodeServiceBlob(r->value(0));
      ok = true;
    }
    db.FreeMyResult(result);
  }
  EndStep(ok);
  return ok;
}

quint32 TfEvidServis::ShownSerial() const {
  if (CteniStanice) return Data.VyrCislo;
  // The row chosen now: another may be clicked while the server is waited for.
  const QTableWidgetItem *sn = Grid_->item(Grid_->currentRow(), 2);
  return sn ? sn->text().toUInt() : 0;
}

namespace {
// The network's station with that serial number, 0 when none is.
int StationOfSerial(quint32 serial) {
  return serial <= 0x7FFFFFFF ? core::FindStationBySn(qint32(serial)) : 0;
}
}  // namespace

void TfEvidServis::ShowStatRf() {
  // Named by the station the data come from, which need not be the one
  // chosen in the main window; taken before another row can be clicked.
  const quint32 serial = ShownSerial();
  QByteArray data = Data.StatAir;
  if (!CteniStanice && !ReadBlob("STAT_AIR", data)) return;
  diag::TfStat window(this);
  core::FormBuilt(&window);
  window.StatistikaObec(4, data, diag::StatStationLine(StationOfSerial(serial), QString::number(serial)));
}

void TfEvidServis::ShowStatPort() {
  const quint32 serial = ShownSerial();
  QByteArray data = Data.StatPort;
  if (!CteniStanice && !ReadBlob("STAT_PORT", data)) return;
  qlink::TBufPevix answer;
  answer.Delka = quint16(qMin<int>(data.size(), int(answer.Data.size())));
  std::copy_n(data.constData(), answer.Delka, answer.Data.begin());
  diag::TfStPort window(this);
  core::FormBuilt(&window);
  window.ZjistiStatPortObecne(answer,
                              diag::PortStatCaption(StationOfSerial(serial), QString::number(serial)));
}

bool TfEvidServis::LoadStoredConfiguration() {
  QByteArray stored, packed;
  if (!ReadBlob("PARAMS", stored)) return false;
  QString error;
  if (!DecodeStoredConfiguration(stored, &error)) {
    AddLine(error, true);
    return false;
  }
  if (!ReadBlob("EXTCONF", packed)) return false;
  UnpackExtConf(packed, *AEcDbf);
  return true;
}

void TfEvidServis::ShowConfiguration() {
  // At check-in the station image still holds what was read.
  if (!CteniStanice && !LoadStoredConfiguration()) return;
  params::OpenParamsFromServiceRecord(AEcDbf.get(), !CteniStanice);
}

void TfEvidServis::MakeNetwork() {
  const QTableWidgetItem *cell = Grid_->item(Grid_->currentRow(), 2);
  const QString name = ServiceNetworkFileName(cell ? cell->text() : QString());
  if (SelectedId() == 0 || name.isEmpty()) {
    AddLine(Tr("The record has no serial number to name the network file."), true);
    return;
  }
  if (QFileInfo::exists(name) &&
      !core::AskYesNo(Tr("File ") + name + Tr(" exists. Are you sure to overwrite?")))
    return;
  if (!LoadStoredConfiguration()) return;
  network::TKestun *main = FindMainWindow();
  if (!main || !main->Files()) return;
  const QString serial = QString::number(StoredSerialNumber());
  network::TDBXML *ec = AEcDbf->Active() ? AEcDbf.get() : nullptr;
  main->Files()->VytvoreniSiteSvs(name, serial, serial, [ec](network::TDBXML &target) {
    QString error;
    if (params::SaveImageToDb(false, target, ec, &error)) return true;
    core::ShowError(error);
    return false;
  });
}

// A transfer under way, shared with its worker thread: left while it
// connects, the window waits no longer, and the worker, once its connect
// has ended, touches nothing and ends.
struct TfEvidServis::TTransferRun {
  std::mutex m;
  bool connecting = true;  // the worker has not begun on the queue yet
  bool stop = false;       // the window was left
  bool abandoned = false;  // left while connecting
  // Only on the window's thread:
  QEventLoop *loop = nullptr;
  bool connected = false;
  TTransferResult result;
};

void TfEvidServis::Transfer() {
  AddLine(Tr("Connecting SQL..."));
  // Its dots go on while the records are sent, whatever lines come below.
  progress_ = List_->item(List_->count() - 1);
  Timer1_->start();
  // The transfer talks to the server on a thread of its own: a record that
  // may be stored already is looked for there, and a wait for a record's
  // lock or for the queue file never holds the window. Its lines come here
  // in order; the window may be left meanwhile, which ends the transfer
  // after the record under way, or at once while it still connects.
  const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_DeleteOnClose, false);
  transferring_ = true;
  left_ = false;
  auto run = std::make_shared<TTransferRun>();
  transfer_ = run;
  QEventLoop loop;
  run->loop = &loop;
  const QPointer<TfEvidServis> self(this);
  std::thread([run, self, calls = std::make_shared<CentralDbCallUnderWay>(), account = ServiceDbAccount(),
               file = ServiceQueueFileName()] {
    // What the worker tells runs on the window's thread, while it waits.
    const auto post = [](std::function<void()> f) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
    };
    TMyDB db;
    const bool ok = ConnectServiceDb(db, account);
    {
      const std::lock_guard<std::mutex> lock(run->m);
      run->connecting = false;
      if (run->abandoned) return;
    }
    post([run, ok] { run->connected = ok; });
    const auto say = [&](const QString &line) {
      post([self, line] {
        if (self) self->AddLine(line, true);
      });
    };
    const TTransferResult done = TransferServiceQueue(
        db, ok, file, say,
        [run] {
          const std::lock_guard<std::mutex> lock(run->m);
          return run->stop;
        },
        say);
    db.Disconnect();
    post([run, done] {
      run->result = done;
      if (run->loop) run->loop->quit();
    });
  }).detach();
  loop.exec();
  run->loop = nullptr;
  const bool connected = run->connected;
  const TTransferResult r = run->result;
  Timer1_->stop();
  progress_->setText(progress_->text() + (connected ? QStringLiteral(" ok") : QStringLiteral(" nok")));
  progress_ = nullptr;
  transfer_.reset();
  transferring_ = false;
  setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
  if (left_) {
    if (deleteOnClose) deleteLater();
    return;
  }
  // Nothing the operator must do; the program log tells the administrator.
  if (!r.NoKeyIndex.isEmpty())
    core::CoreLog(QStringLiteral("Service records looked for without an index on STATIONS: ") + r.NoKeyIndex);
  if (r.Sent > 0) {
    ListCondition(" WHERE ID >= " + QByteArray::number(r.FirstId) + " ");
    SetDataButtons(true);
  }
  AddLine(Tr("To SQL database tranferred ") + QString::number(r.Sent) + Tr(" station(s)"), true);
  if (!connected)
    AddLine(Tr("Can not transfer any station"), true);
  else if (r.Sent < r.Attempts)
    AddLine(Tr("Remaining") + QString::number(r.Attempts - r.Sent) + Tr(" station(s)"), true);
}

// The main window stays locked while the service window is open: its menu
// but for the items of tag 2, and the toolbar, station choice, function
// list and map, as nothing else may talk to the station while its record is
// open.
void TfEvidServis::LockMain() {
  if (mainLock_.Taken()) return;
  if (network::TKestun *main = FindMainWindow())
    main->Lock(mainLock_, network::TKestun::TLockKind::Records);
  else
    mainLock_.Take({});
  core::ServiceRecordMode = true;
}

bool TfEvidServis::MayClose() {
  if (!JournalWindowOpen()) return true;
  core::ShowInfo(Tr("Close the journal window first."));
  return false;
}

// Every way out ends here (Quit, Esc, the close box, done, the
// destructor): a check-in step that waits stops, and the main window is
// unlocked once.
void TfEvidServis::Leave() {
  core::Settings.ParObec.kRezimEvid = chRezim_->currentIndex();
  if (checkingIn_ && !left_) {
    left_ = true;
    core::StopRequest = true;
    core::WaitAborted = true;
  }
  if (transferring_ && !left_) {
    left_ = true;
    if (transfer_) {
      std::unique_lock<std::mutex> lock(transfer_->m);
      transfer_->stop = true;
      transfer_->abandoned = transfer_->connecting;
      lock.unlock();
      // Only a connect is given up; a record under way is finished.
      if (transfer_->abandoned && transfer_->loop) transfer_->loop->quit();
    }
  }
  if (!mainLock_.Taken()) return;
  mainLock_.Release();
  core::ServiceRecordMode = false;
}

void TfEvidServis::closeEvent(QCloseEvent *event) {
  if (!MayClose()) {
    event->ignore();
    return;
  }
  Leave();
  QDialog::closeEvent(event);
}

void TfEvidServis::done(int result) {
  // Esc and reject() come here without a close event.
  if (isVisible() && !MayClose()) return;
  Leave();
  QDialog::done(result);
}

namespace {

TfEvidServis *OpenWindow() {
  if (openWindow) openWindow->close();
  auto *w = new TfEvidServis(FindMainWindow());
  w->setAttribute(Qt::WA_DeleteOnClose);
  core::TranslateForm(w);
  openWindow = w;
  return w;
}

}  // namespace

void CheckInServicedStation() {
  // Every read of the check-in goes to the current station, whatever an
  // earlier function addressed; the main window stays locked meanwhile, so
  // the station cannot change under it.
  if (!qlink::AddressCurrentStation()) return;
  // The record is of the main window's current station: without one there
  // is nothing to check in.
  if (core::CurrentNetworkView().ModifikovanyObjekt().value_or(0) == 0) return;
  TfEvidServis *w = OpenWindow();
  w->PrepareCheckIn();
  w->LockMain();
  w->show();
  w->CheckIn();
}

void CheckOutServicedStation() {
  TfEvidServis *w = OpenWindow();
  w->PrepareCheckOut(false);
  w->LockMain();
  w->show();
  w->ListFirstRows();
}

void TransferOfflineServiceData() {
  if (!QFile::exists(ServiceQueueFileName())) {
    core::ShowInfo(Tr("No offline data"));
    return;
  }
  TfEvidServis *w = OpenWindow();
  w->PrepareCheckOut(true);
  w->LockMain();
  w->show();
  w->Transfer();
}

}  // namespace maintenance
