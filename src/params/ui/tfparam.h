#pragma once
// The station parameter editor "Configuration": the station's
// configuration on pages of parameter grids, each value edited through its
// small dialog and stored into the station image.

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "params/dbstore.h"
#include "params/paramwindowfill.h"
#include "params/stanconfdata.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class QPushButton;
class QTabWidget;
class QWidget;

namespace network {
class TDBXML;
}

namespace params {

class TStringGrid1;
class TDbPage;

class TfParam : public QDialog {
 public:
  explicit TfParam(QWidget *parent = nullptr);
  ~TfParam() override;

  // Fills every page from the station image (StoreAsRead after a read).
  void FillAllPages(bool storeAsRead);
  // Database mode shows the "&Database" page and hides "&Date/Time".
  void NastaveniOvlPrvku(bool jeDbf);
  // What the "&Database" page shows of the record.
  void ShowDatabaseRecord(const QString &text, const QString &details = QString());
  // The second address page with the addresses stored in the record.
  void ShowDatabaseAddresses(network::TDBXML &db);
  // NA, IA and port of the database address grid's rows 1..20, each with the
  // record's entry it shows; an edit still open in a cell is taken first.
  QList<TDbAddressRow> DbAddressRows();

  TParamPages &Pages() { return pages_; }
  TStringGrid1 *GridByName(const QString &name) const { return grids_.value(name); }

  // Edits the description of the current row of the grid; true when the
  // value changed.
  bool GridVFDblClick(TStringGrid1 *grid);
  bool OpenParamEditor(const TEditPar &par, int fileIdx);
  // Special rows; for a block configuration its editor opens (the answer
  // stays False: the grids show no value of it).
  bool EditSpecialParam(const TEditPar &par, int fileIdx);

  // "&Save": into the database record in database mode, else into the
  // station (and its matched record).
  void AkceUlozit();
  bool SaveToStation(quint16 stationNo, int &result);
  // "Di&ff.": the differences from the matched record in the list window.
  void butAdrRozdilClick();
  void NastavTlacRozdilu(bool rozdil);
  // The record a database-mode save goes to (its current record).
  void SetDatabase(network::TDBXML *db) { db_ = db; }

  // The "&Database" page and the record it shows (dbpage.cpp).
  TDbPage *DbPage() const;
  void ShowEditStationTitle();
  void ShowDbRecordInEditor(network::TDBXML &db, bool showDiffs, bool keepLoaded, bool loadBc);
  // The record fields and the image (or, without a module, the database
  // address rows) into the current record; saved when PostIt. The caller
  // shows Error of a failure, a failed save too.
  bool SaveEditorToDb(network::TDBXML &db, bool postIt, QString *error);
  // Previous (-1) or next (+1) record, with wrap-around.
  void MoveToDbRecord(network::TDBXML &db, int step);

  // The address buttons of the addresses page (addressbuttons.cpp).
  void Button31Click();
  void Button32Click();
  void butSmazAdresuClick();
  void RemoveAddressesOfPort(int port);
  // The one-record database of the station's extended configurations.
  // nullptr: the editor's own (dbpage.cpp).
  void SetEcDbf(network::TDBXML *db);
  // The extended configuration database in use; nullptr while it is empty.
  network::TDBXML *ecDbf() const;
  // The extended configurations read with the station (or handed over with
  // a stored configuration); nullptr when they were not read.
  network::TDBXML *readEcDbf() const;
  // Station mode: the caption, the header " name (shortcut)" of the
  // network's station Station (or " " + Otherwise where it is 0) and the
  // position of the matched record in gInfo ("---" when none).
  void ShowStationHeader(int station, const QString &otherwise = {});
  // A station whose module the table lacks: the type is asked naming the
  // network's station Station by its shortcut (or Otherwise where it is 0).
  void AskTypeFor(int station, const QString &otherwise = {});
  // The matched record's comparison decides the differences button.
  void CompareWithMatchedRecord();

  // Station mode: the station clock from the read blocks, then running on
  // the "&Date/Time" page one second at a time.
  void StartStationClock();
  void StopStationClock();
  void Timer1Timer();
  // Station mode: the firmware the parameters and protocols need is checked
  // when the window shows, still a part of the opening action.
  void CheckFirmwareWhenShown(std::shared_ptr<const TParFileReports> opening = {});

  // --- database records, module type, closing, initialisation, print-out
  // (stationrecords.cpp, printout.cpp)
  void sNavigPrvniClick();
  void sNavigPredClick();
  void sNavigDalsiClick();
  void sNavigPosledniClick();
  // A new record after the shown one, with the module's defaults, then its
  // address; "Duplicate" copies the marked parameters of the station shown
  // before.
  void sNavigPlusClick();
  void sNavigSmazClick();
  void SearchRecord();
  // Run once when the main window's "Add a database item" opened the editor.
  void AddStationInEditor();
  void ShowRecordPosition();
  // The caption "Edit station" and the header " " + Name.
  void SetEditStationCaption(const QString &name);
  // A name or shortcut typed on the "&Database" page goes at once to the
  // station list and the map.
  void eNazevChange();
  void eZkratkaChange();
  // The main window's row of the record shown in database mode; 0 in
  // station mode and for a record of another database.
  int ListedStationRow();
  void ApplyDuplicateValues();
  // Database mode set up after the record was shown: the record buttons,
  // the module button and, for a record just added, its module type and
  // address.
  void OpenedOnRecord(bool newStation);
  void butModulClick();
  void VyberModuluRucne();
  bool HasUnsavedChanges();
  // False keeps the window open.
  bool FormCloseQuery();
  void done(int r) override;
  // A double click on the form clears the terminal's traffic display.
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  // "&Init": every parameter back to its initial value, the serial number kept.
  void Button24Click();
  void butProtEthPridatClick();
  void butEthOdebratClick();
  // "text": the configuration shown as a text file.
  void butSouborClick();
  QByteArray BuildPrintOut();
  // The parameters the record lacks or has in excess, counted in the first
  // status panel and listed by a click on it.
  void SetMissingParams(const QStringList &basic, const QStringList &ports);
  // Parameters an imported file lacked ("VF:NAME", "P2:NAME"), added to them.
  void AddMissingParams(const QStringList &missing);
  void StatusBarClick();
  void StatusBarPanels1Click();
  void PrintStationBlock(QByteArray &out);
  void PrintAddressBlock(QByteArray &out);
  // The grid of the addresses shown: a record whose parameters cannot be
  // loaded has them on the stored-address page (Stored true), the other
  // grid then still holding the record before's.
  TStringGrid1 *shownAddressGrid(bool *stored = nullptr) const;

  bool BylaZmena = false;  // the configuration changed
  bool BylaEditace = false;
  // The mouse is not over the parameter level choice.
  bool OpustenoCombocVyberPar = true;
  bool ZmenaSmerTab = false;  // routing tables changed
  // A save rewrote the network file: the main window reloads it once the
  // editor is closed.
  bool RefreshMapAfterClose = false;

 private:
  void addAddressButtons(QWidget *page);
  void refillAfterAddressChange();
  // FillAllPages after a change made on a page: the user stays on that page
  // (and on its Ethernet port page) when it is still shown.
  void refillKeepingPage();
  // The addresses of the extended configuration database follow the image.
  void UpdateExtConfigAddresses();
  TStringGrid1 *addGridPage(QTabWidget *tabs, const QString &sheet, const QString &caption,
                            const QString &grid);
  void applyPages();
  void refillForGrid(TStringGrid1 *grid);
  void selectSection(TStringGrid1 *grid);
  TStringGrid1 *currentGrid() const;
  // "Move": the imported values marked on the current page into the image.
  void butPresunImportClick();
  void updateImportButton();
  void NazevVFChange();
  // The help button shows the protocol of the port page shown when that
  // protocol has a help topic.
  void UpdateProtocolHelpButton();
  void butParHelpClick();
  void butRetrTabClick();
  // After the channel spacing or the frequency changed: a frequency off the
  // spacing's grid is asked about and, on No, put onto the grid.
  void CheckFrequencyGrid(int fileIdx);
  void cVyberParChange();
  // --- configuration files of the pages
  void addFileButtons();
  QString askFile(bool save, const QString &filter, const QString &defaultSuffix);
  void butExportVFClick();
  void butImportVFClick();
  void butNacistImportVFClick();
  void ExportPortConfig(int port);
  void ImportPortConfig(int port);
  void LoadPortSelectiveImport(int port);
  void butExportCioClick();
  void butImportCioClick();
  void Button25Click();
  void Button26Click();
  void butVybratSelImpClick();
  // The port of the page shown (Ethernet: its shown sub-page); 0 none.
  int shownPort() const;
  int shownEthPort() const;
  void resetEcProtocol(int port);
  void refillAfterImport(bool basic, int port);

  // The first NA of the address page, when it is another network's, becomes
  // the active one.
  void TakeOverNetworkAddress();
  void SetProgress(int percent);
  void addRecordButtons();
  void showRecordButtons(bool shown);
  network::TDBXML &recordDb();
  bool storeShownRecord();
  // False with the message in Error and the focus on the field when the
  // shown record's position is off the globe.
  bool recordCoordinatesInRange(network::TDBXML &db, QString *error);
  // A new record after the shown one, its address asked with "Duplicate"
  // offered. From the main window's menu, an address taken without
  // duplication starts from the default relay table.
  void addNewRecord(bool fromMenu);
  void changeModuleType(int cur, int chosen);
  void updateModuleButton();
  // A change the reference copies no longer show: "&Init" and the imports
  // take the blocks they made as the copies the grids mark changes against.
  bool changedPastCopies_ = false;
  // A block configuration changed in its own window since the last load or save.
  bool blockEdited_ = false;
  // Everything an import may change: blocks, their lengths, block configurations.
  QByteArray importedState() const;
  bool saving_ = false;   // a save is waiting for its station
  bool editing_ = false;  // a value's editor is open (it may wait for its station)
  // A click that would change or write the configuration waits its turn:
  // nothing starts while a save or a value's editor waits for the station.
  bool waiting() const { return saving_ || editing_; }
  void updateStatusPanels();
  bool eventFilter(QObject *watched, QEvent *event) override;
  QStringList missingBasic_, missingPorts_;
  QString naText_;

  QTabWidget *NazevVF_;
  QTabWidget *PanelyEthPorty_ = nullptr;
  QLabel *lDatabase_ = nullptr;
  QLabel *lDatabaseDetails_ = nullptr;
  QComboBox *cVyberPar_;
  QPushButton *butParHelp_;
  QPushButton *butRetrTab_;
  QPushButton *butPresunImport_;
  QPushButton *butAdrRozdil_;
  QPushButton *tlDoDBF_;
  QPushButton *butZavrit_;
  QLabel *StatusBar1_;
  QLabel *StatusBar2_;
  QLabel *StatusBar3_;
  TDbPage *dbPage_ = nullptr;
  QGroupBox *gInfo_;
  QLineEdit *eHlavniNazev_;
  QProgressBar *ProgressBar1_;
  QTimer *Timer1_;
  QElapsedTimer LadeniCasuOld_;
  quint32 PocSec_ = 1;
  bool jeDbf_ = false;
  network::TDBXML *db_ = nullptr;
  QHash<QString, TStringGrid1 *> grids_;
  QHash<QString, QWidget *> sheets_;
  TParamPages pages_;
};

// The routing subsystem's reload of the image's routing tables, run before
// a configuration goes to the station; installed at start-up.
void SetReloadRoutingTables(std::function<void()> reload);
bool ReloadRoutingTablesInstalled();

// The block configuration editors of the extended configuration windows,
// installed at start-up. EditUniBcBlock edits the block in place and
// answers whether the user confirmed; EditOpenVpnBlock answers the new
// block, none after Cancel.
struct TBcEditors {
  std::function<bool(int mpfIx, TStanConfData &block)> EditUniBcBlock;
  std::function<std::optional<TStanConfData>(const TStanConfData &block)> EditOpenVpnBlock;
};
void SetBcEditors(TBcEditors editors);
const TBcEditors &CurrentBcEditors();

// The extended configuration side of the editor's one-record database,
// installed at start-up: the window of a port, and keeping the database in
// line after a port's protocol or the addresses changed.
struct TExtConfigHooks {
  std::function<void(int port, network::TDBXML &db)> OpenExtConfig;
  // The same read without the window: the port's configuration into db.
  std::function<void(int port, network::TDBXML &db)> FetchExtConfig;
  std::function<void(network::TDBXML &db, int port)> ResetExtConfigProtocol;
  std::function<void(network::TDBXML &db)> UpdateExtConfigAddresses;
};
void SetExtConfigHooks(TExtConfigHooks hooks);
const TExtConfigHooks &CurrentExtConfigHooks();

// Reopens the network in the main window and redraws the map, with
// Station (from 1, 0 none) as the current station. Nothing without it.
void RefreshMainWindowNetwork(int station);

// Function 1: reads the target station (qlink::State().TargetIa), matches
// it with its record of the open network and opens the editor on it;
// nothing opens when the station does not answer or the user quits the
// serial-number question.
void OpenParamsFromStation();
// The service records' stored configuration, which the caller has put into
// the station image and the raw blocks, in the editor: compared with its
// record of the open network, but with nothing that writes to a station or
// the database. ConfDb, when given, is the one-record database of its
// extended configurations and keeps what the editor put into it. Stored:
// the configuration is a record's, of the network's station with its
// serial number (or of none); otherwise it was just read from the main
// window's station.
void OpenParamsFromServiceRecord(network::TDBXML *confDb, bool stored);
// Opens the editor on the current record of the database; a new station
// (a record just added) is first given its module type and address.
bool OpenParamsFromDatabase(network::TDBXML &db, QWidget *parent = nullptr, bool newStation = false);

// The main window's "Add a database item": the editor appends a record when
// it is shown.
extern bool AddRecordOnActivate;
// The network reopened and the map redrawn, the network database on
// record Station again.
void ReloadNetworkView(int station);
// A record after the current one of Db with today's date and a place near
// the map's corner and, when the module type is known, the module's
// defaults; the record stays current and is not saved.
bool InsertNewStationRecord(TfParam *editor, network::TDBXML &db);
// The station on the link (read, or by its address alone) as a new record
// of the open network, or as a new network of its own. False only when the
// reading failed.
bool AddStationToDb(bool append, bool fromStation);
QString StripBlanks(const QString &text);

}  // namespace params
