/*
 * Joins the subsystems at the start of the program and ends its run. main has the modules
 * registered and initialised first and, once it has decided to go on, has the hooks filled through
 * which one subsystem calls another's windows and routines. Only then does it take the window rows
 * and have their windows made. The end hangs on the main window: a close by the user and a
 * termination request both pass through one event filter, which leaves the message loop when the
 * window has really gone. A table of hooks can tell at any moment which of them are filled.
 */
#include "app/startsequence.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <typeinfo>

#include "core/centraldb.h"
#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/globprom.h"
#include "core/helpfile.h"
#include "core/linkview.h"
#include "core/networkview.h"
#include "core/paramsview.h"
#include "core/settingsfile.h"
#include "core/startup.h"
#include "core/ui/fvybertypsite.h"
#include "core/ui/soundplayer.h"
#include "core/ui/tfaktualizace.h"
#include "core/ui/tfnastav.h"
#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "diag/neighbourtable.h"
#include "diag/rfcalibration.h"
#include "diag/ui/diagfunctions.h"
#include "diag/ui/journalfunctions.h"
#include "diag/ui/measurefunctions.h"
#include "diag/ui/monitorfunctions.h"
#include "diag/ui/tfcyklping.h"
#include "diag/ui/tfgsmmer.h"
#include "diag/ui/tfkalibvf.h"
#include "diag/ui/tfviewlog.h"
#include "diag/ui/tfzurnal.h"
#include "extconf/extconfig.h"
#include "extconf/ui/tfdatalog.h"
#include "extconf/ui/tfextkonfigprot.h"
#include "extconf/ui/tfextkonfigprot2.h"
#include "extconf/ui/tfopenvpn.h"
#include "extconf/ui/tfplcnet.h"
#include "extconf/ui/tftelod.h"
#include "link/connectedstations.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/linktick.h"
#include "link/linkviewimpl.h"
#include "link/moncom.h"
#include "link/packetnames.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "link/requestengine.h"
#include "link/serviceportlist.h"
#include "link/ui/tfheslosit.h"
#include "link/ui/tfkomunform.h"
#include "link/ui/tfmoncom.h"
#include "link/ui/tfnascom.h"
#include "link/ui/tformqel98packet.h"
#include "link/ui/tfterm1.h"
#include "link/ui/tfterm2.h"
#include "link/ui/tfterm3.h"
#include "maintenance/loaderdefinitions.h"
#include "maintenance/mysqlclient.h"
#include "maintenance/servicerecords.h"
#include "maintenance/tmydb.h"
#include "maintenance/ui/centralentries.h"
#include "maintenance/ui/tfeeprom.h"
#include "maintenance/ui/tfexiob.h"
#include "maintenance/ui/tfladovac.h"
#include "maintenance/ui/tfnaspevix.h"
#include "maintenance/ui/tfnetsynchro.h"
#include "maintenance/ui/tfqelevid.h"
#include "maintenance/ui/tfzaradsim.h"
#include "network/bulkdownload.h"
#include "network/moduleaddrs.h"
#include "network/networkmodel.h"
#include "network/oldparamsview.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/networkfiles.h"
#include "network/ui/tfstazpar.h"
#include "network/ui/vybsit.h"
#include "params/checkwritereply.h"
#include "params/configread.h"
#include "params/configwrite.h"
#include "params/dbstore.h"
#include "params/installation.h"
#include "params/moduleaddrsource.h"
#include "params/moduledifferences.h"
#include "params/moduletable.h"
#include "params/networkmoduleinfo.h"
#include "params/oldparams.h"
#include "params/paramservices.h"
#include "params/ui/functionentries.h"
#include "params/ui/routingeditors.h"
#include "params/ui/tfadrvse.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfinstal.h"
#include "params/ui/tfparam.h"
#include "params/ui/tfprocres.h"
#include "params/ui/tfrozdilmod.h"
#include "params/ui/tfvybmod.h"
#include "params/ui/writewaits.h"
#include "routing/ui/routingentries.h"
#include "routing/ui/tfdretab.h"
#include "routing/ui/tftabsou.h"

namespace app {

namespace {

// The factories read network::Kestun when they run, not when this array is initialised. The row of
// the main window therefore stands before those of fMonCom and fViewLog, which hand that pointer
// on as the owner; made earlier, they would get whatever the pointer held before.
const core::StartupWindow kWindows[] = {
    {1, "Kestun",
     [] {
       // The window is kept in a local variable so that the loader definitions can be read between
       // its making and its return.
       auto *main = new network::TKestun;
       // InstallHooks gives the same reader to the core, so it can run again later in the run; it
       // must stand being called more than once.
       maintenance::ReadLoaderDefinitions();  // part of the main window's creation
       return static_cast<QWidget *>(main);
     },
     true},
    // The terminal and the log open over the main window, their owner.
    {12, "fMonCom", [] { return static_cast<QWidget *>(new qlink::TfMonCom(network::Kestun)); }, true},
    // Opens the last network: after the main window has been translated, so
    // that nothing of the network is taken for a text to translate.
    {13, "VybSit", [] { return network::VybSitFormCreate(); }, false},
    {16, "fKomun", [] { return static_cast<QWidget *>(new qlink::TfKomunForm); }, true},
    {33, "fTerm1", [] { return static_cast<QWidget *>(new qlink::TfTerm1); }, true},
    {34, "fTerm2", [] { return static_cast<QWidget *>(new qlink::TfTerm2); }, true},
    {35, "fViewLog", [] { return static_cast<QWidget *>(new diag::TfViewLog(network::Kestun)); }, true},
    {42, "fTerm3", [] { return static_cast<QWidget *>(new qlink::TfTerm3); }, true},
    {49, "FormQel98Packet", [] { return static_cast<QWidget *>(new qlink::TFormQel98Packet); }, true},
};

// What the main window's menus open in the other subsystems.
void InstallMainWindowRoutines() {
  using network::TKestun;
  // SetMenuRoutine is called on the class, not on a window, so the routines can be set before the
  // main window exists. The text is the key under which a routine is found: a misspelt name still
  // compiles, and HookTable has to ask for a routine with the same spelling.
  TKestun::SetMenuRoutine(QStringLiteral("MResetStanice"), &params::ShowResetDialog);
  TKestun::SetMenuRoutine(QStringLiteral("MAutoDetRychGSM"), &qlink::SendGsmAutobaudRequest);
  TKestun::SetMenuRoutine(QStringLiteral("MVyberCentral"), &maintenance::ShowCentralNetworkSelection);
  TKestun::SetMenuRoutine(QStringLiteral("MZaradDoQelEvid"), &maintenance::ShowNetworkSynchronization);
  TKestun::SetMenuRoutine(QStringLiteral("MZaradSIM"), &maintenance::ShowSimLineUp);
  // The stations selected on the map pinged one after another.
  TKestun::SetMenuRoutine(QStringLiteral("mCyklPing"), &diag::ShowCyclicPing);
  // The GSM module of the station on the link measures its signal quality.
  TKestun::SetMenuRoutine(QStringLiteral("MMereniGSM"), &diag::ShowGsmMeasurement);
  // Field protocols through stations.
  TKestun::SetMenuRoutine(QStringLiteral("MnModbusTCP"), [] { extconf::CreateMeterDataWindow(true); });
  // Both Modbus items open the same window function and differ only in its argument, true for TCP
  // and false for RTU. That argument is why these two need a lambda where the others give a plain
  // function address.
  TKestun::SetMenuRoutine(QStringLiteral("MnModbusRTU"), [] { extconf::CreateMeterDataWindow(false); });
  TKestun::SetMenuRoutine(QStringLiteral("MTelodSlave"), &extconf::ShowTelodSlaveTable);
  TKestun::SetMenuRoutine(QStringLiteral("MPlcnet"), &extconf::ShowPlcnetWindow);
  TKestun::SetMenuRoutine(QStringLiteral("MDataEX_IOB"), &extconf::ShowIoDataWindow);
  TKestun::SetMenuRoutine(QStringLiteral("MLadovaniEX_IOB"), &maintenance::ShowExIobProgramming);
  // The station on the service cable: test mode, its EEPROM, its RF level.
  TKestun::SetMenuRoutine(QStringLiteral("MNastavPEVIX"), &maintenance::SetPevixBit);
  TKestun::SetMenuRoutine(QStringLiteral("MEEPROMQel92"), &maintenance::ShowEepromEditor);
  TKestun::SetMenuRoutine(QStringLiteral("KalibraceVF1"), &diag::StartRfCalibration);
  // The terminal window belongs to the link subsystem, and reaches these windows of extconf
  // through hooks instead of calling them itself. ShowPlcnetWindow gets the same function as the
  // MPlcnet menu item, while ShowTelod opens something other than the slave table behind
  // MTelodSlave.
  qlink::TerminalHooks.ShowTelod = &extconf::ShowTelod;
  qlink::TerminalHooks.ShowPlcnetWindow = &extconf::ShowPlcnetWindow;
  // The service records keep a station's journal and show it again.
  maintenance::SetServiceJournal({&diag::ReadJournalRawForService, &diag::ShowServiceJournal});
}

// What the port dialog starts after Ok and behind its "Network access"
// buttons.
void InstallPortDialogRoutines() {
  // StationEnrol is looked up when the dialog calls this, not now, so it may be filled or replaced
  // after this assignment. It may also still be empty, hence the test before the call; without a
  // routine the login does nothing.
  qlink::TfNasCom::OnActivateLogin = [] {
    if (qlink::ConnectionHooks.StationEnrol) qlink::ConnectionHooks.StationEnrol();
  };
  // The widget passed in is not used. The menu is set only after the password dialog's function
  // has returned, so that it can follow what was entered there, and only if the main window exists
  // at that moment.
  qlink::TfNasCom::OnNetworkAccess = [](QWidget *) {
    qlink::ShowNetworkPasswordDialog();
    if (network::Kestun) network::Kestun->NastaveniMenu();
  };
}

// Tells whether a view has been replaced by a derived one. On a reference to a class with virtual
// functions typeid gives the type of the object itself: a plain Base object compares equal and
// yields false, an object of a derived class yields true. It serves views whose accessor returns a
// reference, where there is no null to test for. Base needs at least one virtual function,
// otherwise the static type is compared and the answer stays false.
template <class View, class Base>
bool Installed(View &current) {
  return typeid(current) != typeid(Base);
}

}  // namespace

// Registers the modules of the subsystems and then has the core initialise them. Registration has
// to come first, as the core's call takes no list and can only work on what it has been told of.
// main calls this after choosing the dialog host, so that a message shown by a module has
// somewhere to go, and before InstallHooks.
void InitializeModules() {
  core::RegisterCoreModules();
  qlink::RegisterPacketNamesModule();
  // ResetState is handed over by address and does not run here; when it runs is up to the core.
  core::RegisterModule(core::modKomun, QStringLiteral("uKomun"), &qlink::ResetState);
  maintenance::RegisterStartupModules();
  // The namespace must be written out: inside app the bare name would find this very function,
  // which would then call itself without end.
  core::InitializeModules();
}

// Fills the hooks between the subsystems. main calls it once, after the check for a second
// instance and before any of the start-up windows is made, so code run while a window is being
// created already finds them filled. A new hook should be filled from here and given a row in
// HookTable, which is the place that can tell whether it was.
void InstallHooks() {
  // The network type is asked in a dialog unless the start chose otherwise.
  if (!core::NetworkTypeChooserInstalled()) core::SetNetworkTypeChooser(&core::ShowNetworkTypeDialog);
  // The calls from here on are the subsystems' own installers. Which slots each one fills is
  // decided there; the rows of HookTable show the result, for example LinkView for the link's view
  // and ParamsView for that of the parameters.
  qlink::InstallLinkView();
  network::InstallStationTablesView();
  params::InstallParamsView();
  params::InstallNetworkModuleInfo();
  params::InstallMainWindowFunctions();
  params::InstallModuleAddrSource();
  network::InstallBulkDownloadFunctions();
  diag::InstallBulkNeighbourReader();
  diag::InstallDiagFunctions();
  diag::InstallJournalFunctions();
  diag::InstallMeasureFunctions();
  diag::InstallMonitorFunctions();
  params::InstallInstallationFunction();
  params::InstallModuleTypeChooser();
  params::InstallLinkReplyServices();
  params::InstallModuleDifferencesDialog();
  params::InstallWriteWaits();
  extconf::InstallExtConfigView();
  extconf::InstallBcEditors();
  extconf::InstallExtConfigWindows();
  routing::InstallRoutingEntries();
  routing::InstallAretEntries();
  // The waits and the sounds are windows and players of the core's user interface, put in place
  // through hooks like those of the other subsystems. HookTable asks for them under WaitWindows
  // and SoundPlayer.
  core::InstallWaitWindows();
  core::InstallSoundPlayer();
  maintenance::InstallCentralDb();
  maintenance::InstallCentralEntries();
  maintenance::InstallFirmwareUpload();
  maintenance::InstallTestMode();
  diag::InstallRfCalibration();
  core::SetModuleTimeoutHook(&params::ApplyDefaultModuleTimeout);
  // The parameter description files already read are dropped, since they came from the
  // configuration files that have now changed. Keeping them would let the program go on working
  // with the old descriptions.
  core::SetConfigFilesChangedHook([] { params::ParamFiles.clear(); });
  // A changed BIN folder gives the firmware files new paths.
  core::SetLoaderDefinitionsReader([] { maintenance::ReadLoaderDefinitions(); });  // shows its own failure
  // The last two steps fill static members of TKestun and TfNasCom and global hook sets, so
  // neither window has to exist yet.
  InstallMainWindowRoutines();
  InstallPortDialogRoutines();
}

// The span only points to the rows and copies nothing. The array has static storage, so the span
// stays valid for the whole run.
std::span<const core::StartupWindow> StartupWindowRows() { return kWindows; }

namespace {

// Watches the main window and ends the run after it has closed. The parent has a double role: it
// owns the filter, which is deleted together with the window, and it is the widget whose closing
// counts. The parent must therefore be a QWidget, as EndIfClosed casts it without a check.
class EndWhenClosed : public QObject {
 public:
  using QObject::QObject;
  // A filter sees the close event before the window does, so at this point nobody knows whether
  // the window will accept it. The decision is put off to a timer of zero length, which fires
  // after the event has been handled. The timer is bound to this object, so it does not fire if
  // the window and its filter are deleted in between.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Close && watched == parent())
      QTimer::singleShot(0, this, [this] { EndIfClosed(); });
    // False lets the event go on to the window, which may still refuse to close, for instance
    // after a question to the user. True would swallow the event, and the window would stay open.
    return false;
  }

 private:
  // Runs from the timer and judges by visibility alone: a window still on screen has refused, and
  // the run goes on until the next close event starts the same check.
  void EndIfClosed() {
    auto *main = static_cast<QWidget *>(parent());
    if (main->isVisible()) return;  // the close was refused
    // Qt's own quit gives up when a window refuses to close (a wait window
    // does: its close stands for Esc), which left the program running with
    // no window. Each window is asked as the quit asks, and the run ends.
    QList<QPointer<QWidget>> others;
    // The windows are collected before the first one is closed, because closing changes the set of
    // top-level windows. The pointers are guarded since one close may delete another window of the
    // list: if closing the first deletes the second, the second entry turns null and is skipped.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w != main && w->isVisible()) others.append(w);
    // Visibility is tested again because a window may have been hidden by the close of an earlier
    // one. The result of close() is ignored on purpose: a refusal does not hold up the end.
    for (const QPointer<QWidget> &w : others)
      if (w && w->isVisible()) w->close();
    // A function still under way (the program asked to end closes the
    // window it holds) stops as by the Stop button, rather than waiting
    // out its time-out with no window.
    core::StopRequest = true;
    // Unlike quit(), exit() does not ask the windows again. It makes app.exec() in main return 0,
    // after which main destroys the windows and finalises the modules; nothing is torn down here.
    // The stop request is set before it, so a function still waiting can already see it when the
    // loops are told to end.
    QCoreApplication::exit(0);
  }
};

}  // namespace

// Ties the end of the run to the given window, which must not be null; main calls this only when
// the window table has yielded a main window, and does so before showing it and entering the loop.
// The program does not end by the last window closing, as main turns that off in Qt, so without
// this call a closed main window would leave the loop running.
void EndRunWithMainWindow(QWidget *mainWindow) {
  // The window owns the filter as its parent, so nobody has to delete it.
  mainWindow->installEventFilter(new EndWhenClosed(mainWindow));
  // The core keeps this callback, which may outlive the window. The guarded pointer turns null
  // when the window is deleted, and a late request then only sets the switch.
  core::OnTerminationRequest([w = QPointer<QWidget>(mainWindow)] {
    // Set before the close so that code run by the close event can already see that the program
    // was asked to end. The close itself then takes the same way as one by the user, through the
    // filter above, and can be refused in the same way.
    core::ProgramSwitches.EndTavrim = true;
    if (w) w->close();
  });
}

// Lists the hooks by name, each with a test that says whether it is filled. The table is built at
// the first call and kept, but the tests run only when a caller invokes them, so a row follows
// later changes: asked before InstallHooks a test may say false and afterwards true. The kind
// tells how to read a false: Required is the normal case, while WhileOpen marks a hook that is
// filled only as long as its window is there.
const std::vector<HookRow> &HookTable() {
  using K = HookKind;
  // A lambda called on the spot fills the vector, so the static is built once, and C++ guards that
  // against two threads arriving together.
  static const std::vector<HookRow> rows = [] {
    std::vector<HookRow> r;
    // Adds one row. Kind and reason can be left out for a required hook; a row of another kind
    // gives both, the reason saying what stands in or when the hook is filled. The reference to r
    // is good only while the table is being built, which is the only time this helper is used.
    auto row = [&r](const char *name, std::function<bool()> installed, K kind = K::Required,
                    const char *reason = "") {
      r.push_back({QString::fromLatin1(name), std::move(installed), kind, reason});
    };
    // Turns a hook into a plain yes or no: an empty std::function or a null pointer gives false.
    // The conversion is written out because that of std::function is explicit and would not happen
    // by itself in a return of another type.
    auto fn = [](const auto &f) { return bool(f); };

    // The link's connection machine.
    const auto &c = qlink::ConnectionHooks;
    // DataKestun is a pointer to data, not a routine, so it is compared with null directly. The
    // tests may capture c by reference although they outlive this function, because c only names
    // the global hook set. The helper fn is a real local and is therefore captured by value in the
    // rows below; by reference it would dangle.
    row("ConnectionHooks.DataKestun", [&] { return c.DataKestun != nullptr; });
    row("ConnectionHooks.SendFrame", [&, fn] { return fn(c.SendFrame); });
    row("ConnectionHooks.WriteLog", [&, fn] { return fn(c.WriteLog); });
    row("ConnectionHooks.StatusText", [&, fn] { return fn(c.StatusText); });
    row("ConnectionHooks.SetStatusText", [&, fn] { return fn(c.SetStatusText); });
    row("ConnectionHooks.SerialPortOpen", [&, fn] { return fn(c.SerialPortOpen); });
    row("ConnectionHooks.TerminalVisible", [&, fn] { return fn(c.TerminalVisible); });
    row("ConnectionHooks.TcpClientExists", [&, fn] { return fn(c.TcpClientExists); });
    row("ConnectionHooks.TcpClientState", [&, fn] { return fn(c.TcpClientState); });
    row("ConnectionHooks.TcpClientWait", [&, fn] { return fn(c.TcpClientWait); });
    row("ConnectionHooks.RestartTcpClient", [&, fn] { return fn(c.RestartTcpClient); });
    row("ConnectionHooks.FindModule", [&, fn] { return fn(c.FindModule); });
    row("ConnectionHooks.ModuleCount", [&, fn] { return fn(c.ModuleCount); });
    row("ConnectionHooks.ModuleRadioName", [&, fn] { return fn(c.ModuleRadioName); });
    row("ConnectionHooks.RefreshStationIcons", [&, fn] { return fn(c.RefreshStationIcons); });
    row("ConnectionHooks.ClearTypedAddress", [&, fn] { return fn(c.ClearTypedAddress); });
    row("ConnectionHooks.AddressingIsIa", [&, fn] { return fn(c.AddressingIsIa); });
    row("ConnectionHooks.SetTimeGaugeText", [&, fn] { return fn(c.SetTimeGaugeText); });
    row("ConnectionHooks.FunctionActive", [&, fn] { return fn(c.FunctionActive); });
    row("ConnectionHooks.SelectStationBySn", [&, fn] { return fn(c.SelectStationBySn); });
    row("ConnectionHooks.StationComboHasSelection", [&, fn] { return fn(c.StationComboHasSelection); });
    row("ConnectionHooks.NetworkTypeChanged", [&, fn] { return fn(c.NetworkTypeChanged); });
    // OnActivateLogin calls this hook and passes over it when it is empty, so a missing routine
    // would go unnoticed there; this row makes it visible.
    row("ConnectionHooks.StationEnrol", [&, fn] { return fn(c.StationEnrol); });

    // The link's 55 ms tick.
    const auto &t = qlink::LinkTickHooks;
    // As with the connection hooks, t names a global set, and each test reads the member at the
    // time it is asked.
    row("LinkTickHooks.SerialOpen", [&, fn] { return fn(t.SerialOpen); });
    row("LinkTickHooks.ModemStatus", [&, fn] { return fn(t.ModemStatus); });
    row("LinkTickHooks.SerialLost", [&, fn] { return fn(t.SerialLost); });
    row("LinkTickHooks.TempStationConnected", [&, fn] { return fn(t.TempStationConnected); });
    row("LinkTickHooks.RemoveMainTemporaryStation", [&, fn] { return fn(t.RemoveMainTemporaryStation); });
    row("LinkTickHooks.ShowModemLines", [&, fn] { return fn(t.ShowModemLines); });
    row("LinkTickHooks.PaintPortButton", [&, fn] { return fn(t.PaintPortButton); });
    row("LinkTickHooks.ShowMessage", [&, fn] { return fn(t.ShowMessage); });
    row("LinkTickHooks.ShowCapture", [&, fn] { return fn(t.ShowCapture); });

    // The receive parser.
    const auto &p = qlink::ReceiveParserHooks;
    row("ReceiveParserHooks.RunConnectionStateMachine", [&, fn] { return fn(p.RunConnectionStateMachine); });
    // SendFrame and WriteLog also occur among the connection hooks, but the two sets are separate.
    // One being filled says nothing about the other, which is why the row names carry the name of
    // their set.
    row("ReceiveParserHooks.SendFrame", [&, fn] { return fn(p.SendFrame); });
    row("ReceiveParserHooks.WriteLog", [&, fn] { return fn(p.WriteLog); });
    row("ReceiveParserHooks.GetLogContext", [&, fn] { return fn(p.GetLogContext); });
    row("ReceiveParserHooks.SetSrcDstSockets", [&, fn] { return fn(p.SetSrcDstSockets); });
    row("ReceiveParserHooks.EngineReceiveData", [&, fn] { return fn(p.EngineReceiveData); });
    row("ReceiveParserHooks.EngineDropFrame", [&, fn] { return fn(p.EngineDropFrame); });
    row("ReceiveParserHooks.EngineSplitDrops", [&, fn] { return fn(p.EngineSplitDrops); });
    row("ReceiveParserHooks.QueueIdentification", [&, fn] { return fn(p.QueueIdentification); });
    row("ReceiveParserHooks.ServiceMessage", [&, fn] { return fn(p.ServiceMessage); });
    row("ReceiveParserHooks.PlaySoundAck", [&, fn] { return fn(p.PlaySoundAck); });
    row("ReceiveParserHooks.CopyToTerminalAscii", [&, fn] { return fn(p.CopyToTerminalAscii); });
    row("ReceiveParserHooks.TerminalMessageType", [&, fn] { return fn(p.TerminalMessageType); });
    row("ReceiveParserHooks.StepRfCalibration", [&, fn] { return fn(p.StepRfCalibration); });
    row("ReceiveParserHooks.HandleCalibrationSamples", [&, fn] { return fn(p.HandleCalibrationSamples); });
    row("ReceiveParserHooks.ObsluhaMonitoring", [&, fn] { return fn(p.ObsluhaMonitoring); });
    row("ReceiveParserHooks.MonitoringOverLink", [&, fn] { return fn(p.MonitoringOverLink); });

    // The terminal window's items that live above the link.
    const auto &term = qlink::TerminalHooks;
    // This row and the next are filled by InstallMainWindowRoutines.
    row("TerminalHooks.ShowTelod", [&, fn] { return fn(term.ShowTelod); });
    row("TerminalHooks.ShowPlcnetWindow", [&, fn] { return fn(term.ShowPlcnetWindow); });
    row("TerminalHooks.SetMonitoringMode", [&, fn] { return fn(term.SetMonitoringMode); });

    // The configuration write's waits, the editor's stores and editors.
    row("WriteWaitHooks.Modal", [fn] { return fn(params::CurrentWriteWaitHooks().Modal); });
    // The sets from here on are reached through a function instead of a global. The function is
    // called inside each test, so a set exchanged after the table was built is still the one
    // examined.
    row("WriteWaitHooks.ShowConnectionWait",
        [fn] { return fn(params::CurrentWriteWaitHooks().ShowConnectionWait); });
    row("WriteWaitHooks.ConnectionWaitEnded",
        [fn] { return fn(params::CurrentWriteWaitHooks().ConnectionWaitEnded); });
    row("WriteWaitHooks.CloseConnectionWait",
        [fn] { return fn(params::CurrentWriteWaitHooks().CloseConnectionWait); });
    row("TableStores.SaveRelayTable", [fn] { return fn(params::CurrentTableStores().SaveRelayTable); });
    row("TableStores.SaveRoutingTables", [fn] { return fn(params::CurrentTableStores().SaveRoutingTables); });
    row("RoutingEditors.EditRoutingTable",
        [fn] { return fn(params::CurrentRoutingEditors().EditRoutingTable); });
    row("RoutingEditors.EditStationRoutingTable",
        [fn] { return fn(params::CurrentRoutingEditors().EditStationRoutingTable); });
    row("RoutingEditors.EditRoutingTableId",
        [fn] { return fn(params::CurrentRoutingEditors().EditRoutingTableId); });
    row("RoutingEditors.StoreRoutingTables",
        [fn] { return fn(params::CurrentRoutingEditors().StoreRoutingTables); });
    row("BcEditors.EditUniBcBlock", [fn] { return fn(params::CurrentBcEditors().EditUniBcBlock); });
    row("BcEditors.EditOpenVpnBlock", [fn] { return fn(params::CurrentBcEditors().EditOpenVpnBlock); });
    row("ExtConfigHooks.OpenExtConfig", [fn] { return fn(params::CurrentExtConfigHooks().OpenExtConfig); });
    row("ExtConfigHooks.FetchExtConfig", [fn] { return fn(params::CurrentExtConfigHooks().FetchExtConfig); });
    row("ExtConfigHooks.ResetExtConfigProtocol",
        [fn] { return fn(params::CurrentExtConfigHooks().ResetExtConfigProtocol); });
    row("ExtConfigHooks.UpdateExtConfigAddresses",
        [fn] { return fn(params::CurrentExtConfigHooks().UpdateExtConfigAddresses); });
    row("BulkStationAccess.ReadStatistics", [fn] { return fn(network::BulkStationAccess().ReadStatistics); });
    row("BulkStationAccess.ReadConfiguration",
        [fn] { return fn(network::BulkStationAccess().ReadConfiguration); });
    row("BulkStationAccess.ReadNeighbours", [fn] { return fn(network::BulkStationAccess().ReadNeighbours); });
    // Both members of the service journal are set by one call in InstallMainWindowRoutines, with
    // the reading routine first and the showing one second.
    row("ServiceJournal.read", [fn] { return fn(maintenance::ServiceJournal().read); });
    row("ServiceJournal.show", [fn] { return fn(maintenance::ServiceJournal().show); });

    // Views and single routines installed through their setters.
    row("CentralDbFactory", &core::CentralDbFactoryInstalled);
    // A function that already takes nothing and returns bool goes into the row by its address,
    // without a lambda around it.
    row("LogWriter", &core::LogWriterInstalled);
    // main sets the host before anything else here runs and takes it away again as its last step,
    // so this test holds only between the two.
    row("DialogHost", [] { return core::CurrentDialogHost() != nullptr; });
    row("SoundPlayer", &core::SoundPlayerInstalled);
    row("HelpOpener", &core::HelpOpenerInstalled);
    row("LinkView", &core::LinkViewInstalled);
    row("NetworkView", &core::NetworkViewInstalled);
    row("ParamsView", &core::ParamsViewInstalled);
    // A hook with a built-in default works without being installed, so its test is a constant true
    // and the reason says what serves in its place.
    row(
        "ResStringLoader", [] { return true; }, K::BuiltInDefault,
        "the built-in resource strings; the dictionary installs its own while it is loaded");
    // Filled in either case after InstallHooks: by main when dialogs are answered automatically,
    // otherwise by the dialog set in InstallHooks.
    row("NetworkTypeChooser", &core::NetworkTypeChooserInstalled);
    row("CommandLinePortHook", &core::CommandLinePortHookInstalled);
    row(
        "InstallerStarter", [] { return true; }, K::BuiltInDefault,
        "starts the installer itself; tests record it");
    row("ConfigFilesChangedHook", &core::ConfigFilesChangedHookInstalled);
    row("ModuleTimeoutHook", &core::ModuleTimeoutHookInstalled);
    row("StationIconsChangedHook", &core::StationIconsChangedHookInstalled);
    row("LoaderDefinitionsReader", &core::LoaderDefinitionsReaderInstalled);
    row(
        "DelayClock", [] { return true; }, K::BuiltInDefault, "the link's own clock once the link is up");
    row("WaitWindows", &core::WaitWindowsInstalled);
    row("AnswerWaitWatcher", &core::AnswerWaitWatcherInstalled);
    row("StationMapHost", [] { return qlink::CurrentStationMapHost() != nullptr; });
    // The current view comes as a reference, so this row asks for its type: an object of the base
    // class itself counts as not installed.
    row("TerminalView",
        [] { return Installed<qlink::TerminalView, qlink::TerminalView>(qlink::CurrentTerminalView()); });
    row("PortStatusView", &qlink::PortStatusViewInstalled);
    row("LogWindowView", &qlink::LogWindowViewInstalled);
    row("LogContextView", [] {
      // The current view is learnt from the setter, which returns the one it replaces. For a
      // moment no view is set, so this test must not run beside a thread that is using the view.
      qlink::LogContextView *current = qlink::SetLogContextView(nullptr);
      // Puts the view back. Without this line merely asking would uninstall it, and a second call
      // would answer false.
      qlink::SetLogContextView(current);
      return current != nullptr;
    });
    row("TimeGaugeView", &qlink::TimeGaugeViewInstalled);
    row("ModuleTimeoutLookup", &qlink::ModuleTimeoutLookupInstalled);
    row("WriteReplyChecker", &qlink::WriteReplyCheckerInstalled);
    row(
        "RslpClock", [] { return true; }, K::BuiltInDefault, "the monotonic clock; tests step their own");
    row("ServicePortListFactory", &qlink::ServicePortListFactoryInstalled);
    row("ModuleAddrSource", &network::ModuleAddrSourceInstalled);
    row("NetworkModuleInfo", &network::NetworkModuleInfoInstalled);
    row("SelectNetworkNumber", &network::SelectNetworkNumberInstalled);
    row("PictureCheck", &network::PictureCheckInstalled);
    row("OldParamsView", [] {
      return Installed<network::OldParamsView, network::OldParamsView>(network::CurrentOldParamsView());
    });
    // These tests are static functions of TKestun, so they can be asked before the main window
    // exists.
    row("AretLinkSource", &network::TKestun::AretLinkSourceInstalled);
    row("AddStationToDb", &network::TKestun::AddStationToDbInstalled);
    row("AretFirmwareCheck", &network::TKestun::AretFirmwareCheckInstalled);
    row("RelayTableTextSource", &network::TKestun::RelayTableTextSourceInstalled);
    row("MonitorFileName", &network::TKestun::MonitorFileNameInstalled);
    row("BuildFretRoutine", &network::TMapInteraction::BuildFretRoutineInstalled);
    row("OpenParamsFromDatabase", &network::TNetworkFiles::OpenParamsFromDatabaseInstalled);
    row("ExtConfigView", [] {
      return Installed<params::ExtConfigView, params::ExtConfigView>(params::CurrentExtConfigView());
    });
    row("ExtConfigSender", &params::ExtConfigSenderInstalled);
    // Stands for the set as a whole and tests one member as its sign; the rows further up test the
    // members one by one. The rows for TableStores, RoutingEditors, BcEditors, ExtConfigHooks,
    // ServiceJournal and BulkStationAccess do the same.
    row("WriteWaitHooks", [fn] { return fn(params::CurrentWriteWaitHooks().Modal); });
    row("TableStores", [fn] { return fn(params::CurrentTableStores().SaveRelayTable); });
    row("StationInstaller", [fn] { return fn(params::CurrentStationInstaller()); });
    row("ModuleDifferencesDialog", &params::ModuleDifferencesDialogInstalled);
    row("RoutingEditors", [fn] { return fn(params::CurrentRoutingEditors().EditRoutingTable); });
    row("RelayTableEditor", &params::HasRelayTableEditor);
    // A null here is normal as long as the editor's database page is closed, so a caller should
    // weigh the kind before taking false for a missing hook.
    row(
        "StationNameFields", [] { return params::CurrentStationNameFields() != nullptr; }, K::WhileOpen,
        "the editor's database page while it is open");
    row("ReloadRoutingTables", &params::ReloadRoutingTablesInstalled);
    row("BcEditors", [fn] { return fn(params::CurrentBcEditors().EditUniBcBlock); });
    row("ExtConfigHooks", [fn] { return fn(params::CurrentExtConfigHooks().OpenExtConfig); });
    row("ServiceJournal", [fn] { return fn(maintenance::ServiceJournal().read); });
    row("BulkStationAccess", [fn] { return fn(network::BulkStationAccess().ReadStatistics); });

    // Menu routines are asked for by the text under which they were set; a name changed on one
    // side only makes the test fail.
    row("MenuRoutine:MMereniGSM",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MMereniGSM")); });

    row("MenuRoutine:MDataEX_IOB",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MDataEX_IOB")); });
    row("MenuRoutine:MZaradSIM",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MZaradSIM")); });
    row("MenuRoutine:MZaradDoQelEvid",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MZaradDoQelEvid")); });

    // The time and spectral analyses and their viewers.
    row("MenuRoutine:MCasAna", [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MCasAna")); });
    // InstallMainWindowRoutines does not set the names of the analysis items, so these rows hold
    // only once an installer of another subsystem has set them.
    row("MenuRoutine:MSpekAna", [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MSpekAna")); });
    row("MenuRoutine:MZobrCasAna",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MZobrCasAna")); });
    row("MenuRoutine:MSpektAna",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MSpektAna")); });

    // The station on the service cable.
    row("MenuRoutine:MNastavPEVIX",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MNastavPEVIX")); });
    row("MenuRoutine:MEEPROMQel92",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MEEPROMQel92")); });
    row("MenuRoutine:KalibraceVF1",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("KalibraceVF1")); });
    row("TestModeRoutines", &diag::TestModeRoutinesInstalled);

    // Field protocols through stations.
    row("MenuRoutine:MPlcnet", [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MPlcnet")); });
    row("MenuRoutine:MTelodSlave",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MTelodSlave")); });
    row("MenuRoutine:MnModbusTCP",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MnModbusTCP")); });
    row("MenuRoutine:MnModbusRTU",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MnModbusRTU")); });
    row("MenuRoutine:MDataEX_IOB",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MDataEX_IOB")); });
    row("MenuRoutine:MLadovaniEX_IOB",
        [] { return network::TKestun::HasMenuRoutine(QStringLiteral("MLadovaniEX_IOB")); });

    // Functions the dispatcher runs itself.
    row(
        "Function:7", [] { return true; }, K::BuiltInDefault,
        "the dispatcher turns map clicks into link drawing");
    // There is no hook behind a function the dispatcher handles itself; the row keeps it in the
    // list, with a test that is true by definition.
    row(
        "Function:11", [] { return true; }, K::BuiltInDefault,
        "the route is traced by picking stations on the map");

    // Items that open a chosen file in another subsystem's viewer.
    row("MenuFileRoutine:Monitoring1",
        [] { return network::TKestun::HasMenuFileRoutine(QStringLiteral("Monitoring1")); });
    // Items that take a chosen file are asked for through HasMenuFileRoutine, apart from the plain
    // menu routines above.
    row("MenuFileRoutine:MZobrazSousedi",
        [] { return network::TKestun::HasMenuFileRoutine(QStringLiteral("MZobrazSousedi")); });

    // Single handler properties of windows and of the link.
    row("OnStatusPanel3", [fn] { return fn(qlink::OnStatusPanel3); });
    row("OnStatusPanel5", [fn] { return fn(qlink::OnStatusPanel5); });
    // This row and the next are filled by InstallPortDialogRoutines.
    row("OnNetworkAccess", [fn] { return fn(qlink::TfNasCom::OnNetworkAccess); });
    row("OnActivateLogin", [fn] { return fn(qlink::TfNasCom::OnActivateLogin); });
    row("OnChooseOldModuleType", [fn] { return fn(params::OnChooseOldModuleType); });
    // The handler belongs to the fKomun window object and not to a class or a global set, so the
    // pointer is tested first. Before that window is made the test gives false instead of reading
    // through a null pointer.
    row(
        "OnMonitoring", [fn] { return qlink::fKomun && fn(qlink::fKomun->OnMonitoring); }, K::WhileOpen,
        "the monitoring window while it monitors");
    return r;
  }();
  // Callers get a reference to the one table, which they cannot change and which lives until the
  // program's statics are destroyed.
  return rows;
}

}  // namespace app
