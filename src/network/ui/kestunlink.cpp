/*
 * Joins the link layer to the main window in both directions. The link writes into status panels 3
 * and 5 and the time gauge through callbacks, and asks the window about its current station and
 * addressing through the connection hooks; the user's menu choices and a press on panel 3 go the
 * other way, into the link's dialogs. The constructor looks the widgets up by object name, then
 * builds the menu entries and installs the hooks. The hooks are global function objects and
 * several capture this object, so the destructor has to clear them. The password command first
 * checks that the station can be reached and then runs as a station command of the window.
 */
#include "network/ui/kestunlink.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "controls/ui/tcolorbtn.h"
#include "controls/ui/tenhgauge.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "link/connection.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/serviceportlist.h"
#include "link/stationtarget.h"
#include "link/ui/aeskeydialog.h"
#include "link/ui/tfheslosit.h"
#include "link/ui/tfheslost.h"
#include "link/ui/tfmoncom.h"
#include "link/ui/tfnascom.h"
#include "link/ui/udpmodemlist.h"
#include "network/functionlist.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"

namespace network {

namespace {

using core::Tr;

// Any function that addresses one station by its IA: the station password
// is stored the same way.
constexpr int OneStationFunction = 1;
// The special function "Password-store to station".
constexpr int StationPasswordFunction = 103;

}  // namespace

// The window is the QObject parent and so deletes this object. The panels, the gauge and the port
// button must already exist under these names: one that is not found stays null, and the code that
// uses it tests for that.
TKestunLink::TKestunLink(TKestun &window) : QObject(&window), window_(window) {
  setObjectName(QStringLiteral("KestunLink"));
  panel3_ = window.findChild<QLabel *>(QStringLiteral("StatusPanel3"));
  panel5_ = window.findChild<QLabel *>(QStringLiteral("StatusPanel5"));
  gauge_ = window.findChild<controls::TEnhGauge *>(QStringLiteral("BarGrafCasu"));
  if (panel3_) {
    panel3_->setText(qlink::StatusPanel3());
    panel3_->installEventFilter(this);
    panel3Watched_ = panel3_.data();
  }
  if (auto *port = window.findChild<controls::TColorBtn *>(QStringLiteral("SpeedButtonPort2")))
    connect(port, &QPushButton::clicked, this, &TKestunLink::Com1Click);
  BuildMenu();
  InstallHooks();
  qlink::SetTimeGaugeView(this);
  qlink::InstallServicePortWindow(&window);
}

// Clears the same hooks that InstallHooks sets. A hook added there needs its line here, or the
// link would call a lambda whose captured object is gone.
TKestunLink::~TKestunLink() {
  qlink::SetTimeGaugeView(nullptr);
  qlink::OnStatusPanel3 = nullptr;
  qlink::OnStatusPanel5 = nullptr;
  auto &c = qlink::ConnectionHooks;
  c.SetTimeGaugeText = nullptr;
  c.FunctionActive = nullptr;
  c.AddressingIsIa = nullptr;
  c.StationComboHasSelection = nullptr;
  c.NetworkTypeChanged = nullptr;
  c.SelectStationBySn = nullptr;
  c.StationEnrol = nullptr;
  c.ClearTypedAddress = nullptr;
  c.RefreshStationIcons = nullptr;
}

void TKestunLink::BuildMenu() {
  QMenu *program = nullptr;
  // The menu is matched by its untranslated title. When no menu bears it, a new one is added at
  // the end of the bar.
  for (QAction *a : window_.menuBar()->actions())
    if (a->menu() && a->menu()->title() == QStringLiteral("&Program")) program = a->menu();
  if (!program) program = window_.menuBar()->addMenu(QStringLiteral("&Program"));
  program->addSeparator();
  // The object name given here is what a search by name, such as TKestun::MenuItem, finds the
  // action by.
  auto add = [&](const char *name, const char *caption, void (TKestunLink::*handler)()) {
    QAction *a = program->addAction(QString::fromUtf8(caption), this, handler);
    a->setObjectName(QString::fromLatin1(name));
  };
  add("Com1", "&Communication port", &TKestunLink::Com1Click);
  add("MTerminal", "&Terminal", &TKestunLink::MTerminalClick);
  add("MPristupSit", "Network access", &TKestunLink::NetworkAccessClick);
  add("MSifrovani", "Encryption", &TKestunLink::EncryptionClick);
  add("Zadnhesladostanice2", "Put password into station", &TKestunLink::Zadnhesladostanice2Click);
}

void TKestunLink::InstallHooks() {
  // Captures a copy of the QPointer instead of this object, so a text that arrives after the label
  // has been destroyed is dropped.
  qlink::OnStatusPanel3 = [panel = panel3_](const QString &text) {
    if (panel) panel->setText(text);
  };
  // The time of day, from the link's 55 ms tick.
  qlink::OnStatusPanel5 = [panel = panel5_](const QString &text) {
    if (panel) panel->setText(text);
  };
  auto &c = qlink::ConnectionHooks;
  c.SetTimeGaugeText = [this](const QString &text) { SetCaption(text); };
  // While a function or a station command runs, its station stays the
  // current one: the connected modem does not take its place.
  c.FunctionActive = [this] { return window_.HoldsCurrentStation(); };
  // Row 0 of the combo is interface addressing, as NastaveniMenu fills it. A missing combo counts
  // as IA too.
  c.AddressingIsIa = [this] {
    auto *combo = window_.findChild<QComboBox *>(QStringLiteral("CDruhAdr"));
    return !combo || combo->currentIndex() == 0;
  };
  c.StationComboHasSelection = [] { return StationTables.ZaklPopisItemIndex >= 0; };
  c.NetworkTypeChanged = [this] { window_.NastaveniMenu(); };
  // The map station of the identified modem becomes the current one, as if
  // picked in the station combo.
  c.SelectStationBySn = [this](qint32 sn) {
    // Serial number 0 selects nothing, even if a record holds 0. SerialOf counts from 0 and
    // station numbers from 1, so a match at i = 4 chooses station 5.
    if (sn == 0) return;
    for (int i = 0; i < window_.StationCount() && i < Stations().Count(); ++i)
      if (window_.SerialOf(i) == sn) {
        StationTables.TypedAddressActive = false;
        window_.ChooseCurrentStation(i + 1);
        return;
      }
  };
  // "Station enrol": identify the modem on the port again.
  c.StationEnrol = [] {
    if (!core::FunctionRunning) qlink::RestartIdentification();
  };
  // A new identification ends an address typed for the previous modem.
  c.ClearTypedAddress = [] { StationTables.TypedAddressActive = false; };
  c.RefreshStationIcons = [this] {
    if (window_.Interaction()) window_.Interaction()->RefreshStationIcons();
  };
}

void TKestunLink::SetProgress(int percent) {
  if (gauge_) gauge_->setProgress(percent);
}

void TKestunLink::SetCaption(const QString &text) {
  if (!gauge_) return;
  gauge_->setText(text);
  // repaint draws at once, while update would wait for the event loop and leave the old caption up
  // during a blocking exchange.
  gauge_->repaint();
}

void TKestunLink::MTerminalClick() { qlink::ShowTerminalWindow(false); }

void TKestunLink::Com1Click() { qlink::ShowPortSettings(&window_); }

void TKestunLink::Zadnhesladostanice2Click() {
  // With no current station the check is asked about station 0.
  const int station = StationTables.ModifikovanyObjekt.value_or(0);
  switch (CheckStationReachable(OneStationFunction, station)) {
    case TDispatchCheck::NotConnected:
      core::ShowError(Tr("Station is not connected."));
      return;
    case TDispatchCheck::OtherNetwork:
      core::ShowError(Tr("Station from different network could not be addressed using IA."));
      return;
    case TDispatchCheck::Run:
      break;
  }
  // The window treats function 103 as the active one while the command runs. The dialog opens only
  // after the station has been addressed.
  window_.RunStationCommand(StationPasswordFunction, [] {
    if (qlink::AddressCurrentStation()) qlink::ShowStationPasswordDialog();
  });
}

void TKestunLink::NetworkAccessClick() {
  qlink::ShowNetworkPasswordDialog();
  window_.NastaveniMenu();
}

void TKestunLink::EncryptionClick() { qlink::EditAesKey(core::Settings.AesKey, &window_); }

void TKestunLink::StatusPanel3Press() {
  qlink::InstallServicePortWindow(&window_);  // the link window may have put its own in
  qlink::ShowServicePortStations(
      [] {
        // Both hooks are looked up when the list calls back, so one that was set or cleared after
        // the list opened is respected.
        if (qlink::ConnectionHooks.SetStatusText) qlink::ConnectionHooks.SetStatusText(QString());
      },
      [] {
        if (qlink::ConnectionHooks.StationEnrol) qlink::ConnectionHooks.StationEnrol();
      });
}

// The press is not consumed: the base filter returns false and the label still receives the event.
bool TKestunLink::eventFilter(QObject *watched, QEvent *event) {
  if (watched == panel3Watched_ && event->type() == QEvent::MouseButtonPress) StatusPanel3Press();
  return QObject::eventFilter(watched, event);
}

}  // namespace network
