#include "network/ui/kestun.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <map>

#include "controls/ui/keychar.h"
#include "controls/ui/spinentry.h"
#include "controls/ui/tcolorbtn.h"
#include "controls/ui/tenhgauge.h"
#include "controls/ui/tlinecontainer.h"
#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/helpfile.h"
#include "core/httpthread.h"
#include "core/obecunit.h"
#include "core/settingsfile.h"
#include "core/startup.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/textviewer.h"
#include "core/ui/tfaktualizace.h"
#include "core/ui/tfnastav.h"
#include "core/ui/windowplace.h"
#include "core/update.h"
#include "core/versionfile.h"
#include "core/waits.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/receiveparser.h"
#include "link/rslp.h"
#include "link/tcomport.h"
#include "network/dbfconvert.h"
#include "network/dbprefetch.h"
#include "network/linkmatrix.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/fstan.h"
#include "network/ui/kestunlink.h"
#include "network/ui/linklayer.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/networkfiles.h"
#include "network/ui/stationlayer.h"

namespace network {

TKestun *Kestun = nullptr;

namespace {

std::map<int, std::function<void()>> &Routines() {
  static std::map<int, std::function<void()>> routines;
  return routines;
}

using core::Tr;

const char *const kScales[] = {"30%",  "50%",  "70%",  "100%", "150%", "200%", "250%", "300%", "350%",
                               "400%", "450%", "500%", "550%", "600%", "700%", "800%", "User"};

// The window sees the keys before its controls do, in this window only.
// Text edits keep theirs.
class TKeyPreview : public QObject {
 public:
  explicit TKeyPreview(TKestun *w) : QObject(w), w_(w) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != w_) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyRelease) {
      // Seen once, where it arrives (a control that leaves it unused passes
      // it on to its parents); the control keeps it too.
      QWidget *focus = w_->focusWidget();
      if (widget == (focus ? focus : w_)) w_->FormKeyUp(key);
      return false;
    }
    if (widget->objectName() == u"ModifikovanyObjekt" && (key->modifiers() & Qt::ControlModifier))
      w_->CtrlHeld = true;
    // A key a control leaves unused comes here again from its parent; it is
    // unused here too then, so no key is acted on twice.
    if (qobject_cast<QLineEdit *>(widget) && !movingKey(key)) return false;
    return w_->FormKeyDown(key);
  }

 private:
  // While a station is moved the arrows move it, wherever the focus was
  // left (the station combo, disabled meanwhile, hands it to its edit).
  bool movingKey(const QKeyEvent *key) const {
    const int k = key->key();
    return w_->Interaction() && w_->Interaction()->MapMouseMode == mmMove &&
           (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down);
  }
  TKestun *w_;
};

}  // namespace

bool TKestun::HasFunctionRoutine(int id) {
  auto it = Routines().find(id);
  return it != Routines().end() && bool(it->second);
}
void TKestun::SetFunctionRoutine(int id, std::function<void()> routine) {
  Routines()[id] = std::move(routine);
}

TKestun::TKestun(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Kestun"));
  setWindowTitle(QStringLiteral("Quendrax"));
  Kestun = this;
  // The settings come first, read from the program folder, whatever folder
  // the program was started from; every later relative name is the program
  // folder's too.
  core::StartConfig();
  const QString programDir = QCoreApplication::applicationDirPath();
  QDir::setCurrent(programDir);
  core::ProgramDir = programDir + u'/';
  // The last network's file is read on a worker thread while the windows
  // are made (the program's start began it already when the settings named
  // it so); the network-selection window's load then takes it.
  PrefetchNetworkNamed(core::Settings.AktuDbf, programDir);

  // The program's own menu comes first.
  QMenu *program = menuBar()->addMenu(QStringLiteral("&Program"));
  program->setObjectName(QStringLiteral("menuProgram"));
  menuCinnostProgAction = program->addAction(QStringLiteral("&Properties"), this, &TKestun::menuCinnostProg);
  menuCinnostProgAction->setObjectName(QStringLiteral("menuCinnostProg"));
  MAktualizace = program->addAction(QStringLiteral("Updating"), this, &TKestun::MAktualizaceClick);
  MAktualizace->setObjectName(QStringLiteral("MAktualizace"));
  menuZobrSoubor = program->addAction(QStringLiteral("View file..."), this, &TKestun::menuZobrSouborClick);
  menuZobrSoubor->setObjectName(QStringLiteral("menuZobrSoubor"));

  BuildForm();
  BuildMenus();
  interaction_ = new TMapInteraction(this);
  files_ = new TNetworkFiles(this);
  BuildToolBar();
  qApp->installEventFilter(new TKeyPreview(this));
  // New icon files chosen in the options: the templates and every icon anew.
  core::SetStationIconsChangedHook([this] {
    LoadShapes();
    interaction_->RedrawAllStationIcons();
  });
  PlaceWindow();
  core::LoadLocalVersionFiles();
  ModuleInfo().LoadLangPar();
  hotKeys_ = ReadHotKeys(core::FindPathCaseInsensitive(core::ProgramDir + QStringLiteral("HotKey.cfg")));
  NastaveniMenu();
  CSeznamFunkci_->setCurrentIndex(
      std::clamp<int>(core::Settings.IdxVybrFunkce - 1, 0, CSeznamFunkci_->count() - 1));
  HelpFile = core::EnglishUi() ? QStringLiteral("tavrim_en.chm") : QStringLiteral("tavrim_cs.chm");
  // The help file opens in the desktop's viewer, which cannot be sent to a
  // topic: every topic opens the file.
  core::SetHelpOpener([this](int) {
    const QString file = core::FindPathCaseInsensitive(core::ProgramDir + HelpFile);
    if (!QFileInfo(file).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
      core::ShowError(Tr("Help file %1 could not be opened.").arg(HelpFile));
  });
  if (ModuleInfo().LoadModuleTable() == NetworkModuleInfo::TModuleTableLoad::Failed)
    core::ShowError(Tr("File not found ") + QStringLiteral("ListMod.PAR") + u'.');
  LoadShapes();

  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setInterval(3000);
  connect(Timer1_, &QTimer::timeout, this, &TKestun::Timer1Timer);
  Timer1_->start();
  Timer2_ = new QTimer(this);
  Timer2_->setObjectName(QStringLiteral("Timer2"));
  Timer2_->setInterval(55);
  connect(Timer2_, &QTimer::timeout, this, &TKestun::Timer2Timer);
  Timer2_->start();

  qlink::SetStationMapHost(this);
  qlink::SetPortStatusView(this);
  qlink::SetLogContextView(this);
  new TKestunLink(*this);  // status panel 3, time gauge and the link's commands

  // An installer started by the update ends the program.
  auto *endTimer = new QTimer(this);
  endTimer->setObjectName(QStringLiteral("EndTimer"));
  connect(endTimer, &QTimer::timeout, this, [this] {
    if (core::ProgramSwitches.EndTavrim) close();
  });
  endTimer->start(500);
}

TKestun::~TKestun() {
  // A child window that still holds a function (the service records) lets
  // it go while the children are torn down: this window, half gone by then,
  // must not hear of it.
  disconnect(&core::FunctionHolds(), nullptr, this, nullptr);
  core::SetAnswerWaitWatcher({});
  // The map's helpers go first: the widgets torn down below must not reach
  // them half destroyed.
  core::SetStationIconsChangedHook({});
  ModuleInfo().FreeLangPar();
  delete files_;
  files_ = nullptr;
  delete interaction_;
  interaction_ = nullptr;
  core::DestroyOptionsDialog();
  delete core::fView.data();
  qlink::SetStationMapHost(nullptr);
  qlink::SetPortStatusView(nullptr);
  qlink::SetLogContextView(nullptr);
  auto &s = core::Settings;
  s.IdxVybrMisto = s.IdxVybrAdresa = quint16(ZaklPopis_->currentIndex() + 1);
  s.IdxVybrFunkce = quint8(CSeznamFunkci_->currentIndex() + 1);
  RemoveSnPathLines();
  ReleaseLinkLines();
  // The frame's corner and the inside's size: what the start puts back.
  const QPoint frame = core::FramePosition(this);
  s.ParPosWin.Left = frame.x();
  s.ParPosWin.Top = frame.y();
  s.ParPosWin.Width = width();
  s.ParPosWin.Height = height();
  core::SaveIniConfig();
  if (Kestun == this) Kestun = nullptr;
}

void TKestun::menuCinnostProg() {
  const auto &s = core::Settings;
  const core::TRastr grid = s.Rastr;
  const qint32 relayKind = s.ParObec.kSpojeRetrTab;
  core::OptionsDialog()->DialogCinnostProgramu();
  const bool gridChanged = grid.Povolen != s.Rastr.Povolen || grid.x != s.Rastr.x || grid.y != s.Rastr.y;
  if (!gridChanged && relayKind == s.ParObec.kSpojeRetrTab) return;
  // The map is placed and its links drawn anew; the typed station stays, and
  // so does the current one when the connected stations come back.
  UlozAktuCombo();
  qlink::RemoveTemporaryStations();
  if (relayKind != s.ParObec.kSpojeRetrTab) ReleaseLinkLines();
  RefreshMap();
  GenerateConnections(false);
  if (s.DruhAdresovani == core::Uni) GenerateConnections(true);
  qlink::AddConnectedStationsToMap();
  ObnovAktuCombo();
  if (interaction_) interaction_->RedrawAllStationIcons();
}

void TKestun::MAktualizaceClick() {
  if (core::fAktualizace) {
    core::ShowInfo(core::TranslateText(QStringLiteral("Updating is not done, wait please.")));
    return;
  }
  core::CheckForUpdates(true);
}

void TKestun::menuZobrSouborClick() {
  core::FileRequest r;
  r.mode = core::FileRequest::Open;
  r.folder = core::ProgramDir;
  r.filter = QStringLiteral("Text files (*.txt *.mon *.sta *.log);;All files (*)");
  const QString file = core::FileDialog(r);
  QDir::setCurrent(core::ProgramDir);
  if (!file.isEmpty()) core::ViewTextFile(file, QDir::toNativeSeparators(file));
}

void TKestun::closeEvent(QCloseEvent *event) {
  // The user's Quit or close box while a function or a window holds the
  // main window, or while a menu command waits for a station: the work
  // under way would be dropped half done, and a command's wait would keep
  // the program running with no window. The program's own end (a
  // termination signal, an installed update) goes on.
  if ((core::FunctionRunning || commands_ > 0) && !core::ProgramSwitches.EndTavrim) {
    event->ignore();
    core::ShowInfo(HoldRefusalText());
    return;
  }
  // A device left in the serial link protocol mode is returned first.
  if (qlink::fKomun && qlink::fKomun->com) qlink::NavratCBR(*qlink::fKomun->com);
  if (core::fAktualizace) core::fAktualizace->StopcHTTP_Proces();
  QMainWindow::closeEvent(event);
}

QString TKestun::HoldRefusalText() {
  // The lock taken last is the window the user sees in front.
  const QList<int> kinds = core::FunctionLockKinds();
  switch (kinds.isEmpty() ? int(TLockKind::Function) : kinds.last()) {
    case int(TLockKind::Journal):
      return Tr("The station journal window is open. Close it before quitting.");
    case int(TLockKind::Records):
      return Tr("The service records window is open. Close it before quitting.");
    case int(TLockKind::GprsSignal):
      return Tr("The GPRS signal measuring window is open. Close it before quitting.");
    case int(TLockKind::Login):
      return Tr("The duplicate login waits for its answer. Wait for its end before quitting.");
    default:
      return Tr("A function is running. End it before quitting.");
  }
}

bool TKestun::RefuseDuringFunction() {
  if (!core::FunctionRunning) return false;
  core::ShowInfo(Tr("A function is running. End it first."));
  return true;
}

void TKestun::BuildForm() {
  auto *menuFunction = menuBar()->addMenu(Tr("&Function"));
  menuFunction->setObjectName(QStringLiteral("menuFunkce"));
  AkceStart_ = menuFunction->addAction(Tr("Sta&rt"), this, &TKestun::AkceStartClick);
  AkceStart_->setObjectName(QStringLiteral("AkceStart"));
  AkceStop_ = menuFunction->addAction(Tr("&Stop"), this, &TKestun::AkceStopClick);
  AkceStop_->setObjectName(QStringLiteral("AkceStop"));
  core::SetOwnEnabled(AkceStop_, false);
  auto *menuNetwork = menuBar()->addMenu(Tr("&Network"));
  menuNetwork->setObjectName(QStringLiteral("menuSit"));
  MUlozitJako_ = menuNetwork->addAction(Tr("Save as"));
  MUlozitJako_->setObjectName(QStringLiteral("MUlozitJako"));
  MZavrit_ = menuNetwork->addAction(Tr("&Close"));
  MZavrit_->setObjectName(QStringLiteral("MZavrit"));
  MVyberAdresy_ = menuNetwork->addAction(Tr("&Select net number"));
  MVyberAdresy_->setObjectName(QStringLiteral("MVyberAdresy"));
  core::SetOwnEnabled(MUlozitJako_, false);
  core::SetOwnEnabled(MZavrit_, false);
  core::SetOwnEnabled(MVyberAdresy_, false);
  // The hidden group whose items carry the functions' keyboard shortcuts.
  auto *hot = menuBar()->addMenu(QStringLiteral("HotFce"));
  hot->setObjectName(QStringLiteral("HotFce1"));
  hot->menuAction()->setVisible(false);
  for (int id = 1; id <= 21; ++id) {
    QAction *a = hot->addAction(QString::number(id));
    a->setObjectName(QStringLiteral("hFce") + QString::number(id) + u'1');
    addAction(a);  // shortcuts of a hidden menu work through the window
    // A held hot key starts its function once, as a held Enter does.
    a->setAutoRepeat(false);
    if (id <= FunctionIdCount) hotFce_[size_t(id - 1)] = a;
    connect(a, &QAction::triggered, this, [this, id] { PodmStartFunkce(id); });
  }

  auto *central = new QWidget(this);
  auto *column = new QVBoxLayout(central);
  column->setContentsMargins(2, 2, 2, 2);
  auto *bar = new QHBoxLayout;
  column->addLayout(bar);

  CDruhAdr_ = core::Named<QComboBox>(central, u"CDruhAdr");
  CDruhAdr_->addItems({Tr("IA addr."), Tr("SN addr.")});
  ZaklPopis_ = core::Named<QComboBox>(central, u"ZaklPopis");
  ZaklPopis_->setModel(&Stations());
  ZaklPopis_->setModelColumn(TNetworkModel::ColShortcut);
  ZaklPopis_->setFixedWidth(404);
  // Its width is fixed: measuring thousands of rows for a size hint nobody
  // uses would only slow every layout after a network is loaded.
  ZaklPopis_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ModifikovanyObjekt_ = core::Named<controls::TNumEdit>(central, u"ModifikovanyObjekt");
  ModifikovanyObjekt_->setMaxValue(MaxStations);
  ModifikovanyObjekt_->setFixedWidth(60);
  CSeznamFunkci_ = core::Named<QComboBox>(central, u"CSeznamFunkci");
  CSeznamFunkci_->setMinimumWidth(240);
  IkonaStartStop_ = core::Named<QPushButton>(central, u"IkonaStartStop");
  IkonaStartStop_->setFixedSize(28, 24);
  IkonaStartStop_->setToolTip(Tr("Function start"));
  ShowFunctionRunning(core::FunctionRunning);
  connect(&core::FunctionHolds(), &core::TFunctionHolds::RunningChanged, this, &TKestun::ShowFunctionRunning);
  core::SetAnswerWaitWatcher([this] { FollowCommandWait(); });
  Velikost_ = core::Named<QComboBox>(central, u"Velikost");
  for (const char *s : kScales) Velikost_->addItem(QString::fromLatin1(s));
  Velikost_->setCurrentIndex(ScaleItem100);
  Velikost_->setToolTip(Tr("Map scale"));
  butZobrazMapu_ = core::Named<QToolButton>(central, u"butZobrazMapu");
  butZobrazMapu_->setText(Tr("Map"));
  butZobrazMapu_->setToolTip(Tr("Show/hide map"));
  core::SetOwnEnabled(butZobrazMapu_, false);
  butChyby_ = core::Named<QToolButton>(central, u"butChyby");
  butChyby_->setText(Tr("Errors"));
  butChyby_->setToolTip(Tr("List of errors"));
  butChyby_->hide();
  ButRetr_ = core::Named<QToolButton>(central, u"ButRetr");
  ButRetr_->setText(QStringLiteral("FRET"));
  ButRetr_->setToolTip(Tr("Set displayed FRET connection"));
  butRetr2_ = core::Named<QToolButton>(central, u"butRetr2");
  butRetr2_->setText(QStringLiteral("FRET"));
  butRetr2_->setToolTip(Tr("FRET display option"));
  butErr_ = core::Named<QPushButton>(central, u"butErr");
  butErr_->setText(Tr("Error"));
  labProstr_ = core::Named<QLabel>(central, u"labProstr");
  core::KeepUntranslated(labProstr_);  // the version and the free resources
  DocasneLog_ = core::Named<QLineEdit>(central, u"DocasneLog");
  DocasneLog_->setPlaceholderText(QStringLiteral("TemporaryLog"));
  DocasneLog_->setReadOnly(true);
  DocasneLog_->setFixedWidth(CDruhAdr_->sizeHint().width());  // it stands in the addressing combo's place
  DocasneLog_->hide();
  for (QWidget *w : std::initializer_list<QWidget *>{DocasneLog_, CDruhAdr_, ZaklPopis_, ModifikovanyObjekt_,
                                                     CSeznamFunkci_, IkonaStartStop_, Velikost_,
                                                     butZobrazMapu_, butChyby_, ButRetr_, butRetr2_, butErr_})
    bar->addWidget(w);
  bar->addStretch();

  Cont_ = core::Named<controls::TLineContainer>(central, u"Cont");
  Cont_->installEventFilter(this);
  Cont_->SetDeleteUnconnected(true);
  column->addWidget(Cont_, 1);
  Image1_ = core::Named<QLabel>(Cont_->Content(), u"Image1");
  Image1_->setScaledContents(true);
  Image1_->move(0, 0);
  Image1_->setEnabled(false);
  Image1_->hide();
  stations_ = new TStationLayer(Cont_->Content());
  links_ = new TLinkLayer(Cont_->Content(), [this](int n) { return stations_->IconCentre(n); });
  connect(stations_, &TStationLayer::IconMoved, this, &TKestun::AlignLinkLines);
  stations_->SetHintSource([](int n) {
    const TStationRecord &r = Stations().Station(n);
    return r.Name.trimmed() + QStringLiteral(" (") + r.Shortcut.trimmed() + u',' + Tr("SN") + u'=' +
           QString::number(r.Serial) + u')';
  });
  ImKulicka_ = core::Named<QLabel>(Cont_->Content(), u"ImKulicka");
  ImKulicka_->setAttribute(Qt::WA_TransparentForMouseEvents);
  ImKulicka_->resize(40, 40);
  ImKulicka_->hide();
  Memo1_ = core::Named<QPlainTextEdit>(Cont_->Content(), u"Memo1");
  Memo1_->setReadOnly(true);
  Memo1_->setGeometry(4, 4, 360, 200);
  Memo1_->hide();
  setCentralWidget(central);

  int widths[] = {140, 120, 150, 340, 80, 50};
  for (size_t i = 0; i < panels_.size(); ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    if (i == 0) {
      // The mouse position: both coordinates with their labels, in this font.
      const QString widest =
          QStringLiteral("00°00'00''") + Tr("lat ") + QStringLiteral("000°00'00''") + Tr("lon ");
      widths[0] = std::max(widths[0], panels_[0]->fontMetrics().horizontalAdvance(widest) + 8);
    }
    panels_[i]->setFixedWidth(widths[i]);
    statusBar()->addWidget(panels_[i]);
  }
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  // The version sits apart from the combos: its text must not widen their row.
  statusBar()->addPermanentWidget(labProstr_);
  panels_[4]->setText(Tr("Out of map:") + u'0');
  SpeedButtonPort2_ = core::Named<controls::TColorBtn>(panels_[1], u"SpeedButtonPort2");
  SpeedButtonPort2_->setGeometry(0, 0, widths[1] - 4, 18);
  BarGrafCasu_ = core::Named<controls::TEnhGauge>(panels_[2], u"BarGrafCasu");
  BarGrafCasu_->setGeometry(0, 2, widths[2] - 4, 15);
  // Flat inside its status panel, in the panel's colours, a bold caption.
  BarGrafCasu_->setBorderStyle(controls::TEnhGauge::TBorderStyle::bsNone);
  BarGrafCasu_->setForeColor(BarGrafCasu_->palette().color(QPalette::Highlight));
  BarGrafCasu_->setBackColor(BarGrafCasu_->palette().color(QPalette::Button));
  QFont bold = BarGrafCasu_->font();
  bold.setBold(true);
  BarGrafCasu_->setFont(bold);
  BarGrafCasu_->setText(QString());
  BarGrafCasu_->setProgress(0);

  const QStringList args = QCoreApplication::arguments().mid(1);
  butErr_->setVisible(args.size() == 1 && args[0] == u"debug");
  Memo1_->setVisible(args.size() == 1 && args[0] == u"CBR");
  const bool fixedLinks = core::Settings.StavCar == core::CaryRetrTab;
  ButRetr_->setVisible(fixedLinks && core::Settings.ParObec.kSpojeRetrTab == 1);
  butRetr2_->setVisible(fixedLinks && core::Settings.ParObec.kSpojeRetrTab != 1);
  CDruhAdr_->setCurrentIndex(core::Settings.DruhAdresovani == core::Uni ? 1 : 0);

  // A station picked in the combo or typed into the number edit becomes the
  // current one and its icon is redrawn as such.
  connect(ZaklPopis_, &QComboBox::activated, this, [this](int row) {
    StationTables.TypedAddressActive = false;
    ChooseCurrentStation(row + 1);
  });
  connect(ModifikovanyObjekt_, &QLineEdit::textEdited, this, [this] {
    const int n = ModifikovanyObjekt_->Value();
    if (n < 1 || n > StationCount() || n == StationTables.ModifikovanyObjekt.value_or(0)) return;
    ChooseCurrentStation(n);
  });
  // Leaving a typed number of no station (or none) is refused with a word;
  // only then does the edit show the current station again. Enter is refused
  // by the start of the function (it must not reach another station).
  ModifikovanyObjekt_->installEventFilter(this);
  // The combo hears of the list's changes first and keeps its station's row.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(&Stations(), signal, this, [this] { FollowStationCombo(); });
  connect(&Stations(), &QAbstractItemModel::modelReset, this, [this] { FollowStationCombo(); });
  connect(IkonaStartStop_, &QPushButton::clicked, this, [this] {
    if (core::FunctionRunning) {
      core::StopRequest = true;
      IkonaStartStop_->setToolTip(Tr("Function start"));
    } else {
      CSeznamFunkciDblClick();
    }
  });
  connect(butChyby_, &QToolButton::clicked, this, [] {
    if (!RunMenuRoutine(QStringLiteral("butChyby")))
      core::ShowInfo(SeznamChybSpoju.join(u'\n'), Tr("List of errors"));
  });
  connect(butZobrazMapu_, &QToolButton::clicked, this, &TKestun::PrepinacZobrazitMapu);
  connect(ButRetr_, &QToolButton::clicked, this, [this] { SetFretDisplay(0); });
  connect(butRetr2_, &QToolButton::clicked, this, [this] { SetFretDisplay(1); });
}

void TKestun::PlaceWindow() {
  // The place kept at the end of the last run, on the screen; without one
  // the window takes the work area.
  auto &pos = core::Settings.ParPosWin;
  if (pos.Left || pos.Top || pos.Width || pos.Height) {
    core::RestoreWindowPlace(this, QPoint(pos.Left, pos.Top), QSize(pos.Width, pos.Height));
  } else {
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    core::RestoreWindowPlace(this, area.topLeft(), area.size());
  }
  pos.PovolitUlozeni = true;
}

void TKestun::LoadShapes() {
  const auto &s = core::Settings;
  const QString files[7] = {s.IkonaNormal, s.IkonaVybr, s.IkonaNul, s.IkonaVybrNul,
                            s.IkonaPrip,   s.IkonaPrip, s.IkonaPrip};
  for (size_t i = 0; i < TypTvaru_.size(); ++i) {
    QPixmap p;
    // A picture that cannot be read ends the loading; the rest stay empty.
    if (!p.load(core::FindPathCaseInsensitive(files[i]))) break;
    TypTvaru_[i] = p;
  }
}

QPixmap TKestun::ShapeFor(int n) const {
  const TStationRecord &r = Stations().Station(n);
  const bool selected = r.Selected != 0;
  size_t shape = r.Serial == 0 ? (selected ? 3 : 2) : (selected ? 1 : 0);
  if (r.Serial != 0 && core::IsStationConnected(n)) shape = 4;
  return TypTvaru_[shape];
}

void TKestun::StartFunctionById(int id) {
  if (core::FunctionRunning) return;
  StartFunkce(id);
}

void TKestun::Timer1Timer() {
  if (qlink::RslpSessionState != 0) return;
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.size() == 1 && args[0] == u"resource")
    labProstr_->setText(QStringLiteral("Res/Dif:") + QString::number(core::CurrentFreeResource(0)) + u'%' +
                        QString::number(core::ResourceDifference(0)) + u'%');
  if (ZaklPopis_->width() != 404 && !ZaklPopis_->view()->isVisible()) ZaklPopis_->setFixedWidth(404);
  if (core::ProgramSwitches.EndTavrim) close();
}

void TKestun::AddMemoLine(const QString &text) {
  Memo1_->appendPlainText(text);
  // The memo keeps its last 25 lines.
  while (Memo1_->document()->blockCount() > 25) {
    QTextCursor c(Memo1_->document()->firstBlock());
    c.select(QTextCursor::BlockUnderCursor);
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }
}

void TKestun::Timer2Timer() {
  quint8 &state = qlink::RslpSessionState;
  switch (state) {
    case 1: {
      Memo1_->clear();
      if (!qlink::fKomun || !qlink::fKomun->com) {
        state = 0;
        return;
      }
      rslpPort_ = qlink::KomunRslpPort(*qlink::fKomun);
      RSLP_ = std::make_unique<qlink::tRSLP>(rslpPort_.get());
      RSLP_->SetMyOBR(qlink::obr115200);
      RSLP_->SetMyMDL(qlink::mdl1024);
      RSLP_->SetMyAttempts(3);
      RSLP_->SetMyTimeProcData(100);
      RSLP_->SetMyMode(qlink::mdSlave);
      RSLP_->NotifyDebug = [this](const QString &text) { AddMemoLine(text); };
      RSLP_->DebugDataMess = true;
      state = 2;
      qlink::fKomun->com->Disconnect();
      if (!qlink::fKomun->com->Connect()) AddMemoLine(QStringLiteral("Chyba COM"));
      const int box = core::Settings.ParPrenos.BOX1;
      RSLP_->SetComName(box <= 11 ? QStringLiteral("COM%1").arg(box + 1) : QStringLiteral("COM1"));
      rslpElapsed_ = 0;
      break;
    }
    case 2:
      rslpElapsed_ += 55;
      RSLP_->Tick();
      if (rslpElapsed_ >= 3000) {
        state = 10;
        panels_[3]->setText(Tr("Station is not connected"));
      } else if (RSLP_->State() == qlink::stDataTr) {
        state = 3;
      }
      break;
    case 3:
      RSLP_->Tick();
      RSLP_->SendMess(QByteArray("\x1F\x0A", 2));
      state = 4;
      break;
    case 4:
      RSLP_->Tick();
      if (RSLP_->State() == qlink::stConnEst) {
        state = 10;
        qlink::RslpModeUsed = true;
      }
      break;
    case 10:
      RSLP_.reset();
      rslpPort_.reset();
      state = 0;
      break;
    default:
      break;
  }
}

void TKestun::ChooseCurrentStation(int n) {
  const bool adds = CtrlHeld || (interaction_ && interaction_->LogAdrMulti);
  if (n != StationTables.ModifikovanyObjekt.value_or(0) && !adds)
    for (int m = 1; m <= Stations().Count(); ++m)
      if (Stations().Station(m).Selected) Stations().Update(m, [](TStationRecord &r) { r.Selected = 0; });
  SetCurrentStation(n);
  if (interaction_) interaction_->RefreshStationIcons();
}

void TKestun::SetCurrentStation(int n) {
  if (n < 1 || n > Stations().Count()) n = 0;
  StationTables.ModifikovanyObjekt = n;
  StationTables.ZaklPopisItemIndex = n - 1;
  ModifikovanyObjekt_->setValue(n);
  if (ZaklPopis_->currentIndex() != n - 1) ZaklPopis_->setCurrentIndex(n - 1);
  if (interaction_) interaction_->RefreshStationIcons();
}

void TKestun::FollowStationCombo() {
  const int n = ZaklPopis_->currentIndex() + 1;
  if (n != StationTables.ModifikovanyObjekt.value_or(-1) || n - 1 != StationTables.ZaklPopisItemIndex)
    SetCurrentStation(n);
}

void SetCurrentStation(int n) {
  if (Kestun) {
    Kestun->SetCurrentStation(n);
    return;
  }
  StationTables.ModifikovanyObjekt = n;
  StationTables.ZaklPopisItemIndex = n - 1;
}

void TKestun::SetNetworkOpen(bool open) {
  networkOpen_ = open;
  core::SetOwnEnabled(MUlozitJako_, open);
  core::SetOwnEnabled(MZavrit_, open);
  if (!open) {
    Image1_->move(0, 0);
    Cont_->show();
    core::SetOwnEnabled(MVyberAdresy_, false);
  }
}

// --- network and map

bool TKestun::OpenNetwork() {
  // The map is built anew: a station move on it ends, the station back.
  if (interaction_) interaction_->CancelStationMove();
  // An old DBF network opens by its conversion; the .DBR is the network file from then on.
  if (QFileInfo(Dbf1.TableName()).suffix().compare(u"DBF", Qt::CaseInsensitive) == 0) {
    QString dbr;
    if (!ConvertDbfNetwork(Dbf1.TableName(), &dbr)) return false;
    core::Settings.AktuDbf = dbr;
    Dbf1.SetActive(false);
    Dbf1.SetTableName(dbr);
  }
  // The station list's entries are made while the records are read. Its
  // window is made first: the network read at start-up may still be on its
  // way.
  if (!fStan) fStan = new TfStan(this);
  std::vector<std::unique_ptr<TStation>> listed;
  if (!ReadNetwork(Dbf1, &listed)) return false;
  // The list holds the file's stations only now, whatever was added before.
  qlink::TemporaryStationsDropped();
  tempStation_ = 0;
  GenerujSkupinyKmitoctu();
  fStan->AssignStations(std::move(listed), stDbf | stTemp);
  if (Net().ActiveNa) fStan->SetActiveNa(Net().ActiveNa);
  core::SetOwnEnabled(MVyberAdresy_, Net().NaChoiceEnabled);
  core::SetOwnEnabled(MUlozitJako_, true);
  core::SetOwnEnabled(MZavrit_, true);
  AktuZobrJmenoSit();
  CreateStationImages();
  for (const QString &m : DuplicateAddressMessages()) core::ShowWarning(m);
  return true;
}

void TKestun::GenerateMapView() {
  RefreshMap();
  GenerateConnections(false);
}

void TKestun::GenerujSkupinyKmitoctu() { KodBarvyKmitocet = FrequencyGroups(Net().SeznamKmitocet); }

int TKestun::FrequencyCode(int n) const {
  return n >= 1 && size_t(n) <= KodBarvyKmitocet.size() ? KodBarvyKmitocet[size_t(n - 1)] : 0;
}

bool TKestun::MapShown() const { return Net().MapValid && core::Settings.ParObec.ZobrazitMapu != 0; }

void TKestun::CreateStationImages() {
  const int count = Net().MapStationCount;
  const QSize size = TypTvaru_[0].isNull() ? QSize(26, 32) : TypTvaru_[0].size();
  stations_->BeginBulk();
  // Stations the count adds start new: only those kept are reset.
  const int kept = stations_->Count();
  stations_->SetCount(count);
  for (int n = IconCount_ + 1; n <= count; ++n) {
    if (n <= kept) stations_->Reset(n);
    stations_->SetIconRect(n, QRect(QPoint(0, 0), size));
    stations_->SetPicture(n, ShapeFor(n), 0);
  }
  stations_->EndBulk();
  IconCount_ = count;
}

QLabel *TKestun::StationIcon(int n) const { return stations_->IconHandle(n); }
QLabel *TKestun::StationLabelHandle(int n) const { return stations_->LabelHandle(n); }

void TKestun::ComputeLayout() {
  // The window may not be shown yet: its layout places the canvas first.
  layout()->activate();
  centralWidget()->layout()->activate();
  TMapLayoutInput in;
  // The canvas as a whole: scroll bars that a larger scale shows must not
  // shrink the map.
  in.Container = Cont_->maximumViewportSize();
  in.MapShown = MapShown();
  if (!TypTvaru_[0].isNull()) in.IconSize = TypTvaru_[0].size();
  // A modem on the link or a typed address has no geographic position: it
  // keeps the free place it was given.
  const std::vector<QPoint> before = std::move(layout_.Pixel);
  layout_ = ComputeStationPositions(in);
  for (size_t i = layout_.Pixel.size(); i < size_t(Net().MapStationCount); ++i) {
    layout_.Pixel.push_back(i < before.size() ? before[i] : QPoint());
    layout_.Unshifted.push_back(true);
  }
  Cont_->Content()->resize(layout_.Image);
  Image1_->resize(layout_.Image);
}

void TKestun::RefreshMap() {
  if (Net().MapStationCount == 0) return;
  // The map stays at the shown scale and on the part the user looks at.
  const QPointF place = interaction_ ? interaction_->ViewPlace() : QPointF();
  ComputeLayout();
  CreateStationImages();
  PlaceStationIcons();
  BuildLinkMatrices(Dbf1);
  butChyby_->setVisible(!SeznamChybSpoju.isEmpty());
  if (Net().MapValid) {
    QPixmap picture;
    if (picture.load(core::FindPathCaseInsensitive(Net().MapPictureFile))) {
      Image1_->setPixmap(picture);
      core::SetOwnEnabled(butZobrazMapu_, true);
      Image1_->setVisible(core::Settings.ParObec.ZobrazitMapu != 0);
      stations_->Restack(Image1_);
    } else {
      Image1_->hide();
      core::SetOwnEnabled(butZobrazMapu_, false);
      core::ShowError(Tr("Invalid format."));
    }
  }
  UpdateStationLabels();
  if (interaction_) {
    interaction_->KeepScaleAndView(place);
    interaction_->TakeNotedView();  // what the placement's own layout noted
  }
}

void TKestun::PlaceStationIcons() {
  const bool shown = MapShown();
  const bool labels = core::Settings.ParObec.ZobrZkratky == 1 || core::Settings.ParObec.ZobrZkratky == 2;
  int outside = 0;
  offMap_.assign(size_t(std::max(0, std::min<int>(Net().DbStationCount, stations_->Count()))), false);
  stations_->BeginBulk();
  for (int n = 1; n <= stations_->Count() && size_t(n) <= layout_.Pixel.size(); ++n) {
    QPoint p = layout_.Pixel[size_t(n - 1)];
    if (!shown) {
      p.rx() = std::max(p.x(), 0);
      p.ry() = std::max(p.y(), 0);
    }
    // A station beyond the picture is placed too, hidden: its links and the
    // ping's dot head for where it lies.
    stations_->MoveIconCentre(n, Image1_->pos() + p);
    stations_->PutLabelUnderIcon(n);
    if (shown &&
        (p.x() < 0 || p.y() < 0 || p.x() > layout_.Image.width() || p.y() > layout_.Image.height())) {
      stations_->SetIconVisible(n, false);
      stations_->SetLabelVisible(n, false);
      if (size_t(n) <= offMap_.size()) offMap_[size_t(n - 1)] = true;
      ++outside;
      continue;
    }
    stations_->SetIconVisible(n, true);
    stations_->SetLabelVisible(n, labels);
  }
  stations_->EndBulk();
  panels_[4]->setText(Tr("Out of map:") + QString::number(outside));
}

void TKestun::UpdateStationLabels() {
  const int kind = core::Settings.ParObec.ZobrZkratky;
  stations_->BeginBulk();
  for (int n = 1; n <= stations_->Count(); ++n) {
    const TStationRecord &r = Stations().Station(n);
    if (kind == 1 || kind == 2) {
      stations_->SetLabelText(n, kind == 1 ? r.Shortcut.trimmed().left(7) : QStringLiteral("IA:") + r.IaText);
      stations_->SetLabelVisible(n, stations_->Station(n).IconVisible);
    }
    // The plain hint is made when shown; a hint with the relay table goes.
    if (!stations_->Station(n).Hint.isEmpty()) stations_->SetHint(n, QString(), stations_->Station(n).HintMs);
  }
  stations_->EndBulk();
}

std::function<QString(int)> &relayTextSource() {
  static std::function<QString(int)> source;
  return source;
}

bool TKestun::RelayTableTextSourceInstalled() { return bool(relayTextSource()); }
void TKestun::SetRelayTableTextSource(std::function<QString(int)> source) {
  relayTextSource() = std::move(source);
}

void TKestun::UpdateStationHint(int n) {
  if (!stations_->Has(n)) return;
  const TStationRecord &r = Stations().Station(n);
  const int kind = core::Settings.ParObec.ZobrZkratky;
  if (kind == 1 || kind == 2) {
    stations_->SetLabelText(n, kind == 1 ? r.Shortcut.trimmed().left(7) : QStringLiteral("IA:") + r.IaText);
    stations_->SetLabelVisible(n, stations_->Station(n).IconVisible);
  }
  const QString relay = relayTextSource() ? relayTextSource()(n) : QString();
  stations_->SetHint(n,
                     r.Name.trimmed() + QStringLiteral(" (") + r.Shortcut.trimmed() + u',' + Tr("SN") + u'=' +
                         QString::number(r.Serial) + u')' + relay,
                     relay.size() <= 9    ? 5000
                     : relay.size() >= 50 ? 20000
                                          : 10000);
}

void TKestun::ApplyLine(const TLinkLineSpec &spec) {
  TMapLine &line = links_->Line(spec.Name);
  line.Tag = spec.Tag;
  line.StyleSrc = line.StyleDest = Qt::SolidLine;
  switch (spec.Kind) {
    case TLinkKind::Radio:
    case TLinkKind::Cable:
      line.Color = line.ColorSrc = line.ColorDest = Qt::red;
      line.Thick = line.ThickSrc = line.ThickDest = spec.Thick;
      break;
    case TLinkKind::OneWay:
      line.Color = line.ColorSrc = line.ColorDest = Qt::gray;
      line.Thick = spec.Thick;
      line.ThickSrc = spec.SolidAtSrc ? spec.Thick : 1;
      line.ThickDest = spec.SolidAtSrc ? 1 : spec.Thick;
      line.StyleSrc = spec.SolidAtSrc ? Qt::SolidLine : Qt::DotLine;
      line.StyleDest = spec.SolidAtSrc ? Qt::DotLine : Qt::SolidLine;
      break;
    case TLinkKind::SnPathLeg:
      line.Color = line.ColorSrc = line.ColorDest = Qt::green;
      line.Thick = line.ThickSrc = line.ThickDest = 1;
      break;
  }
  links_->SetVisible(line, !(HideOneWayLinks && spec.Kind == TLinkKind::OneWay));
  links_->Join(line, spec.From, spec.To);
}

void TKestun::GenerateConnections(bool bySerial) {
  if (Net().MapStationCount > MaxLinkStations) return;
  if (bySerial) {
    for (const TLinkLineSpec &s : PlanSnPathLines()) ApplyLine(s);
  } else if (core::Settings.StavCar == core::CaryRetrTab) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int count = Net().MapStationCount - (qlink::SnPathMode ? 1 : 0);
    for (const TLinkLineSpec &s : PlanLinkLines(count)) ApplyLine(s);
    QApplication::restoreOverrideCursor();
  } else if (core::Settings.StavCar == core::CaryARET) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DrawAretLines();
    QApplication::restoreOverrideCursor();
  }
  BringIconsToFront();
}

void TKestun::BringIconsToFront() {
  stations_->Restack(Image1_);
  links_->Layer()->stackUnder(stations_->IconLayer());
}

QPoint TKestun::MapOrigin() const { return Image1_->pos(); }

void TKestun::SetMapDot(int diameter, const QColor &colour, QPoint topLeftInMap) {
  const int d = std::max(diameter, 1);
  QPixmap dot(d, d);
  dot.fill(Qt::transparent);
  QPainter p(&dot);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRectF(0, 0, d, d));
  p.end();
  ImKulicka_->setPixmap(dot);
  ImKulicka_->setGeometry(QRect(Image1_->pos() + topLeftInMap, QSize(d, d)));
  ImKulicka_->raise();
}

void TKestun::AlignLinkLines(int n) { links_->Follow(n, stations_->Count()); }

QStringList TKestun::LinkLineNames() const { return links_->Names(); }

const TMapLine *TKestun::LinkLine(const QString &name) const { return links_->Find(name); }

void TKestun::ReleaseLinkLines() { links_->Clear(); }

void TKestun::RemoveSnPathLines() {
  links_->RemoveIf([](const TMapLine &l) { return l.Tag == 2; });
}

void TKestun::RestoreSelection() {
  CDruhAdr_->setCurrentIndex(core::Settings.DruhAdresovani == core::Uni ? 1 : 0);
  const int n = core::Settings.IdxVybrMisto;
  if (n >= 1 && n <= Stations().Count()) SetCurrentStation(n);
  Image1_->move(0, 0);
}

// --- functions

QList<QWidget *> TKestun::ZakazaniTlacitek() const {
  QList<QWidget *> controls;
  for (const char *name : {"butParametry", "butStat", "butRozsStat", "butStatPort", "butPing",
                           "butMonitoring", "tbNew", "tbOpen", "tbClose", "butSmazARET", "HledatStanici"})
    if (auto *w = findChild<QWidget *>(QString::fromLatin1(name))) controls.append(w);
  controls << butZobrazMapu_ << CSeznamFunkci_;
  return controls;
}

QList<QAction *> TKestun::HeldButtonItems() const {
  QList<QAction *> items;
  QStringList names = {
      QStringLiteral("Nov2"), QStringLiteral("OtevriExist"), QStringLiteral("MZavrit"),
      QStringLiteral("MSmazARET"), QStringLiteral("MSouborARET"), QStringLiteral("MenuHledatStanici"),
      QStringLiteral("MOznaceni"), QStringLiteral("MKompletARET"),
      // a sort rewrites the file and reorders the rows under a wait
      QStringLiteral("MSetridAR"), QStringLiteral("MSetridNazvy"), QStringLiteral("MSetridZkr")};
  for (int k = 0; k < 10; ++k) names << QStringLiteral("MOt%1").arg(k);  // recent networks: Open
  // The station popup's items that write the network file, change the
  // stations a run addresses or start a measurement.
  names << QStringLiteral("MSmazatStanici") << QStringLiteral("MPridejStanici")
        << QStringLiteral("MPridatCiziDoDBF") << QStringLiteral("MChybovostOdKam")
        << QStringLiteral("stVratit") << QStringLiteral("Unicesta1");
  // A move and "Restore all station" store shifts into the file too.
  names << QStringLiteral("stMove") << QStringLiteral("MNavratVsech");
  for (const QString &name : std::as_const(names))
    if (QAction *a = MenuItem(name)) items.append(a);
  // Every service item asks a station, opens a window that would hold the
  // run's wait, or changes the port or the network under it.
  if (auto *service = findChild<QMenu *>(QStringLiteral("menuServis")))
    for (QAction *a : service->actions())
      if (!a->isSeparator()) items.append(a);
  return items;
}

void TKestun::Lock(core::TMainWindowLock &lock, TLockKind kind) {
  QList<QWidget *> controls;
  QList<QAction *> items;
  QMenuBar *menu = nullptr;
  bool functions = true;
  switch (kind) {
    case TLockKind::Function:
      controls = ZakazaniTlacitek();
      items = HeldButtonItems();
      break;
    case TLockKind::Login:
    case TLockKind::Command:
      // The wait is a function's: nothing else may start under it.
      controls = ZakazaniTlacitek();
      items = HeldButtonItems();
      break;
    case TLockKind::Move:
      // The station is held where it is chosen: combo and typed number.
      controls = {ZaklPopis_, ModifikovanyObjekt_, CSeznamFunkci_, CDruhAdr_};
      functions = false;
      break;
    case TLockKind::Journal:
    case TLockKind::GprsSignal:
      // The station is held in all three places it is chosen: combo, typed number, map.
      controls = {ZaklPopis_,      ModifikovanyObjekt_, CSeznamFunkci_, CDruhAdr_,
                  IkonaStartStop_, Velikost_,           cTypSite_,      Cont_};
      controls += ZakazaniTlacitek();
      items = HeldButtonItems();
      menu = menuBar();
      break;
    case TLockKind::Records:
      controls = {centralWidget()};
      for (QToolBar *bar : findChildren<QToolBar *>(Qt::FindDirectChildrenOnly)) controls.append(bar);
      menu = menuBar();
      break;
  }
  lock.Take(controls, menu, functions, int(kind), items);
}

// The start/stop shape shows whether anything holds the main window's
// functions: a function, the journal, the service records, a login.
void TKestun::ShowFunctionRunning(bool running) {
  IkonaStartStop_->setStyleSheet(running ? QStringLiteral("background-color: red")
                                         : QStringLiteral("background-color: lime"));
  IkonaStartStop_->setToolTip(running ? Tr("Function stop") : Tr("Function start"));
}

void TKestun::AkceStopClick() { core::StopRequest = true; }

void TKestun::EndFunction() {
  activeFunction_ = 0;
  core::SetOwnEnabled(AkceStop_, false);
  core::SetOwnEnabled(AkceStart_, true);
  if (runningLock_) runningLock_->Release();
  runningLock_ = nullptr;
}

void TKestun::EndFunctionHold() {
  if (runningLock_) runningLock_->ReleaseFunctions();
}

void TKestun::CSeznamFunkciDblClick() {
  // One function at a time, whichever way it is started: the list, Start,
  // Enter, the shape, the toolbar, a hot key or a double click on the map.
  if (core::FunctionRunning) return;
  const int item = CSeznamFunkci_->currentIndex();
  if (item < 0 || item >= functions_.size()) return;
  const int id = functions_[item].Id;
  // The edit shows a number the user typed, not the current station's: no
  // function may take the station chosen before, whether it asks a station
  // or only reads the database (the network check, the database editor).
  if (UsesCurrentStation(id) && RefuseTypedNumber()) return;
  const int station = StationTables.ModifikovanyObjekt.value_or(0);
  // A station function without a current station would do nothing at all.
  if (NeedsIaAddressing(id) && station == 0) {
    core::ShowError(Tr("No station selected."));
    EndFunction();
    return;
  }
  switch (CheckStationReachable(id, station)) {
    case TDispatchCheck::NotConnected:
      core::ShowError(Tr("Station is not connected."));
      EndFunction();
      return;
    case TDispatchCheck::OtherNetwork:
      core::ShowError(Tr("Station from different network could not be addressed using IA."));
      EndFunction();
      return;
    case TDispatchCheck::Run:
      break;
  }
  // A station move left by the function ends first: the station goes back.
  if (interaction_) interaction_->CancelStationMove();
  RunAsFunction(id, [&] {
    if (id == FnEditDatabase && networkOpen_ && Net().DbStationCount > 0 && station > Net().DbStationCount) {
      core::ShowError(Tr("No station selected from database."));
      return;
    }
    if (id == FnFretDefinition) {
      // Clicks on the map now build the fixed relay table.
      ButRetr_->setVisible(core::Settings.ParObec.kSpojeRetrTab == 1);
      butRetr2_->setVisible(core::Settings.ParObec.kSpojeRetrTab != 1);
      if (interaction_) interaction_->SetMapMouseMode(mmLink);
    }
    if (auto it = Routines().find(id); it != Routines().end() && it->second) it->second();
  });
}

void TKestun::RunAsFunction(int id, const std::function<void()> &body) {
  core::TMainWindowLock running;
  Lock(running, TLockKind::Function);
  runningLock_ = &running;
  // Also when the body throws: the error is shown by the application, and
  // the main window is idle again.
  const auto end = qScopeGuard([this] { EndFunction(); });
  core::SetOwnEnabled(AkceStop_, true);
  core::SetOwnEnabled(AkceStart_, false);
  activeFunction_ = id;
  body();
}

QString TKestun::TypedNumberRefusal() const {
  // Only what the user typed: the edit left empty by a network without
  // stations, or written by the program, is no entry of his.
  if (!ModifikovanyObjekt_->isModified()) return {};
  const QString typed = ModifikovanyObjekt_->text().trimmed();
  const int current = StationTables.ModifikovanyObjekt.value_or(0);
  // What the edit shows of the current station, an empty one of none.
  if (typed == QString::number(current) || (current == 0 && typed.isEmpty())) return {};
  const int n = ModifikovanyObjekt_->Value();
  if (!typed.isEmpty() && n >= 1 && n <= Stations().Count()) return {};
  if (typed.isEmpty()) return controls::FieldIsEmpty(Tr("Station number"));
  if (Stations().Count() < 1) return Tr("The network has no stations.");
  return controls::RangeRefusal(typed, QStringLiteral("1"), QString::number(Stations().Count()));
}

bool TKestun::RefuseTypedNumber(bool typedOnly) {
  if (typedOnly && !ModifikovanyObjekt_->isModified()) return false;
  const QString why = TypedNumberRefusal();
  if (why.isEmpty()) return false;
  core::ShowError(why);
  ModifikovanyObjekt_->setFocus();
  ModifikovanyObjekt_->selectAll();
  return true;
}

bool TKestun::eventFilter(QObject *watched, QEvent *event) {
  // Focus taken by the user to another control of this window (a click, Tab,
  // a shortcut): a typed number of no station is said so, after the click
  // that took it (a message box must not swallow it). Another window, a popup
  // or the program moving the focus leaves it typed. The edit then shows the
  // current station, no longer typed: the word comes once.
  if (watched == ModifikovanyObjekt_ && event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    const bool byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                        reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (byUser && !TypedNumberRefusal().isEmpty())
      controls::AfterClick(this, [this] {
        const QString why = TypedNumberRefusal();
        if (why.isEmpty()) return;  // another station was chosen meanwhile
        core::ShowError(why);
        ModifikovanyObjekt_->setValue(StationTables.ModifikovanyObjekt.value_or(0));
      });
  }
  // The map's box takes another size before the window hears of it: the
  // view it showed is noted while its scroll bars still hold it.
  if (watched == Cont_ && event->type() == QEvent::Resize && interaction_)
    interaction_->NoteViewBeforeResize();
  // The stations' mouse input reaches the map's handlers through the canvas.
  return QMainWindow::eventFilter(watched, event);
}

void TKestun::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  if (isVisible()) RelayoutMap();
}

void TKestun::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  RelayoutMap();
}

void TKestun::RelayoutMap() {
  // The map fills the canvas again; the link lines follow their icons.
  const std::optional<QPointF> noted = interaction_ ? interaction_->TakeNotedView() : std::nullopt;
  if (!networkOpen_ || Net().MapStationCount == 0) return;
  const QPointF place = noted ? *noted : interaction_ ? interaction_->ViewPlace() : QPointF();
  ComputeLayout();
  PlaceStationIcons();
  if (interaction_) {
    interaction_->AfterRelayout(place);
    interaction_->TakeNotedView();  // what the placement's own layout noted
  }
}

// --- the link's views

int TKestun::ComboCount() const { return Stations().Count(); }
QString TKestun::ComboRow(int row) const { return Stations().Station(row + 1).ComboRow(); }
void TKestun::SetComboRow(int row, const QString &text) {
  Stations().Update(row + 1, [&](TStationRecord &r) { r.SetComboRow(text); });
}
int TKestun::AddComboRow(const QString &text) {
  TStationRecord r;
  r.SetComboRow(text);
  return Stations().Append(r) - 1;
}
void TKestun::DeleteComboRow(int row) { Stations().Remove(row + 1); }
int TKestun::StationCount() const { return Net().MapStationCount; }
void TKestun::SetStationCount(int count) {
  Net().MapStationCount = quint16(count);
  if (IconCount_ > count) CreateStationImages();
}
int TKestun::DbCount() const { return Net().DbStationCount; }
void TKestun::ZpracujStaniciLog() {
  if (interaction_) interaction_->ZpracujStaniciLog(interaction_->LogAdrBufMinule);
}
void TKestun::AktuSeznamIdxUniAdres() {
  if (interaction_) interaction_->AktuSeznamIdxUniAdres();
}
int TKestun::DbNaIaCount() const { return int(Net().ActiveNaIaList.size()); }
void TKestun::SetNaIaCount(int count) {
  if (count < Net().ActiveNaIaList.size()) Net().ActiveNaIaList.resize(count);
}
QRect TKestun::StationImage(int i) const { return stations_->Station(i + 1).Icon; }
void TKestun::SetStationImagePos(int i, int left, int top) { stations_->MoveIcon(i + 1, QPoint(left, top)); }
QRect TKestun::StationLabel(int i) const { return stations_->Station(i + 1).LabelRect(); }
void TKestun::SetStationLabelPos(int i, int left, int top) {
  stations_->SetLabelPos(i + 1, QPoint(left, top));
}
QString TKestun::StationLabelText(int i) const { return stations_->Station(i + 1).LabelText; }
void TKestun::SetStationLabelText(int i, const QString &text) { stations_->SetLabelText(i + 1, text); }
bool TKestun::StationImageVisible(int i) const { return stations_->Station(i + 1).IconVisible; }
bool TKestun::StationLabelVisible(int i) const { return stations_->Station(i + 1).LabelVisible; }
void TKestun::SetStationVisible(int i, bool image, bool label) {
  stations_->SetIconVisible(i + 1, image);
  stations_->SetLabelVisible(i + 1, label);
}
qint32 TKestun::SerialOf(int i) const { return Stations().Station(i + 1).Serial; }
void TKestun::SetSerialOf(int i, qint32 sn) {
  Stations().Update(i + 1, [&](TStationRecord &r) { r.Serial = sn; });
}
QPoint TKestun::StationPixel(int i) const {
  return i >= 0 && size_t(i) < layout_.Pixel.size() ? layout_.Pixel[size_t(i)] : QPoint();
}
void TKestun::SetStationPixel(int i, QPoint p) {
  if (i < 0) return;
  if (size_t(i) >= layout_.Pixel.size()) layout_.Pixel.resize(size_t(i) + 1);
  layout_.Pixel[size_t(i)] = p;
}
int TKestun::ScrollX() const { return Cont_->horizontalScrollBar()->value(); }
int TKestun::ScrollY() const { return Cont_->verticalScrollBar()->value(); }
bool TKestun::ShowStationLabels() const { return core::Settings.ParObec.ZobrZkratky != 0; }
bool TKestun::StationOffMap(int i) const {
  // Only the open network's own stations: after a close the rows are the link's.
  return i >= 0 && i < Net().DbStationCount && size_t(i) < offMap_.size() && offMap_[size_t(i)];
}
void TKestun::ZruseniDocasnePripojeneStanice(bool obnovit) {
  const int t = tempStation_;
  if (t == 0) return;
  const int last = std::min(ComboCount(), stations_->Count());
  tempStation_ = 0;
  if (t < 1 || t > last) return;
  // The stations after it (connected ones) move up by one.
  qlink::RemoveMapStation(t - 1);
  SetNaIaCount(std::max(0, DbNaIaCount() - 1));
  if (StationCount() > 0) SetCurrentStation(StationCount());
  AktuSeznamIdxUniAdres();
  if (obnovit) qlink::ReselectPending = true;
}

void TKestun::ShowPortStatus(const QString &text, qlink::TPortButtonStyle style, int gauge) {
  panels_[1]->setToolTip(text);
  SpeedButtonPort2_->setText(text);
  QPalette pal = SpeedButtonPort2_->palette();
  const QPalette standard = QApplication::palette(SpeedButtonPort2_);
  switch (style) {
    case qlink::TPortButtonStyle::Normal:
      pal.setColor(QPalette::ButtonText, Qt::black);
      SpeedButtonPort2_->setButtonColor(standard.color(QPalette::Button));
      break;
    case qlink::TPortButtonStyle::Tcp:
      pal.setColor(QPalette::ButtonText, standard.color(QPalette::Disabled, QPalette::ButtonText));
      SpeedButtonPort2_->setButtonColor(standard.color(QPalette::Button));
      break;
    case qlink::TPortButtonStyle::Accepted:
      pal.setColor(QPalette::ButtonText, Qt::white);
      SpeedButtonPort2_->setButtonColor(Qt::red);
      break;
  }
  SpeedButtonPort2_->setPalette(pal);
  SpeedButtonPort2_->update();
  if (gauge >= 0) BarGrafCasu_->setProgress(gauge);
}

}  // namespace network
