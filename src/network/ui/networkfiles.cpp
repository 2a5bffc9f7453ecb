#include "network/ui/networkfiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "controls/ui/tlinecontainer.h"
#include "core/corelog.h"
#include "core/derivedfiles.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/serialnumber.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "core/ui/translateform.h"
#include "link/connectedstations.h"
#include "link/connection.h"
#include "link/linkstate.h"
#include "network/linkmatrix.h"
#include "network/networkfiles.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/stationlayer.h"

namespace network {

namespace {

using core::Tr;

TNetworkFiles::OpenParamsFn &OpenParams() {
  static TNetworkFiles::OpenParamsFn fn;
  return fn;
}

bool AskDefaultNo(const QString &text) {
  core::MessageRequest r;
  r.kind = core::MsgKind::Question;
  r.text = text;
  r.buttons = core::mbYes | core::mbNo;
  r.defaultButton = core::mbNo;
  return core::MessageBox(r) == core::mbYes;
}

// With callerAsksOverwrite, the caller asks itself before it replaces a file.
QString ChooseFile(core::FileRequest::Mode mode, const QString &filter, const QString &caption = QString(),
                   bool callerAsksOverwrite = false) {
  QDir::setCurrent(core::ProgramDir);
  core::FileRequest r;
  r.mode = mode;
  r.caption = caption;
  r.callerAsksOverwrite = callerAsksOverwrite;
  // A database folder that does not exist must not be proposed as a name.
  r.folder = core::NormalizeDir(core::Settings.Adresare.DBF);
  r.filter = filter;
  const QString chosen = core::KeptFileDialog(r);
  QDir::setCurrent(core::ProgramDir);
  return chosen;
}

const QString kDbrFilter = QStringLiteral("*.DBR (*.DBR *.dbr)");

}  // namespace

bool TNetworkFiles::OpenParamsFromDatabaseInstalled() { return bool(OpenParams()); }
void TNetworkFiles::SetOpenParamsFromDatabase(OpenParamsFn fn) { OpenParams() = std::move(fn); }

TNetworkFiles::TNetworkFiles(TKestun *main) : QObject(main), w_(main) {
  setObjectName(QStringLiteral("NetworkFiles"));
  QMenu *menu = w_->findChild<QMenu *>(QStringLiteral("menuSit"));
  if (!menu) menu = w_->menuBar()->addMenu(Tr("&Network"));
  QAction *first = menu->actions().value(0);
  Nov2_ = new QAction(Tr("&Create new network"), menu);
  Nov2_->setObjectName(QStringLiteral("Nov2"));
  Nov2_->setToolTip(Tr("Create new database"));
  OtevriExist_ = new QAction(Tr("&Open"), menu);
  OtevriExist_->setObjectName(QStringLiteral("OtevriExist"));
  OtevriExist_->setToolTip(Tr("Open database"));
  menu->insertAction(first, Nov2_);
  menu->insertAction(first, OtevriExist_);
  menu->insertSeparator(first);
  menu->addSeparator();
  for (int k = 0; k < 10; ++k) {
    MOt_[size_t(k)] = menu->addAction(QStringLiteral("&%1").arg(k), this, [this, k] { OpenHistoryEntry(k); });
    MOt_[size_t(k)]->setObjectName(QStringLiteral("MOt%1").arg(k));
    MOt_[size_t(k)]->setVisible(false);
    core::KeepUntranslated(MOt_[size_t(k)]);  // a recent file's path
  }
  menu->addSeparator();
  Konec1_ = menu->addAction(Tr("&Quit"), w_, &QWidget::close);
  Konec1_->setObjectName(QStringLiteral("Konec1"));
  connect(Nov2_, &QAction::triggered, this, &TNetworkFiles::Nov2Click);
  connect(OtevriExist_, &QAction::triggered, this, &TNetworkFiles::OtevriExistClick);
  connect(w_->MUlozitJako_, &QAction::triggered, this, &TNetworkFiles::MUlozitJakoClick);
  connect(w_->MZavrit_, &QAction::triggered, this, &TNetworkFiles::menuZavrit);
  connect(w_->MVyberAdresy_, &QAction::triggered, this, &TNetworkFiles::MVyberAdresyClick);
  NaplnMenuHistorii();
}

void TNetworkFiles::SaveOpenNetwork() {
  if (!QFileInfo::exists(Dbf1.TableName()) || !Dbf1.Active()) return;
  if (!Dbf1.Save()) {  // the database has shown why
    core::CoreLog(Tr("Network not saved: ") + Dbf1.LastError());
  }
}

// A network that was not made leaves the open one in the database: what is
// changed on the map afterwards goes on into its own file.
void TNetworkFiles::BackToOpenNetwork() {
  Dbf1.SetActive(false);
  Dbf1.Clear();
  const QString &open = core::Settings.AktuDbf;
  Dbf1.SetTableName(core::FileHasData(open) ? open : QString());
}

void TNetworkFiles::DropSnPath() {
  core::Settings.PocUniCesta = 0;
  w_->RemoveSnPathLines();
}

namespace {

// The history holds each network in one form: its absolute path, a relative
// name taken from the program folder, where the program resolves it.
QString historyPath(const QString &path) {
  if (path.trimmed().isEmpty()) return path;
  const QString base = core::ProgramDir.isEmpty() ? QDir::currentPath() : core::ProgramDir;
  return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

}  // namespace

namespace {
// "Station enrol" over UDP and TCP: the stations on the link are identified
// again.
void EnrolOverNetworkPort() {
  const quint16 port = core::Settings.ParPrenos.TypPortu;
  if ((port == 1 || port == 2) && qlink::ConnectionHooks.StationEnrol) qlink::ConnectionHooks.StationEnrol();
}
}  // namespace

void TNetworkFiles::UpdateHistory(const QString &previous) {
  const QString current = core::Settings.AktuDbf;
  core::RemoveRecentFile(current);
  core::RemoveRecentFile(historyPath(current));
  if (!previous.isEmpty() && historyPath(current) != historyPath(previous))
    core::AddRecentFile(historyPath(previous));
  NaplnMenuHistorii();
}

bool TNetworkFiles::OtevreniDBF() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TMapInteraction *map = w_->Interaction();
  Dbf1.SetActive(false);
  const bool opened = w_->OpenNetwork();
  if (opened) {
    for (int n = 1; n <= w_->stations_->Count(); ++n) w_->stations_->SetShape(n, 0);  // every icon redrawn
    // Station 1 is the current one, also after a close.
    w_->SetCurrentStation(Stations().Count() > 0 ? 1 : 0);
    core::SaveIniConfig();
    w_->GenerateMapView();
    w_->Cont_->show();
    w_->SetNetworkOpen(true);
    map->SetLobesShown(core::Settings.kAnteny);
    if (map->LobesShown()) {
      map->ZrusUhly();
      map->DoplnUhly();
    }
  }
  qlink::AddConnectedStationsToMap();
  QApplication::restoreOverrideCursor();
  auto &s = core::Settings;
  if (s.PocUniCesta > 0) {
    w_->RemoveSnPathLines();
    const auto &link = qlink::State();
    const auto &active = link.ConnectedStations[size_t(link.ActiveStationIndex)];
    if (active.Valid) {
      // A path that already passes the connected station starts there: the
      // entries before it would name it twice and loop the request back.
      const int count = std::min<int>(s.PocUniCesta, int(s.UniCesta.size()));
      const auto from = std::find_if(s.UniCesta.begin() + 1, s.UniCesta.begin() + count,
                                     [&](qint32 e) { return core::SameSerial(e, active.SN); });
      if (from != s.UniCesta.begin() + count) {
        const auto end = std::copy(from, s.UniCesta.begin() + count, s.UniCesta.begin());
        std::fill(end, s.UniCesta.begin() + count, 0);
        s.PocUniCesta = quint8(end - s.UniCesta.begin());
      } else {
        s.UniCesta[0] = active.SN;
      }
    }
    w_->GenerateConnections(true);
  }
  return opened;
}

void TNetworkFiles::OteviraniExistDBF(const QString &jmeno, bool &vytvorenaNova) {
  if (!core::FileHasData(jmeno)) {
    VlastniZalozeniNoveSite(jmeno);
    vytvorenaNova = true;
    return;
  }
  vytvorenaNova = false;
  qlink::RemoveTemporaryStations();
  w_->ZruseniDocasnePripojeneStanice(false);
  TMapInteraction *map = w_->Interaction();
  map->ResetScale();
  w_->Cont_->hide();
  auto &s = core::Settings;
  // Only a network that is open is gone back to: the settings may name one
  // that could not be opened at start.
  const QString previous = w_->NetworkOpen() && core::FileHasData(s.AktuDbf) ? s.AktuDbf : QString();
  const QString before = s.AktuDbf;
  s.AktuDbf = jmeno;
  Dbf1.SetActive(false);
  Dbf1.SetTableName(jmeno);
  Net().AskNetworkChoice = true;
  if (map->LobesShown()) map->ZrusUhly();
  w_->ReleaseLinkLines();
  RestoreLinksAfterNewNetwork();
  const bool opened = OtevreniDBF();
  if (!opened && previous.isEmpty()) {
    // With no network open, a refused file leaves none open: it is not the
    // network of the next start, nor the one the history keeps as left.
    s.AktuDbf = before;
    Dbf1.SetActive(false);
    Dbf1.Clear();
    Dbf1.SetTableName(QString());
    w_->Cont_->show();
    return;
  }
  if (!opened) {
    // A refused file (it has said why) leaves the network that was open:
    // its file, its map and the history as they were.
    s.AktuDbf = previous;
    Dbf1.SetActive(false);
    Dbf1.Clear();
    Dbf1.SetTableName(previous);
    Net().AskNetworkChoice = false;  // its network address stays the chosen one
    OtevreniDBF();
    w_->Cont_->show();
    map->RefreshStationIcons();
    return;
  }
  w_->Cont_->show();
  UpdateHistory(previous);
  map->RefreshStationIcons();
}

// A new network starts with no links shown; the network opened after it
// shows its links again as they were shown before, unless a display mode
// was chosen meanwhile.
void TNetworkFiles::HideLinksOfNewNetwork() {
  auto &s = core::Settings;
  if (s.StavCar != core::CaryZadne) linkModeBeforeNew_ = s.StavCar;
  s.StavCar = core::CaryZadne;
  if (w_->MZobrNic_) w_->MZobrNic_->setChecked(true);
}

void TNetworkFiles::RestoreLinksAfterNewNetwork() {
  auto &s = core::Settings;
  const int before = std::exchange(linkModeBeforeNew_, -1);
  if (before < 0 || s.StavCar != core::CaryZadne) return;
  s.StavCar = core::TStavCar(before);
  if (s.StavCar == core::CaryRetrTab && w_->MZobrPevne_) w_->MZobrPevne_->setChecked(true);
  if (s.StavCar == core::CaryARET && w_->MZobrAuto_) w_->MZobrAuto_->setChecked(true);
}

bool TNetworkFiles::OpenNetworkDialog(bool &vytvorenaNova) {
  const QString chosen =
      ChooseFile(core::FileRequest::Open, kDbrFilter + QStringLiteral(";;*.dbf (*.dbf *.DBF)"));
  if (chosen.isEmpty()) return false;
  // An empty file holds no network: it is refused before anything of the
  // open one changes (a new network is made with "Create new network").
  if (!core::FileHasData(chosen)) {
    if (QFileInfo::exists(chosen))
      core::ShowError(Tr("File ") + chosen + Tr(" is empty."));
    else
      core::ShowFileNotFound(chosen);
    return false;
  }
  // The open network's file may be named in another form (as the settings
  // name it at start): the same file keeps its path.
  if (historyPath(chosen) != historyPath(core::Settings.AktuDbf)) DropSnPath();
  SaveOpenNetwork();
  Dbf1.SetActive(false);
  Dbf1.Clear();
  OteviraniExistDBF(chosen, vytvorenaNova);
  QDir::setCurrent(core::ProgramDir);
  return true;
}

void TNetworkFiles::OtevriExistClick() {
  if (TKestun::RefuseDuringFunction()) return;
  bool created = false;
  if (OpenNetworkDialog(created)) EnrolOverNetworkPort();
}

void TNetworkFiles::Nov2Click() {
  if (TKestun::RefuseDuringFunction()) return;
  // The save dialog names what it is for: the file it asks for is made now.
  // An existing network is refused below, never replaced: the dialog must
  // not offer to replace it first.
  const QString chosen = ChooseFile(core::FileRequest::Save, kDbrFilter, Tr("Create new network"), true);
  if (chosen.isEmpty()) return;
  if (core::FileHasData(chosen)) {
    core::ShowError(Tr("File ") + chosen + Tr(" exist yet."));
    return;
  }
  DropSnPath();
  w_->ReleaseLinkLines();
  VlastniZalozeniNoveSite(chosen);
}

void TNetworkFiles::VlastniZalozeniNoveSite(QString jmeno) {
  w_->SelectFunction(FnEditDatabase);
  auto &s = core::Settings;
  const QString previous = w_->NetworkOpen() && core::FileHasData(s.AktuDbf) ? s.AktuDbf : QString();
  SaveOpenNetwork();
  Dbf1.SetActive(false);
  Dbf1.Clear();
  qlink::RemoveTemporaryStations();
  w_->ZruseniDocasnePripojeneStanice(false);
  QString error;
  if (!CreateNetworkFile(Dbf1, jmeno, QDate::currentDate(), &error)) {
    core::CoreLog(Tr("Network not created: ") + error);  // already shown
    BackToOpenNetwork();
    return;
  }
  HideLinksOfNewNetwork();
  s.ParObec.ZobrazitMapu = 0;
  s.AktuDbf = jmeno;
  OtevreniDBF();
  w_->Interaction()->RefreshStationIcons();
  w_->SetCurrentStation(1);
  if (OpenParams()) OpenParams()(1, true);
  UpdateHistory(previous);
}

bool TNetworkFiles::VytvoreniSiteSvs(QString jmeno, const QString &jmenoStan, const QString &zkratkaStan,
                                     const std::function<bool(TDBXML &)> &fillRecord) {
  auto &s = core::Settings;
  const QString previous = w_->NetworkOpen() && core::FileHasData(s.AktuDbf) ? s.AktuDbf : QString();
  qlink::RemoveTemporaryStations();
  w_->ZruseniDocasnePripojeneStanice(false);
  QString error;
  if (!CreateNetworkFile(Dbf1, jmeno, QDate::currentDate(), &error, jmenoStan, zkratkaStan)) {
    core::CoreLog(Tr("Network not created: ") + error);  // already shown
    BackToOpenNetwork();
    return false;
  }
  Dbf1.SetActive(true);
  Dbf1.First();
  Dbf1.Edit();
  // The database has shown why the record was not filled or saved.
  if ((fillRecord && !fillRecord(Dbf1)) || !Dbf1.Save()) {
    BackToOpenNetwork();
    return false;
  }
  Dbf1.SetActive(false);
  HideLinksOfNewNetwork();
  s.ParObec.ZobrazitMapu = 0;
  s.AktuDbf = jmeno;
  OtevreniDBF();
  w_->Interaction()->RefreshStationIcons();
  w_->SetCurrentStation(1);
  UpdateHistory(previous);
  return true;
}

bool TNetworkFiles::ZalozeniSiteZQELEVID(const QString &jmeno) {
  SaveOpenNetwork();
  qlink::RemoveTemporaryStations();
  w_->ZruseniDocasnePripojeneStanice(false);
  QString file, error;
  if (!CreateEmptyNetworkFile(Dbf1, core::NormalizeDir(core::Settings.Adresare.DBF), jmeno, &file, &error)) {
    core::CoreLog(Tr("Network not created: ") + error);  // already shown
    BackToOpenNetwork();
    return false;
  }
  core::Settings.AktuDbf = file;
  return true;
}

void TNetworkFiles::menuZavrit() {
  if (TKestun::RefuseDuringFunction()) return;
  TMapInteraction *map = w_->Interaction();
  map->CancelStationMove();  // its station leaves the map
  if (map->LobesShown()) map->ZrusUhly();
  w_->stations_->BeginBulk();
  for (int n = 1; n <= w_->stations_->Count(); ++n) w_->SetStationVisible(n - 1, false, false);
  w_->stations_->EndBulk();
  qlink::RemoveTemporaryStations();
  w_->RemoveSnPathLines();
  w_->ReleaseLinkLines();
  core::SetOwnEnabled(w_->butZobrazMapu_, false);
  w_->setWindowTitle(QStringLiteral("Quendrax"));
  core::SetOwnEnabled(w_->MUlozitJako_, false);
  core::SetOwnEnabled(w_->MZavrit_, false);
  auto &s = core::Settings;
  if (s.AktuDbf == u" " || !core::FileHasData(s.AktuDbf)) return;
  SaveOpenNetwork();
  w_->SetNetworkOpen(false);
  core::AddRecentFile(historyPath(s.AktuDbf));
  NaplnMenuHistorii();
  s.AktuDbf = QStringLiteral(" ");
  s.PocUniCesta = 0;
  Dbf1.SetActive(false);
  Dbf1.Clear();
  Dbf1.SetTableName(QString());
  ClearNetwork();
  StationTables.Clear();
  w_->SetCurrentStation(0);
  w_->CreateStationImages();
  RelayLinkMatrix.Clear();
  RelayPathMatrix.Clear();
  CheckAsymmetricLinks();
  w_->butChyby_->setVisible(!SeznamChybSpoju.isEmpty());
  core::SaveIniConfig();
  // The typed station went with the network's stations: only its number is
  // left to forget, which would otherwise name a connected station now.
  w_->SetTempStationIndex(0);
  qlink::AddConnectedStationsToMap();
  w_->SetCurrentStation(Stations().Count() > 0 ? 1 : 0);
  // The station the link goes through is the current one.
  if (const qlink::TConnectedStation &active = qlink::ActiveConnectedStation(); active.Valid) {
    int n = core::FindStationBySn(active.SN);
    if (n == 0) n = int(qlink::State().ActiveStationIndex);
    if (n >= 1 && n <= Stations().Count()) {
      w_->SetCurrentStation(n);
      map->RefreshStationIcons();
    }
  }
  EnrolOverNetworkPort();
}

void TNetworkFiles::MUlozitJakoClick() {
  auto &s = core::Settings;
  if (!core::FileHasData(s.AktuDbf)) return;
  const QString chosen = ChooseFile(core::FileRequest::Save, kDbrFilter, QString(), true);
  if (chosen.isEmpty()) return;
  if (QFileInfo::exists(chosen) && !AskDefaultNo(Tr("File ") + chosen + Tr(" exists. Overwrite anyway?")))
    return;
  SaveOpenNetwork();
  QString error;
  if (!CopyNetworkFile(s.AktuDbf, chosen, &error)) {
    core::CoreLog(Tr("Network not saved: ") + error);
    core::ShowError(error);
    return;
  }
  core::AddRecentFile(historyPath(s.AktuDbf));
  NaplnMenuHistorii();
  s.AktuDbf = chosen;
  Dbf1.SetTableName(chosen);
  w_->setWindowTitle(QStringLiteral("Quendrax - ") + QFileInfo(chosen).fileName() + QStringLiteral(" (") +
                     QStringLiteral("%1").arg(Net().ActiveNa, 4, 16, QLatin1Char('0')).toUpper() + u')');
  QDir::setCurrent(core::ProgramDir);
}

void TNetworkFiles::MVyberAdresyClick() {
  if (Stations().Count() == 0) return;
  TMapInteraction *map = w_->Interaction();
  map->UlozPuvodniScrol();
  const QPoint scroll(w_->ScrollX(), w_->ScrollY());
  w_->UlozAktuCombo();
  Net().AskNetworkChoice = true;
  qlink::RemoveTemporaryStations();
  w_->ReleaseLinkLines();
  // The typed station goes with the old records and comes back by its IA, so
  // that its number never points at a station the reload put there.
  const bool hadTemp = w_->TempStationConnected();
  if (hadTemp) w_->ZruseniDocasnePripojeneStanice(false);
  w_->Cont_->hide();
  OtevreniDBF();
  w_->Cont_->show();
  map->RefreshStationIcons();
  w_->GenerateConnections(true);
  w_->ObnovAktuCombo();
  if (hadTemp) w_->ZpracujStaniciLog();
  const int current = StationTables.ModifikovanyObjekt.value_or(0);
  if (current >= 1 && current <= Stations().Count()) w_->SetCurrentStation(current);
  map->ObnovaMeritka();
  w_->Cont_->horizontalScrollBar()->setValue(scroll.x());
  w_->Cont_->verticalScrollBar()->setValue(scroll.y());
}

void TNetworkFiles::NaplnMenuHistorii() {
  const auto &hist = core::Settings.Hist;
  for (int k = 0; k < 10; ++k) {
    QAction *a = MOt_[size_t(k)];
    const QString path = hist[size_t(k)];
    a->setVisible(!path.trimmed().isEmpty());
    // "&&" keeps an ampersand of the path from becoming an accelerator.
    a->setText(QStringLiteral("&%1 ").arg(k) + QString(path).replace(u'&', QStringLiteral("&&")));
  }
}

void TNetworkFiles::OpenHistoryEntry(int k) {
  const QString path = core::Settings.Hist[size_t(k)];
  if (path.trimmed().isEmpty()) return;
  if (!core::FileHasData(path)) {
    if (AskDefaultNo(Tr("File not found ") + path + u'.' + Tr(" Remove from recent file history?"))) {
      core::RemoveRecentFile(path);
      NaplnMenuHistorii();
    }
    return;
  }
  SaveOpenNetwork();
  Dbf1.SetActive(false);
  Dbf1.Clear();
  DropSnPath();
  w_->ReleaseLinkLines();
  bool created = false;
  OteviraniExistDBF(path, created);
  NaplnMenuHistorii();
  EnrolOverNetworkPort();
}

}  // namespace network
