// The editor's record operations in database mode (first, last, new,
// erase, search), the module type button, the close question, "&Init",
// the Ethernet protocol buttons, and the station's adding to the network
// from the main window.
#include "params/stationrecords.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "controls/ui/tcomdisplay.h"
#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/singleinstance.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/textviewer.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/ui/tfmoncom.h"
#include "network/networkfiles.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/networkfiles.h"
#include "network/ui/tfhleddbf.h"
#include "params/addrtable.h"
#include "params/compare.h"
#include "params/configread.h"
#include "params/configwrite.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/modulecheck.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/portprotocol.h"
#include "params/protocolchoice.h"
#include "params/stationimage.h"
#include "params/ui/dbpage.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfeditgroup.h"
#include "params/ui/tfparam.h"
#include "params/ui/tfvybmod.h"
#include "params/ui/tfvybprot.h"
#include "params/ui/tstringgrid1.h"

namespace params {

bool AddRecordOnActivate = false;

namespace {

// Station n (from 1) current in the main window: its number and its combo row.
void selectStation(int n) { network::SetCurrentStation(n); }

using core::Tr;

quint8 &moduleByte() { return BasicConfigBlock[ModuleTypeIdByte - 1]; }

int modulePortCount(int entry) {
  if (entry < 1 || entry > ModuleCount) return 0;
  return ModuleTable[size_t(entry - 1)].com + ModuleTable[size_t(entry - 1)].eth;
}

TMapCorners mapCorners() {
  TMapCorners m;
  const network::TNetworkState &net = network::Net();
  // Without a picture placing it, the map is fitted to its stations: the
  // corners it was drawn with. A network without stations has none.
  if (network::Kestun && !(network::Kestun->MapShown() && !net.MapZeroCorner))
    return network::Kestun->NetworkOpen() && net.DbStationCount > 0
               ? CornersOfStationMap(network::Kestun->MapLayout())
               : m;
  m.Lon1 = net.MapCornerLon1;
  m.Lon2 = net.MapCornerLon2;
  m.Lat1 = net.MapCornerLat1;
  m.Lat2 = net.MapCornerLat2;
  m.Ratio = core::LatLonRatio;
  if (network::Kestun)
    if (auto *picture = network::Kestun->findChild<QWidget *>(QStringLiteral("Image1"))) {
      m.Width = picture->width();
      m.Height = picture->height();
    }
  return m;
}

void writeDateAndPosition(network::TDBXML &db) {
  QString lat, lon;
  InitialMapPosition(mapCorners(), lat, lon);
  db.SetPol("ZM", "DATUM", network::RecordDateText(QDate::currentDate()));
  db.SetPol("ZM", "POLOHA_SS", lat);
  db.SetPol("ZM", "POLOHA_VD", lon);
}

// The description of port n's protocol, whole; false after naming the
// file that cannot be had.
bool portFileAtHand(int n) {
  QString path, name;
  int file = 0;
  if (!FindPortProtocolFile(n, path, name)) {
    TellParFileNotFound(QStringLiteral("LISTCOM.PAR"));
    return false;
  }
  if (!core::FileHasData(path) || !FindOrLoadParFile(path, ProtoParFile, file)) {
    TellParFileNotFound(path);
    return false;
  }
  return ParFileWhole(file);
}

enum class TDefaults { Filled, NoTypeFile, NoPortFile };

// The defaults of the current module type in the blocks: basic, extended
// and the serial ports; the serial number is 0. When the type's description
// or a port protocol's cannot be had, after the message, the blocks are left
// as they are: a station gets all its defaults or none.
TDefaults fillModuleDefaults() {
  int lenVf = 0, lenEx = 0;
  const quint8 section = ParamSection;
  const TImageSnapshot before = TakeImageSnapshot();
  // The module type stays what it is, whatever its description's default.
  const quint8 module = moduleByte();
  if (!FillBlockDefaults(bufModem, lenVf, true)) return TDefaults::NoTypeFile;
  FillBlockDefaults(bufE, lenEx, true);
  moduleByte() = module;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  // The ports' protocols are those of the defaults just written.
  for (int n = 1; n <= com && n <= PortConfigBlockCount; ++n) {
    if (portFileAtHand(n)) continue;
    RestoreImageSnapshot(before);
    ParamSection = section;
    return TDefaults::NoPortFile;
  }
  CurrentModuleIndex = FindModuleIndex(moduleByte());
  for (int n = 1; n <= com && n <= PortConfigBlockCount; ++n) {
    int len = 0;
    PortConfigBlocks[size_t(n - 1)].fill(0);
    if (FillPortProtocolDefaults(n, len, true)) StationImage.PortLength[size_t(n)] = quint16(len);
  }
  BasicConfigBlock[8] = BasicConfigBlock[9] = BasicConfigBlock[10] = 0;
  DecodeAddrTable();
  StationImage.BasicLength = quint16(lenVf);
  StationImage.ExtendedLength = quint16(lenEx);
  ParamSection = section;
  return TDefaults::Filled;
}

}  // namespace

// --- the station record of a new station

void ReloadNetworkView(int station) {
  network::TDBXML &db = network::Dbf1;
  RefreshMainWindowNetwork(station);
  if (!db.Active() && !db.TableName().isEmpty()) db.SetActive(true);
  if (db.Active() && station >= 1 && station <= db.Count()) {
    db.First();
    db.MoveBy(station - 1);
  }
}

bool InsertNewStationRecord(TfParam *editor, network::TDBXML &db) {
  const bool moduleKnown = editor ? editor->DbPage()->ParamVFOk : FindModuleEntry(moduleByte()) > 0;
  // The defaults before the record: one that could not be stored whole is
  // not made (the message named the file).
  const TDefaults defaults = moduleKnown ? fillModuleDefaults() : TDefaults::NoTypeFile;
  if (defaults == TDefaults::NoPortFile) return false;
  const int at = db.Count() == 0 || db.Eof() ? -1 : db.StationIndex();
  db.Insert();
  db.Edit();
  writeDateAndPosition(db);
  if (!moduleKnown) {
    if (editor)
      if (TParamGrid *grid = editor->Pages().Grid(QStringLiteral("GridAdrDbf")))
        grid->Cells()->setRowCount(1);
    return true;
  }
  // Without the type's description the new record holds no parameters, as
  // one of no known type.
  if (defaults == TDefaults::NoTypeFile) return true;
  if (editor) {
    for (int w = 0; w <= 3; ++w) FillParamGrid(editor->Pages(), w, false);
    int com = 0, eth = 0;
    EditedModulePorts(com, eth);
    for (int n = 1; n <= com && n <= PortConfigBlockCount; ++n) FillComPortPage(editor->Pages(), n, false);
  }
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  QString error;
  bool ok = true;
  for (int n = 1; n <= com && n <= PortConfigBlockCount; ++n)
    ok = SavePortParamsToDb(db, n, StationImage.PortLength[size_t(n)], &error) && ok;
  ok = SaveVfExToDb(db, StationImage.BasicLength, StationImage.ExtendedLength, &error) && ok;
  if (ok) return true;
  if (!error.isEmpty()) core::ShowError(error);
  // Nothing half-made stays: the record shown before is current again.
  db.Delete();
  db.First();
  if (at > 0) db.MoveBy(at);
  return false;
}

bool AddStationToDb(bool append, bool fromStation) {
  network::TDBXML &db = network::Dbf1;
  // An open network with stations is added to, whatever state its database is in.
  append = append || (network::Kestun && network::Kestun->NetworkOpen() &&
                      network::Net().DbStationCount > 0 && !db.TableName().isEmpty());
  auto &s = core::Settings;
  qint64 address = qlink::State().TargetIa;
  if (network::Kestun && network::Kestun->LogAdrBuf > 65535 &&
      (address == 0 || network::Kestun->TempStationIndex() > 0))
    address = network::Kestun->LogAdrBuf;
  network::TDBXML ec;
  if (fromStation) {
    if (address > 65535) {
      if (network::Kestun)
        if (auto *combo = network::Kestun->findChild<QComboBox *>(QStringLiteral("CDruhAdr")))
          combo->setCurrentIndex(core::Uni);  // its rows are the addressing kinds
      s.PocUniCesta = 0;
      s.DruhAdresovani = core::Uni;
    }
    if (!ReadConfigFromStation(quint8(s.DruhAdresovani), true, s.kPovolCistExtCfg ? &ec : nullptr))
      return false;
  } else {
    moduleByte() = 0;
  }
  // A station added by its address alone is named by it: the image holds
  // the serial number of whichever station was read last.
  const QString serial = fromStation ? QString::number(GetImageSerialNumber()) : QString::number(address);
  // Without an open network the station is in its link's network, as a
  // read takes it.
  const quint16 activeNa =
      network::Net().ActiveNa != 0 ? network::Net().ActiveNa : qlink::ActiveConnectedStation().NA;
  const auto fill = [&](network::TDBXML &target) {
    writeDateAndPosition(target);
    target.SetPol("ZM", "NAZEV", serial);
    target.SetPol("ZM", "ZKRATKA", serial);
    if (!fromStation) {
      WriteAddressOnlyRecord(target, address, activeNa);
      return true;
    }
    QString error;
    if (SaveImageToDb(false, target, ec.Active() ? &ec : nullptr, &error)) return true;
    core::ShowError(error);
    return false;
  };
  if (append) {
    if (!db.Active()) db.SetActive(true);
    db.Append();
    db.Edit();
    if (!fill(db)) return true;
    if (!db.Post()) return true;  // shown by the database
    const int last = db.Count();
    ReloadNetworkView(last);
    if (network::Kestun) {
      selectStation(network::Net().DbStationCount);
      if (auto *map = network::Kestun->Interaction()) map->RefreshStationIcons();
    }
    return true;
  }
  // No network with stations: a new network of this station alone.
  const QString folder = core::NormalizeDir(s.Adresare.DBF);
  const QString name =
      (folder.isEmpty() ? core::ProgramFolderWithSlash() : folder) + serial + QStringLiteral(".DBR");
  const bool networkOpen = !s.AktuDbf.trimmed().isEmpty() && core::FileHasData(s.AktuDbf);
  // Only the open network's own file, without stations, is replaced
  // unasked: another file may hold a whole network.
  const bool ownEmptyFile = networkOpen && network::Net().DbStationCount == 0 &&
                            QFileInfo(name).canonicalFilePath() == QFileInfo(s.AktuDbf).canonicalFilePath();
  if (QFileInfo::exists(name) && !ownEmptyFile &&
      !core::AskYesNo(Tr("File ") + name + Tr(" exists. Are you sure to overwrite?")))
    return true;
  if (!network::Kestun || !network::Kestun->Files()) return true;
  network::Kestun->Files()->VytvoreniSiteSvs(name, serial, serial, fill);
  return true;
}

// --- the editor's record operations

void TfParam::addRecordButtons() {
  auto *info = qobject_cast<QHBoxLayout *>(gInfo_->layout());
  struct B {
    const char *name, *text, *hint;
    void (TfParam::*click)();
  };
  const B buttons[] = {{"sNavigPrvni", "|<", "Go to first item", &TfParam::sNavigPrvniClick},
                       {"sNavigPred", "<", "Previous station", &TfParam::sNavigPredClick},
                       {"sNavigDalsi", ">", "Go to next item", &TfParam::sNavigDalsiClick},
                       {"sNavigPosledni", ">|", "Go to last item", &TfParam::sNavigPosledniClick},
                       {"sNavigPlus", "+", "New station", &TfParam::sNavigPlusClick},
                       {"sNavigSmaz", "-", "Erase station", &TfParam::sNavigSmazClick}};
  for (const B &b : buttons) {
    auto *button = core::Named<QToolButton>(gInfo_, QString::fromLatin1(b.name));
    button->setText(QString::fromLatin1(b.text));
    button->setToolTip(QString::fromLatin1(b.hint));
    button->setVisible(false);
    connect(button, &QToolButton::clicked, this, b.click);
    if (info) info->addWidget(button);
  }
}

void TfParam::showRecordButtons(bool shown) {
  for (const char *name :
       {"sNavigPrvni", "sNavigPred", "sNavigDalsi", "sNavigPosledni", "sNavigPlus", "sNavigSmaz"})
    if (auto *b = gInfo_->findChild<QToolButton *>(QString::fromLatin1(name))) b->setVisible(shown);
}

network::TDBXML &TfParam::recordDb() { return db_ ? *db_ : network::Dbf1; }

void TfParam::OpenedOnRecord(bool newStation) {
  network::TDBXML &db = recordDb();
  showRecordButtons(true);
  butAdrRozdil_->setEnabled(true);
  pages_.Visible[QStringLiteral("tlacVyr")] = false;
  if (auto *init = findChild<QPushButton *>(QStringLiteral("butInit"))) init->setEnabled(true);
  ShowRecordPosition();
  updateModuleButton();
  applyPages();
  if (!newStation) return;
  BylaZmena = true;
  dbPage_->ClearForNewStation();
  if (db.Count() == 1) VyberModuluRucne();
  TakeBlocksAsRead();
  if (dbPage_->ParamVFOk) {
    EditAddressOffer().OfferDuplicate = db.Count() > 1;
    EditAddressOffer().BasicPageVisible = true;
    if (EditAddress(true, 0, 0, grids_.value(QStringLiteral("GridAdr")))) refillAfterAddressChange();
  }
  TStringGrid1 *addresses = grids_.value(QStringLiteral("GridAdr"));
  if (db.Count() == 1 && addresses && addresses->RowCount() >= 2) {
    const QString ia = addresses->Model()->Cell(3, 1).trimmed();
    if (!ia.isEmpty()) {
      dbPage_->SetShortcut(ia);
      dbPage_->SetName(ia);
      core::SetStationShortcut(1, ia);
      core::SetStationName(1, ia);
    }
  }
  NazevVF_->setCurrentWidget(dbPage_);
}

void TfParam::ShowRecordPosition() {
  network::TDBXML &db = recordDb();
  const int current = db.Count() > 0 && !db.Eof() ? db.StationIndex() + 1 : 0;
  gInfo_->setTitle(Tr("Index/total") + u' ' + QString::number(current) + u'/' + QString::number(db.Count()));
  gInfo_->setVisible(true);
  if (&db == &network::Dbf1 && network::Kestun && current > 0 && current <= network::Net().DbStationCount) {
    selectStation(current);
    if (auto *map = network::Kestun->Interaction()) map->RefreshStationIcons();
  }
}

void TfParam::SetEditStationCaption(const QString &name) {
  ShowEditStationTitle();
  eHlavniNazev_->setText(u' ' + name);
  // The "&Database" page repeats it above its fields.
  if (auto *header = dbPage_->findChild<QLineEdit *>(QStringLiteral("eHlavniNazev")))
    header->setText(u' ' + name);
}

namespace {
// The station row of the record shown, when it is one of the open network's.
int shownStationRow(network::TDBXML &db) {
  if (&db != &network::Dbf1 || db.Count() == 0 || db.Eof()) return 0;
  const int row = db.StationIndex() + 1;
  return row <= network::Net().DbStationCount ? row : 0;
}
}  // namespace

int TfParam::ListedStationRow() {
  return jeDbf_ && dbPage_->SledovatModifikaci ? shownStationRow(recordDb()) : 0;
}

void TfParam::eNazevChange() {
  if (!jeDbf_ || !dbPage_->SledovatModifikaci) return;
  const QString name = dbPage_->Name();
  if (const int row = shownStationRow(recordDb())) {
    core::SetStationName(row, name);
    selectStation(row);
  }
  SetEditStationCaption(name);
  BylaZmena = true;
}

TStringGrid1 *TfParam::shownAddressGrid(bool *stored) const {
  const bool dbf = pages_.Visible.value(QStringLiteral("tlacAdrDbf"));
  if (stored) *stored = dbf;
  return grids_.value(dbf ? QStringLiteral("GridAdrDbf") : QStringLiteral("GridAdr"));
}

void TfParam::eZkratkaChange() {
  if (!jeDbf_ || !dbPage_->SledovatModifikaci) return;
  // Only a station with an address in the active network shows its shortcut.
  bool inNetwork = false;
  if (TStringGrid1 *addresses = shownAddressGrid()) {
    const quint16 activeNa = network::Net().ActiveNa;
    for (int r = 1; r < addresses->RowCount() && !inNetwork; ++r) {
      QString na = addresses->Cells(0, r).trimmed().toUpper();
      if (na.endsWith(u'H')) na.chop(1);
      bool ok = false;
      inNetwork = na.toUInt(&ok, 16) == activeNa && ok;
    }
  }
  const QString shown = inNetwork ? dbPage_->Shortcut() : QStringLiteral("-------");
  if (const int row = shownStationRow(recordDb())) {
    core::SetStationShortcut(row, shown);
    selectStation(row);
    if (network::Kestun) network::Kestun->UpdateStationHint(row);
  }
  BylaZmena = true;
}

void TfParam::sNavigPrvniClick() {
  const TParFileReports reports;
  network::TDBXML &db = recordDb();
  if (db.Count() == 0) return;
  MoveToDbRecord(db, 1 - (db.StationIndex() + 1));
  ShowRecordPosition();
}

void TfParam::sNavigPosledniClick() {
  const TParFileReports reports;
  network::TDBXML &db = recordDb();
  if (db.Count() == 0) return;
  MoveToDbRecord(db, db.Count() - (db.StationIndex() + 1));
  ShowRecordPosition();
}

void TfParam::sNavigPredClick() {
  const TParFileReports reports;
  MoveToDbRecord(recordDb(), -1);
  ShowRecordPosition();
}

void TfParam::sNavigDalsiClick() {
  const TParFileReports reports;
  MoveToDbRecord(recordDb(), 1);
  ShowRecordPosition();
}

bool TfParam::storeShownRecord() {
  network::TDBXML &db = recordDb();
  if (db.Count() == 0 || db.Eof()) return true;
  EncodeAddrTable();
  QString error;
  if (SaveEditorToDb(db, true, &error)) return true;
  core::ShowError(error);
  return false;
}

void TfParam::addNewRecord(bool fromMenu) {
  const TParFileReports reports;
  network::TDBXML &db = recordDb();
  const bool changedBefore = BylaZmena;
  BylaZmena = true;
  const int current = db.Count() == 0 ? 0 : db.StationIndex() + 1;
  // The add from the menu saves the file at once; given up at its address,
  // the record goes again, and the backup keeps the file as it was before.
  if (fromMenu) db.HoldBackup(true);
  const auto released = qScopeGuard([&db, fromMenu] {
    if (fromMenu) db.HoldBackup(false);
  });
  const auto giveUp = [&](int added) {
    db.First();
    db.MoveBy(added - 1);
    db.Delete();
    db.Save();  // a failure is shown by the database
    BylaZmena = changedBefore;
    if (&db == &network::Dbf1) ReloadNetworkView(current);
    db.First();
    db.MoveBy(current - 1);
    ShowDbRecordInEditor(db, false, true, true);
    ShowRecordPosition();
  };
  if (db.Count() > 0 && !db.Eof()) {
    db.First();
    db.MoveBy(current - 1);
  }
  const TConfigBlockBytes before = BasicConfigBlock;
  if (!InsertNewStationRecord(this, db)) return;  // it told why; nothing was made
  if (!db.Post()) return;                         // shown by the database
  const int added = current + 1;
  if (&db == &network::Dbf1) {
    if (network::Kestun) {
      network::Kestun->RemoveSnPathLines();
      network::Kestun->ReleaseLinkLines();
    }
    ReloadNetworkView(added);
  }
  db.First();
  db.MoveBy(added - 1);
  // The station shown before stays the reference of the duplication.
  const TConfigBlockBytes refBasic = StationImage.ReadBasicBlock;
  const TConfigBlockBytes refExt = StationImage.ReadExtendedBlock;
  const TPortConfigBlocks refPorts = StationImage.ReadPortBlocks;
  Q_UNUSED(before);
  // The block configurations are loaded unless the last address dialog
  // left "Duplicate" ticked (from the menu; the editor's own button never).
  const bool duplicateBefore = EditAddressOffer().DuplicateTicked && dbPage_->ParamVFOk;
  ShowDbRecordInEditor(db, false, false, fromMenu && !duplicateBefore);
  StationImage.ReadBasicBlock = refBasic;
  StationImage.ReadExtendedBlock = refExt;
  StationImage.ReadPortBlocks = refPorts;
  ShowRecordPosition();
  EditAddressOffer().OfferDuplicate = db.Count() > 1;
  EditAddressOffer().BasicPageVisible = dbPage_->ParamVFOk;
  if (!dbPage_->ParamVFOk) {
    // Without a module description the address goes to the record's own
    // address rows.
    TParamGrid *addresses = pages_.Grid(QStringLiteral("GridAdrDbf"));
    const bool addressed = addresses && EditAddress(true, 0, 0, nullptr);
    if (!addressed && fromMenu) {
      giveUp(added);
      return;
    }
    if (addressed) {
      const TEditAddressOffer &a = EditAddressOffer();
      controls::StringGridModel *rows = addresses->Cells();
      if (rows->RowCount() < 2) rows->setRowCount(2);
      rows->setRow(1, {QStringLiteral("%1").arg(a.Na, 4, 16, QLatin1Char('0')).toUpper(),
                       QString::number(a.Ia), QString::number(a.Port)});
      QString error;
      if (!SaveEditorToDb(db, true, &error)) core::ShowError(error);
      dbPage_->TakeShownTexts();
      if (&db == &network::Dbf1) ReloadNetworkView(added);
    }
    return;
  }
  const bool addressed = EditAddress(true, 0, 0, grids_.value(QStringLiteral("GridAdr")));
  if (!addressed && fromMenu) {
    giveUp(added);
    return;
  }
  if (addressed) {
    if (EditAddressOffer().DuplicateTicked && dbPage_->ParamVFOk)
      ApplyDuplicateValues();
    else if (fromMenu)
      SetDefaultRelayTable();
    refillAfterAddressChange();
  }
  EncodeAddrTable();
  QString error;
  if (!SaveEditorToDb(db, true, &error)) core::ShowError(error);
  TakeBlocksAsRead();
  dbPage_->TakeShownTexts();
  if (&db == &network::Dbf1) ReloadNetworkView(added);
}

void TfParam::ApplyDuplicateValues() {
  const TFillRecords &rec = FillRecords();
  // The serial number names one station: the new one keeps its own.
  const auto isSerial = [](int i) { return i >= 9 && i <= 11; };
  for (int i = 1; i <= StationImage.BasicLength && i <= BasicConfigBlockSize; ++i)
    if (rec.BasicPosDuplic[size_t(i)] == 1 && !isSerial(i))
      BasicConfigBlock[size_t(i - 1)] = StationImage.ReadBasicBlock[size_t(i - 1)];
  for (int i = 1; i <= StationImage.ExtendedLength && i <= ExtendedConfigBlockSize; ++i)
    if (rec.ExtPosDuplic[size_t(i)] == 1)
      ExtendedConfigBlock[size_t(i - 1)] = StationImage.ReadExtendedBlock[size_t(i - 1)];
  for (int p = 1; p <= PortConfigBlockCount; ++p)
    for (int j = 1; j <= PortConfigBlockSize; ++j)
      if (rec.PortPosDuplic[size_t(p)][size_t(j)] == 1)
        PortConfigBlocks[size_t(p - 1)][size_t(j - 1)] =
            StationImage.ReadPortBlocks[size_t(p - 1)][size_t(j - 1)];
  SetMissingParams(missingBasic_, {});
  FillAllPages(false);
}

void TfParam::sNavigPlusClick() {
  if (!storeShownRecord()) return;
  addNewRecord(false);
}

void TfParam::AddStationInEditor() { addNewRecord(true); }

void TfParam::sNavigSmazClick() {
  const TParFileReports reports;
  network::TDBXML &db = recordDb();
  if (db.Count() == 0 || db.Eof()) return;
  const QString name = dbPage_->Name(), shortcut = dbPage_->Shortcut();
  if (!core::AskYesNo(Tr("Delete station?") + u' ' + name + QStringLiteral(" (") + shortcut +
                      QStringLiteral(")?")))
    return;
  const quint32 sn = quint32(db.GetPol("VF", "ADRUNI").trimmed().toUInt());
  const int current = db.StationIndex() + 1;
  db.Delete();
  db.Save();  // a failure is shown by the database
  BylaZmena = true;
  auto &s = core::Settings;
  for (int i = 0; sn != 0 && i < s.PocUniCesta && i < int(s.UniCesta.size()); ++i)
    if (quint32(s.UniCesta[size_t(i)]) == sn) s.PocUniCesta = 0;
  const int count = db.Count();
  const int shown = qMin(current, count);
  if (&db == &network::Dbf1) {
    if (network::Kestun) network::Kestun->ReleaseLinkLines();
    ReloadNetworkView(shown);
  }
  if (count > 0) {
    db.First();
    db.MoveBy(shown - 1);
    ShowDbRecordInEditor(db, false, true, true);
  } else {
    setWindowTitle(Tr("Edit - database is empty"));
    eHlavniNazev_->clear();
  }
  ShowRecordPosition();
}

void TfParam::SearchRecord() {
  const TParFileReports reports;
  const int found = network::SearchStation();
  network::TDBXML &db = recordDb();
  if (found <= 0 || found > db.Count()) return;
  if (!storeShownRecord()) return;
  BylaZmena = true;
  db.First();
  db.MoveBy(found - 1);
  ShowDbRecordInEditor(db, false, true, true);
  ShowRecordPosition();
}

// --- the module type

void TfParam::butModulClick() {
  const TParFileReports reports;
  ShowAllModules = true;
  VyberModuluRucne();
}

void TfParam::VyberModuluRucne() {
  const TParFileReports reports;
  network::TDBXML &db = recordDb();
  if (db.Count() == 0 || db.Eof()) return;
  if (!dbPage_->ParamVFOk) {
    // No module type yet: the chosen one makes the record editable.
    const int chosen = ChooseModuleType(0, RecordShortcut(db));
    if (!ModuleChosen || chosen < 1 || chosen > ModuleCount) return;
    // Without the type's description the record stays without a type.
    if (!TypeParFileAtHand(chosen)) return;
    const quint8 id = ModuleTable[size_t(chosen - 1)].idmod.PoleId[0];
    // So does a record without parameters whose type's defaults cannot all
    // be had: it would be stored with some of them.
    if (db.GetPol("VF", "DELKA").trimmed().isEmpty()) {
      const TImageSnapshot shown = TakeImageSnapshot();
      moduleByte() = id;
      const bool whole = fillModuleDefaults() == TDefaults::Filled;
      RestoreImageSnapshot(shown);
      if (!whole) return;
    }
    db.Edit();
    db.SetPol("VF", "MODUL", QString::number(ModuleTable[size_t(chosen - 1)].idmod.PoleId[0]));
    // The address rows typed so far are the record's addresses.
    SaveEditorToDb(db, false, nullptr);
    moduleByte() = ModuleTable[size_t(chosen - 1)].idmod.PoleId[0];
    QStringList missing;
    LoadImageFromDb(db, true, &missing);
    if (db.GetPol("VF", "DELKA").trimmed().isEmpty()) {
      // A record that held no parameters takes the module's defaults.
      const std::array<quint16, MaxAddrEntries + 1> na = StationImage.AddrNa, ia = StationImage.AddrIa;
      const auto route = StationImage.AddrRoute;
      const quint8 count = StationImage.AddrCount;
      fillModuleDefaults();
      StationImage.AddrNa = na;
      StationImage.AddrIa = ia;
      StationImage.AddrRoute = route;
      StationImage.AddrCount = count;
      WriteAddrTableFromDb(db, false);
      DecodeAddrTable();
    }
    dbPage_->ParamVFOk = true;
    pages_.Visible[QStringLiteral("tlacAdrDbf")] = false;
    pages_.Visible[QStringLiteral("tlacAdresy")] = true;
    FillAllPages(false);
    QString error;
    EncodeAddrTable();
    // The record had no parameters of this type: all of them are stored,
    // also those that only took their defaults.
    DbStoreState().ImageFromRecord = false;
    if (!SaveEditorToDb(db, true, &error)) core::ShowError(error);
    dbPage_->OwnEcDbf.Clear();
    CurrentExtConfigView().WriteModulePortsToDbxml(dbPage_->OwnEcDbf, false, true);
    BylaZmena = true;
    updateModuleButton();
    NazevVFChange();
    return;
  }
  const int cur = FindModuleIndex(moduleByte());
  const int chosen = ChooseModuleType(cur, RecordShortcut(db));
  if (ModuleChosen && chosen >= 1 && chosen <= ModuleCount && chosen != cur && TypeParFileAtHand(chosen) &&
      (core::Settings.ParObec.kVynechatDotazModul ||
       core::AskYesNo(Tr("Are you sure to change module type? All incompatible parameters will be set to "
                         "initiate values.")))) {
    changeModuleType(cur, chosen);
  }
  updateModuleButton();
  NazevVFChange();
}

void TfParam::changeModuleType(int cur, int chosen) {
  const bool quiet = core::Settings.ParObec.kVynechatDotazModul;
  const int oldPorts = modulePortCount(cur), newPorts = modulePortCount(chosen);
  if (newPorts < oldPorts)
    core::ShowInfo(Tr("This operation cause port reduction") + u'\n' + Tr("Previously :") +
                   QString::number(oldPorts) + u'\n' + Tr("Now         :") + QString::number(newPorts));
  // The addresses survive the conversion.
  const auto na = StationImage.AddrNa, ia = StationImage.AddrIa;
  auto route = StationImage.AddrRoute;
  const quint8 count = StationImage.AddrCount;
  const TModuleEntry &newEntry = ModuleTable[size_t(chosen - 1)];
  const quint8 newId = newEntry.idmod.PoleId[0];
  // The route bits are those of the format the addresses were read in: a
  // bit beyond it is no part of the port number, also under a wider one.
  TAddrFormat oldFormat;
  const bool oldFormatKnown = GetAddrFormat(moduleByte(), oldFormat);
  // The ports' protocols as the old layout holds them.
  std::array<quint16, PortConfigBlockCount + 1> oldIds{};
  oldIds.fill(0xFFFF);
  for (int j = 1; j <= oldPorts && j <= PortConfigBlockCount; ++j) oldIds[size_t(j)] = GetPortProtocolId(j);
  // Values the new module can take over keep theirs; the others, and all
  // of an incompatible module, take the new module's initial values.
  ApplyModuleCompatibility(cur, chosen);
  moduleByte() = newId;
  CurrentModuleIndex = chosen;
  ReinitIncompatibleParams(true);
  // Each port keeps a protocol the new module offers on it.
  const int com = newEntry.com;
  for (int j = 1; j <= newPorts && j <= PortConfigBlockCount; ++j) {
    bool extended = false;
    const int pos = GetPortProtocolPos(j, extended);
    if (pos <= 0 || pos >= BasicConfigBlockSize) continue;
    const quint16 id = j <= oldPorts ? oldIds[size_t(j)] : GetPortProtocolId(j);
    bool allowed = id == 0xFFFF;
    QList<TProtocolChoice> offered;
    if (!allowed && SuitableProtocols(j, offered))
      for (const TProtocolChoice &c : std::as_const(offered)) allowed = allowed || c.Id == id;
    quint8 *block = extended ? ExtendedConfigBlock.data() : BasicConfigBlock.data();
    if (allowed) {
      block[pos - 1] = quint8(id >> 8);
      block[pos] = quint8(id);
      continue;
    }
    if (!quiet) {
      const QString name = ProtocolName(id);
      core::ShowInfo(name.isEmpty()
                         ? Tr("Error:at port ") + QString::number(j) + Tr(" is unknown protocol.")
                         : Tr("Protocol") + u' ' + name + u' ' + Tr("on port") + u' ' + QString::number(j) +
                               u' ' + Tr("not supported by selected module."));
    }
    const quint16 replacement = j > com ? 0xFFFF : 0x0009;
    block[pos - 1] = quint8(replacement >> 8);
    block[pos] = quint8(replacement);
    int len = 0;
    if (j > com) continue;
    if (FillPortProtocolDefaults(j, len, true)) {
      StationImage.PortLength[size_t(j)] = quint16(len);
    } else {
      // The old bytes under the new id would be neither protocol.
      block[pos - 1] = quint8(id >> 8);
      block[pos] = quint8(id);
    }
  }
  if (oldFormatKnown)
    for (int i = 1; i <= count && i <= MaxAddrEntries; ++i)
      route[size_t(i)] = quint8(route[size_t(i)] & (oldFormat.RouteMask | 0xF0));
  StationImage.AddrNa = na;
  StationImage.AddrIa = ia;
  StationImage.AddrRoute = route;
  StationImage.AddrCount = quint8(qMin<int>(count, ModuleAddrCount()));
  EncodeAddrTable();
  SetMissingParams(missingBasic_, {});
  FillAllPages(false);
  QString error;
  if (!SaveEditorToDb(recordDb(), true, &error)) core::ShowError(error);
  dbPage_->OwnEcDbf.Clear();
  CurrentExtConfigView().WriteModulePortsToDbxml(dbPage_->OwnEcDbf, false, true);
  BylaZmena = true;
}

void TfParam::updateModuleButton() {
  const int entry = FindModuleEntry(moduleByte());
  dbPage_->ModuleButton()->setText(Tr("Modul ") + (dbPage_->ParamVFOk && entry > 0
                                                       ? ModuleTable[size_t(entry - 1)].modname
                                                       : QStringLiteral("???")));
}

// --- closing

QString StripBlanks(const QString &text) {
  QString out = text;
  out.remove(u' ');
  return out;
}

bool TfParam::HasUnsavedChanges() {
  // "&Init" and the imports take their blocks as the reference copies, and
  // block configurations have none: changes all the same.
  if (moduleByte() != 0 && (changedPastCopies_ || blockEdited_)) return true;
  // A switched feature waits in its map until a save puts it into the block.
  if (StationImage.FeatureLength != 0 &&
      FillRecords().EnabledFeatureMap != FillRecords().EnabledFeatureMapRead)
    return true;
  const int entry = FindModuleEntry(moduleByte());
  if (moduleByte() != 0 && entry >= 1 && entry <= 64) {
    if (BasicConfigBlock != StationImage.ReadBasicBlock) return true;
    if (ExtendedConfigBlock != StationImage.ReadExtendedBlock) return true;
    // Every port the module has, the Ethernet ones too.
    const TModuleEntry &m = ModuleTable[size_t(entry - 1)];
    for (int p = 1; p <= m.com + m.eth && p <= PortConfigBlockCount; ++p)
      if (PortConfigBlocks[size_t(p - 1)] != StationImage.ReadPortBlocks[size_t(p - 1)]) return true;
  }
  if (!jeDbf_) return false;
  // A record without a module keeps its page fields and its address rows:
  // they are compared whatever the module.
  // Compared with the record itself: an activation of the window takes the
  // shown texts as the old ones again, which must not hide an edit.
  if (dbPage_->FieldsChanged() || dbPage_->DiffersFromRecord(recordDb())) return true;
  if (!dbPage_->ParamVFOk && DbAddressRows() != dbPage_->ShownAddressRows) return true;
  return ZmenaSmerTab;
}

bool TfParam::FormCloseQuery() {
  const TParFileReports reports;
  if (BylaEditace) {
    BylaEditace = false;
    return false;
  }
  if (core::ServiceRecordMode) return true;
  // Leaving while a save waits gives that save up: nothing is asked and
  // nothing is written again.
  if (saving_) return true;
  if (jeDbf_) {
    if (recordDb().Count() == 0 || recordDb().Eof() || !HasUnsavedChanges()) return true;
    core::MessageRequest ask;
    ask.kind = core::MsgKind::Question;
    ask.text = Tr("Save changes?");
    ask.buttons = core::mbYes | core::mbNo | core::mbCancel;
    ask.defaultButton = core::mbYes;
    const int answer = core::MessageBox(ask);
    if (answer == core::mbCancel) return false;
    if (answer == core::mbYes) {
      AkceUlozit();
      // A position the store refused stays shown to be put right.
      if (!recordCoordinatesInRange(recordDb(), nullptr)) return false;
    }
    return true;
  }
  const quint16 matched = DbStoreState().MatchedDbStation;
  int result = 0;
  // Nothing goes to the station or the record without an explicit Yes.
  const auto ask = [](const QString &text) {
    core::MessageRequest r;
    r.kind = core::MsgKind::Question;
    r.text = text;
    r.buttons = core::mbYes | core::mbNo;
    r.defaultButton = core::mbNo;
    return core::MessageBox(r) == core::mbYes;
  };
  // A changed configuration is offered for saving instead of the repair.
  if (HasUnsavedChanges()) {
    if (ask(Tr("Save changes?"))) SaveToStation(matched, result);
  } else if (matched != 0 && (DbStoreState().DifferencesFound || DbStoreState().RoutingDifferencesFound) &&
             ask(Tr("Missing or invalid configuration in database.") + QStringLiteral("\n\r") +
                 Tr("Start of update?"))) {
    network::TDBXML &db = network::Dbf1;
    if (!db.Active()) db.SetActive(true);
    if (matched <= db.Count()) {
      db.First();
      db.MoveBy(matched - 1);
      db.Edit();
      QString error;
      if (!SaveImageToDb(true, db, ecDbf(), &error))
        core::ShowError(error);
      else
        RefreshMapAfterClose = true;
    }
  }
  return true;
}

void TfParam::mouseDoubleClickEvent(QMouseEvent *event) {
  QDialog::mouseDoubleClickEvent(event);
  if (!qlink::fMonCom) return;
  if (auto *traffic = qlink::fMonCom->findChild<controls::TComDisplay *>(QStringLiteral("ComMon")))
    traffic->Clear();
}

void TfParam::done(int r) {
  // Closed while an editor waits for its station: the Enter that opened the
  // editor is no reason to stay, and the wait ends with the window.
  if (editing_) BylaEditace = false;
  if (!FormCloseQuery()) return;
  if (editing_) core::WaitAborted = true;
  QDialog::done(r);
}

// --- status panels

// The syntax-error list is saved and ended when the window is destroyed.
TfParam::~TfParam() = default;

void TfParam::SetMissingParams(const QStringList &basic, const QStringList &ports) {
  missingBasic_ = basic;
  missingPorts_ = ports;
  updateStatusPanels();
}

void TfParam::AddMissingParams(const QStringList &missing) {
  QStringList basic, ports;
  MissingParamLines(missing, basic, ports);
  SetMissingParams(missingBasic_ + basic, missingPorts_ + ports);
}

void TfParam::updateStatusPanels() {
  const qsizetype n = missingBasic_.size() + missingPorts_.size();
  StatusBar1_->setText(n <= 0 ? QString()
                              : Tr("Number of missing and added parameters : ") + QString::number(n));
  // An emptied list leaves the last count shown.
  if (ParSyntaxErrors && !ParSyntaxErrors->isEmpty())
    StatusBar2_->setText(Tr("Syntax error(s):") + QString::number(ParSyntaxErrors->size()));
  QStringList third;
  if (!naText_.isEmpty()) third << naText_;
  const TFillRecords &rec = FillRecords();
  if (!rec.UnsupportedParamList.isEmpty())
    third << Tr("Not supported in FW: ") +
                 QString::number(rec.UnsupportedParamList.size() + rec.UnsupportedPortParamList.size());
  if (!pages_.StatusHint.isEmpty()) third << pages_.StatusHint;
  StatusBar3_->setText(third.join(QStringLiteral("   ")));
}

void TfParam::StatusBarClick() {
  const TParFileReports reports;
  if (!missingBasic_.isEmpty() || !missingPorts_.isEmpty()) ShowMissingParams(missingBasic_, missingPorts_);
}

void TfParam::StatusBarPanels1Click() {
  if (!ParSyntaxErrors) return;
  const QString folder = core::ProgramFolderWithSlash();
  if (SaveParSyntaxErrors(folder))
    core::ViewTextFile(folder + QStringLiteral("SyntaxErr.txt"), Tr("Syntax error list"));
}

bool TfParam::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == StatusBar1_) StatusBarClick();
    if (watched == StatusBar2_) StatusBarPanels1Click();
  }
  if (watched == cVyberPar_) {
    if (event->type() == QEvent::Enter) OpustenoCombocVyberPar = false;
    if (event->type() == QEvent::Leave) OpustenoCombocVyberPar = true;
    // The wheel turned elsewhere never changes the parameter level.
    if (event->type() == QEvent::Wheel && OpustenoCombocVyberPar && !cVyberPar_->view()->isVisible()) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    auto *grid = qobject_cast<TStringGrid1 *>(watched);
    if (grid && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      const QString name = grid->objectName();
      if (name == u"GridAdr") {
        if (!core::ServiceRecordMode) Button31Click();
      } else if (name == u"GridAdrDbf") {
        // Enter opens the current cell's edit; the edit takes its own Enter.
        if (grid->Editing() && !grid->CellEditOpen()) grid->edit(grid->currentIndex());
      } else {
        // Enter edits the value; the window stays open for the next one.
        BylaEditace = true;
        GridVFDblClick(grid);
        BylaEditace = false;
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// --- "&Init"

void TfParam::Button24Click() {
  if (waiting()) return;
  const TParFileReports reports;
  const quint8 section = ParamSection;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  if (!core::AskYesNo(Tr("Are you sure to initiate parameters?"))) return;
  const std::array<quint8, 3> serial = {BasicConfigBlock[8], BasicConfigBlock[9], BasicConfigBlock[10]};
  int lenVf = 0, lenEx = 0;
  const quint8 module = moduleByte();
  // Without the type's description the pages cannot be shown again: the
  // record and the pages stay as they were.
  if (!ModuleParFileAtHand(&pages_)) return;
  // A port whose initial protocol's description cannot be had keeps its
  // protocol, its block and its extended configuration.
  const auto protocolBytes = [](int n) -> quint8 * {
    bool extended = false;
    const int pos = GetPortProtocolPos(n, extended);
    if (pos < 1 || pos + 1 > BasicConfigBlockSize) return nullptr;
    return (extended ? ExtendedConfigBlock : BasicConfigBlock).data() + pos - 1;
  };
  std::array<std::array<quint8, 2>, PortConfigBlockCount + 1> heldIds{};
  for (int n = 1; n <= PortConfigBlockCount && n <= com + eth; ++n)
    if (const quint8 *b = protocolBytes(n)) heldIds[size_t(n)] = {b[0], b[1]};
  if (!FillBlockDefaults(bufModem, lenVf, true)) return;
  FillBlockDefaults(bufE, lenEx, true);
  moduleByte() = module;
  std::array<int, PortConfigBlockCount + 1> lengths{};
  std::array<bool, PortConfigBlockCount + 1> kept{};
  for (int n = 1; n <= PortConfigBlockCount && n <= com + eth; ++n) {
    const auto held = PortConfigBlocks[size_t(n - 1)];
    PortConfigBlocks[size_t(n - 1)].fill(0);
    if (FillPortProtocolDefaults(n, lengths[size_t(n)], true)) continue;
    kept[size_t(n)] = true;
    PortConfigBlocks[size_t(n - 1)] = held;
    lengths[size_t(n)] = StationImage.PortLength[size_t(n)];
    if (quint8 *b = protocolBytes(n)) std::copy(heldIds[size_t(n)].cbegin(), heldIds[size_t(n)].cend(), b);
  }
  for (int i = 0; i < 3; ++i) BasicConfigBlock[size_t(8 + i)] = serial[size_t(i)];
  DecodeAddrTable();
  // A station's firmware takes no more of these blocks than it returned:
  // the lengths read stay, so what lies beyond them stays marked.
  if (jeDbf_) {
    StationImage.BasicLength = quint16(lenVf);
    StationImage.ExtendedLength = quint16(lenEx);
  }
  for (int n = 1; n <= com && n <= PortConfigBlockCount; ++n)
    StationImage.PortLength[size_t(n)] = quint16(lengths[size_t(n)]);
  FillAllPages(false);
  ParamSection = section;
  // Every port parameter has its initial value now: none is missing.
  SetMissingParams(missingBasic_, {});
  if (jeDbf_ && com + eth > 0) {
    network::TDBXML &db = recordDb();
    db.Edit();
    for (int n = 1; n <= com + eth && n <= PortConfigBlockCount; ++n) {
      if (kept[size_t(n)]) continue;
      const QByteArray sec = "P" + QByteArray::number(n);
      if (network::TDBXML *ec = ecDbf()) ec->SetPol(sec, "EXTCONF", QString());
      if (!db.Eof()) {
        db.SetPol(sec, "EXTCONF", QString());
        db.AddPolHexSum(sec, "EXTCONF");
      }
    }
  }
  TakeBlocksAsRead();
  BylaZmena = true;
  changedPastCopies_ = true;
}

// --- Ethernet protocols

void TfParam::butProtEthPridatClick() {
  if (waiting()) return;  // the image stays as the write in progress sends it
  const TParFileReports reports;
  ParamSection = 10;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  for (int n = com + 1; n <= com + eth && n <= PortConfigBlockCount; ++n) {
    if (StationImage.PortLength[size_t(n)] != 0 && GetPortProtocolId(n) != 0xFFFF) continue;
    const quint16 before = GetPortProtocolId(n);
    SelectPortProtocol(n, true, &pages_, !jeDbf_);
    if (GetPortProtocolId(n) != before) {
      BylaZmena = true;
      resetEcProtocol(n);
      FillEthPortPage(pages_, n);
      pages_.Visible[QStringLiteral("tlacEth%1").arg(n - com)] = true;
    }
    UpdateProtocolHelpButton();
    FillAddressPage(pages_);
    applyPages();
    return;
  }
  // Every Ethernet port has its protocol (or the type has none): the press
  // must not pass for lost.
  core::ShowInfo(Tr("No free Ethernet port."));
}

void TfParam::butEthOdebratClick() {
  if (waiting()) return;  // the image stays as the write in progress sends it
  const TParFileReports reports;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  const int n = shownEthPort();
  if (n <= com || n > com + eth || n > PortConfigBlockCount) return;
  StationImage.PortLength[size_t(n)] = 0;
  bool extended = false;
  const int pos = GetPortProtocolPos(n, extended);
  if (pos > 0) {
    quint8 *block = extended ? ExtendedConfigBlock.data() : BasicConfigBlock.data();
    block[pos - 1] = 0xFF;
    block[pos] = 0xFF;
  }
  RemoveAddressesOfPort(n);
  resetEcProtocol(n);
  FillEthPortPage(pages_, n);
  BylaZmena = true;
  FillAddressPage(pages_);
  applyPages();
}

}  // namespace params
