#include "params/ui/tfparam.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "core/converterror.h"
#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/helpfile.h"
#include "core/obecunit.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/waitfocus.h"
#include "core/waits.h"
#include "link/connection.h"
#include "link/linkstate.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/networkfiles.h"
#include "params/addrtable.h"
#include "params/bcstorage.h"
#include "params/compare.h"
#include "params/configread.h"
#include "params/configwrite.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramformat.h"
#include "params/paramimport.h"
#include "params/parfile.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"
#include "params/stationclock.h"
#include "params/stationtime.h"
#include "params/storeparamvalue.h"
#include "params/ui/dbpage.h"
#include "params/ui/routingeditors.h"
#include "params/ui/tfadrvse.h"
#include "params/ui/tfedip.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfeditgroup.h"
#include "params/ui/tfeditrad.h"
#include "params/ui/tfedmac.h"
#include "params/ui/tfmaskedit.h"
#include "params/ui/tfnesradr.h"
#include "params/ui/tfprepbut.h"
#include "params/ui/tfradbut.h"
#include "params/ui/tftablist.h"
#include "params/ui/tfvybmod.h"
#include "params/ui/tfvybprot.h"
#include "params/ui/tfzadrtc.h"
#include "params/ui/tstringgrid1.h"

namespace params {

namespace {

QString tr(const char *text) { return core::TranslateText(QString::fromLatin1(text)); }

// The small marks the grids draw: a dot for a value that differs from its
// default and a tick for an imported value chosen for the move.
QIcon markIcon(bool tick) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (tick) {
    p.setPen(QPen(QColor(0, 128, 0), 2));
    p.drawLine(2, 6, 5, 9);
    p.drawLine(5, 9, 10, 2);
  } else {
    p.setBrush(QColor(220, 0, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(3, 3, 6, 6);
  }
  return QIcon(pixmap);
}

TExtConfigHooks &extConfigHooks() {
  static TExtConfigHooks hooks;
  return hooks;
}
TBcEditors &bcEditors() {
  static TBcEditors editors;
  return editors;
}

std::function<void()> &reloadRoutingTables() {
  static std::function<void()> reload;
  return reload;
}

// The window of a grid: basic 0, factory 1, CIO 2, Ethernet 3; -1 others.
int windowOfGrid(const QString &name) {
  if (name == u"GridVF") return 0;
  if (name == u"GridVyr") return 1;
  if (name == u"GridCio") return 2;
  if (name == u"GridEthGlobal") return 3;
  return -1;
}

}  // namespace

TfParam::TfParam(QWidget *parent)
    : QDialog(parent),
      NazevVF_(core::Named<QTabWidget>(this, u"NazevVF")),
      cVyberPar_(core::Named<QComboBox>(this, u"cVyberPar")),
      butParHelp_(core::Named<QPushButton>(this, u"butParHelp")),
      butRetrTab_(core::Named<QPushButton>(this, u"butRetrTab")),
      butPresunImport_(core::Named<QPushButton>(this, u"butPresunImport")),
      butAdrRozdil_(core::Named<QPushButton>(this, u"butAdrRozdil")),
      tlDoDBF_(core::Named<QPushButton>(this, u"tlDoDBF")),
      butZavrit_(core::Named<QPushButton>(this, u"butZavrit")),
      StatusBar1_(core::Named<QLabel>(this, u"StatusBar1")),
      StatusBar2_(core::Named<QLabel>(this, u"StatusBar2")),
      StatusBar3_(core::Named<QLabel>(this, u"StatusBar3")),
      gInfo_(core::Named<QGroupBox>(this, u"gInfo")),
      eHlavniNazev_(core::Named<QLineEdit>(gInfo_, u"eHlavniNazev")),
      ProgressBar1_(core::Named<QProgressBar>(this, u"ProgressBar1")),
      Timer1_(new QTimer(this)) {
  LadeniCasuOld_.start();
  Timer1_->setInterval(100);
  connect(Timer1_, &QTimer::timeout, this, &TfParam::Timer1Timer);
  setObjectName(QStringLiteral("fParam"));
  setWindowTitle(QStringLiteral("Configuration"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);

  dbPage_ = new TDbPage(NazevVF_);
  dbPage_->ListedRow = [this] { return ListedStationRow(); };
  dbPage_->setObjectName(QStringLiteral("tlacObec"));
  auto *obec = dbPage_;
  lDatabase_ = dbPage_->Summary();
  lDatabaseDetails_ = dbPage_->SummaryDetails();
  connect(dbPage_->PriorButton(), &QPushButton::clicked, this,
          [this] { MoveToDbRecord(db_ ? *db_ : network::Dbf1, -1); });
  connect(dbPage_->NextButton(), &QPushButton::clicked, this,
          [this] { MoveToDbRecord(db_ ? *db_ : network::Dbf1, 1); });
  connect(dbPage_->findChild<QLineEdit *>(QStringLiteral("eNazev")), &QLineEdit::textChanged, this,
          &TfParam::eNazevChange);
  connect(dbPage_->findChild<QLineEdit *>(QStringLiteral("eZkratka")), &QLineEdit::textChanged, this,
          &TfParam::eZkratkaChange);
  NazevVF_->addTab(obec, QStringLiteral("&Database"));
  sheets_.insert(QStringLiteral("tlacObec"), obec);
  addGridPage(NazevVF_, QStringLiteral("tlacAdresy"), QStringLiteral("&Addresses"),
              QStringLiteral("GridAdr"));
  addAddressButtons(sheets_.value(QStringLiteral("tlacAdresy")));
  addGridPage(NazevVF_, QStringLiteral("tlacVF"), QStringLiteral("&Basic"), QStringLiteral("GridVF"));
  // The Ethernet page: the global grid over the pages of the Ethernet ports.
  auto *eth = core::Named<QWidget>(NazevVF_, u"tETH");
  auto *ethLayout = new QVBoxLayout(eth);
  auto *ethGlobal = core::Named<TStringGrid1>(eth, u"GridEthGlobal");
  grids_.insert(ethGlobal->objectName(), ethGlobal);
  PanelyEthPorty_ = core::Named<QTabWidget>(eth, u"PanelyEthPorty");
  ethLayout->addWidget(ethGlobal, 1);
  ethLayout->addWidget(PanelyEthPorty_, 1);
  for (int n = 1; n <= 9; ++n)
    addGridPage(PanelyEthPorty_, QStringLiteral("tlacEth%1").arg(n), QStringLiteral("Eth%1").arg(n),
                QStringLiteral("GridEth%1").arg(n));
  NazevVF_->addTab(eth, QStringLiteral("Ethernet"));
  sheets_.insert(QStringLiteral("tETH"), eth);
  for (int n = 1; n <= 6; ++n)
    addGridPage(NazevVF_, QStringLiteral("tlacCom%1").arg(n), QStringLiteral("Port&%1").arg(n),
                QStringLiteral("GridCom%1").arg(n));
  addGridPage(NazevVF_, QStringLiteral("tlacCio"), QStringLiteral("&CIO"), QStringLiteral("GridCio"));
  addGridPage(NazevVF_, QStringLiteral("tlacVyr"), QStringLiteral("&Date/Time"), QStringLiteral("GridVyr"));
  addGridPage(NazevVF_, QStringLiteral("tlacAdrDbf"), QStringLiteral("&Addresses"),
              QStringLiteral("GridAdrDbf"));
  addGridPage(NazevVF_, QStringLiteral("tlacVlastnosti"), QStringLiteral("Modem properties"),
              QStringLiteral("GridVlastnosti"));

  const QIcon dot = markIcon(false), tick = markIcon(true);
  for (TStringGrid1 *grid : std::as_const(grids_)) {
    pages_.Grids.insert(grid->objectName(), &grid->Rows());
    grid->ImageListRozInit = dot;
    grid->ImageListImport = tick;
    grid->horizontalHeader()->setStretchLastSection(false);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid] { GridVFDblClick(grid); });
    grid->installEventFilter(this);
  }
  // The database address grid is edited in place while a data row is
  // current: a hex NA, a decimal (or hex with "H") IA and a port number.
  TStringGrid1 *dbAddresses = grids_.value(QStringLiteral("GridAdrDbf"));
  dbAddresses->CellValidator = [](int col, QObject *parent) -> QValidator * {
    static const QString patterns[] = {QStringLiteral("[0-9A-Fa-f]{0,4}[Hh]?"),
                                       QStringLiteral("[0-9]{0,5}|[0-9A-Fa-f]{1,4}[Hh]"),
                                       QStringLiteral("[0-9]{0,2}")};
    if (col < 0 || col > 2) return nullptr;
    return new QRegularExpressionValidator(QRegularExpression(patterns[col]), parent);
  };
  // A cell left with what is no address is said at once, not first at the store.
  dbAddresses->CellRefusal = [dbAddresses](int col, int row) {
    const TDbAddressRow r{dbAddresses->Cells(0, row), dbAddresses->Cells(1, row), dbAddresses->Cells(2, row),
                          0};
    return DbAddressCellRefusal(r, col);
  };
  connect(dbAddresses->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [dbAddresses](const QModelIndex &at) {
            dbAddresses->setEditing(at.isValid() && at.row() >= dbAddresses->FixedRows());
          });
  // A click in the mark column of a feature's row switches the feature.
  TStringGrid1 *features = grids_.value(QStringLiteral("GridVlastnosti"));
  connect(features, &QAbstractItemView::clicked, this, [this, features](const QModelIndex &at) {
    if (at.column() == 1 && at.row() > 0) {
      ToggleFeatureOfRow(pages_, at.row());
      BylaZmena = true;
    }
    features->viewport()->update();
  });
  cVyberPar_->installEventFilter(this);
  // Every sheet starts hidden; the fills and the mode show what applies.
  for (auto it = sheets_.cbegin(); it != sheets_.cend(); ++it) pages_.Visible[it.key()] = false;
  // A station whose module id the module table lacks: the user picks its type.
  pages_.ChooseModuleType = [] {
    const int entry = ChooseModuleType(0);
    return ModuleChosen ? entry : 0;
  };
  // The duplicate-IA guard knows the open network's addresses.
  InitWorkList();
  // Unknown keys of the description files read while the editor is open are
  // listed, and saved as "SyntaxErr.txt" in the program folder at its end.
  if (!ParSyntaxErrors) ParSyntaxErrors.emplace();
  connect(this, &QObject::destroyed, [] {
    if (ParSyntaxErrors && !ParSyntaxErrors->isEmpty()) {
      if (SaveParSyntaxErrors(core::ProgramDir))
        core::CoreLog(core::TranslateText(QStringLiteral("Unknown keys in parameter files: ")) +
                      QString::number(ParSyntaxErrors->size()) + QStringLiteral(" (SyntaxErr.txt)"));
    }
    ParSyntaxErrors.reset();
  });
  LoadFeatures();

  cVyberPar_->addItems(
      {QStringLiteral("basic"), QStringLiteral("extended"), QStringLiteral("expert"), QStringLiteral("all")});
  // The level is kept as the options dialog keeps it.
  cVyberPar_->setCurrentIndex(core::GetParameterSelection());
  connect(cVyberPar_, &QComboBox::activated, this, &TfParam::cVyberParChange);
  butParHelp_->setVisible(false);
  connect(butParHelp_, &QPushButton::clicked, this, &TfParam::butParHelpClick);
  butRetrTab_->setText(QStringLiteral("Relay &Table"));
  butRetrTab_->setEnabled(HasRelayTableEditor());
  connect(butRetrTab_, &QPushButton::clicked, this, &TfParam::butRetrTabClick);
  butPresunImport_->setText(QStringLiteral("&Move"));
  butPresunImport_->setVisible(false);
  connect(butPresunImport_, &QPushButton::clicked, this, &TfParam::butPresunImportClick);
  butAdrRozdil_->setText(QStringLiteral("Di&ff."));
  butAdrRozdil_->setEnabled(false);
  tlDoDBF_->setText(QStringLiteral("&Save"));
  tlDoDBF_->setEnabled(false);
  connect(tlDoDBF_, &QPushButton::clicked, this, &TfParam::AkceUlozit);
  connect(butAdrRozdil_, &QPushButton::clicked, this, &TfParam::butAdrRozdilClick);
  // "&Use DBF" put the record's values into the blocks.
  connect(&TabListWindow(), &TfTabList::DbfUsed, this, [this] {
    BylaZmena = true;
    // The compared record is the current one: its addresses and block
    // configurations go with its values.
    DecodeAddrTable();
    if (network::Dbf1.Count() > 0 && !network::Dbf1.Eof()) LoadBcFromDb(BcInfo, network::Dbf1);
    NastavTlacRozdilu(false);
    FillAllPages(false);
  });
  butZavrit_->setText(QStringLiteral("&Close"));
  connect(butZavrit_, &QPushButton::clicked, this, &QDialog::accept);
  connect(NazevVF_, &QTabWidget::currentChanged, this, &TfParam::NazevVFChange);
  connect(PanelyEthPorty_, &QTabWidget::currentChanged, this, &TfParam::NazevVFChange);

  gInfo_->setVisible(false);  // until an opening fills it
  eHlavniNazev_->setReadOnly(true);
  eHlavniNazev_->setMinimumWidth(260);
  {
    auto *info = new QHBoxLayout(gInfo_);
    info->setContentsMargins(4, 2, 4, 2);
    info->addWidget(eHlavniNazev_, 1);
  }
  addRecordButtons();
  ProgressBar1_->setRange(0, 100);
  ProgressBar1_->setValue(0);
  ProgressBar1_->setTextVisible(false);
  ProgressBar1_->setMaximumHeight(StatusBar1_->sizeHint().height());

  auto *top = new QHBoxLayout;
  auto *levelLabel = core::Named<QLabel>(this, u"lVyberPar");
  levelLabel->setText(QStringLiteral("Parameter level:"));
  top->addWidget(levelLabel);
  top->addWidget(cVyberPar_);
  top->addStretch(1);
  top->addWidget(butPresunImport_);
  top->addWidget(butParHelp_);
  top->addWidget(butRetrTab_);
  top->addWidget(butAdrRozdil_);
  {
    auto *init = core::Named<QPushButton>(this, u"butInit");
    init->setText(QStringLiteral("&Init"));
    connect(init, &QPushButton::clicked, this, &TfParam::Button24Click);
    top->addWidget(init);
    auto *text = core::Named<QPushButton>(this, u"butSoubor");
    text->setText(QStringLiteral("text"));
    connect(text, &QPushButton::clicked, this, &TfParam::butSouborClick);
    top->addWidget(text);
  }
  top->addWidget(tlDoDBF_);
  top->addWidget(butZavrit_);
  auto *status = new QHBoxLayout;
  for (QLabel *panel : {StatusBar1_, StatusBar2_, StatusBar3_}) {
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    status->addWidget(panel, panel == StatusBar3_ ? 2 : 1);
  }
  status->addWidget(ProgressBar1_, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(gInfo_);
  layout->addLayout(top);
  layout->addWidget(NazevVF_, 1);
  layout->addLayout(status);
  addFileButtons();
  connect(dbPage_->ModuleButton(), &QPushButton::clicked, this, &TfParam::butModulClick);
  // The two status panels show their lists when clicked.
  StatusBar1_->installEventFilter(this);
  StatusBar2_->installEventFilter(this);
  resize(940, 600);
  setMinimumSize(560, 400);
  // What the editor shows from here on are a station's values and names;
  // its own later texts are translated where they are set.
  core::FormBuilt(this);
  applyPages();
  EditAddressOffer().PotentialNewNa = 0;  // left by an editor before
}

TStringGrid1 *TfParam::addGridPage(QTabWidget *tabs, const QString &sheet, const QString &caption,
                                   const QString &gridName) {
  auto *page = core::Named<QWidget>(tabs, sheet);
  auto *grid = core::Named<TStringGrid1>(page, gridName);
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(grid);
  tabs->addTab(page, caption);
  sheets_.insert(sheet, page);
  grids_.insert(gridName, grid);
  return grid;
}

void TfParam::applyPages() {
  for (auto it = sheets_.cbegin(); it != sheets_.cend(); ++it) {
    QWidget *sheet = it.value();
    auto *tabs =
        qobject_cast<QTabWidget *>(sheet->parentWidget() ? sheet->parentWidget()->parentWidget() : nullptr);
    if (!tabs) continue;
    const int index = tabs->indexOf(sheet);
    if (index < 0) continue;
    if (pages_.Captions.contains(it.key())) tabs->setTabText(index, pages_.Captions.value(it.key()));
    if (pages_.Visible.contains(it.key())) tabs->setTabVisible(index, pages_.Visible.value(it.key()));
  }
  // Without Ethernet port pages the global grid takes the whole page.
  bool ethPorts = false;
  for (int i = 0; i < PanelyEthPorty_->count(); ++i) ethPorts = ethPorts || PanelyEthPorty_->isTabVisible(i);
  PanelyEthPorty_->setVisible(ethPorts);
  updateImportButton();
  updateStatusPanels();
  for (TStringGrid1 *grid : std::as_const(grids_)) {
    grid->resizeColumnsToContents();
    // Column 0 keeps room for the differs-from-default mark at its right edge.
    for (int c = 0; c < grid->ColCount(); ++c) {
      if (grid->ExistImport() && c == grid->Rows().IndexSloupceImageImport)
        grid->setColumnWidth(c, 15);
      else
        grid->setColumnWidth(c, qMax(grid->columnWidth(c) + (c == 0 ? 28 : 12), 40));
    }
    grid->viewport()->update();
  }
}

void TfParam::FillAllPages(bool storeAsRead) {
  const TParFileReports reports;
  ResetFillRecords();
  // Each filling asks for a missing type once; a cancel ends it.
  pages_.TypeRefused = false;
  for (int w = 0; w <= 3; ++w) FillParamGrid(pages_, w, storeAsRead && w == 0);
  if (pages_.TypeRefused) return;
  pages_.Visible[QStringLiteral("tlacVF")] = true;
  pages_.Visible[QStringLiteral("tlacVyr")] =
      !jeDbf_ && pages_.Grid(QStringLiteral("GridVyr"))->Cells()->RowCount() > 1;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  for (int port = 1; port <= com + eth && port <= PortConfigBlockCount; ++port)
    FillComPortPage(pages_, port, storeAsRead);
  FillAddressPage(pages_);
  naText_ = QStringLiteral("NA %1H").arg(pages_.ActiveNa, 4, 16, QLatin1Char('0')).toUpper();
  applyPages();
  NazevVF_->setCurrentWidget(sheets_.value(QStringLiteral("tlacVF")));
}

void TfParam::refillKeepingPage() {
  QWidget *page = NazevVF_->currentWidget();
  QWidget *ethPage = PanelyEthPorty_->currentWidget();
  FillAllPages(false);
  const auto restore = [](QTabWidget *tabs, QWidget *sheet) {
    const int at = tabs->indexOf(sheet);
    if (at >= 0 && tabs->isTabVisible(at)) tabs->setCurrentIndex(at);
  };
  restore(PanelyEthPorty_, ethPage);
  restore(NazevVF_, page);
}

void TfParam::ShowDatabaseRecord(const QString &text, const QString &details) {
  lDatabase_->setText(text);
  lDatabaseDetails_->setText(details);
}

void TfParam::ShowDatabaseAddresses(network::TDBXML &db) {
  FillDbAddressPage(pages_, db);
  dbPage_->ShownAddressRows = DbAddressRows();
  pages_.Visible[QStringLiteral("tlacAdrDbf")] = true;
  applyPages();
  NazevVF_->setCurrentWidget(sheets_.value(QStringLiteral("tlacAdrDbf")));
}

void TfParam::NastaveniOvlPrvku(bool jeDbf) {
  jeDbf_ = jeDbf;
  pages_.Visible[QStringLiteral("tlacObec")] = jeDbf;
  if (jeDbf) pages_.Visible[QStringLiteral("tlacVyr")] = false;
  butAdrRozdil_->setText(jeDbf ? tr("Searc&h") : tr("Di&ff."));
  tlDoDBF_->setEnabled(true);
  if (!jeDbf) CompareWithMatchedRecord();
  core::TranslateForm(this);
  applyPages();
}

void TfParam::StartStationClock() {
  FillStationClockFromBlock(FillRecords().ClockParamPos);
  Timer1_->start();
}

void TfParam::StopStationClock() { Timer1_->stop(); }

void TfParam::CheckFirmwareWhenShown(std::shared_ptr<const TParFileReports> opening) {
  // Once the window is on the screen, the warning stands over it; the
  // opening ends with it.
  QTimer::singleShot(0, this, [opening = std::move(opening)] { ShowFwUpdateHints(); });
}

void TfParam::Timer1Timer() {
  const TFillRecords &rec = FillRecords();
  if (rec.ClockParamPos == 0) return;
  // One second per tick at most: a clock held up by a modal window catches up.
  if (LadeniCasuOld_.elapsed() >= qint64(PocSec_) * 1000) {
    ++PocSec_;
    AdvanceStationClock();
  }
  if (TStringGrid1 *grid = grids_.value(QStringLiteral("GridVyr"));
      grid && rec.ClockParamRow > 0 && rec.ClockParamRow < grid->RowCount())
    grid->setCells(1, rec.ClockParamRow, StationClockDateText() + u' ' + StationClockTimeText());
}

void TfParam::CompareWithMatchedRecord() {
  const quint16 matched = DbStoreState().MatchedDbStation;
  NastavTlacRozdilu(matched != 0 && matched <= network::Dbf1.Count() &&
                    CompareWithDbRecord(network::Dbf1, matched, ecDbf()));
}

void TfParam::AskTypeFor(int station, const QString &otherwise) {
  // Named by the station being read, not by the record worked on last.
  const QString shortcut = station > 0 ? core::GetStationShortcut(station).trimmed() : otherwise;
  pages_.ChooseModuleType = [shortcut] {
    const int entry = ChooseModuleType(0, shortcut);
    return ModuleChosen ? entry : 0;
  };
}

void TfParam::ShowStationHeader(int station, const QString &otherwise) {
  setWindowTitle(tr("Station configuration"));
  eHlavniNazev_->setText(station > 0 ? u' ' + core::GetStationName(station).trimmed() + QStringLiteral(" (") +
                                           core::GetStationShortcut(station).trimmed() + u')'
                                     : u' ' + otherwise);
  const quint16 matched = DbStoreState().MatchedDbStation;
  gInfo_->setTitle(tr("Index/total") + u' ' +
                   (matched > 0 ? QString::number(station > 0 ? station : matched) : QStringLiteral("---")) +
                   u'/' + QString::number(network::Net().DbStationCount));
  gInfo_->setVisible(true);
}

void TfParam::NastavTlacRozdilu(bool rozdil) {
  butAdrRozdil_->setEnabled(rozdil);
  butAdrRozdil_->setIcon(rozdil ? markIcon(false) : QIcon());
}

void TfParam::AkceUlozit() {
  const TParFileReports reports;
  if (waiting()) return;
  core::FocusDuringWait focus(this, {tlDoDBF_});
  tlDoDBF_->setEnabled(false);
  tlDoDBF_->repaint();
  int result = 0;
  SaveToStation(DbStoreState().MatchedDbStation, result);
  tlDoDBF_->setEnabled(true);
  tlDoDBF_->repaint();
}

bool TfParam::SaveToStation(quint16 stationNo, int &result) {
  result = 0;
  // The switched features go back into the feature block.
  if (StationImage.FeatureLength != 0) {
    const auto &map = FillRecords().EnabledFeatureMap;
    for (int r = 1; r < pages_.IdxVlastnostiNaRadku.size(); ++r) {
      const int a = qMin(pages_.IdxVlastnostiNaRadku[r], 127);
      if (a < 0) continue;
      quint8 &byte = FeatureBlock[size_t(15 - a / 8)];
      const quint8 bit = quint8(1u << (a & 7));
      byte = map[size_t(a)] ? quint8(byte | bit) : quint8(byte & ~bit);
    }
  }
  const auto takeAsRead = [this](bool blocksWritten = true) {
    changedPastCopies_ = false;
    if (blocksWritten) blockEdited_ = false;
    FillRecords().EnabledFeatureMapRead = FillRecords().EnabledFeatureMap;
    TakeBlocksAsRead();
  };
  if (jeDbf_) {
    network::TDBXML &db = db_ ? *db_ : network::Dbf1;
    if (db.Count() == 0) return true;
    EncodeAddrTable();
    tlDoDBF_->setEnabled(false);
    BylaZmena = true;
    SetProgress(50);
    QString error;
    if (!SaveEditorToDb(db, true, &error)) {
      SetProgress(0);
      core::ShowError(error);
      tlDoDBF_->setEnabled(true);
      result = WriteFailed;
      return false;
    }
    takeAsRead();
    dbPage_->TakeShownTexts();
    SetProgress(100);
    core::ShowTimedMessage(tr("Configuration is saved to file."), 1000);
    SetProgress(0);
    TakeOverNetworkAddress();
    RefreshMapAfterClose = true;  // the network file was rewritten
    tlDoDBF_->setEnabled(true);
    ZmenaSmerTab = false;
    return true;
  }
  // One write at a time, however started; leaving the window gives up its waits.
  if (saving_) {
    result = WriteFailed;
    return false;
  }
  const QScopedValueRollback<bool> busy(saving_, true);
  const core::WindowWait wait(this);
  // The routing tables as edited go with the configuration.
  if (reloadRoutingTables()) reloadRoutingTables()();
  tlDoDBF_->setEnabled(false);
  const auto done = [this](bool ok) {
    tlDoDBF_->setEnabled(true);
    return ok;
  };
  QWidget *page = NazevVF_->currentWidget();
  if (page && page->objectName() == u"tlacVyr") {
    if (!WriteFactoryWindow()) {
      result = WriteFailed;
      return done(false);
    }
    takeAsRead(false);  // the factory page writes no block
    return done(true);
  }
  quint16 code = 0;
  result = WriteConfigToStation(stationNo, true, true, code, false, ecDbf());
  // A configuration of a type the station cannot take is not written: said
  // whether "Save" or the close question asked for the write.
  if (result == WriteModuleChangeNotAllowed && code == 0xFE)
    core::ShowError(core::Tr("Invalid module type parameters to write."));
  if (result != WriteOk) return done(false);
  if (stationNo > 0) NastavTlacRozdilu(CompareWithDbRecord(network::Dbf1, stationNo, ecDbf()));
  takeAsRead();
  TakeOverNetworkAddress();
  // The record of the station was rewritten: the main window reloads the
  // network once the editor closes.
  if (stationNo > 0) RefreshMapAfterClose = true;
  return done(true);
}

void TfParam::SetProgress(int percent) {
  ProgressBar1_->setValue(percent);
  ProgressBar1_->repaint();
}

void TfParam::TakeOverNetworkAddress() {
  // Only what the address dialog offered in a network of one station: in a
  // larger one the station's own NA says nothing of the others'.
  const quint16 na = EditAddressOffer().PotentialNewNa;
  EditAddressOffer().PotentialNewNa = 0;
  if (na == 0 || na == 0x8200 || na == 0xFFFF || na == network::Net().ActiveNa) return;
  network::Net().ActiveNa = na;
  pages_.ActiveNa = na;
  naText_ = QStringLiteral("NA %1H").arg(na, 4, 16, QLatin1Char('0')).toUpper();
  FillAddressPage(pages_);
  applyPages();
  RefreshMapAfterClose = RefreshMapAfterClose || network::Net().DbStationCount > 0;
}

void TfParam::butAdrRozdilClick() {
  if (waiting()) return;  // the image stays as the write in progress sends it
  const TParFileReports reports;
  if (jeDbf_) {
    SearchRecord();
    return;
  }
  const quint16 matched = DbStoreState().MatchedDbStation;
  if (jeDbf_ || matched == 0 || matched > network::Dbf1.Count()) return;
  // Compared again so that the list shows the values as edited now.
  NastavTlacRozdilu(CompareWithDbRecord(network::Dbf1, matched, readEcDbf()));
  ShowDifferenceList(DifferenceFilePath(), QString());
}

void TfParam::NazevVFChange() {
  const TParFileReports reports;
  updateImportButton();
  UpdateProtocolHelpButton();
}

// The editor's port database follows a protocol change: the .xsc export and
// the extended configuration take the port's protocol from it.
void TfParam::resetEcProtocol(int port) {
  if (network::TDBXML *ec = ecDbf(); ec && extConfigHooks().ResetExtConfigProtocol)
    extConfigHooks().ResetExtConfigProtocol(*ec, port);
}

void TfParam::UpdateProtocolHelpButton() {
  const int port = shownPort();
  bool found = false;
  int topic = -1;
  if (port > 0) GetPortProtocolHelp(port, found, topic);
  QString path, protocol;
  const bool shown = found && topic > 0 && FindPortProtocolFile(port, path, protocol);
  butParHelp_->setVisible(shown);
  if (shown) butParHelp_->setText(protocol.size() > 8 ? protocol.left(8) + QStringLiteral("..") : protocol);
}

void TfParam::butParHelpClick() {
  const TParFileReports reports;
  const int port = shownPort();
  if (port == 0) {
    core::ShowHelpTopic(0);
    return;
  }
  bool found = false;
  int topic = -1;
  GetPortProtocolHelp(port, found, topic);
  if (found && topic >= 0)
    core::ShowHelpTopic(topic);
  else
    core::ShowInfo(tr("Help topic is not available for this protocol"));
}

void TfParam::butRetrTabClick() {
  const TParFileReports reports;
  if (waiting()) return;
  if (!RunRelayTableEditor()) return;
  FillAddressPage(pages_);
  applyPages();
}

void TfParam::cVyberParChange() {
  const TParFileReports reports;
  core::SetParameterSelection(qBound(0, cVyberPar_->currentIndex(), 3));
  SetMissingParams(missingBasic_, {});
  refillKeepingPage();
}

bool TfParam::OpenParamEditor(const TEditPar &par, int fileIdx) {
  switch (par.FormaEdit) {
    case eRadek:
    case eText:
    case eFloat:
    case eChar: {
      QString text;
      int width = 0;
      TEditPar copy = par;
      ParamValueText(copy, text, width);
      // The dialog stores the value (and the appended part) itself.
      int appended = 0;
      if (!par.JmenoAppend.isEmpty()) {
        TEditPar found;
        if (!FindParamByNameUpper(fileIdx, par.JmenoAppend, appended, found))
          core::ShowError(tr("Appended parameter not found."));
      }
      return EditParamValue(par, fileIdx, appended, width, text);
    }
    case eTecka:
      return EditEnumByRadio(par);
    case eKrizek:
      return EditBitParam(par);
    case eList:
      return EditEnumByList(par);
    case eIP:
      return EditIpParam(par);
    case eGroup:
      return EditGroupValues(par);
    case eHodMin:
      return EditHourMinParam(par, fileIdx);
    case eCas:
      return EditStationTime(par);
    case eMac:
      return EditMacParam(par);
    case eSpec:
      if (par.Funkce == 1 || par.Funkce == 2) {
        bool routingChanged = false;
        const bool ok = EditRoutingParam(par, !jeDbf_, routingChanged);
        ZmenaSmerTab = ZmenaSmerTab || routingChanged;
        return ok;
      }
      return EditSpecialParam(par, fileIdx);
    default:
      return false;
  }
}

bool TfParam::EditSpecialParam(const TEditPar &par, int fileIdx) {
  // Whatever the special editors do to the blocks, their lengths, the port
  // and the section, the editor's image is as it was afterwards.
  struct Kept {
    TConfigBlockBytes basic = BasicConfigBlock, extended = ExtendedConfigBlock;
    quint16 basicLength = StationImage.BasicLength, extendedLength = StationImage.ExtendedLength;
    quint8 port = StationImage.CurrentPort, section = ParamSection;
    ~Kept() {
      BasicConfigBlock = basic;
      ExtendedConfigBlock = extended;
      StationImage.BasicLength = basicLength;
      StationImage.ExtendedLength = extendedLength;
      StationImage.CurrentPort = port;
      ParamSection = section;
    }
  } kept;
  if (par.Funkce == 3) {
    network::TDBXML &ec = *dbPage_->EcDbf;
    if (core::Settings.kPovolCistExtCfg)
      ec.SetPol("VF", "MODUL", QString::number(BasicConfigBlock[ModuleTypeIdByte - 1]));
    const int port = shownPort();
    // The database editor talks to no station: a port whose record holds no
    // valid configuration shows its protocol's default, as a record copied
    // into the editor gets it; one with none to show opens nothing.
    if (QString stored; jeDbf_ && !ec.GetExtConf(port, true, false, stored)) {
      if (extConfigHooks().ResetExtConfigProtocol) extConfigHooks().ResetExtConfigProtocol(ec, port);
      if (!ec.GetExtConf(port, true, false, stored)) return false;
    }
    if (extConfigHooks().OpenExtConfig) extConfigHooks().OpenExtConfig(port, ec);
    if (!jeDbf_) CompareWithMatchedRecord();
    return false;
  }
  if (par.Funkce != 4 || !par.IsBlockConfig()) return false;
  // The block's editor follows the window of its first member.
  const TSeznamParametru *file = ParamFile(fileIdx);
  if (!file) return false;
  const TEditPar *member = nullptr;
  for (const TEditPar &p : file->Par)
    if (p.BcType == par.BcType && p.Funkce == 0) {
      member = &p;
      break;
    }
  if (!member || (member->okno != oOpenVpn && member->okno != oUni)) return false;
  const int port = shownPort();
  QWidget *page = NazevVF_->currentWidget();
  const int s = page && page->objectName().startsWith(u"tlacCom") ? port : 0;
  StationImage.CurrentPort = quint8(port);
  // The block of this header's own instance: a type may have several.
  size_t i = 0;
  while (i < BcInfo.DataBC.size() &&
         !(BcInfo.DataBC[i].BcType() == par.BcType && BcInfo.DataBC[i].BcMainId() == par.BcMainId &&
           (BcInfo.DataBC[i].BcSubsId() & 0xFF) == s))
    ++i;
  const bool added = i == BcInfo.DataBC.size();
  if (added) {
    AddBcBlock(BcInfo);
    i = BcInfo.DataBC.size() - 1;
    BcInfo.IdxRam[i] = fileIdx;
    BcInfo.DataBC[i].SetBcType(par.BcType);
    BcInfo.DataBC[i].SetBcMainId(par.BcMainId);
    BcInfo.DataBC[i].SetBcSubsId(quint16(s));
    ++BcInfo.CelkemBCKonfiguraci;
    ++BcInfo.PocetHotovychBc;
  }
  const int mpf = BcInfo.IdxRam[i];
  TStanConfData block = BcInfo.DataBC[i];
  if (block.Framed()) block.CutOffFrame();
  if (added || block.Count() == 0) {
    block.PreassignPar(mpf, true);
  } else if (!block.AssignPar(mpf, false) || !block.IsConsistent()) {
    block.PreassignPar(mpf, true);
    core::ShowError(
        tr("Incosistent data of Block configuiration will be replaced by their default valiues."));
  }
  bool changed = false;
  if (member->okno == oOpenVpn) {
    if (bcEditors().EditOpenVpnBlock)
      if (std::optional<TStanConfData> edited = bcEditors().EditOpenVpnBlock(block)) {
        block = *edited;
        changed = true;
      }
  } else if (bcEditors().EditUniBcBlock) {
    changed = bcEditors().EditUniBcBlock(mpf, block);
  }
  if (changed) {
    block.AddFrame();
    BcInfo.DataBC[i] = block;
    BylaZmena = true;
    blockEdited_ = true;
  } else if (added) {
    // Nothing was made of the new block: it goes again.
    BcInfo.DataBC.erase(BcInfo.DataBC.begin() + qsizetype(i));
    BcInfo.IdxRam.erase(BcInfo.IdxRam.begin() + qsizetype(i));
    --BcInfo.CelkemBCKonfiguraci;
    --BcInfo.PocetHotovychBc;
  }
  return false;
}

void TfParam::selectSection(TStringGrid1 *grid) {
  // The section of the grid's page decides which port copy a value is in.
  const QString name = grid->objectName();
  if (name.startsWith(u"GridCom")) {
    ParamSection = quint8(name.mid(7).toInt());
  } else if (name.startsWith(u"GridEth") && name != u"GridEthGlobal") {
    int com = 0, eth = 0;
    EditedModulePorts(com, eth);
    ParamSection = 10;
    StationImage.CurrentPort = quint8(com + name.mid(7).toInt());
  } else if (windowOfGrid(name) >= 0) {
    static const quint8 sections[] = {0, 8, 7, 9};
    ParamSection = sections[windowOfGrid(name)];
  }
}

TStringGrid1 *TfParam::currentGrid() const {
  QWidget *page = NazevVF_->currentWidget();
  if (page && page->objectName() == u"tETH") page = PanelyEthPorty_->currentWidget();
  if (!page) return nullptr;
  const auto found = page->findChildren<TStringGrid1 *>(Qt::FindDirectChildrenOnly);
  return found.isEmpty() ? nullptr : found.first();
}

void TfParam::butPresunImportClick() {
  const TParFileReports reports;
  if (waiting()) return;
  TStringGrid1 *grid = currentGrid();
  if (!grid || !grid->ExistImport()) return;
  selectSection(grid);
  const QByteArray before = importedState();
  if (MoveImportedValues(grid->Rows()) == 0) return;
  BylaZmena = true;
  // A port's "Load" took the file's block as the reference copy.
  if (importedState() != before) changedPastCopies_ = true;
  refillForGrid(grid);
}

void TfParam::updateImportButton() {
  TStringGrid1 *grid = currentGrid();
  butPresunImport_->setVisible(grid && grid->ExistImport());
}

bool TfParam::GridVFDblClick(TStringGrid1 *grid) {
  const TParFileReports reports;
  // A second click or Enter while an editor or a save waits for its station
  // starts nothing beside it.
  if (!grid || waiting()) return false;
  const QScopedValueRollback<bool> editing(editing_, true);
  const int row = grid->Row();
  if (row < 1 || row >= GridMaxRows || !grid->Rows().PovolenaEditace[size_t(row)]) return false;
  const QString name = grid->objectName();
  selectSection(grid);
  if (name == u"GridVlastnosti") return false;  // a single click switches a feature
  if (grid->Rows().TypRadku[size_t(row)] == rgProtokol) {
    // The protocol of the grid's port.
    int com = 0, eth = 0;
    EditedModulePorts(com, eth);
    const int port = name.startsWith(u"GridCom") ? name.mid(7).toInt() : com + name.mid(7).toInt();
    const quint16 before = GetPortProtocolId(port);
    SelectPortProtocol(port, false, &pages_, !jeDbf_);
    if (GetPortProtocolId(port) == before) return false;
    BylaZmena = true;
    resetEcProtocol(port);
    FillAddressPage(pages_);
    applyPages();
    NazevVFChange();
    return true;
  }
  if (grid->Rows().TypRadku[size_t(row)] == rgAdresy &&
      (name.startsWith(u"GridCom") || (name.startsWith(u"GridEth") && name != u"GridEthGlobal"))) {
    // The port's address list; the pages and the extended configuration
    // follow what it changed.
    int com = 0, eth = 0;
    EditedModulePorts(com, eth);
    const int port = name.startsWith(u"GridCom") ? name.mid(7).toInt() : com + name.mid(7).toInt();
    if (!ShowAddressList(port)) return false;
    BylaZmena = true;
    // An address of any port may have changed, and the table lives in the
    // basic block: every port's page and the basic window show it again.
    FillParamGrid(pages_, 0, false);
    for (int n = 1; n <= com + eth && n <= PortConfigBlockCount; ++n) FillComPortPage(pages_, n, false);
    FillAddressPage(pages_);
    applyPages();
    UpdateExtConfigAddresses();
    return true;
  }
  if (grid->Rows().TypRadku[size_t(row)] != rgNormal) return false;
  TEditPar *par = grid->Rows().RowParam(row);
  if (!par) return false;
  const int fileIdx = grid->Rows().LinePole[size_t(row)].IdxRam;
  if (!OpenParamEditor(*par, fileIdx)) return false;
  BylaZmena = true;
  if (par->JmenoPar == u"KANROZTEC" || par->JmenoPar == u"KMITOCET") CheckFrequencyGrid(fileIdx);
  refillForGrid(grid);
  grid->setCurrent(1, row);
  grid->setFocus();
  return true;
}

void TfParam::CheckFrequencyGrid(int fileIdx) {
  TEditPar *spacingPar = FindParam(fileIdx, QStringLiteral("KANROZTEC"));
  TEditPar *freqPar = FindParam(fileIdx, QStringLiteral("KMITOCET"));
  if (!spacingPar || !freqPar) return;
  QString spacingText, freqText;
  ParamDisplayText(*spacingPar, spacingText);
  ParamDisplayText(*freqPar, freqText);
  static const QRegularExpression number(QStringLiteral("[0-9]+([.,][0-9]+)?"));
  const double spacing = number.match(spacingText).captured(0).replace(u',', u'.').toDouble();
  // The grid is in kHz: a value its description gives in kHz is taken as
  // it stands, any other (MHz) times 1000, and put back in its own unit.
  const double scale = freqPar->Jednotka.trimmed().compare(u"kHz", Qt::CaseInsensitive) == 0 ? 1 : 1000;
  const double f = freqText.trimmed().replace(u',', u'.').toDouble() * scale;
  double g = 0;
  if (spacing == 12.5 || spacing == 25)
    g = std::floor(f / 12.5) * 12.5;
  else if (spacing == 20)
    g = std::floor(f / 10) * 10;
  else
    return;
  if (g == f || g == f + 0.5 || g == f - 0.5) return;
  core::MessageRequest ask;
  ask.kind = core::MsgKind::Question;
  ask.text = tr("Frequency out of grid. Are you sure to used it?");
  ask.buttons = core::mbYes | core::mbNo;
  ask.defaultButton = core::mbNo;
  if (core::MessageBox(ask) == core::mbYes) return;
  g = qMax(g, freqPar->Min * scale);
  bool error = false;
  StoreParamValue(QString::asprintf("%7.3f", g / scale), *freqPar, error);
}

void TfParam::refillForGrid(TStringGrid1 *grid) {
  const QString name = grid->objectName();
  const int window = windowOfGrid(name);
  if (window >= 0) {
    FillParamGrid(pages_, window, false);
    if (window == 0) FillAddressPage(pages_);
  } else if (name.startsWith(u"GridCom")) {
    FillComPortPage(pages_, name.mid(7).toInt(), false);
  } else if (name.startsWith(u"GridEth")) {
    int com = 0, eth = 0;
    EditedModulePorts(com, eth);
    FillEthPortPage(pages_, com + name.mid(7).toInt());
  }
  applyPages();
}

void TfParam::addFileButtons() {
  // A row of groups under a page's grid; each button named and captioned.
  struct Button {
    QByteArray name;
    const char *caption;
    std::function<void()> click;
  };
  struct Group {
    const char *title;
    QList<Button> buttons;
  };
  const auto add = [this](const QString &sheet, const QList<Group> &groups) {
    QWidget *page = sheets_.value(sheet);
    auto *pageLayout = page ? qobject_cast<QVBoxLayout *>(page->layout()) : nullptr;
    if (!pageLayout) return;
    auto *row = new QHBoxLayout;
    for (const Group &g : groups) {
      auto *box = new QGroupBox(QString::fromLatin1(g.title), page);
      auto *boxLayout = new QHBoxLayout(box);
      boxLayout->setContentsMargins(4, 2, 4, 2);
      for (const Button &b : g.buttons) {
        auto *button = core::Named<QPushButton>(box, QString::fromLatin1(b.name));
        button->setText(QString::fromLatin1(b.caption));
        connect(button, &QPushButton::clicked, this, b.click);
        boxLayout->addWidget(button);
      }
      row->addWidget(box);
    }
    row->addStretch(1);
    pageLayout->addLayout(row);
  };
  const auto move = [this] { butPresunImportClick(); };
  const auto select = [this] { butVybratSelImpClick(); };
  add(QStringLiteral("tlacVF"), {{"All",
                                  {{"butExportVF", "&Export", [this] { butExportVFClick(); }},
                                   {"butImportVF", "Im&port", [this] { butImportVFClick(); }}}},
                                 {"Selective import",
                                  {{"butNacistImportVF", "Load", [this] { butNacistImportVFClick(); }},
                                   {"butVybratSelImpVF", "Select", select},
                                   {"butPresunImportVF", "Move", move}}}});
  for (int n = 1; n <= 6; ++n) {
    const QByteArray k = QByteArray::number(n);
    add(QStringLiteral("tlacCom%1").arg(n),
        {{"All",
          {{"butExportCom" + k, "&Export", [this, n] { ExportPortConfig(n); }},
           {"butImportCom" + k, "Im&port", [this, n] { ImportPortConfig(n); }}}},
         {"Selective import",
          {{"butNactiSelImportCom" + k, "Load", [this, n] { LoadPortSelectiveImport(n); }},
           {"butVybratSelImpCom" + k, "Select", select},
           {"butPresunImportCom" + k, "Move", move}}}});
  }
  add(QStringLiteral("tlacCio"),
      {{"All",
        {{"butExportCio", "&Export", [this] { butExportCioClick(); }},
         {"butImportCio", "Im&port", [this] { butImportCioClick(); }}}},
       {"Selective import", {{"Button19", "Load", [this] { butNacistImportVFClick(); }}}}});
  // The Ethernet page: its common parameters, and the port of the shown sub-page.
  QWidget *eth = sheets_.value(QStringLiteral("tETH"));
  if (eth && eth->layout()) {
    auto *row = new QHBoxLayout;
    const auto group = [&](const char *title, const QList<Button> &buttons) {
      auto *box = new QGroupBox(QString::fromLatin1(title), eth);
      auto *boxLayout = new QHBoxLayout(box);
      boxLayout->setContentsMargins(4, 2, 4, 2);
      for (const Button &b : buttons) {
        auto *button = core::Named<QPushButton>(box, QString::fromLatin1(b.name));
        button->setText(QString::fromLatin1(b.caption));
        connect(button, &QPushButton::clicked, this, b.click);
        boxLayout->addWidget(button);
      }
      row->addWidget(box);
    };
    group("Eths - all", {{"Button25", "&Export", [this] { Button25Click(); }},
                         {"Button26", "Im&port", [this] { Button26Click(); }}});
    group("Protocols - all", {{"butExportEthPort", "E&xport", [this] { ExportPortConfig(shownPort()); }},
                              {"butImportEthPort", "Impor&t", [this] { ImportPortConfig(shownPort()); }}});
    group("Protocol", {{"butProtEthPridat", "Add", [this] { butProtEthPridatClick(); }},
                       {"butEthOdebrat", "Remove", [this] { butEthOdebratClick(); }}});
    group("Selective import", {{"Button27", "Load", [this] { LoadPortSelectiveImport(shownPort()); }},
                               {"butVybratSelImpEth", "Select", select},
                               {"butPresunImportEth", "Move", move}});
    row->addStretch(1);
    qobject_cast<QVBoxLayout *>(eth->layout())->addLayout(row);
  }
}

QString TfParam::askFile(bool save, const QString &filter, const QString &defaultSuffix) {
  core::FileRequest request;
  request.mode = save ? core::FileRequest::Save : core::FileRequest::Open;
  request.caption = save ? tr("Export") : tr("Import");
  request.folder = core::NormalizeDir(core::Settings.Adresare.Param);
  request.filter = filter;
  request.callerAsksOverwrite = true;
  QString name = core::FileDialog(request);
  if (name.isEmpty()) return {};
  if (QFileInfo(name).suffix().isEmpty()) name += defaultSuffix;
  if (save && core::FileHasData(name) && !core::AskYesNo(tr("File ") + name + tr(" exist, overwrite?")))
    return {};
  return name;
}

namespace {

// The configuration blocks hold the station password: the owner's alone.
bool writeBytes(const QString &name, const QByteArray &bytes, QString *error) {
  QString why;
  if (core::WriteFileSafely(name, bytes, &why, true)) return true;
  if (error) *error = tr("File ") + name + tr(" cannot be written: ") + why;
  return false;
}

// Back to the grid's plain columns, so that a new load starts from them.
void leaveImport(TStringGrid1 *grid) {
  if (!grid->ExistImport()) return;
  grid->setExistImport(true);  // while importing: the plain columns again
  grid->setExistImport(false);
}

// A station's port whose protocol carries an extended configuration that was
// not read yet gets it now, without its window; false when it is still not there.
bool haveExtConfigOf(int port, network::TDBXML *ec) {
  if (!CurrentExtConfigView().HasExtConfig(GetPortProtocolId(port))) return true;
  if (!ec) return false;
  const QByteArray section = "P" + QByteArray::number(port);
  if (ec->GetPol(section, "EXTCONF").trimmed().isEmpty() && extConfigHooks().FetchExtConfig)
    extConfigHooks().FetchExtConfig(port, *ec);
  return !ec->GetPol(section, "EXTCONF").trimmed().isEmpty();
}

}  // namespace

void TfParam::butExportVFClick() {
  const TParFileReports reports;
  const QString name = askFile(true, QStringLiteral("*.rf (*.rf);;*.xrf (*.xrf)"), QStringLiteral(".rf"));
  if (name.isEmpty()) return;
  QString error;
  QByteArray bytes;
  // The extension decides the form, exactly as typed.
  const bool ok = name.endsWith(u".rf") ? BuildRfFile(bytes, &error) && writeBytes(name, bytes, &error)
                                        : ExportVfExXml(name, &error);
  if (!ok) core::ShowError(error);
}

void TfParam::butImportVFClick() {
  const TParFileReports reports;
  if (waiting()) return;
  const QString name = askFile(false, QStringLiteral("*.rf (*.rf);;*.xrf (*.xrf)"), QStringLiteral(".rf"));
  if (name.isEmpty()) return;
  const QByteArray before = importedState();
  QString error;
  QStringList missing;
  TImportResult r = TImportResult::Bad;
  if (name.endsWith(u".xrf")) {
    r = ImportVfExXml(name, &missing, &error);
  } else {
    QByteArray bytes;
    if (ReadImportFile(name, 1, 510, bytes, &error)) r = ImportRfBytes(bytes, TRfKind::Basic, &error);
  }
  if (r != TImportResult::Imported) {
    core::ShowError(error);
    return;
  }
  BylaZmena = true;
  if (importedState() != before) changedPastCopies_ = true;
  refillAfterImport(true, 0);
  AddMissingParams(missing);
}

void TfParam::butNacistImportVFClick() {
  const TParFileReports reports;
  if (waiting()) return;
  const QString name = askFile(false, QStringLiteral("*.rf (*.rf)"), QStringLiteral(".rf"));
  if (name.isEmpty()) return;
  const QByteArray before = importedState();
  QString error;
  QByteArray bytes;
  QStringList values;
  if (!ReadImportFile(name, 1, 510, bytes, &error) ||
      LoadBasicSelective(bytes, values, &error) != TImportResult::Imported) {
    core::ShowError(error);
    return;
  }
  if (importedState() != before) changedPastCopies_ = true;
  TStringGrid1 *grid = grids_.value(QStringLiteral("GridVF"));
  leaveImport(grid);
  grid->Rows().ASeznamImportHodnot = values;
  grid->setExistImport(true);
  NazevVF_->setCurrentWidget(sheets_.value(QStringLiteral("tlacVF")));
  applyPages();
}

void TfParam::butVybratSelImpClick() {
  if (TStringGrid1 *grid = currentGrid(); grid && grid->ExistImport()) grid->VyberSelImportVse();
}

int TfParam::shownEthPort() const {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  // A port without a protocol has no sub-page; with its tab hidden the
  // tab widget's index may name a port the station does not have.
  int index = PanelyEthPorty_->currentIndex();
  if (index < 0 || index >= eth || !PanelyEthPorty_->isTabVisible(index)) index = 0;
  return eth > 0 ? com + index + 1 : 0;
}

int TfParam::shownPort() const {
  QWidget *page = NazevVF_->currentWidget();
  const QString name = page ? page->objectName() : QString();
  if (name.startsWith(u"tlacCom")) return name.mid(7).toInt();
  if (name == u"tETH") return shownEthPort();
  return 0;
}

void TfParam::ExportPortConfig(int port) {
  const TParFileReports reports;
  if (waiting()) return;
  const QString name = askFile(true, QStringLiteral("*.scc (*.scc);;*.xsc (*.xsc)"), QStringLiteral(".scc"));
  if (name.isEmpty()) return;
  if (name.endsWith(u".xsc") && !jeDbf_ && !haveExtConfigOf(port, ecDbf())) {
    // Esc, the close box or Stop on the read's wait: the user ended the export.
    if (!core::WaitAborted && !core::StopRequest)
      core::ShowError(tr("The extended configuration of the port could not be read; nothing was exported."));
    return;
  }
  QString error;
  QByteArray bytes;
  const bool ok = name.endsWith(u".xsc")
                      ? ExportPortXml(port, name, ecDbf(), &error)
                      : BuildSccFile(port, bytes, &error) && writeBytes(name, bytes, &error);
  if (!ok) core::ShowError(error);
}

void TfParam::ImportPortConfig(int port) {
  const TParFileReports reports;
  if (waiting()) return;
  SetMissingParams(missingBasic_, {});
  const QString name = askFile(false, QStringLiteral("*.scc (*.scc);;*.xsc (*.xsc)"), QStringLiteral(".scc"));
  if (name.isEmpty()) return;
  const QByteArray before = importedState();
  QString error;
  QStringList missing;
  TImportResult r = TImportResult::Bad;
  if (name.endsWith(u".xsc")) {
    r = ImportPortXml(port, name, ecDbf(), &missing, &error);
  } else {
    QByteArray bytes;
    if (ReadImportFile(name, SccMinSize(port), 309, bytes, &error)) r = ImportSccBytes(port, bytes, &error);
  }
  if (r != TImportResult::Imported) {
    core::ShowError(error);
    return;
  }
  BylaZmena = true;
  if (importedState() != before) changedPastCopies_ = true;
  refillAfterImport(false, port);
  AddMissingParams(missing);
}

void TfParam::LoadPortSelectiveImport(int port) {
  const TParFileReports reports;
  if (waiting()) return;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  TStringGrid1 *grid = grids_.value(port > com ? QStringLiteral("GridEth%1").arg(port - com)
                                               : QStringLiteral("GridCom%1").arg(port));
  if (!grid || port < 1) return;
  SetMissingParams(missingBasic_, {});
  const QString name = askFile(false, QStringLiteral("*.scc (*.scc)"), QStringLiteral(".scc"));
  if (name.isEmpty()) return;
  const QByteArray before = importedState();
  QString error;
  QByteArray bytes;
  QStringList values;
  if (!ReadImportFile(name, SccMinSize(port), 309, bytes, &error) ||
      LoadPortSelective(port, bytes, values, &error) != TImportResult::Imported) {
    core::ShowError(error);
    return;
  }
  if (importedState() != before) changedPastCopies_ = true;
  leaveImport(grid);
  refillAfterImport(false, port);
  grid->Rows().ASeznamImportHodnot = values;
  grid->setExistImport(true);
  applyPages();
}

void TfParam::butExportCioClick() {
  const TParFileReports reports;
  const QString name = askFile(true, QStringLiteral("*.cio (*.cio)"), QStringLiteral(".cio"));
  if (name.isEmpty()) return;
  QString error;
  QByteArray bytes;
  if (!BuildRfFile(bytes, &error) || !writeBytes(name, bytes, &error)) core::ShowError(error);
}

void TfParam::butImportCioClick() {
  const TParFileReports reports;
  if (waiting()) return;
  const QString name = askFile(false, QStringLiteral("*.cio (*.cio)"), QStringLiteral(".cio"));
  if (name.isEmpty()) return;
  const QByteArray before = importedState();
  QString error;
  QByteArray bytes;
  if (!ReadImportFile(name, 1, 510, bytes, &error) ||
      ImportRfBytes(bytes, TRfKind::Cio, &error) != TImportResult::Imported) {
    core::ShowError(error);
    return;
  }
  BylaZmena = true;
  if (importedState() != before) changedPastCopies_ = true;
  FillParamGrid(pages_, 2, false);
  applyPages();
}

void TfParam::Button25Click() {
  const TParFileReports reports;
  const QString name = askFile(true, QStringLiteral("*.xeth (*.xeth)"), QStringLiteral(".xeth"));
  if (name.isEmpty()) return;
  if (!name.endsWith(u".xeth")) {
    core::ShowError(tr("Only a file named *.xeth holds the Ethernet configuration."));
    return;
  }
  QString error;
  if (!ExportEthXml(name, &error)) core::ShowError(error);
}

void TfParam::Button26Click() {
  const TParFileReports reports;
  if (waiting()) return;
  const QString name = askFile(false, QStringLiteral("*.xeth (*.xeth)"), QStringLiteral(".xeth"));
  if (name.isEmpty()) return;
  QString error;
  QStringList missing;
  if (!name.endsWith(u".xeth")) {
    core::ShowError(tr("Only a file named *.xeth holds the Ethernet configuration."));
    return;
  }
  QStringList notTaken;
  const QByteArray before = importedState();
  if (ImportEthXml(name, &missing, &error, &notTaken) != TImportResult::Imported) {
    core::ShowError(error);
    return;
  }
  BylaZmena = true;
  if (importedState() != before) changedPastCopies_ = true;
  refillAfterImport(true, 0);
  AddMissingParams(missing);
  if (!notTaken.isEmpty())
    core::ShowWarning(tr("These block configurations were not taken from file ") +
                      QFileInfo(name).fileName() + tr("; they keep their values:") + u'\n' +
                      notTaken.join(u'\n'));
}

QByteArray TfParam::importedState() const {
  QByteArray out;
  const auto add = [&out](const auto &bytes) {
    out.append(reinterpret_cast<const char *>(bytes.data()), qsizetype(sizeof(bytes[0]) * bytes.size()));
  };
  add(BasicConfigBlock);
  add(ExtendedConfigBlock);
  for (const auto &block : PortConfigBlocks) add(block);
  add(StationImage.PortLength);
  add(std::array<quint16, 2>{StationImage.BasicLength, StationImage.ExtendedLength});
  for (const TStanConfData &bc : BcInfo.DataBC) out += bc.Bytes() + '|';
  return out;
}

void TfParam::refillAfterImport(bool basic, int port) {
  if (basic) {
    FillParamGrid(pages_, 0, false);
    FillParamGrid(pages_, 3, false);
    DecodeAddrTable();
    FillAddressPage(pages_);
  }
  if (port > 0) {
    FillComPortPage(pages_, port, false);
    FillAddressPage(pages_);
    NazevVFChange();
  }
  applyPages();
}

bool OpenParamsFromDatabase(network::TDBXML &db, QWidget *parent, bool newStation) {
  // The opening is one action up to the window's showing; what the user
  // does in the window is each an action of its own.
  std::optional<TParFileReports> opening(std::in_place);
  QStringList missing;
  // Nothing of the station read or opened before may reach this record.
  StationImage.FeatureLength = 0;
  FillRecords().ClockParamPos = 0;
  ClearBcInfo(BcInfo);
  StationImage.RelayTables = {};
  StationImage.RouteTables = {};
  // A record without a known module type shows its stored addresses until
  // the module button gives it one.
  int module = 0;
  const bool hasModule = db.GetModuleId(module) && module != 0 && FindModuleEntry(quint32(module)) > 0;
  const bool loaded = hasModule && LoadImageFromDb(db, true, &missing);
  if (!hasModule) BasicConfigBlock[ModuleTypeIdByte - 1] = 0;
  if (loaded) {
    LoadBcFromDb(BcInfo, db);
    TakeBlocksAsRead();
  }
  TfParam form(parent);
  form.Pages().ChooseModuleType = [&db] {
    const int chosen = ChooseModuleType(0, RecordShortcut(db));
    return ModuleChosen ? chosen : 0;
  };
  form.Pages().NetworkOpen = true;
  form.Pages().ActiveNa = RecordNa(db);
  form.SetDatabase(&db);
  form.NastaveniOvlPrvku(true);
  {
    const int entry = FindModuleEntry(BasicConfigBlock[ModuleTypeIdByte - 1]);
    QStringList details;
    // Only what the record holds: no bare "Module:" or "()".
    const QString module =
        entry > 0 ? ModuleTable[size_t(entry - 1)].modname : db.GetPol("VF", "MODUL").trimmed();
    if (!module.isEmpty()) details << tr("Module") + QStringLiteral(": ") + module;
    for (int n = 1; n <= MaxAddrEntries; ++n) {
      // An unused entry between two others is no end of the list.
      if (!db.PolExist("VF", "ADR" + QByteArray::number(n))) continue;
      const QString na = db.GetPol("VF", "ADR" + QByteArray::number(n)).trimmed();
      // An entry of no address (0000, 8200 or FFFF) is not one of the station's.
      quint16 value = 0;
      if (!network::ReadAddrNa(na, value)) continue;  // unreadable: no address, not a part of one
      if (value == 0 || value == 0x8200 || value == 0xFFFF) continue;
      details << QStringLiteral("NA/IA %1: ").arg(n) + na + u'/' +
                     db.GetPol("VF", "LADR" + QByteArray::number(n)).trimmed();
    }
    if (db.PolExist("VF", "KMITOCET"))
      details << tr("Radio frequency") + QStringLiteral(": ") + db.GetPol("VF", "KMITOCET");
    const QString name = db.GetPol("ZM", "NAZEV").trimmed(), shortcut = db.GetPol("ZM", "ZKRATKA").trimmed();
    form.ShowDatabaseRecord(
        shortcut.isEmpty() ? name : (name + QStringLiteral(" (") + shortcut + u')').trimmed(),
        details.join(u'\n'));
  }
  form.DbPage()->ShowRecordFields(db);
  form.DbPage()->ParamVFOk = loaded;
  form.SetEditStationCaption(form.DbPage()->Name());
  if (loaded) CurrentExtConfigView().WriteModulePortsToDbxml(form.DbPage()->OwnEcDbf, false, true);
  if (loaded) {
    form.FillAllPages(false);
    QStringList basic, ports;
    MissingParamLines(missing, basic, ports);
    // Counted on the status panel; its click lists them.
    form.SetMissingParams(basic, ports);
  } else {
    // Without the module's description only the stored addresses can be shown.
    form.ShowDatabaseAddresses(db);
  }
  // Changes are counted from the record as loaded.
  TakeBlocksAsRead();
  // From now on a typed name or shortcut goes to the station list.
  form.DbPage()->SledovatModifikaci = true;
  form.OpenedOnRecord(newStation);
  // The first station of a new network whose type choice was cancelled is
  // not made: the network stays empty and no editor opens.
  if (newStation && db.Count() == 1 && !form.DbPage()->ParamVFOk) {
    db.First();
    db.Delete();
    if (!db.TableName().isEmpty()) db.Save();  // a failure is shown by the database
    if (&db == &network::Dbf1) RefreshMainWindowNetwork(0);
    return false;
  }
  if (AddRecordOnActivate) {
    AddRecordOnActivate = false;
    QTimer::singleShot(0, &form, [&form] { form.AddStationInEditor(); });
  }
  // The serial-number path as map positions, to be read back after a reopening.
  core::SnPathToIndexes();
  const qint32 firstSn = core::Settings.UniCesta[0];
  opening.reset();
  core::RunForm(form);
  if ((form.RefreshMapAfterClose || form.BylaZmena) && &db == &network::Dbf1) {
    RefreshMainWindowNetwork(network::StationTables.ZaklPopisItemIndex + 1);
    auto &s = core::Settings;
    try {
      core::IndexesToSnPath();
    } catch (const core::ConvertError &) {
      s.PocUniCesta = 0;
    }
    if (s.PocUniCesta > 0 && s.UniCesta[0] != firstSn) {
      s.PocUniCesta = 0;
      if (network::Kestun) network::Kestun->RemoveSnPathLines();
    }
    if ((s.ParPrenos.TypPortu == 1 || s.ParPrenos.TypPortu == 2) && qlink::ConnectionHooks.StationEnrol)
      qlink::ConnectionHooks.StationEnrol();
  }
  return loaded;
}

}  // namespace params

namespace params {

const TBcEditors &CurrentBcEditors() { return bcEditors(); }
void SetBcEditors(TBcEditors editors) { bcEditors() = std::move(editors); }

const TExtConfigHooks &CurrentExtConfigHooks() { return extConfigHooks(); }
void SetExtConfigHooks(TExtConfigHooks hooks) { extConfigHooks() = std::move(hooks); }

void TfParam::UpdateExtConfigAddresses() {
  if (network::TDBXML *ec = ecDbf(); ec && extConfigHooks().UpdateExtConfigAddresses)
    extConfigHooks().UpdateExtConfigAddresses(*ec);
}

bool ReloadRoutingTablesInstalled() { return bool(reloadRoutingTables()); }
void SetReloadRoutingTables(std::function<void()> reload) { reloadRoutingTables() = std::move(reload); }

void RefreshMainWindowNetwork(int station) {
  network::TKestun *main = network::Kestun;
  if (!main || !main->Files() || network::Dbf1.TableName().isEmpty()) return;
  // The map keeps its scroll position through the reload.
  if (network::TMapInteraction *map = main->Interaction()) map->UlozPuvodniScrol();
  main->Files()->OtevreniDBF();
  // The station edited stays the current one, on the combo, the number edit and the map alike.
  if (station >= 1 && station <= network::Stations().Count()) main->SetCurrentStation(station);
  if (network::TMapInteraction *map = main->Interaction()) {
    map->RefreshStationIcons();
    main->GenerateConnections(true);
    map->ObnovaMeritka();
  }
}

namespace {

// Matches the station read with its record of the open network; false when
// the user quit the serial-number question.
bool MatchStationWithDb(int currentStation) {
  DbStoreState().MatchedDbStation = 0;
  if (!core::FileHasData(network::Dbf1.TableName()) || network::Dbf1.Count() == 0 ||
      network::Net().DbStationCount == 0)
    return true;
  const TDbMatch m = DecideDbMatch(currentStation, core::Settings.DruhAdresovani == core::Uni);
  if (m.Count == 0) {
    DbStoreState().MatchedDbStation = quint16(m.Matched);
    return true;
  }
  int chosen = 0;
  return ResolveSerialInconsistency(m.Count, m.Rec1, m.Rec2, chosen) == 1;
}

}  // namespace

void OpenParamsFromStation() {
  // The target IA is in qlink::State().TargetIa, set by the caller.
  const int current = core::CurrentNetworkView().ModifikovanyObjekt().value_or(0);
  if (current == 0) return;
  // The read and the opening are one action up to the window's showing.
  auto opening = std::make_shared<const TParFileReports>();
  FillRecords().ClockParamPos = 0;
  // A report of an earlier station must not pass for this one's.
  if (core::FileHasData(DifferenceFilePath())) QFile::remove(DifferenceFilePath());
  for (int i = 1; i <= MaxAddrEntries; ++i) StationImage.AddrNa[size_t(i)] = 0x8200;
  DbStoreState().MatchedDbStation = 0;
  // The ports' extended configurations are read into a one-record database.
  std::unique_ptr<network::TDBXML> extDb;
  if (core::Settings.kPovolCistExtCfg) extDb = std::make_unique<network::TDBXML>();
  if (!ReadConfigFromStation(quint8(core::Settings.DruhAdresovani), true, extDb.get())) return;
  // No port had one to read: the database stayed without its record, and
  // the editor makes the empty configurations as it does unread.
  if (extDb && !extDb->Active()) extDb.reset();
  ReadModuleId = BasicConfigBlock[ModuleTypeIdByte - 1];
  DecodeAddrTable();

  TfParam form;
  form.AskTypeFor(current);
  if (extDb) form.SetEcDbf(extDb.get());
  form.Pages().ActiveNa = network::Net().ActiveNa;
  form.Pages().NetworkOpen = !core::Settings.AktuDbf.trimmed().isEmpty();
  form.FillAllPages(true);
  // Cancel of the type question ends the opening, as any way out does.
  if (form.Pages().TypeRefused) {
    form.SetEcDbf(nullptr);
    return;
  }
  const bool show = MatchStationWithDb(current);
  form.ShowStationHeader(current);
  form.NastaveniOvlPrvku(false);
  // Made only now: the record is compared with what was read, and the
  // empty configurations made here were not.
  if (!extDb) CurrentExtConfigView().WriteModulePortsToDbxml(form.DbPage()->OwnEcDbf, true, false);
  // Initialising is offered only while the station is there to take it.
  if (auto *init = form.findChild<QPushButton *>(QStringLiteral("butInit")))
    init->setEnabled(core::IsIaConnected(qlink::State().TargetIa));
  // A module type without a relay table has none to edit.
  form.findChild<QPushButton *>(QStringLiteral("butRetrTab"))
      ->setEnabled(HasRelayTableEditor() &&
                   GetRelayTableKind(BasicConfigBlock[ModuleTypeIdByte - 1]) != tabZadna);
  form.StartStationClock();
  if (show) {
    form.CheckFirmwareWhenShown(std::move(opening));
    core::RunForm(form);
  }
  form.StopStationClock();
  form.SetEcDbf(nullptr);
  if (form.RefreshMapAfterClose) RefreshMainWindowNetwork(DbStoreState().MatchedDbStation);
}

void OpenParamsFromServiceRecord(network::TDBXML *confDb, bool stored) {
  auto opening = std::make_shared<const TParFileReports>();
  // A stored record need not be of the station chosen in the main window:
  // it is named, and matched, as the station with its serial number.
  const quint32 serial = GetImageSerialNumber();
  const int current = stored ? core::FindStationBySn(qint32(serial))
                             : core::CurrentNetworkView().ModifikovanyObjekt().value_or(0);
  const QString bySerial = QString::number(serial);
  FillRecords().ClockParamPos = 0;
  TfParam form;
  form.AskTypeFor(current, bySerial);
  if (confDb) form.SetEcDbf(confDb);
  form.Pages().ActiveNa = network::Net().ActiveNa;
  form.Pages().NetworkOpen = !core::Settings.AktuDbf.trimmed().isEmpty();
  form.FillAllPages(true);
  if (form.Pages().TypeRefused) {
    form.SetEcDbf(nullptr);
    return;
  }
  MatchStationWithDb(current);  // the record is shown whatever the answer
  form.ShowStationHeader(current, bySerial);
  form.NastaveniOvlPrvku(false);
  // A stored configuration is only looked at: nothing imported, written or
  // stored from here.
  for (const char *name :
       {"butImportCom1", "butImportCom2", "butImportCom3", "butInit", "tlDoDBF", "butAdrRozdil", "Button31",
        "Button32", "butSmazAdresu", "butImportVF", "butImportCio"})
    if (auto *w = form.findChild<QWidget *>(QString::fromLatin1(name))) w->hide();
  form.StartStationClock();
  form.CheckFirmwareWhenShown(std::move(opening));
  core::RunForm(form);
  form.StopStationClock();
  form.SetEcDbf(nullptr);
}

}  // namespace params
