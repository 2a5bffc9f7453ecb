#pragma once
// The main window: the settings, the map of the open network with its
// station icons and link lines, the station and function combos, and the
// dispatcher that starts a function on the current station.

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/globprom.h"
#include "core/ui/mainwindowlock.h"
#include "link/connectedstations.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/rslp.h"
#include "network/functionlist.h"
#include "network/mapgeometry.h"

class QAction;
class QActionGroup;
class QColor;
class QComboBox;
class QKeyEvent;
class QKeySequence;
class QMenu;
class QMenuBar;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace controls {
class TColorBtn;
class TEnhGauge;
class TLineContainer;
class TNumEdit;
}  // namespace controls

namespace network {

class TMapInteraction;
class TNetworkFiles;
class TStationLayer;
class TLinkLayer;
struct TMapLine;

class TKestun : public QMainWindow,
                public qlink::TStationMapHost,
                public qlink::PortStatusView,
                public qlink::LogContextView {
  Q_OBJECT
 public:
  explicit TKestun(QWidget *parent = nullptr);
  ~TKestun() override;

  QAction *menuCinnostProgAction = nullptr;  // "&Properties"
  QAction *MAktualizace = nullptr;           // "Updating"
  QAction *menuZobrSoubor = nullptr;         // "View file..."

  // "&Properties": the options dialog.
  void menuCinnostProg();
  // "Updating": the announced update check, refused while one runs.
  void MAktualizaceClick();
  // "View file...": a text or monitoring file the operator picks.
  void menuZobrSouborClick();

  // --- network and map
  bool OpenNetwork();
  void GenerateMapView();
  void RefreshMap();
  void CreateStationImages() override;
  void PlaceStationIcons();
  void GenerateConnections(bool bySerial) override;
  void ReleaseLinkLines();
  void RemoveSnPathLines();
  // The network file read again (after a sort): the map drawn anew with the
  // connected stations and the typed station back, the current station kept.
  void ReopenNetworkKeepingTemporaries();
  // The current station across taking the temporary stations off the map
  // and putting them back: the typed station and a connected one by what
  // they are, a station of the network by its number. Restoring makes it
  // current in the combo and the number edit too.
  struct TKeptStation {
    int Number = 0;
    bool Typed = false;
    qint32 Serial = 0;
    QString Row;  // a network station's combo row, found again after a sort
  };
  TKeptStation KeepCurrentStation() const;
  void RestoreCurrentStation(const TKeptStation &kept);
  void UpdateStationLabels();
  // Station n's label and hint, the hint with its relay table text.
  void UpdateStationHint(int n);
  // Where that text comes from (installed by the relay tables); none: no text.
  static void SetRelayTableTextSource(std::function<QString(int)> source);
  static bool RelayTableTextSourceInstalled();
  int MinulaStaniceMove = 0;  // the icon the pointer was last over
  void BringIconsToFront();
  void RestoreSelection();
  bool MapShown() const;
  // The database stations' places and the corners as the map was last drawn.
  const TMapLayout &MapLayout() const { return layout_; }
  void SetNetworkOpen(bool open);
  bool NetworkOpen() const { return networkOpen_; }
  controls::TLineContainer *Cont() const { return Cont_; }
  // A widget standing for station n's icon or label (n from 1), made on
  // demand; the map itself draws the stations without widgets.
  QLabel *StationIcon(int n) const;
  QLabel *StationLabelHandle(int n) const;
  TStationLayer *StationLayer() const { return stations_; }
  // The ping's dot (ImKulicka): a circle placed in the map picture's
  // coordinates, above the station icons.
  QLabel *MapDot() const { return ImKulicka_; }
  QPoint MapOrigin() const;
  void SetMapDot(int diameter, const QColor &colour, QPoint topLeftInMap);
  // The lines that end at station n (0: every line) follow its icon.
  void AlignLinkLines(int n = 0);
  // The link lines, painted by the canvas; each found by its name.
  TLinkLayer *LinkLayer() const { return links_; }
  QStringList LinkLineNames() const;
  const TMapLine *LinkLine(const QString &name) const;

  // One step of the serial link protocol exchange the communication window
  // starts (RslpSessionState 1); every 55 ms.
  void Timer2Timer();
  const qlink::tRSLP *Rslp() const { return RSLP_.get(); }

  // --- menus (kestunmenus.cpp)
  // The routine of a menu item whose window belongs to another subsystem,
  // by the item's object name; an item without one stays disabled.
  static void SetMenuRoutine(const QString &objectName, std::function<void()> routine);
  static bool HasMenuRoutine(const QString &objectName);
  // Runs the routine of that name; False when none is installed.
  static bool RunMenuRoutine(const QString &objectName);
  QAction *MenuItem(const QString &objectName) const;
  // The links of the automatic relay tables: the routing subsystem installs
  // where its text file lies, how it is loaded and which lines it gives.
  struct TRouteLine {
    int From = 0, To = 0;
    bool GreySrc = false, GreyDest = false, ArrowSrc = false, ArrowDest = false;
    int ThickSrc = 1, ThickDest = 1;
    QString Hint;
  };
  struct TAretLinkSource {
    std::function<QString()> CopFileName;
    // False, with the reason in error, when the file cannot be read or the
    // map cannot show its links.
    std::function<bool(const QString &file, QString *error)> Load;
    std::function<std::vector<TRouteLine>()> Lines;
  };
  static void SetAretLinkSource(TAretLinkSource source);
  static bool AretLinkSourceInstalled();
  // Items that open a chosen file in another subsystem's viewer ("&Monitoring",
  // "regular neighbour table"), and the open network's monitoring file.
  static void SetMenuFileRoutine(const QString &objectName, std::function<void(const QString &file)> routine);
  static bool HasMenuFileRoutine(const QString &objectName);
  static void SetMonitorFileName(std::function<QString()> fn);
  static bool MonitorFileNameInstalled();

  // "Tables": how the links are drawn.
  void MZobrPevneClick();
  void MZobrAutoClick();
  void MZobrNicClick();
  void AktivujObrazPRET();
  // "Station description".
  void MPopisStanicARClick();
  void MPopisStanicZkratkyClick();
  void MPopisStanicZadneClick();
  void NeviditelneZkratky();
  void PrepinacZobrazitMapu();
  void Vbrmapy1Click();
  void MPouzitPosunyClick();
  void MSouborARETClick();
  void SetFretDisplay(int a);
  void HideAsymmetricLinks();
  void ShowAsymmetricLinks();
  bool HideOneWayLinks = false;
  // Views of stored result files.
  void Statistika1Click();
  void Teststanic1Click();
  void Textovsoubor1Click();
  void Monitoring1Click();
  void LOG1Click();
  void MZobrazSousediClick();
  // Service commands that work in the main window.
  void MDuplicPrihlGprsClick();
  void MPrepMeziPortyClick();
  void MUlozPEVIXClick();  // the terminal's PEVIX list into a text file
  void MSpekAnaClick();
  // "Erase station": the current station leaves the database (or, when it is
  // the typed-address station, the map).
  void MSmazatStaniciClick();
  // The station popup's items of this window, enabled for the station it
  // opened on.
  void StationPopupShown();
  // "Insert to database": a station beyond the database gets a record; the
  // parameters subsystem installs how.
  void AddStationToDbf(bool readConfig);
  static void SetAddStationToDb(std::function<bool(bool dbOpenAndNotEmpty, bool readConfig)> fn);
  static bool AddStationToDbInstalled();
  // Route trace between two stations picked on the map ("Start IA ="); the
  // routing subsystem installs the firmware check and the search
  // (routine "MOznaceni") and reads the picks.
  void FillStartIaItems();
  void PickTraceStation(const QString &caption);
  static void SetAretFirmwareCheck(std::function<bool()> check);
  static bool AretFirmwareCheckInstalled();
  quint16 TraceSourceStation = 0, TraceTargetStation = 0;
  quint16 TraceSourceIa = 0, TraceTargetIa = 0;
  // Bit error rate between two picked stations (routine "MChybovostOdKam").
  void MChybovostOdKamClick();
  quint16 BerFrom = 0, BerTo = 0;
  bool BerToPending = false;
  // The stations' frequency groups, which colour their labels.
  void GenerujSkupinyKmitoctu();
  int FrequencyCode(int n) const;  // n from 1; 0 unknown
  std::vector<quint8> KodBarvyKmitocet;
  // Keys the window sees before its controls; True when used.
  bool FormKeyDown(QKeyEvent *event);
  // A key released in the window: Ctrl is no longer held for the number
  // edit, and Space gives the station labels back.
  void FormKeyUp(QKeyEvent *event);
  // Set while Ctrl is held through a press on the map or a key typed into
  // the number edit; every mouse and key release clears it.
  bool CtrlHeld = false;
  // The operator or the link makes station n current (the map, the station
  // combo, the number edit, a typed or searched address, the modem on the
  // link): when it is another station, no station stays selected unless
  // CtrlHeld or a typed address adds to the selection. The icons are
  // redrawn.
  void ChooseCurrentStation(int n);
  // The one writer of the current station: its number (0 none; a number of
  // no station counts as none), the station combo's row, the number edit and
  // the marked icon on the map change together here and nowhere else.
  void SetCurrentStation(int n);
  // Typed interface address.
  void ProcLogAdr();
  quint8 LogAdrStav = 0;
  quint8 LogAdrCas = 0;
  qint32 LogAdrBuf = 0;
  int LogAdrIndex = 0;
  // Hot functions, toolbar and combos.
  void StartFunkce(int id);
  void PodmStartFunkce(int id);
  void HledatStaniciClick();
  void CSeznamFunkciClick();
  void cTypSiteChange(int index);
  void CDruhAdrChange();
  void UlozAktuCombo();
  void ObnovAktuCombo();
  void AktuZobrJmenoSit();
  // Who locks the main window, each through a lock of its own
  // (core::TMainWindowLock), and what each takes.
  enum class TLockKind {
    Function,    // a function that runs: the tool buttons, the map button, the function list
    Login,       // the duplicate login: as a function
    Move,        // a station move: the station, function and addressing combos; no function hold
    Journal,     // the on-line journal: its controls and the map, the function's, the menu
    Records,     // the service records: the toolbar and every control, the menu
    GprsSignal,  // the GPRS signal measuring window: as the journal
    Command,     // a station command's wait for its answer: as a function
  };
  void Lock(core::TMainWindowLock &lock, TLockKind kind);
  // Why Quit and the close box are refused now: what holds the main window.
  static QString HoldRefusalText();
  // A menu item whose toolbar button a running function holds: refused
  // with a word, since it would change the network or the files under it.
  // The items are greyed with their buttons; this is for what reaches the
  // routine past them (a hold without the main window's lock, another
  // window closing the network).
  static bool RefuseDuringFunction();
  bool UlozenStavCombo = false;
  int IoldCSeznamMist = -1;
  int IoldMofifObjekt = 0;

  // --- functions
  void CSeznamFunkciDblClick();
  void AkceStartClick() { CSeznamFunkciDblClick(); }
  void AkceStopClick();
  void EndFunction();
  // Runs body as function id: the main window locked, Stop offered, and
  // everything given back however body ends.
  void RunAsFunction(int id, const std::function<void()> &body);
  // The running function gives up its hold before it ends (the firmware
  // upload, so that the station can be enrolled again); the controls stay
  // locked until it returns.
  void EndFunctionHold();
  // The routine of a function id, installed by the subsystem that does the
  // work; without one the function does nothing.
  static void SetFunctionRoutine(int id, std::function<void()> routine);
  static bool HasFunctionRoutine(int id);
  int ActiveFunction() const override { return activeFunction_; }
  // A station command outside the function list (a service item, the
  // station password): while it runs its id (101..106, or 0 for none) is
  // the active function and the current station stays where it is. While
  // it waits for a station's answer, the main window is held as during a
  // function; between its waits (a window's polls) it is not.
  void RunStationCommand(int id, const std::function<void()> &command);
  // Runs Command for the menu item Item unless one of its commands still
  // runs: a second click during its wait would run it again inside the
  // first, with a second window of the kind and a second request, both
  // taking the one answer.
  void RunItemOnce(const QString &item, const std::function<void()> &command);
  // Says that the item chosen again has not ended its run yet.
  void TellItemRunning(const QString &item);
  // Whether anything that talks to the current station runs: a function,
  // a window that holds the main window, or a station command. Meanwhile
  // the station of the connected modem does not become the current one.
  bool HoldsCurrentStation() const { return core::FunctionRunning || activeFunction_ != 0 || commands_ > 0; }
  const QList<TFunctionItem> &FunctionItems() const { return functions_; }
  void NastaveniMenu();
  // A "HotFce" item: the function of that id when the list offers it.
  void StartFunctionById(int id);
  // Selects the row of function Id in the function list, when it offers it.
  void SelectFunction(int id);
  QString HelpFile;  // "tavrim_en.chm" without the Czech dictionary

  // --- the link's views of the main window
  int ComboCount() const override;
  QString ComboRow(int row) const override;
  void SetComboRow(int row, const QString &text) override;
  int AddComboRow(const QString &text) override;
  void DeleteComboRow(int row) override;
  int StationCount() const override;
  void SetStationCount(int count) override;
  int DbCount() const override;
  int DbNaIaCount() const override;
  void SetNaIaCount(int count) override;
  QRect StationImage(int i) const override;
  void SetStationImagePos(int i, int left, int top) override;
  QRect StationLabel(int i) const override;
  void SetStationLabelPos(int i, int left, int top) override;
  QString StationLabelText(int i) const override;
  void SetStationLabelText(int i, const QString &text) override;
  bool StationImageVisible(int i) const override;
  bool StationLabelVisible(int i) const override;
  void SetStationVisible(int i, bool image, bool label) override;
  qint32 SerialOf(int i) const override;
  void SetSerialOf(int i, qint32 sn) override;
  QPoint StationPixel(int i) const override;
  void SetStationPixel(int i, QPoint p) override;
  int ScrollX() const override;
  int ScrollY() const override;
  int MapPictureWidth() const override { return layout_.Image.width(); }
  bool ShowStationLabels() const override;
  bool StationOffMap(int i) const override;
  bool TempStationConnected() const override { return tempStation_ > 0; }
  int TempStationIndex() const override { return tempStation_; }
  void SetTempStationIndex(int index) override { tempStation_ = index; }
  void ZruseniDocasnePripojeneStanice(bool reselect) override;
  void ZpracujStaniciLog() override;
  void AktuSeznamIdxUniAdres() override;
  void ShowPortStatus(const QString &text, qlink::TPortButtonStyle style, int gauge) override;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // The map's mouse work and the network files reach into the form.
  friend class TMapInteraction;
  friend class TNetworkFiles;
  TMapInteraction *interaction_ = nullptr;
  TNetworkFiles *files_ = nullptr;

 public:
  TMapInteraction *Interaction() const { return interaction_; }
  TNetworkFiles *Files() const { return files_; }

 private:
  void BuildForm();
  void BuildMenus();
  void BuildToolBar();
  void ApplyMenuRoutines();
  void RedrawLinksKeepingView();
  void DrawAretLines();
  int FunctionNamesWidth() const;
  QAction *AddItem(QMenu *menu, const char *name, const char *caption, std::function<void()> handler = {});
  void ComputeLayout();
  void RelayoutMap();
  void LoadShapes();
  void PlaceWindow();
  void Timer1Timer();
  void AddMemoLine(const QString &text);
  // After the station list gained or lost rows the combo points at the row
  // its station has now (or a neighbour of a row that went): the rest follow.
  void FollowStationCombo();
  // The number edit holds a typed number of no station (or none) in place
  // of the current station's: what to tell the user, else empty.
  QString TypedNumberRefusal() const;
  // Says so, leaves the typed text to be mended and returns true.
  // TypedOnly: only a number the user typed, not one the edit was given.
  bool RefuseTypedNumber(bool typedOnly = false);
  void ApplyLine(const TLinkLineSpec &spec);
  // The dispatcher's lock on the tool buttons and the function list.
  QList<QWidget *> ZakazaniTlacitek() const;
  // The menu items that do what the held buttons do, the items that would
  // start an ARET request under the function, the service items and the
  // station popup's items that change the network: held with the buttons.
  QList<QAction *> HeldButtonItems() const;
  void ShowFunctionRunning(bool running);
  // Takes or gives back the hold of a station command's answer wait.
  void FollowCommandWait();
  QPixmap ShapeFor(int n) const;

  controls::TLineContainer *Cont_;
  QLabel *Image1_;
  QLabel *ImKulicka_;
  QComboBox *ZaklPopis_;
  QComboBox *CDruhAdr_;
  QComboBox *CSeznamFunkci_;
  QComboBox *Velikost_;
  controls::TNumEdit *ModifikovanyObjekt_;
  QPushButton *IkonaStartStop_;
  QToolButton *butChyby_;
  QToolButton *butZobrazMapu_;
  QToolButton *ButRetr_;
  QToolButton *butRetr2_;
  QPushButton *butErr_;
  QPlainTextEdit *Memo1_;
  QLabel *labProstr_;
  QLineEdit *DocasneLog_;
  std::array<QLabel *, 6> panels_{};
  controls::TEnhGauge *BarGrafCasu_ = nullptr;
  controls::TColorBtn *SpeedButtonPort2_ = nullptr;
  QTimer *Timer1_;
  QTimer *Timer2_;
  std::unique_ptr<qlink::TRslpPort> rslpPort_;
  std::unique_ptr<qlink::tRSLP> RSLP_;
  int rslpElapsed_ = 0;
  QAction *AkceStart_, *AkceStop_, *MUlozitJako_, *MZavrit_, *MVyberAdresy_;
  QComboBox *cTypSite_ = nullptr;
  QTimer *TimerLogAdr_ = nullptr;
  QAction *MZobrPevne_ = nullptr, *MZobrAuto_ = nullptr, *MZobrNic_ = nullptr;
  QAction *MPopisStanicZkratky_ = nullptr, *MPopisStanicAR_ = nullptr, *MPopisStanicZadne_ = nullptr;
  QAction *MPouzitPosuny_ = nullptr, *MSouborARET_ = nullptr, *MJednosmerne_ = nullptr;
  QToolButton *butSmazARET_ = nullptr;

  std::array<QAction *, FunctionIdCount> hotFce_{};
  TStationLayer *stations_ = nullptr;  // icons, labels and lobes of the stations
  TLinkLayer *links_ = nullptr;        // the link lines
  std::array<QPixmap, 7> TypTvaru_;
  int IconCount_ = 0;
  TMapLayout layout_;
  QList<TFunctionItem> functions_;
  THotKeyTexts hotKeys_;
  int activeFunction_ = 0;
  int commands_ = 0;                              // station commands that run (RunStationCommand)
  QSet<QString> runningItems_;                    // menu items whose command runs (waits) now
  core::TMainWindowLock *runningLock_ = nullptr;  // the running function's lock, while it runs
  core::TMainWindowLock commandWait_;             // held while a station command waits for its answer
  int tempStation_ = 0;
  // Per database station: the last placement found it outside the map picture.
  std::vector<bool> offMap_;
  bool networkOpen_ = false;
  QString aretCopyErrorTold_;  // the failed ARET copy last told, until a copy succeeds
};

// The main window while it exists.
extern TKestun *Kestun;

// Station n becomes the current one through the main window's one writer;
// without a main window only the tables hold it.
void SetCurrentStation(int n);

// The key of a function's shortcut text ("Ctrl+PgDn", "F5"); empty when the
// text names no single key.
QKeySequence HotKeySequence(const QString &text);

}  // namespace network
