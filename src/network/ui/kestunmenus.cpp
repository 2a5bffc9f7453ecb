// The main window's menus, toolbar and keys: which items a network type
// shows, how links and labels are drawn, the viewers of stored result files,
// the hot functions, and the service items that open other subsystems'
// windows through installed routines.

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <limits>
#include <map>

#include "controls/ui/tlinecontainer.h"
#include "controls/ui/tnumedit.h"
#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/derivedfiles.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/helpfile.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/textviewer.h"
#include "core/ui/tfnastav.h"
#include "core/ui/translateform.h"
#include "core/ui/waitwindows.h"
#include "core/update.h"
#include "core/waits.h"
#include "link/connectedstations.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/requestengine.h"
#include "link/stationtarget.h"
#include "link/tcomport.h"
#include "link/ui/tfmoncom.h"
#include "network/linkmatrix.h"
#include "network/mapgeometry.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/linklayer.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/networkfiles.h"
#include "network/ui/smalldialogs.h"
#include "network/ui/stationlayer.h"
#include "network/ui/tfhleddbf.h"
#include "network/ui/tftrideni.h"

namespace network {

namespace {

using core::Tr;

// The map is created on first use, so a subsystem can register its routine before a main window
// exists, and the registrations do not depend on a window's life.
std::map<QString, std::function<void()>> &MenuRoutines() {
  static std::map<QString, std::function<void()>> routines;
  return routines;
}

TKestun::TAretLinkSource &AretSource() {
  static TKestun::TAretLinkSource source;
  return source;
}

// Gives a copy, which stays callable even when the running routine replaces or removes its own
// entry. An unknown name gives an empty function, which callers test as false.
std::function<void()> MenuRoutine(const QString &name) {
  auto it = MenuRoutines().find(name);
  return it == MenuRoutines().end() ? std::function<void()>() : it->second;
}

// Rows of text split at tabs, drawn in columns of fixed widths.
class TColumnsDelegate : public QStyledItemDelegate {
 public:
  // Widths and texts come from functions called at each paint, not from stored values, so a change
  // of the function list or of its widest name shows at the next paint without touching the
  // delegate.
  TColumnsDelegate(std::function<std::vector<int>()> widths, std::function<QString(int)> text,
                   QObject *parent)
      : QStyledItemDelegate(parent), widths_(std::move(widths)), text_(std::move(text)) {}
  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    // With the text emptied the style draws just the background, the selection and the focus; the
    // columns are then painted over it. Left in place, the tabbed text would show through under
    // them.
    o.text.clear();
    o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
    const QStringList fields = text_(index.row()).split(u'\t');
    p->save();
    p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    int left = o.rect.left();
    const std::vector<int> widths = widths_();
    // Stops at the shorter of widths and fields, so a row with few fields leaves its last columns
    // blank. With widths 70, 240 and 200 the cells begin 1, 71 and 311 pixels from the left edge,
    // and a row of four fields puts the third and fourth together in the last cell.
    for (size_t k = 0; k < widths.size() && qsizetype(k) < fields.size(); ++k) {
      // The last column takes the rest of the text.
      const QString t =
          k + 1 == widths.size() ? QStringList(fields.mid(qsizetype(k))).join(u'\t') : fields[qsizetype(k)];
      const QRect cell(left + 1, o.rect.top() + 1, widths[k] - 1, o.rect.height() - 1);
      // A text too long for its column is cut at the cell's edge, not shortened with dots. The
      // clip is undone by the restore after the loop; otherwise it would hold for the rows painted
      // next.
      p->setClipRect(cell);
      p->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, t);
      left += widths[k];
    }
    p->restore();
  }
  // The height is the style's own and the width is the sum of the columns: 70 + 240 + 200 = 510
  // for the station list, the same number BuildToolBar gives its view as minimum width.
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    int w = 0;
    for (int x : widths_()) w += x;
    return {w, s.height()};
  }

 private:
  std::function<std::vector<int>()> widths_;
  std::function<QString(int)> text_;
};

// The combo widens while its list is open.
class TWidenOnPopup : public QObject {
 public:
  using QObject::QObject;
  // The filter is installed on the list's view while the combo is its parent, so it has to be
  // constructed with the combo as parent; with another parent the cast fails and nothing is
  // widened.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show)
      if (auto *combo = qobject_cast<QComboBox *>(parent())) combo->setFixedWidth(410);
    return QObject::eventFilter(watched, event);
  }
};

// The closed combo shows its current row in the columns of its list.
class TColumnsFace : public QObject {
 public:
  TColumnsFace(QComboBox *combo, std::function<std::vector<int>()> widths, std::function<QString(int)> text)
      : QObject(combo), widths_(std::move(widths)), text_(std::move(text)) {
    // The object installs itself and belongs to the combo, so whoever creates it need not keep the
    // pointer.
    combo->installEventFilter(this);
  }
  // Returning true for a paint event keeps the combo's own painting from running afterwards and
  // covering the columns. Other events return false and take their usual way.
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *combo = qobject_cast<QComboBox *>(watched);
    if (!combo || event->type() != QEvent::Paint) return false;
    // Qt lets a widget be painted on only while its paint event is being delivered, which is when
    // this filter runs.
    QStylePainter p(combo);
    QStyleOptionComboBox o;
    o.initFrom(combo);
    o.editable = false;
    o.frame = true;
    o.subControls = QStyle::SC_All;
    if (combo->view()->isVisible()) o.state |= QStyle::State_On;
    p.drawComplexControl(QStyle::CC_ComboBox, o);
    const int row = combo->currentIndex();
    // With no row chosen the empty frame is the whole picture, and the event still counts as
    // handled.
    if (row < 0) return true;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, combo);
    const QStringList fields = text_(row).split(u'\t');
    const std::vector<int> widths = widths_();
    p.setPen(o.palette.color(QPalette::ButtonText));
    int left = field.left();
    for (size_t k = 0; k < widths.size() && qsizetype(k) < fields.size() && left < field.right(); ++k) {
      const QString t =
          k + 1 == widths.size() ? QStringList(fields.mid(qsizetype(k))).join(u'\t') : fields[qsizetype(k)];
      // Cutting the cell to the edit field keeps the text off the arrow button. With a field 300
      // pixels wide starting at 0, the second station column is cut from 71..309 to 71..299, and
      // the third, which would start at 310, ends the loop.
      const QRect cell = QRect(left + 1, field.top(), widths[k] - 1, field.height()).intersected(field);
      p.setClipRect(cell);
      p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, t);
      left += widths[k];
    }
    return true;
  }

 private:
  std::function<std::vector<int>()> widths_;
  std::function<QString(int)> text_;
};

}  // namespace

// An empty routine removes the entry. An existing main window updates its items at once; for one
// built later, BuildMenus does this at its end.
void TKestun::SetMenuRoutine(const QString &objectName, std::function<void()> routine) {
  if (routine)
    MenuRoutines()[objectName] = std::move(routine);
  else
    MenuRoutines().erase(objectName);
  if (Kestun) Kestun->ApplyMenuRoutines();
}

bool TKestun::HasMenuRoutine(const QString &objectName) { return bool(MenuRoutine(objectName)); }

// The result tells whether a routine was installed, not whether it succeeded.
bool TKestun::RunMenuRoutine(const QString &objectName) {
  const std::function<void()> routine = MenuRoutine(objectName);
  if (routine) routine();
  return bool(routine);
}

// The source counts as installed only with its three functions set, the condition DrawAretLines
// also makes before it draws.
bool TKestun::AretLinkSourceInstalled() {
  return AretSource().CopFileName && AretSource().Load && AretSource().Lines;
}
void TKestun::SetAretLinkSource(TAretLinkSource source) { AretSource() = std::move(source); }

QAction *TKestun::MenuItem(const QString &objectName) const { return findChild<QAction *>(objectName); }

// An item with a handler runs it directly. Without one the item is marked with "qxRoutine" and
// looks its routine up by object name at each click, so a routine installed after the menu was
// built is found, and the object name has to equal the name used in SetMenuRoutine.
QAction *TKestun::AddItem(QMenu *menu, const char *name, const char *caption, std::function<void()> handler) {
  QAction *a = menu->addAction(Tr(caption));
  a->setObjectName(QString::fromLatin1(name));
  const QString objectName = a->objectName();
  if (handler) {
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  } else {
    // Another subsystem's window: its routine when installed.
    a->setProperty("qxRoutine", true);
    connect(a, &QAction::triggered, this, [objectName] {
      if (auto routine = MenuRoutine(objectName)) routine();
    });
  }
  return a;
}

// Enables the marked actions and tool buttons whose routine is installed and disables the others.
// Unmarked ones are left alone, so an item whose handler depends on a routine needs the property
// set by hand, as routed does.
void TKestun::ApplyMenuRoutines() {
  for (QAction *a : findChildren<QAction *>())
    if (a->property("qxRoutine").toBool()) core::SetOwnEnabled(a, HasMenuRoutine(a->objectName()));
  for (QToolButton *b : findChildren<QToolButton *>())
    if (b->property("qxRoutine").toBool()) core::SetOwnEnabled(b, HasMenuRoutine(b->objectName()));
}

namespace {

// The conditions service items check before their window opens.
bool Reachable() {
  // Function 1 stands for any function that addresses one station by its IA, as OneStationFunction
  // does in kestunlink.cpp. The user has been told the reason whenever this gives false, so
  // callers just stop.
  switch (CheckStationReachable(1, StationTables.ModifikovanyObjekt.value_or(0))) {
    case TDispatchCheck::NotConnected:
      core::ShowError(Tr("Station is not connected."));
      return false;
    case TDispatchCheck::OtherNetwork:
      core::ShowError(Tr("Station from different network could not be addressed using IA."));
      return false;
    case TDispatchCheck::Run:
      return true;
  }
  return false;
}

bool Target() { return qlink::AddressCurrentStation(); }

bool ActiveConnectedInUse() {
  const auto &link = qlink::State();
  // Slots are numbered from 1, and 0 lies outside the range. The range test comes before the array
  // access and must stay in front of it.
  const quint32 a = link.ActiveStationIndex;
  if (a >= 1 && a <= quint32(qlink::MaxConnectedStations) && link.ConnectedStations[a].Valid) return true;
  core::ShowError(Tr("Station is not connected."));
  return false;
}

bool CurrentStation() {
  // Station numbers start at 1 and include the temporary stations placed after the database ones,
  // so a typed or connected station passes as well.
  const int n = StationTables.ModifikovanyObjekt.value_or(0);
  return n >= 1 && n <= Stations().Count();
}

bool IpNetwork() {
  // The types follow the rows of the cTypSite combo: 0 is the radio network, 1 to 3 are GPRS,
  // Ethernet and combined. Only plain radio fails, and it fails without a message.
  const int t = core::Settings.ParObec.kTypSite;
  return t >= 1 && t <= 3;
}

}  // namespace

void TKestun::BuildMenus() {
  // --- "&Show"
  QMenu *show = menuBar()->addMenu(Tr("&Show"));
  show->setObjectName(QStringLiteral("menuZobrazit"));
  QMenu *tables = show->addMenu(Tr("Tables"));
  tables->setObjectName(QStringLiteral("MTabulky"));
  auto *tablesGroup = new QActionGroup(this);
  MZobrPevne_ = AddItem(tables, "MZobrPevne", "Fixed", [this] { MZobrPevneClick(); });
  MZobrAuto_ = AddItem(tables, "MZobrAuto", "Automatic", [this] { MZobrAutoClick(); });
  MZobrNic_ = AddItem(tables, "MZobrNic", "Nothing", [this] { MZobrNicClick(); });
  // An action group is exclusive by default: checking one item unchecks the other two. The click
  // methods rely on this and check just their own item.
  for (QAction *a : {MZobrPevne_, MZobrAuto_, MZobrNic_}) {
    a->setCheckable(true);
    tablesGroup->addAction(a);
  }
  QMenu *labels = show->addMenu(Tr("Station description"));
  labels->setObjectName(QStringLiteral("MPopisStanic"));
  auto *labelsGroup = new QActionGroup(this);
  MPopisStanicZkratky_ =
      AddItem(labels, "MPopisStanicZkratky", "Shortcut", [this] { MPopisStanicZkratkyClick(); });
  MPopisStanicAR_ = AddItem(labels, "MPopisStanicAR", "IA", [this] { MPopisStanicARClick(); });
  MPopisStanicZadne_ = AddItem(labels, "MPopisStanicZadne", "Nothing", [this] { MPopisStanicZadneClick(); });
  for (QAction *a : {MPopisStanicZkratky_, MPopisStanicAR_, MPopisStanicZadne_}) {
    a->setCheckable(true);
    labelsGroup->addAction(a);
  }
  MPouzitPosuny_ = AddItem(show, "MPouzitPosuny", "Use station shift", [this] { MPouzitPosunyClick(); });
  MPouzitPosuny_->setCheckable(true);
  // Qt toggles a checkable action before it emits triggered, so isChecked here is already the
  // state the user wants.
  MJednosmerne_ = AddItem(show, "MJednosmerneSpoje", "One-way links", [this] {
    if (MJednosmerne_->isChecked())
      ShowAsymmetricLinks();
    else
      HideAsymmetricLinks();
  });
  MJednosmerne_->setCheckable(true);
  // setChecked from code does not emit triggered, so this sets the mark without running the
  // handler on the map.
  MJednosmerne_->setChecked(true);
  AddItem(show, "Vbrmapy1", "&Map", [this] { Vbrmapy1Click(); });
  MSouborARET_ = AddItem(show, "MSouborARET", "ARET:", [this] { MSouborARETClick(); });
  core::KeepUntranslated(MSouborARET_);  // translated here; the file's name is data
  AddItem(show, "MSmazARET", "Erase ARET");
  AddItem(show, "MenuHledatStanici", "Search station", [this] { HledatStaniciClick(); });
  QMenu *sort = show->addMenu(Tr("Sort by"));
  sort->setObjectName(QStringLiteral("MSetrid"));
  AddItem(sort, "MSetridAR", "Interface address", [] { SortDatabase(0); });
  AddItem(sort, "MSetridNazvy", "Name", [] { SortDatabase(1); });
  AddItem(sort, "MSetridZkr", "Short cut", [] { SortDatabase(2); });
  show->addSeparator();
  AddItem(show, "Statistika1", "&Statistics", [this] { Statistika1Click(); });
  AddItem(show, "Teststanic1", "Testing all stations", [this] { Teststanic1Click(); });
  AddItem(show, "Textovsoubor1", "&File", [this] { Textovsoubor1Click(); });
  AddItem(show, "Monitoring1", "&Monitoring", [this] { Monitoring1Click(); });
  AddItem(show, "LOG1", "&LOG", [this] { LOG1Click(); });
  AddItem(show, "MZobrazSousedi", "regular neighbour table", [this] { MZobrazSousediClick(); });
  AddItem(show, "MZobrCasAna", "Time analysis");
  AddItem(show, "MSpektAna", "Spectral analysis");
  AddItem(show, "MZobrZurnal", "journal");
  show->addSeparator();

  // --- "&Service"
  QMenu *service = menuBar()->addMenu(Tr("&Service"));
  service->setObjectName(QStringLiteral("menuServis"));
  // Builds the handler of a service item. At the click the routine is looked up, a typed number is
  // refused, a second run of the same item is turned away, and the rest runs as a station command.
  // The check comes inside that command, so the address it sets belongs to the routine that
  // follows. The function number becomes the active function for the time of the run; 0 leaves the
  // active one as it is.
  auto guarded = [this](const char *name, std::function<bool()> check, int function = 0) {
    const QString objectName = QString::fromLatin1(name);
    return [this, objectName, check = std::move(check), function] {
      auto routine = MenuRoutine(objectName);
      // As Enter does: the edit shows a number the user typed, which is no
      // station, and the item must not run on the station chosen before.
      if (!routine || RefuseTypedNumber(true)) return;
      RunItemOnce(objectName, [&] {
        RunStationCommand(function, [&] {
          // An empty check means the item has no condition.
          if (!check || check()) routine();
        });
      });
    };
  };
  auto routed = [&](QMenu *menu, const char *name, const char *caption, std::function<bool()> check = {},
                    int function = 0) {
    // AddItem marks only items without a handler. These have one but still depend on a routine, so
    // the mark is added here and ApplyMenuRoutines can grey them.
    QAction *a = AddItem(menu, name, caption, guarded(name, std::move(check), function));
    a->setProperty("qxRoutine", true);
    return a;
  };
  routed(service, "MResetStanice", "Station RESET", Reachable, 106);
  routed(service, "MPricinyWD", "WD condition", Reachable, 105);
  // Order matters: the station is addressed only once it is known to be reachable, and the short
  // circuit keeps a second message from following the first.
  routed(service, "MZurnal", "journal", [] { return Reachable() && Target(); });
  routed(service, "MUrovneVSiti", "Network levels");
  routed(service, "mCyklPing", "Cyclic ping");
  routed(
      service, "MMereniAT", "GPRS receive signal strength measuring",
      [] { return IpNetwork() && Reachable(); }, 104);
  routed(service, "MStavPripojGPRS", "GPRS state", [] { return IpNetwork() && Reachable(); });
  AddItem(service, "MDuplicPrihlGprs", "Duplicate login", [this] { MDuplicPrihlGprsClick(); });
  routed(service, "MAutoDetRychGSM", "Automatic speed detection of GSM module");
  routed(service, "MMereniGSM", "GSM signal quality measurement", ActiveConnectedInUse);
  routed(service, "MZaradSIM", "File up SIM card");
  service->addSeparator();
  routed(service, "MNastavPEVIX", "Set to PEVIX");
  routed(service, "KalibraceVF1", "RF calibration");
  routed(service, "MCasAna", "Time analysis");
  // Has its own handler because it needs a connected station rather than a reachable one; the mark
  // still lets it be greyed without a routine.
  QAction *spek = AddItem(service, "MSpekAna", "Spectral analysis", [this] { MSpekAnaClick(); });
  spek->setProperty("qxRoutine", true);
  routed(service, "MKalibCio", "CIO calibration");
  // Its buttons switch a station's transmitter: the current station's.
  routed(service, "MVysModulace", "Testing transmission ", [] { return Reachable() && Target(); });
  routed(service, "MTestRad", "TestRad", Target);
  routed(service, "MDiagModul", "radio module diagnostic", [] { return Reachable() && Target(); });
  service->addSeparator();
  routed(service, "MSousedi", "regular neighbour table", CurrentStation);
  routed(service, "MTabulkaSouseduVybrane", "Neighbour table of selected station", CurrentStation);
  routed(service, "MKompletARET", "Complete automatic relay table",
         [] { return ActiveConnectedInUse() && Target(); });
  routed(service, "smertab1", "smertab");
  routed(service, "MTestUnixTime", "RetrTab");
  routed(service, "MRetrTab2", "RetrTab2");
  QAction *n7 = service->addSeparator();
  n7->setObjectName(QStringLiteral("N7"));
  routed(service, "NastavARETDBF", "Set to ARET");
  routed(service, "NastavPRETDBF", "Set to FRET");
  service->addSeparator();
  QAction *plcnet = routed(service, "MPlcnet", "Plcnet");
  plcnet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_4));
  // Without this a held Ctrl+4 would trigger the item again at each key repeat.
  plcnet->setAutoRepeat(false);
  routed(service, "MnModbusTCP", "Modbus TCP", [] { return Reachable() && Target(); });
  routed(service, "MnModbusRTU", "Modbus RTU", [] { return Reachable() && Target(); });
  QAction *telod = routed(service, "MTelodSlave", "Telod slave instruction table");
  telod->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  telod->setAutoRepeat(false);
  routed(service, "MDataEX_IOB", "DA4", Target);
  routed(service, "MLadovaniEX_IOB", "Programming EX-IOB firmware", Target);
  routed(service, "MEEPROMQel92", "Read Qel92 EEPROM");
  AddItem(service, "MPrepMeziPorty", "Port switching", [this] { MPrepMeziPortyClick(); });
  AddItem(service, "MUlozPEVIX", "PEVIX", [this] { MUlozPEVIXClick(); });
  service->addSeparator();
  routed(service, "MPrijDoSevisu", "Check in station under service", ActiveConnectedInUse);
  routed(service, "MNacistZeServisu", "Check out serviced station");
  routed(service, "MPresunDatServis", "Transfer offline stations data to service");
  routed(service, "MZaradDoQelEvid", "Synchronization with central database");
  routed(service, "MVyberCentral", "Selection of network from central database");

  // --- the program menu's own small items and the help
  QMenu *program = findChild<QMenu *>(QStringLiteral("menuProgram"));
  AddItem(program, "mDialogAdr", "&Directories", [] { core::EditDirectories(); });
  QMenu *help = menuBar()->addMenu(Tr("&Help"));
  help->setObjectName(QStringLiteral("menuNapoveda"));
  AddItem(help, "Obsah1", "Content", [] { core::ShowHelpTopic(1); });
  AddItem(help, "MPodpora", "Tech support", [] {
    if (core::EnglishUi())
      core::ShowSupportInfo();
    else
      core::ShowSupportContacts();
  });
  AddItem(help, "Info1x", "About", [] { core::ShowAbout(); });
  ApplyMenuRoutines();
}

void TKestun::BuildToolBar() {
  auto *bar = addToolBar(Tr("Toolbar"));
  bar->setObjectName(QStringLiteral("ToolBar1"));
  bar->setMovable(false);
  // The handler is moved into the connection, so it lives as long as the button. Buttons that
  // start a function pass its number to StartFunkce, which does nothing when the current network
  // type does not list that function.
  auto button = [&](const char *name, const char *text, const char *hint, std::function<void()> click) {
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(Tr(text));
    b->setToolTip(Tr(hint));
    bar->addWidget(b);
    connect(b, &QToolButton::clicked, this, [click = std::move(click)] { click(); });
    return b;
  };
  button("tbNew", "New", "New network", [this] { files_->Nov2Click(); });
  button("tbOpen", "Open", "Open network", [this] { files_->OtevriExistClick(); });
  button("tbClose", "Close", "Close network", [this] { files_->menuZavrit(); });
  bar->addSeparator();
  button("butParametry", "Config", "Configuration", [this] { StartFunkce(1); });
  button("butPing", "Ping", "Ping", [this] { StartFunkce(3); });
  button("butStat", "RF stat", "RF statistics", [this] { StartFunkce(4); });
  button("butRozsStat", "Ext stat", "Extended RF statistics", [this] { StartFunkce(5); });
  button("butStatPort", "Port stat", "port statistic", [this] { StartFunkce(6); });
  button("butMonitoring", "Monitor", "RF monitoring", [this] { StartFunkce(13); });
  bar->addSeparator();
  butSmazARET_ = button("butSmazARET", "Erase ARET", "Erase ARET", [] {
    if (auto routine = MenuRoutine(QStringLiteral("MSmazARET"))) routine();
  });
  core::SetOwnEnabled(butSmazARET_, HasMenuRoutine(QStringLiteral("MSmazARET")));
  button("HledatStanici", "Search", "Search station", [this] { HledatStaniciClick(); });
  cTypSite_ = new QComboBox(bar);
  cTypSite_->setObjectName(QStringLiteral("cTypSite"));
  cTypSite_->addItems(
      {Tr("Radio network"), Tr("GPRS network"), Tr("Ethernet network"), Tr("Combined network")});
  // The stored type is held within the four rows: 7 would show as 3. The setting itself is not
  // changed.
  cTypSite_->setCurrentIndex(std::clamp<int>(core::Settings.ParObec.kTypSite, 0, 3));
  bar->addWidget(cTypSite_);
  // activated comes from the user's choice alone, so NastaveniMenu can set the row without being
  // called back through cTypSiteChange.
  connect(cTypSite_, &QComboBox::activated, this, [this](int index) { cTypSiteChange(index); });

  // Owner-drawn lists: shortcut, name and IAs of a station; name and
  // shortcut of a function.
  ZaklPopis_->setItemDelegate(new TColumnsDelegate(
      [] {
        return std::vector<int>{70, 240, 200};
      },
      [](int row) { return Stations().Station(row + 1).ComboRow(); }, ZaklPopis_));
  new TColumnsFace(
      ZaklPopis_,
      [] {
        return std::vector<int>{70, 240, 200};
      },
      [](int row) { return Stations().Station(row + 1).ComboRow(); });
  // 510 is the sum of the three column widths above and has to change with them.
  ZaklPopis_->view()->setMinimumWidth(510);
  ZaklPopis_->view()->installEventFilter(new TWidenOnPopup(ZaklPopis_));
  // The names' column is at least 130 pixels and as wide as the longest name
  // in the window's font.
  CSeznamFunkci_->setItemDelegate(new TColumnsDelegate(
      [this] {
        return std::vector<int>{FunctionNamesWidth(), 130};
      },
      [this](int row) { return row >= 0 && row < functions_.size() ? functions_[row].Text : QString(); },
      CSeznamFunkci_));
  new TColumnsFace(
      CSeznamFunkci_,
      [this] {
        return std::vector<int>{FunctionNamesWidth(), 130};
      },
      [this](int row) { return row >= 0 && row < functions_.size() ? functions_[row].Text : QString(); });
  connect(CSeznamFunkci_, &QComboBox::activated, this, [this](int) { CSeznamFunkciClick(); });
  connect(CDruhAdr_, &QComboBox::activated, this, [this](int) { CDruhAdrChange(); });
  // currentIndexChanged, unlike activated, also reports rows set by code, so a typed address stops
  // counting whichever way the row changes.
  connect(ZaklPopis_, &QComboBox::currentIndexChanged, this,
          [] { StationTables.TypedAddressActive = false; });

  // The station popup's own items.
  if (interaction_) {
    QMenu *popup = interaction_->MenuStanice();
    QAction *erase = popup->addAction(Tr("Erase station"));
    erase->setObjectName(QStringLiteral("MSmazatStanici"));
    connect(erase, &QAction::triggered, this, &TKestun::MSmazatStaniciClick);
    QMenu *start = popup->addMenu(Tr("Start IA ="));
    start->menuAction()->setObjectName(QStringLiteral("MOznaceni"));
    // Nine hidden items stand ready, and FillStartIaItems gives them texts each time the popup
    // opens. The click reads the text at that moment, so it passes on the address shown, not the
    // empty one from creation.
    for (int k = 1; k <= 9; ++k) {
      QAction *a = start->addAction(QString());
      a->setObjectName(QStringLiteral("MAR%1").arg(k));
      a->setVisible(false);
      connect(a, &QAction::triggered, this, [this, a] { PickTraceStation(a->text()); });
    }
    QMenu *insert = popup->addMenu(Tr("Insert to database"));
    insert->menuAction()->setObjectName(QStringLiteral("MPridatCiziDoDBF"));
    QAction *withRead =
        insert->addAction(Tr("With configuration reading"), this, [this] { AddStationToDbf(true); });
    withRead->setObjectName(QStringLiteral("MPridatSCtenim"));
    QAction *noRead =
        insert->addAction(Tr("Without configuration reading"), this, [this] { AddStationToDbf(false); });
    noRead->setObjectName(QStringLiteral("MPridatBezCteni"));
    // A new station through the parameter editor, which appends its record.
    QAction *add = popup->addAction(Tr("Add a database item"));
    add->setObjectName(QStringLiteral("MPridejStanici"));
    connect(add, &QAction::triggered, this, [this] {
      auto routine = MenuRoutine(QStringLiteral("MPridejStanici"));
      if (!routine) return;
      // A move in progress is cancelled before the mouse mode is read; otherwise the last line
      // would restore the move mode after the editor has changed the database.
      interaction_->CancelStationMove();
      const int mode = interaction_->MapMouseMode;
      ZruseniDocasnePripojeneStanice(false);
      // Choosing the row from code does not emit activated, so CSeznamFunkciClick does not run and
      // the mouse mode stays as it is.
      SelectFunction(FnEditDatabase);
      routine();
      interaction_->SetMapMouseMode(mode);
    });
    QAction *ber = popup->addAction(Tr("Bit error rate - TX"));
    ber->setObjectName(QStringLiteral("MChybovostOdKam"));
    ber->setProperty("qxRoutine", true);
    connect(ber, &QAction::triggered, this, &TKestun::MChybovostOdKamClick);
    // The enabled states depend on the current station and function, so they are worked out each
    // time the popup opens.
    connect(popup, &QMenu::aboutToShow, this, &TKestun::StationPopupShown);
    ApplyMenuRoutines();
  }

  TimerLogAdr_ = new QTimer(this);
  TimerLogAdr_->setObjectName(QStringLiteral("TimerLogAdr"));
  // One step a tick of the communication window (55 ms): the typed address
  // is applied 15 ticks after the last digit.
  TimerLogAdr_->setInterval(55);
  connect(TimerLogAdr_, &QTimer::timeout, this, &TKestun::ProcLogAdr);
  TimerLogAdr_->start();
}

// Measures the part of each text before its first tab and adds 8 pixels of margin. A longest name
// of 180 pixels gives 188; one of 100 gives 108, which the lower bound raises to 130.
int TKestun::FunctionNamesWidth() const {
  int names = 130;
  const QFontMetrics fm(CSeznamFunkci_->view()->font());
  for (const TFunctionItem &f : functions_)
    names = std::max(names, fm.horizontalAdvance(f.Text.section(u'\t', 0, 0)) + 8);
  return names;
}

// --- menu state

void TKestun::NastaveniMenu() {
  // Brings the menus, combos and check marks into line with the settings. It runs again after a
  // change of network type or a password dialog, so it sets states outright and remembers whatever
  // clearing a combo would lose.
  auto &s = core::Settings;
  const int type = s.ParObec.kTypSite;
  functions_ = BuildFunctionList(type, hotKeys_);
  CSeznamFunkci_->clear();
  for (const TFunctionItem &f : functions_) {
    // Function numbers start at 1 and the shortcut actions at 0, so function 3 uses slot 2. A new
    // function needs an action in hotFce_ as well, or the index runs past its end.
    CSeznamFunkci_->addItem(f.Text, f.Id);
    // A text the key parser does not take gives no shortcut; the list still shows it.
    hotFce_[size_t(f.Id - 1)]->setShortcut(HotKeySequence(f.HotKey));
  }
  CSeznamFunkci_->view()->setMinimumWidth(FunctionNamesWidth() + 130);
  // The table names both menu actions and tool buttons. A name may match either, both or neither,
  // and one without a match is passed over.
  for (const TMenuVisibility &v : MenuVisibilityTable()) {
    const bool shown = MenuItemShown(v, type);
    if (QAction *a = MenuItem(QString::fromLatin1(v.Name))) a->setVisible(shown);
    if (auto *b = findChild<QToolButton *>(QString::fromLatin1(v.Name))) {
      // A toolbar shows its widgets through their actions only.
      auto *bar = qobject_cast<QToolBar *>(b->parentWidget());
      // Finds the action under which the toolbar holds the button; hiding the button itself would
      // be undone by the toolbar's layout. A button outside a toolbar has no such action and is
      // switched directly.
      QAction *held = nullptr;
      for (QAction *a : bar ? bar->actions() : QList<QAction *>())
        if (bar->widgetForAction(a) == b) held = a;
      if (held)
        held->setVisible(shown);
      else
        b->setVisible(shown);
    }
  }
  if (QAction *ber = MenuItem(QStringLiteral("MChybovostOdKam"))) ber->setVisible(true);

  // clear drops the selection, so the row is read first. If none was chosen before, row 0,
  // interface addressing, is taken.
  const int pos = CDruhAdr_->currentIndex();
  CDruhAdr_->clear();
  CDruhAdr_->addItems({Tr("Interface addressing (IA)"), Tr("Serial number addressing (SNA)")});
  CDruhAdr_->setCurrentIndex(pos >= 0 && pos < CDruhAdr_->count() ? pos : 0);
  DocasneLog_->setFixedWidth(CDruhAdr_->sizeHint().width());  // the typed address takes its place

  // The stored choice is a position in the list counted from 1, not a function number, so it can
  // be looked up only after the list has been rebuilt for this type.
  const int chosen = s.IdxVybrFunkce;
  if (chosen >= 1 && chosen <= functions_.size() && functions_[chosen - 1].Id == FnFretDefinition)
    s.StavCar = core::CaryRetrTab;
  if (MZobrPevne_) {
    MZobrNic_->setChecked(s.StavCar == core::CaryZadne);
    MZobrPevne_->setChecked(s.StavCar == core::CaryRetrTab);
    MZobrAuto_->setChecked(s.StavCar == core::CaryARET);
    // 0 means no labels, 1 shortcuts, and any other value the IA; MPopisStanicARClick stores 2.
    const int kind = s.ParObec.ZobrZkratky;
    MPopisStanicZadne_->setChecked(kind == 0);
    MPopisStanicZkratky_->setChecked(kind == 1);
    MPopisStanicAR_->setChecked(kind != 0 && kind != 1);
    MPouzitPosuny_->setChecked(s.kUseShift);
  }
  if (MSouborARET_ && core::FileHasData(s.AktuAret)) {
    MSouborARET_->setText(Tr("ARET: ") + QFileInfo(s.AktuAret).fileName());
    if (AretSource().CopFileName) {
      // The map's ARET links come from the copy: a failed copy leaves them
      // from another file. Told once, not at every refresh of the menus.
      const QString cop = AretSource().CopFileName();
      QString error;
      if (!core::CopyTextFile(s.AktuAret, cop, &error)) {
        const QString told = Tr("Save error ") + cop + QStringLiteral("\n") + error;
        // The text holds both the copy's name and the reason, so a different failure is shown
        // again while the same one stays quiet. A successful copy clears it, and the next failure
        // is then told even if it is the same.
        if (told != aretCopyErrorTold_) core::ShowError(told);
        aretCopyErrorTold_ = told;
      } else {
        aretCopyErrorTold_.clear();
      }
    }
  }
  if (files_) files_->NaplnMenuHistorii();
  if (cTypSite_) cTypSite_->setCurrentIndex(std::clamp(type, 0, 3));
  labProstr_->setText(QStringLiteral(" V") + QCoreApplication::applicationVersion() + u'C');
}

// The type is stored before NastaveniMenu because the list is built from it. The chosen function
// goes back to the first row beforehand, since NastaveniMenu reads that position and would
// otherwise apply the old one to the new list. The addressing is read last, from the refilled
// combo.
void TKestun::cTypSiteChange(int index) {
  core::Settings.ParObec.kTypSite = quint16(index);
  if (interaction_) interaction_->SetMapMouseMode(mmNormal);
  core::Settings.IdxVybrFunkce = 1;
  NastaveniMenu();
  core::Settings.DruhAdresovani = CDruhAdr_->currentIndex() == core::Uni ? core::Uni : core::SitZnamaAdr;
  SelectFunction(FnConfiguration);
}

void TKestun::CDruhAdrChange() { StationTables.TypedAddressActive = false; }

void TKestun::CSeznamFunkciClick() {
  const int i = CSeznamFunkci_->currentIndex();
  // With no valid row the id is 0, which equals no function here, and the map goes back to its
  // normal mouse mode.
  const int id = i >= 0 && i < functions_.size() ? functions_[i].Id : 0;
  if (id == FnFretDefinition) {
    if (interaction_) interaction_->SetMapMouseMode(mmLink);
    // A kSpojeRetrTab of 1 shows ButRetr_ and any other value butRetr2_, so one of the two is
    // visible while links are being defined.
    ButRetr_->setVisible(core::Settings.ParObec.kSpojeRetrTab == 1);
    butRetr2_->setVisible(core::Settings.ParObec.kSpojeRetrTab != 1);
    AktivujObrazPRET();
  } else if (interaction_) {
    interaction_->SetMapMouseMode(mmNormal);
  }
}

// --- links

void TKestun::AktivujObrazPRET() {
  // Does nothing to the map when the fixed links are already shown. Lines are released only when
  // coming from the automatic ones; from the "nothing" state there are none of them to drop.
  auto &s = core::Settings;
  MZobrPevne_->setChecked(true);
  if (s.StavCar == core::CaryRetrTab) return;
  if (s.StavCar == core::CaryARET) ReleaseLinkLines();
  s.StavCar = core::CaryRetrTab;
  GenerateConnections(false);
}

void TKestun::MZobrPevneClick() {
  ButRetr_->setVisible(core::Settings.ParObec.kSpojeRetrTab == 1);
  butRetr2_->setVisible(core::Settings.ParObec.kSpojeRetrTab != 1);
  AktivujObrazPRET();
}

// The counterpart of AktivujObrazPRET for the automatic links. The check mark is set before the
// early return, so choosing the active item again keeps it checked.
void TKestun::MZobrAutoClick() {
  auto &s = core::Settings;
  MZobrAuto_->setChecked(true);
  ButRetr_->hide();
  butRetr2_->hide();
  if (s.StavCar == core::CaryARET) return;
  if (s.StavCar == core::CaryRetrTab) ReleaseLinkLines();
  s.StavCar = core::CaryARET;
  GenerateConnections(false);
}

void TKestun::MZobrNicClick() {
  auto &s = core::Settings;
  MZobrNic_->setChecked(true);
  ButRetr_->hide();
  butRetr2_->hide();
  // With links already off there is nothing to release. Unlike the other two modes, this one
  // generates no lines afterwards.
  if (s.StavCar == core::CaryZadne) return;
  ReleaseLinkLines();
  s.StavCar = core::CaryZadne;
}

void TKestun::DrawAretLines() {
  // Draws the links from the text copy, not from the file the user chose. The source must be
  // loaded before its lines are read, and a failed load leaves the map without them.
  const TAretLinkSource &src = AretSource();
  if (!src.CopFileName || !src.Load || !src.Lines) return;
  const QString cop = src.CopFileName();
  if (!core::FileHasData(cop)) return;
  // A redraw is no place for a box: the file was checked when it was
  // chosen, so a failure here is one of a file changed since.
  if (QString error; !src.Load(cop, &error)) {
    qlink::WriteLog(cop + QStringLiteral(": ") + error);
    return;
  }
  const QColor grey(128, 128, 128);
  for (const TRouteLine &l : src.Lines()) {
    // A route from a station to itself has no length and gets no line.
    if (l.From == l.To) continue;
    TMapLine &line = links_->Line(LinkLineName("spoj", l.From, l.To));
    // The one-way switches test bit 0x80 of the tag. 1 & 0x80 is 0, so HideAsymmetricLinks leaves
    // these lines alone.
    line.Tag = 1;
    // The two halves of a line have separate colours, so one link can be grey at one end and red
    // at the other. Color takes the source end's.
    line.Color = line.ColorSrc = l.GreySrc ? grey : QColor(Qt::red);
    line.ColorDest = l.GreyDest ? grey : QColor(Qt::red);
    line.StyleSrc = line.StyleDest = Qt::SolidLine;
    line.ThickSrc = l.ThickSrc;
    line.ThickDest = l.ThickDest;
    line.Thick = (l.ThickSrc + l.ThickDest) / 2;
    line.ArrowOffset = 10;
    line.ArrowSrc = l.ArrowSrc;
    line.ArrowDest = l.ArrowDest;
    line.Hint = l.Hint;
    links_->SetVisible(line, true);
    links_->Join(line, l.From, l.To);
  }
}

void TKestun::HideAsymmetricLinks() {
  HideOneWayLinks = true;
  // The menu item and the list of errors both switch the one-way lines;
  // each shows what the map does.
  if (MJednosmerne_) MJednosmerne_->setChecked(false);
  // Lines are only hidden, not removed, so ShowAsymmetricLinks can bring the same ones back
  // without generating them.
  links_->ForEach([this](TMapLine &line) {
    if (line.Tag & 0x80) links_->SetVisible(line, false);
  });
}

void TKestun::ShowAsymmetricLinks() {
  HideOneWayLinks = false;
  if (MJednosmerne_) MJednosmerne_->setChecked(true);
  links_->ForEach([this](TMapLine &line) {
    if (line.Tag & 0x80) links_->SetVisible(line, true);
  });
}

// Notes who the current station is before the list is rebuilt, as its number may then mean another
// one. A typed station is known by the flag, a database station by serial number and row text, and
// a connected one outside the database by its serial number alone. Without a current station the
// combo's row is used, and an empty combo gives 0.
TKestun::TKeptStation TKestun::KeepCurrentStation() const {
  TKeptStation k;
  k.Number = StationTables.ModifikovanyObjekt.value_or(0);
  if (k.Number < 1) k.Number = ZaklPopis_->currentIndex() + 1;
  k.Typed = k.Number >= 1 && k.Number == tempStation_;
  if (!k.Typed && k.Number >= 1 && k.Number <= Stations().Count()) {
    k.Serial = Stations().Station(k.Number).Serial;
    if (k.Number <= Net().DbStationCount) k.Row = Stations().Station(k.Number).ComboRow();
  }
  return k;
}

// Finds the station noted by KeepCurrentStation in the rebuilt list and makes it current. A
// station that cannot be found keeps its old number, cut to the length of the list: 12 in a list
// of 10 becomes 10, and an empty list sets nothing.
void TKestun::RestoreCurrentStation(const TKeptStation &kept) {
  int n = kept.Number;
  // Both have to agree, so records that share a serial number, 0 for instance, are told apart by
  // their row text.
  const auto same = [&](int m) {
    return Stations().Station(m).Serial == kept.Serial && Stations().Station(m).ComboRow() == kept.Row;
  };
  // The typed station may have come back under another number, so the number it has now counts. A
  // database station keeps its number if the row still fits; when a sort has moved it from 5 to 2,
  // same(5) fails and the search finds 2.
  if (kept.Typed && tempStation_ > 0) {
    n = tempStation_;
  } else if (!kept.Row.isEmpty()) {
    // A sort moves the station to another row; it stays current.
    if (n > Net().DbStationCount || !same(n))
      for (int m = 1; m <= Net().DbStationCount; ++m)
        if (same(m)) {
          n = m;
          break;
        }
  } else if (kept.Serial != 0) {
    // Connected stations stand after the database ones, so the search starts there and cannot land
    // on a database record with the same serial number.
    for (int m = Net().DbStationCount + 1; m <= Stations().Count(); ++m)
      if (Stations().Station(m).Serial == kept.Serial) n = m;
  }
  n = std::min(n, Stations().Count());
  if (n >= 1) SetCurrentStation(n);
}

// The current station and the fact that one was typed are noted first, since the reopening
// replaces the list both refer to. The typed station is put back before RestoreCurrentStation,
// which needs its new number.
void TKestun::ReopenNetworkKeepingTemporaries() {
  const TKeptStation current = KeepCurrentStation();
  const bool typed = tempStation_ > 0;
  ReleaseLinkLines();
  qlink::RemoveTemporaryStations();
  // Reads the file, draws the map and puts the connected stations back.
  files_->OtevreniDBF();
  if (typed) ZpracujStaniciLog();
  RestoreCurrentStation(current);
  if (interaction_) interaction_->RefreshStationIcons();
}

// Draws stations and links again without reading the file. Scroll position and current station are
// taken before anything is removed, and the temporary stations are put back before the current one
// is looked for, as it may be one of them.
void TKestun::RedrawLinksKeepingView() {
  const QPoint scroll(ScrollX(), ScrollY());
  const TKeptStation current = KeepCurrentStation();
  qlink::RemoveTemporaryStations();
  ReleaseLinkLines();
  RefreshMap();
  GenerateConnections(false);
  if (core::Settings.DruhAdresovani == core::Uni) GenerateConnections(true);
  if (interaction_) {
    interaction_->ObnovaMeritka();
    interaction_->RefreshStationIcons();
  }
  // Set only after the map has been laid out again, because a scroll bar cuts a value to the range
  // it has at that moment.
  Cont_->horizontalScrollBar()->setValue(scroll.x());
  Cont_->verticalScrollBar()->setValue(scroll.y());
  qlink::AddConnectedStationsToMap();
  RestoreCurrentStation(current);
  if (interaction_) interaction_->RefreshStationIcons();
}

// Expects 1 for the display with ButRetr_ and 0 for the one with butRetr2_. The value has to be
// stored before the redraw that follows.
void TKestun::SetFretDisplay(int a) {
  ButRetr_->setVisible(a == 1);
  butRetr2_->setVisible(a == 0);
  core::Settings.ParObec.kSpojeRetrTab = a;
  RedrawLinksKeepingView();
}

void TKestun::MPouzitPosunyClick() {
  auto &s = core::Settings;
  s.kUseShift = MPouzitPosuny_->isChecked();
  // The typed station stays on the map and the main window's.
  RedrawLinksKeepingView();
}

void TKestun::MSouborARETClick() {
  if (RefuseDuringFunction()) return;
  auto &s = core::Settings;
  QString pattern = QFileInfo(s.AktuDbf.trimmed()).fileName();
  while (pattern.contains(u'.')) pattern.chop(1);
  pattern += QStringLiteral("*.a??");
  QString folder = core::ProgramDir;
  if (!folder.endsWith(u'/')) folder += u'/';
  // A configured folder that contains a colon, as a path with a drive letter does, is not used;
  // the dialog then opens in the program folder.
  if (!s.Adresare.ARET.contains(u':')) folder = core::NormalizeDir(s.Adresare.ARET);
  core::FileRequest r;
  r.mode = core::FileRequest::Open;
  r.folder = folder;
  r.filter = pattern + QStringLiteral(" (") + pattern + u')';
  QDir::setCurrent(core::ProgramDir);
  const QString file = core::KeptFileDialog(r);
  // Puts the program folder back as the current one, even when the dialog was cancelled.
  QDir::setCurrent(core::ProgramDir);
  if (file.isEmpty()) return;
  // An empty file copies nothing: the map would go on showing the links of
  // the copy before under this file's name.
  if (!core::FileHasData(file)) {
    core::ShowError(QFileInfo(file).fileName() + Tr(" is empty."));
    return;
  }
  const TAretLinkSource &src = AretSource();
  QString error;
  // A file the map cannot show is refused before it replaces the text file
  // whose links are shown.
  if (src.Load && !src.Load(file, &error)) {
    core::ShowError(QFileInfo(file).fileName() + QStringLiteral(": ") + error);
    return;
  }
  MSouborARET_->setText(Tr("ARET: ") + QFileInfo(file).fileName());
  // Stored only after the file has proved to hold data and to load, so a refused file leaves the
  // earlier choice in force.
  s.AktuAret = file;
  if (!src.CopFileName) return;
  const QString cop = src.CopFileName();
  if (!core::CopyTextFile(file, cop, &error)) {
    core::ShowError(Tr("Save error ") + cop + QStringLiteral("\n") + error);
    return;
  }
  // With the automatic links on show the map is drawn anew from the copy. Otherwise the copy is
  // loaded just to test it, so that a problem is reported now and not at the next switch to those
  // links.
  if (s.StavCar == core::CaryARET) {
    ReleaseLinkLines();
    GenerateConnections(false);
  } else if (core::FileHasData(cop) && src.Load && !src.Load(cop, &error)) {
    core::ShowError(cop + QStringLiteral(": ") + error);
  }
}

// --- labels and map

void TKestun::MPopisStanicARClick() {
  core::Settings.ParObec.ZobrZkratky = 2;
  MPopisStanicAR_->setChecked(true);
  UpdateStationLabels();
}

void TKestun::MPopisStanicZkratkyClick() {
  core::Settings.ParObec.ZobrZkratky = 1;
  MPopisStanicZkratky_->setChecked(true);
  UpdateStationLabels();
}

void TKestun::MPopisStanicZadneClick() {
  core::Settings.ParObec.ZobrZkratky = 0;
  MPopisStanicZadne_->setChecked(true);
  NeviditelneZkratky();
}

// Hides the labels one by one between BeginBulk and EndBulk, which belong together around a change
// of many stations. Their texts stay as they are.
void TKestun::NeviditelneZkratky() {
  stations_->BeginBulk();
  for (int n = 1; n <= stations_->Count(); ++n) stations_->SetLabelVisible(n, false);
  stations_->EndBulk();
}

void TKestun::PrepinacZobrazitMapu() {
  // Without a loaded picture there is nothing to switch, and the stored setting stays untouched.
  if (Image1_->pixmap().isNull()) return;
  Image1_->setVisible(!Image1_->isVisible());
  core::Settings.ParObec.ZobrazitMapu = Image1_->isVisible() ? 1 : 0;
  // The stations stand where the picture, or the stations' own extent
  // without it, puts them.
  RelayoutMap();
}

void TKestun::Vbrmapy1Click() {
  // The dialog works on copies, so a cancel leaves the network's picture and corners as they were.
  QString picture = Net().MapPictureFile;
  core::TSouradniceMapy corners;
  corners.X1 = Net().MapCornerText[0];
  corners.Y1 = Net().MapCornerText[1];
  corners.X2 = Net().MapCornerText[2];
  corners.Y2 = Net().MapCornerText[3];
  const quint16 shown = core::Settings.ParObec.ZobrazitMapu;
  // "Place station to map": the corners are the positions of the outermost
  // stations, so each station stands on the picture where it lies.
  const auto references = [this](std::array<QString, 4> &p) {
    // The order west, north, east, south matches the corners X1, Y1, X2, Y2: the even places take
    // POLOHA_VD and the odd ones POLOHA_SS. A missing outer station, or one outside the database,
    // gives false, because it has no record to read a position from.
    const int outer[4] = {layout_.WestStation, layout_.NorthStation, layout_.EastStation,
                          layout_.SouthStation};
    if (!networkOpen_) return false;
    if (!Dbf1.Active()) Dbf1.SetActive(true);
    for (size_t k = 0; k < 4; ++k) {
      if (outer[k] < 1 || outer[k] > Net().DbStationCount) return false;
      Dbf1.First();
      // Records lie in the order of station numbers, so station 5 is four steps after the first.
      Dbf1.MoveBy(outer[k] - 1);
      p[k] = GetStationField(Dbf1, k % 2 == 0 ? "POLOHA_VD" : "POLOHA_SS");
    }
    return true;
  };
  if (!ChooseMapSettings(picture, corners, references)) return;
  if (!networkOpen_) {
    core::Settings.ParObec.ZobrazitMapu = shown;  // the "show" box counts only for an open network
    return;
  }
  Dbf1.ZapisGlobPar("MAPA", "Jmeno", picture);
  Dbf1.ZapisGlobPar("MAPA", "Mapa1", corners.X1);
  Dbf1.ZapisGlobPar("MAPA", "Mapa2", corners.Y1);
  Dbf1.ZapisGlobPar("MAPA", "Mapa3", corners.X2);
  Dbf1.ZapisGlobPar("MAPA", "Mapa4", corners.Y2);
  if (!Dbf1.Post()) return;  // the database has shown why
  // The current station is saved only here, after the returns above, so that ObnovAktuCombo below
  // always follows. The map is hidden meanwhile to keep the half-built state off the screen.
  UlozAktuCombo();
  Cont_->hide();
  qlink::RemoveTemporaryStations();
  files_->OtevreniDBF();
  Cont_->show();
  ObnovAktuCombo();
  if (core::Settings.DruhAdresovani == core::Uni) GenerateConnections(true);
  Velikost_->setCurrentIndex(ScaleItem100);
}

// --- views

void TKestun::Statistika1Click() {
  const QString file = core::GetStaFileName();
  core::ViewTextFile(file, Tr("Statistics : ") + file);
}

void TKestun::Teststanic1Click() {
  const QString file = core::GetMerFileName();
  core::ViewTextFile(file, Tr("All station test result :") + file);
}

void TKestun::Textovsoubor1Click() {
  core::FileRequest r;
  r.mode = core::FileRequest::Open;
  r.folder = core::ProgramDir;
  r.filter = QStringLiteral("*.TXT (*.TXT *.txt)");
  QDir::setCurrent(core::ProgramDir);
  const QString file = core::FileDialog(r);
  QDir::setCurrent(core::ProgramDir);
  if (!file.isEmpty()) core::ViewTextFile(file, file);
}

namespace {
std::function<QString()> &MonitorFileNameFn() {
  static std::function<QString()> fn;
  return fn;
}
// A second store, for items whose routine takes the name of a file the user or the network has
// picked.
std::map<QString, std::function<void(const QString &)>> &FileRoutines() {
  static std::map<QString, std::function<void(const QString &)>> routines;
  return routines;
}
void RunFileRoutine(const QString &name, const QString &file) {
  auto it = FileRoutines().find(name);
  if (it != FileRoutines().end() && it->second) it->second(file);
}
}  // namespace

void TKestun::SetMonitorFileName(std::function<QString()> fn) { MonitorFileNameFn() = std::move(fn); }
bool TKestun::MonitorFileNameInstalled() { return bool(MonitorFileNameFn()); }

// An empty function can be stored under a name, so the entry has to be tested as well as found.
bool TKestun::HasMenuFileRoutine(const QString &objectName) {
  auto it = FileRoutines().find(objectName);
  return it != FileRoutines().end() && bool(it->second);
}
void TKestun::SetMenuFileRoutine(const QString &objectName, std::function<void(const QString &)> routine) {
  // An empty routine is stored rather than erased; HasMenuFileRoutine and RunFileRoutine both
  // treat it as absent.
  FileRoutines()[objectName] = std::move(routine);
  if (Kestun) Kestun->ApplyMenuRoutines();
}

void TKestun::Monitoring1Click() {
  QString file;
  // For an open network the installed function names the file, and no dialog appears. Otherwise
  // the user picks one, and a cancel ends the command.
  if (networkOpen_ && MonitorFileNameFn()) {
    file = MonitorFileNameFn()();
  } else {
    core::FileRequest r;
    r.mode = core::FileRequest::Open;
    r.folder = core::NormalizeDir(core::Settings.Adresare.MON);
    r.filter = QStringLiteral("*.MON (*.MON *.mon)");
    file = core::FileDialog(r);
    QDir::setCurrent(core::ProgramDir);
    if (file.isEmpty()) return;
  }
  // The file is looked up without regard to case, so a name stored in capitals is found on a file
  // system that tells them apart. A folder of that name does not count.
  if (QFileInfo(core::FindPathCaseInsensitive(file)).isFile())
    RunFileRoutine(QStringLiteral("Monitoring1"), core::FindPathCaseInsensitive(file));
  else
    core::ShowError(Tr("File ") + u' ' + file + u' ' + Tr(" not found!"));
}

// The item has a handler and is therefore not greyed by ApplyMenuRoutines; without a routine a
// click opens nothing.
void TKestun::LOG1Click() {
  QDir::setCurrent(core::ProgramDir);
  if (auto routine = MenuRoutine(QStringLiteral("LOG1"))) routine();
}

void TKestun::MZobrazSousediClick() {
  core::FileRequest r;
  r.mode = core::FileRequest::Open;
  r.folder = core::NormalizeDir(core::Settings.Adresare.STA);
  r.filter = QStringLiteral("*.sou (*.sou *.SOU)");
  const QString file = core::FileDialog(r);
  if (!file.isEmpty()) RunFileRoutine(QStringLiteral("MZobrazSousedi"), file);
  QDir::setCurrent(core::ProgramDir);
}

// --- service commands

void TKestun::MSpekAnaClick() {
  auto routine = MenuRoutine(QStringLiteral("MSpekAna"));
  if (!routine || RefuseTypedNumber(true)) return;
  // The station has to be connected itself; one that is merely reachable through others is
  // refused.
  if (!core::IsStationConnected(StationTables.ModifikovanyObjekt.value_or(0))) {
    core::ShowError(Tr("Function could not be done on remote station."));
    return;
  }
  RunItemOnce(QStringLiteral("MSpekAna"), [&] { RunStationCommand(0, routine); });
}

// Keeps an item from being started again while its first run is still going on, which can happen
// because a routine's waits let menu clicks through.
void TKestun::RunItemOnce(const QString &item, const std::function<void()> &command) {
  // The GPRS state brings its own window up again.
  const bool first = !runningItems_.contains(item);
  if (!first && item != u"MStavPripojGPRS") {
    TellItemRunning(item);
    return;
  }
  // Only the outer run registers the item and takes it off again. When "GPRS state" is chosen a
  // second time, the inner run finds the entry, leaves it, and the item stays registered until the
  // outer one ends. The guard does this on an exception too.
  if (first) runningItems_.insert(item);
  const auto ran = qScopeGuard([this, item, first] {
    if (first) runningItems_.remove(item);
  });
  command();
}

void TKestun::TellItemRunning(const QString &item) {
  // Its window may be gone already while its run ends (a record it sends is
  // finished): a second choice opens nothing, and says why.
  const QAction *a = MenuItem(item);
  core::ShowInfo(Tr("This function has not ended yet; choose it again once it has: ") +
                 (a ? a->iconText() : item));
}

// Commands can nest, so the function active before is kept and put back: 105 inside 106 goes 106,
// 105, 106. An id of 0 counts as a command but leaves the active function alone.
void TKestun::RunStationCommand(int id, const std::function<void()> &command) {
  const int outer = activeFunction_;
  ++commands_;
  if (id) activeFunction_ = id;
  // The count goes down before FollowCommandWait is called, so that the end of the last command
  // releases the lock.
  const auto end = qScopeGuard([this, id, outer] {
    --commands_;
    if (id) activeFunction_ = outer;
    FollowCommandWait();
  });
  FollowCommandWait();
  command();
}

// Brings the command lock into line with the present state, so it can be called at any point and
// repeatedly. The lock is taken when a command awaits an answer and no function runs, and released
// once that wait or the last command is over.
void TKestun::FollowCommandWait() {
  // A function started under the wait would send its requests into it; a
  // function's or a window's own hold already keeps everything.
  const bool waits = commands_ > 0 && core::AnswerAwaited();
  if (waits && !commandWait_.Taken() && !core::FunctionRunning)
    Lock(commandWait_, TLockKind::Command);
  else if (!waits && commandWait_.Taken())
    commandWait_.Release();
}

void TKestun::MDuplicPrihlGprsClick() {
  // The checks run from the quietest to the one with a message; nothing is locked or shown until
  // they have passed.
  if (core::FunctionRunning || RefuseTypedNumber(true) || !Reachable()) return;
  core::TMainWindowLock running;
  Lock(running, TLockKind::Login);
  // Esc or the close box of the wait window, or the main window's Stop:
  // the user ended the wait, the station did not fail.
  bool userEnded = false;
  const core::StationRun run([&userEnded] { userEnded = true; });
  core::ShowWait(Tr("DNS login request sent, waiting for answer ..."));
  auto &link = qlink::State();
  // The request goes out with target 0 and without the check of message numbers. The check is
  // switched on again in the last line; no return may be added in between, or it would stay off
  // for later requests.
  link.TargetIa = 0;
  link.CheckMessageNumber = false;
  // The message is filled from index 1, so the length passed below is 3 although four bytes of the
  // array are in front.
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = 0x1A;
  data[3] = 0x01;
  const quint8 result = qlink::SendRequest(true, quint8(core::Settings.DruhAdresovani), 0, data, 3, 0x19);
  core::HideWait();
  // A result other than 0 is a failure, and the user is spared the message after ending the wait.
  // With an answer, the top bit of reply byte 3 decides: 0x80 set means done, clear means invalid.
  if (result != 0) {
    if (!userEnded && !qlink::LastWaitEndedByUser()) core::ShowError(Tr("No answer"));
  } else if (link.ReplyBuffer[3] & 0x80) {
    core::ShowInfo(Tr("DNS login done."));
  } else {
    core::ShowError(Tr("DNS login is invalid."));
  }
  running.Release();
  link.CheckMessageNumber = true;
}

void TKestun::MPrepMeziPortyClick() {
  auto &port = core::Settings.ParPrenos;
  // Serial, UDP, TCP and round again.
  port.TypPortu = quint16((port.TypPortu + 1) % 3);
  qlink::ApplyPortSettings(false);
  const auto &obec = core::Settings.ParObec;
  // A missing terminal window counts as hidden. While it is visible, the modem is identified anew
  // only if SpojPripojTerm allows it.
  const bool terminalHidden = !qlink::fMonCom || !qlink::fMonCom->isVisible();
  if (obec.SpojPripojObecne && (terminalHidden || obec.SpojPripojTerm) && qlink::ConnectionHooks.StationEnrol)
    qlink::ConnectionHooks.StationEnrol();
  if (qlink::TfKomun *k = qlink::fKomun) {
    // The socket is opened only if it is not bound yet, and the serial port is given up for both
    // network types so that it does not stay taken.
    if (port.TypPortu == 1 && k->UDPSocket && !k->UDPSocket->Bound()) qlink::OpenUdpPort();
    if (port.TypPortu != 0 && k->com && k->com->Connected()) k->com->Disconnect();
  }
}

void TKestun::MUlozPEVIXClick() {
  const QListWidget *list =
      qlink::fMonCom ? qlink::fMonCom->findChild<QListWidget *>(QStringLiteral("ListPevix")) : nullptr;
  // The rows live in the terminal window's list; without that window there is nothing to save and
  // no dialog appears.
  if (!list) return;
  core::FileRequest r;
  r.mode = core::FileRequest::Save;
  r.folder = core::ProgramDir;
  r.filter = QStringLiteral("*.txt (*.txt);;* (*)");
  const QString file = core::FileDialog(r);
  QDir::setCurrent(core::ProgramDir);
  if (file.isEmpty()) return;
  QByteArray text;
  // Rows are written in code page 1250 with CR LF, followed by one empty line. Two rows "A" and
  // "B" give 3 + 3 + 2 = 8 bytes.
  for (int i = 0; i < list->count(); ++i) text += core::ToCp1250(list->item(i)->text()) + "\r\n";
  text += "\r\n";
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // leaves an existing file as it was.
  QSaveFile f(file);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
    core::ShowError(Tr("Save error ") + file, Tr("Error"));
}

// Erases the current station after a question. A typed station is just taken off the map; a
// database station loses its record, and the network is reopened because the numbers of the
// stations after it change.
void TKestun::MSmazatStaniciClick() {
  const int c = StationTables.ModifikovanyObjekt.value_or(0);
  if (c < 1 || c > Stations().Count()) return;
  if (qlink::SnPathMode && core::IsStationConnected(c)) {
    core::ShowError(Tr("Connected station can not remove."));
    return;
  }
  if (core::AskYesNo(Tr("Erase station ") + Stations().Station(c).Shortcut.trimmed() + u'?')) {
    if (c == tempStation_) {
      ZruseniDocasnePripojeneStanice(false);
    } else if (c <= Net().DbStationCount) {
      const QPoint scroll(ScrollX(), ScrollY());
      auto &s = core::Settings;
      const qint32 sn = Stations().Station(c).Serial;
      // A path that leads through the erased station is dropped as a whole. Setting the count to 0
      // also ends this loop, and it keeps the path from being drawn further down.
      for (int i = 0; i < s.PocUniCesta && i < int(s.UniCesta.size()); ++i)
        if (sn != 0 && s.UniCesta[size_t(i)] == sn) s.PocUniCesta = 0;
      Dbf1.First();
      // Station c is record c, so it lies c - 1 steps after the first.
      Dbf1.MoveBy(c - 1);
      // When it fails, the file on disk keeps the station; the map shows
      // what it holds. A failed save is shown by the database.
      if (!Dbf1.Delete())
        core::ShowError(Tr("Network not saved: ") + Tr("the station has no record."));
      else
        Dbf1.Save();
      ReleaseLinkLines();
      // Noted before the removal, which resets tempStation_. The typed station is taken off for
      // the reopening and put back once the database stations have their new numbers.
      const bool hadTemp = tempStation_ > 0;
      if (hadTemp) ZruseniDocasnePripojeneStanice(false);
      qlink::RemoveTemporaryStations();
      Cont_->hide();
      files_->OtevreniDBF();
      if (interaction_) interaction_->RefreshStationIcons();
      Cont_->show();
      if (s.PocUniCesta > 0) GenerateConnections(true);
      if (hadTemp) ZpracujStaniciLog();
      if (interaction_) interaction_->ObnovaMeritka();
      // Follows the layout and the scale, as the scroll bars accept only values within their
      // present range.
      Cont_->horizontalScrollBar()->setValue(scroll.x());
      Cont_->verticalScrollBar()->setValue(scroll.y());
    }
    // Runs after either kind of removal, so that no line is left leading to the erased station.
    if (core::Settings.StavCar != core::CaryZadne) {
      ReleaseLinkLines();
      GenerateConnections(false);
    }
  }
  // With its station gone the combo's row (or the last one) is the current station.
  SetCurrentStation(ZaklPopis_->currentIndex() >= 0 ? ZaklPopis_->currentIndex() + 1 : ZaklPopis_->count());
}

// --- picks on the map

namespace {
std::function<bool()> &AretFirmwareCheck() {
  static std::function<bool()> check;
  return check;
}
}  // namespace

// Lets the installer of the check be verified; with none installed PickTraceStation goes on
// without asking.
bool TKestun::AretFirmwareCheckInstalled() { return bool(AretFirmwareCheck()); }
void TKestun::SetAretFirmwareCheck(std::function<bool()> check) { AretFirmwareCheck() = std::move(check); }

namespace {
std::function<bool(bool, bool)> &AddStationToDbFn() {
  static std::function<bool(bool, bool)> fn;
  return fn;
}
}  // namespace

bool TKestun::AddStationToDbInstalled() { return bool(AddStationToDbFn()); }
void TKestun::SetAddStationToDb(std::function<bool(bool dbOpenAndNotEmpty, bool readConfig)> fn) {
  AddStationToDbFn() = std::move(fn);
}

void TKestun::StationPopupShown() {
  // The address items are filled first, then three entries are enabled by the kind of station.
  // Trace and "Add a database item" need a database station, "Insert to database" one that stands
  // after them.
  FillStartIaItems();
  const int p = StationTables.ModifikovanyObjekt.value_or(0);
  const bool dbStation = networkOpen_ && p >= 1 && p <= Net().DbStationCount;
  const int f = CSeznamFunkci_->currentIndex();
  const int id = f >= 0 && f < functions_.size() ? functions_[f].Id : 0;
  // 11 is the number under which PickTraceStation runs the walk, so the picks are offered only
  // while that function is chosen in the list.
  MenuItem(QStringLiteral("MOznaceni"))
      ->setEnabled(dbStation && id == 11 && HasMenuRoutine(QStringLiteral("MOznaceni")));
  MenuItem(QStringLiteral("MPridejStanici"))
      ->setEnabled(dbStation && HasMenuRoutine(QStringLiteral("MPridejStanici")));
  MenuItem(QStringLiteral("MPridatCiziDoDBF"))
      ->setEnabled(p > Net().DbStationCount && bool(AddStationToDbFn()));
}

void TKestun::AddStationToDbf(bool readConfig) {
  // Puts the current station into the database, with or without reading its configuration. It
  // needs the installed function, a valid station and no running function.
  auto add = AddStationToDbFn();
  const int current = StationTables.ModifikovanyObjekt.value_or(0);
  if (!add || current < 1 || current > Stations().Count() || core::FunctionRunning) return;
  // The station's own address, found as every station command finds it.
  if (!qlink::AddressCurrentStation()) return;  // it told the user why
  // The row is kept because the function list is moved to the database edit for the time of the
  // insertion; the last line puts it back in every outcome of the call.
  const int function = CSeznamFunkci_->currentIndex();
  SelectFunction(FnEditDatabase);
  // Evaluated before the run, since removing the typed station changes tempStation_.
  const bool wasTemp = current == tempStation_;
  // The read waits for the station as a function does: Esc and Stop end
  // it, and nothing else starts under it.
  RunAsFunction(FnEditDatabase, [&] {
    // Without a read the typed station is not needed on the map any more and goes first. For a
    // read it stays, as it is the one to be asked.
    if (!readConfig && tempStation_ > 0) ZruseniDocasnePripojeneStanice(false);
    if (add(Dbf1.Active() && Dbf1.Count() > 0, readConfig)) {
      // After success the new station is taken to be the last database one: it alone is marked as
      // selected and becomes current. After a failure a typed station is put back on the map.
      const int last = Net().DbStationCount;
      for (int n = 1; n <= Stations().Count(); ++n)
        Stations().Update(n, [last, n](TStationRecord &r) { r.Selected = n == last ? 1 : 0; });
      if (last >= 1) SetCurrentStation(last);
    } else if (wasTemp) {
      ZpracujStaniciLog();
    }
  });
  CSeznamFunkci_->setCurrentIndex(function);
}

void TKestun::FillStartIaItems() {
  // An IA text of "5, 12" shows MAR1 as "5" and MAR2 as "12" and hides the other seven. Addresses
  // beyond the ninth are not offered, and without a current station none are.
  const int n = StationTables.ModifikovanyObjekt.value_or(0);
  const QStringList ias = n >= 1 && n <= Stations().Count()
                              ? Stations().Station(n).IaText.split(u',', Qt::SkipEmptyParts)
                              : QStringList();
  for (int k = 1; k <= 9; ++k) {
    QAction *a = MenuItem(QStringLiteral("MAR%1").arg(k));
    if (!a) continue;
    a->setVisible(k <= ias.size());
    a->setText(k <= ias.size() ? ias[k - 1].trimmed() : QString());
  }
}

void TKestun::PickTraceStation(const QString &caption) {
  const int current = StationTables.ModifikovanyObjekt.value_or(0);
  // The "&" is removed because a menu may carry a mnemonic in its text. Whatever is not a number
  // from 0 to 65535 becomes 0: "300" stays 300, "70000" gives 0.
  qint32 ia = 0;
  if (!core::TryTextToInt(QString(caption).remove(u'&').trimmed(), ia) || ia < 0 || ia > 0xFFFF) ia = 0;
  QAction *role = MenuItem(QStringLiteral("MOznaceni"));  // the "Start IA =" item
  // The items are greyed under a function; a pick must not start a walk's
  // question (the firmware box would hold the running one) nor spoil its pair.
  if (core::FunctionRunning) return;
  // A source station of 0 means that none has been picked. The first pick stores the source and
  // renames the item to "Target"; the second goes on below and starts the walk.
  if (TraceSourceStation == 0) {
    TraceSourceStation = quint16(current);
    TraceSourceIa = quint16(ia);
    if (role) role->setText(Tr("Target"));
    return;
  }
  // When the check refuses, the source stays stored and the item still says "Target", so the user
  // can pick the target again.
  if (AretFirmwareCheck() && !AretFirmwareCheck()()) return;
  TraceTargetStation = quint16(current);
  TraceTargetIa = quint16(ia);
  if (role) role->setText(Tr("Source"));
  if (core::Settings.StavCar == core::CaryRetrTab) MZobrAutoClick();
  auto routine = MenuRoutine(QStringLiteral("MOznaceni"));
  // Tested a second time because the firmware check above runs in between and may have let a
  // function start.
  if (!routine || core::FunctionRunning) return;
  // The walk runs as its function: the main window's Stop ends it, and no
  // other function starts under it.
  RunAsFunction(11, routine);
}

void TKestun::MChybovostOdKamClick() {
  // Picks during a measurement would start another in its window.
  if (runningItems_.contains(QStringLiteral("MChybovostOdKam"))) {
    TellItemRunning(QStringLiteral("MChybovostOdKam"));
    return;
  }
  QAction *item = MenuItem(QStringLiteral("MChybovostOdKam"));
  // Each pick takes the station's address; the measurement addresses the
  // transmitting one itself.
  if (!BerToPending) {
    // A station that cannot be addressed leaves the state and the caption as they are, so the same
    // pick can be repeated.
    if (!qlink::AddressCurrentStation()) return;
    BerFrom = qlink::State().TargetIa;
    BerToPending = true;
    item->setText(Tr("Bit error rate - RX -> START"));
    return;
  }
  if (!qlink::AddressCurrentStation()) return;
  // The caption and the pending flag go back before the measurement starts, so the next pick after
  // it begins a new pair with the transmitter.
  item->setText(Tr("Bit error rate - TX"));
  BerTo = qlink::State().TargetIa;
  BerToPending = false;
  if (auto routine = MenuRoutine(QStringLiteral("MChybovostOdKam")))
    RunItemOnce(QStringLiteral("MChybovostOdKam"), routine);
}

// --- keys and typed addresses

void TKestun::FormKeyUp(QKeyEvent *e) {
  // Releasing any key clears the flag, not just Ctrl.
  CtrlHeld = false;
  // A held key repeats as releases and presses; only its last release counts.
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) UpdateStationLabels();
}

// True means the key was used up here; false passes it on. The order of the tests matters: the
// move mode takes Enter, the arrows and the digits before their general meaning is looked at.
// Under a running function no key is handled.
bool TKestun::FormKeyDown(QKeyEvent *e) {
  if (core::FunctionRunning) return false;
  const int key = e->key();
  const auto mods = e->modifiers();
  if (key == Qt::Key_Space) {
    // Shows the addresses for as long as the space bar is held; FormKeyUp brings the usual labels
    // back through UpdateStationLabels.
    stations_->BeginBulk();
    for (int n = 1; n <= stations_->Count(); ++n)
      stations_->SetLabelText(n, QStringLiteral("IA:") + Stations().Station(n).IaText);
    stations_->EndBulk();
    return true;
  }
  if (key == Qt::Key_Menu || (key == Qt::Key_F10 && (mods & Qt::ShiftModifier))) {
    if (!interaction_) return true;
    // With Alt the menu of the map area opens at the pointer, whose place on the map is handed
    // over first. Without Alt the station's menu opens at the middle of its icon, provided the
    // station stands on the map.
    if (mods & Qt::AltModifier) {
      if (Net().MapStationCount > 0) {
        interaction_->PopupAt(Cont_->Content()->mapFromGlobal(QCursor::pos()));
        interaction_->MenuPlocha()->popup(QCursor::pos());
      }
    } else {
      const int n = StationTables.ModifikovanyObjekt.value_or(0);
      if (stations_->Has(n) && n <= Stations().Count())
        interaction_->MenuStanice()->popup(Cont_->Content()->mapToGlobal(stations_->IconCentre(n)));
    }
    return true;
  }
  if (interaction_ && interaction_->MapMouseMode == mmMove) {
    // An arrow key moves the icon by 10 pixels, with Shift by 1 for fine placing. The move lasts
    // until Enter finishes it.
    const int step = (mods & Qt::ShiftModifier) ? 1 : 10;
    const int n = StationTables.ModifikovanyObjekt.value_or(0);
    auto nudge = [&](QPoint d) {
      if (stations_->Has(n)) stations_->MoveIcon(n, stations_->Station(n).Icon.topLeft() + d);
    };
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        interaction_->FinishStationMove();
        return true;
      case Qt::Key_Left:
        nudge(QPoint(-step, 0));
        return true;
      case Qt::Key_Right:
        nudge(QPoint(step, 0));
        return true;
      case Qt::Key_Up:
        nudge(QPoint(0, -step));
        return true;
      case Qt::Key_Down:
        nudge(QPoint(0, step));
        return true;
      default:
        break;
    }
    // The station is held while it moves: a typed address would make
    // another current and build the icons anew under the move.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // A held key repeats: only its first press starts the function, else
    // the function stopped would start again at the next repeat.
    if (!e->isAutoRepeat()) AkceStartClick();
    return true;
  }
  if (key == Qt::Key_Delete) {
    MSmazatStaniciClick();
    return true;
  }
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    const int digit = key - Qt::Key_0;
    ZaklPopis_->setFocus();
    interaction_->LogAdrMulti = (mods & Qt::ControlModifier) != 0;
    // Each digit starts the waiting time again, so the number is applied only after a pause in the
    // typing.
    LogAdrCas = 0;
    // The first digit opens an entry and hides the addressing combo, whose place the number takes.
    // The keys 1, 2, 3 give 1, 12, 123. At 214748364 a 7 is still accepted and gives 2147483647,
    // while an 8 would exceed the range and is dropped.
    if (LogAdrStav != 1) {
      LogAdrBuf = digit;
      LogAdrIndex = 1;
      LogAdrStav = 1;
      CDruhAdr_->hide();
    } else {
      // Digits that would overflow the number are dropped (a serial number
      // has at most nine).
      if (LogAdrBuf <= (std::numeric_limits<qint32>::max() - digit) / 10) LogAdrBuf = LogAdrBuf * 10 + digit;
      // Counts 1 to 6 and then returns to 0; it does not limit how many digits the number takes.
      LogAdrIndex = LogAdrIndex + 1 > 6 ? 0 : LogAdrIndex + 1;
    }
    DocasneLog_->setText(QString::number(LogAdrBuf));
    DocasneLog_->show();
    return true;
  }
  return false;
}

void TKestun::ProcLogAdr() {
  // Called at each 55 ms tick; outside an entry it returns at once. During a move the ticks are
  // not counted, so the waiting goes on where it stopped.
  if (LogAdrStav != 1) return;
  // An address typed just before a move waits for its end.
  if (interaction_ && interaction_->MapMouseMode == mmMove) return;
  // Lets 15 ticks pass and acts on the 16th, which comes between 825 and 880 ms after the last
  // digit.
  if (++LogAdrCas <= 15) return;
  // The entry is closed before the address is used, so a tick that arrives during the processing
  // finds nothing to do and the next digit starts a new number.
  LogAdrStav = 0;
  DocasneLog_->hide();
  CDruhAdr_->show();
  // Stored ahead of the call that places the station on the map, so both work with the same
  // address.
  StationTables.LogAdrBuf = LogAdrBuf;  // the address the functions go to
  if (interaction_) interaction_->ZpracujStaniciLog(LogAdrBuf);
  StationTables.TypedAddressActive = true;
  const int n = StationTables.ModifikovanyObjekt.value_or(0);
  if (n >= 1 && n <= ZaklPopis_->count()) SetCurrentStation(n);
}

// --- hot functions and combos

QKeySequence HotKeySequence(const QString &text) {
  // The shortcut files spell three keys otherwise than the key-sequence
  // parser does; "Enter" is the main Enter key, as those files mean it.
  static const std::pair<const char *, const char *> names[] = {
      {"BkSp", "Backspace"}, {"PgDn", "PgDown"}, {"Enter", "Return"}};
  QString t = text;
  // Finds where the key's name begins. "Ctrl+PgDn" gives 5, so "PgDn" is replaced and
  // "Ctrl+PgDown" is parsed; "F5" has no plus and gives 0. In "Ctrl++" the last character is the
  // key itself, hence the separate case for a text that ends in a plus.
  const qsizetype plus = t.endsWith(u'+') ? t.size() - 1 : t.lastIndexOf(u'+', t.size() - 2) + 1;
  for (const auto &[file, parser] : names)
    if (QStringView(t).mid(plus).compare(QLatin1String(file), Qt::CaseInsensitive) == 0)
      t = t.left(plus) + QLatin1String(parser);
  const QKeySequence k = QKeySequence::fromString(t, QKeySequence::PortableText);
  // One key only; a name the parser does not know gives no shortcut.
  if (k.count() != 1 || k[0].key() == Qt::Key_unknown) return {};
  return k;
}

void TKestun::StartFunkce(int id) {
  // The list keeps the running function's item.
  if (core::FunctionRunning) return;
  // A function that the current network type does not list is not found, and nothing is started.
  for (int i = 0; i < functions_.size(); ++i)
    if (functions_[i].Id == id) {
      CSeznamFunkci_->setCurrentIndex(i);
      AkceStartClick();
      return;
    }
}

// Moves the list to the function without starting it. As the row is set from code,
// CSeznamFunkciClick does not run; an id that is not listed leaves the row alone.
void TKestun::SelectFunction(int id) {
  for (int i = 0; i < functions_.size(); ++i)
    if (functions_[i].Id == id) CSeznamFunkci_->setCurrentIndex(i);
}

void TKestun::PodmStartFunkce(int id) {
  // The hot functions have a rule of their own for each network type, asked before the list is
  // searched.
  if (HotFunctionAllowed(core::Settings.ParObec.kTypSite, id)) StartFunkce(id);
}

void TKestun::HledatStaniciClick() {
  if (RefuseDuringFunction()) return;
  if (Net().DbStationCount < 1) return;
  const int n = SearchStation();
  // No station was chosen, so neither the current station nor the view changes.
  if (n < 1) return;
  ChooseCurrentStation(n);
  const QPoint p = interaction_ ? interaction_->StationPixelNow(n) : QPoint();
  const QSize client = Cont_->viewport()->size();
  // Puts the station in the middle of the view. At x = 900 in a view 600 wide the bar goes to 900
  // - 300 = 600; at x = 200 the station lies in the first half and the bar goes to 0.
  Cont_->horizontalScrollBar()->setValue(p.x() > client.width() / 2 ? p.x() - client.width() / 2 : 0);
  Cont_->verticalScrollBar()->setValue(p.y() > client.height() / 2 ? p.y() - client.height() / 2 : 0);
}

void TKestun::UlozAktuCombo() {
  // The first saved state wins until ObnovAktuCombo has used it. A second call in between would
  // otherwise store the row of a half-rebuilt list.
  if (UlozenStavCombo) return;
  IoldCSeznamMist = ZaklPopis_->currentIndex();
  IoldMofifObjekt = StationTables.ModifikovanyObjekt.value_or(0);
  UlozenStavCombo = true;
}

void TKestun::ObnovAktuCombo() {
  // The station remembered, else the row remembered, when the list still has it.
  if (IoldMofifObjekt >= 1 && IoldMofifObjekt <= ZaklPopis_->count())
    SetCurrentStation(IoldMofifObjekt);
  else if (IoldCSeznamMist >= 0 && IoldCSeznamMist < ZaklPopis_->count())
    SetCurrentStation(IoldCSeznamMist + 1);
  else if (interaction_)
    interaction_->RefreshStationIcons();
  // Cleared whichever way the restoring went, so the next UlozAktuCombo can save again.
  UlozenStavCombo = false;
}

void TKestun::AktuZobrJmenoSit() {
  // Shows the file name without its folder and the NA as four hexadecimal digits in capitals: 171
  // appears as 00AB.
  setWindowTitle(QStringLiteral("Quendrax - ") + QFileInfo(Dbf1.TableName()).fileName() +
                 QStringLiteral(" (") +
                 QStringLiteral("%1").arg(Net().ActiveNa, 4, 16, QLatin1Char('0')).toUpper() + u')');
}

}  // namespace network
