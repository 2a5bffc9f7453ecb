// The program's entry: the modules start, a second start in the same folder
// is refused, the windows that live for the whole run are built, the message
// loop runs, and everything ends in the reverse order.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <cstdio>

#include "core/autoanswerdialoghost.h"
#include "core/dialoghost.h"
#include "core/settingsfile.h"
#include "core/singleinstance.h"
#include "core/startup.h"
#include "core/ui/application.h"
#include "core/ui/fvybertypsite.h"
#include "core/ui/soundplayer.h"
#include "core/ui/startwindow.h"
#include "core/ui/tfaktualizace.h"
#include "core/ui/tfnastav.h"
#include "core/ui/translateform.h"
#include "core/ui/waitwindows.h"
#include "core/ui/widgetdialoghost.h"
#include "core/ui/windowtable.h"
#include "diag/neighbourtable.h"
#include "diag/ui/diagfunctions.h"
#include "diag/ui/journalfunctions.h"
#include "diag/ui/measurefunctions.h"
#include "diag/ui/monitorfunctions.h"
#include "diag/ui/tfviewlog.h"
#include "diag/ui/tfzurnal.h"
#include "extconf/extconfig.h"
#include "extconf/ui/tfextkonfigprot.h"
#include "extconf/ui/tfopenvpn.h"
#include "link/connection.h"
#include "link/linkstate.h"
#include "link/linkviewimpl.h"
#include "link/packetnames.h"
#include "link/ui/tfkomunform.h"
#include "link/ui/tfmoncom.h"
#include "link/ui/tformqel98packet.h"
#include "link/ui/tfterm1.h"
#include "link/ui/tfterm2.h"
#include "link/ui/tfterm3.h"
#include "maintenance/loaderdefinitions.h"
#include "maintenance/mysqlclient.h"
#include "maintenance/servicerecords.h"
#include "maintenance/tmydb.h"
#include "maintenance/ui/centralentries.h"
#include "maintenance/ui/tfladovac.h"
#include "maintenance/ui/tfqelevid.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/tfstazpar.h"
#include "network/ui/vybsit.h"
#include "params/checkwritereply.h"
#include "params/editpar.h"
#include "params/moduleaddrsource.h"
#include "params/moduletable.h"
#include "params/networkmoduleinfo.h"
#include "params/paramservices.h"
#include "params/ui/functionentries.h"
#include "params/ui/tfinstal.h"
#include "params/ui/tfparam.h"
#include "params/ui/tfprocres.h"
#include "params/ui/tfrozdilmod.h"
#include "params/ui/tfvybmod.h"
#include "params/ui/writewaits.h"
#include "routing/ui/routingentries.h"
#include "routing/ui/tfdretab.h"
#include "routing/ui/tftabsou.h"

namespace {

// The windows that live for the whole run, in creation order. The first is
// the main window. A window is added here by adding its row.
const core::StartupWindow kWindows[] = {
    {1, "Kestun",
     [] {
       auto *main = new network::TKestun;
       maintenance::ReadLoaderDefinitions();  // part of the main window's creation
       return static_cast<QWidget *>(main);
     },
     true},
    {2, "VybSit", [] { return network::VybSitFormCreate(); }, false},
    {12, "fMonCom", [] { return static_cast<QWidget *>(new qlink::TfMonCom); }, true},
    {16, "fKomun", [] { return static_cast<QWidget *>(new qlink::TfKomunForm); }, true},
    {33, "fTerm1", [] { return static_cast<QWidget *>(new qlink::TfTerm1); }, true},
    {34, "fTerm2", [] { return static_cast<QWidget *>(new qlink::TfTerm2); }, true},
    {35, "fViewLog", [] { return static_cast<QWidget *>(new diag::TfViewLog); }, true},
    {42, "fTerm3", [] { return static_cast<QWidget *>(new qlink::TfTerm3); }, true},
    {49, "FormQel98Packet", [] { return static_cast<QWidget *>(new qlink::TFormQel98Packet); }, true},
};

// The message loop ends when the main window has closed (other windows may
// still be shown then).
class QuitWhenClosed : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Close) {
      auto *w = static_cast<QWidget *>(watched);
      QTimer::singleShot(0, this, [w = QPointer<QWidget>(w)] {
        if (!w || !w->isVisible()) QCoreApplication::quit();
      });
    }
    return false;
  }
};

// What the main window's menus open in the other subsystems.
void InstallMainWindowRoutines() {
  using network::TKestun;
  TKestun::SetMenuRoutine(QStringLiteral("MResetStanice"), &params::ShowResetDialog);
  TKestun::SetMenuRoutine(QStringLiteral("MAutoDetRychGSM"), &qlink::SendGsmAutobaudRequest);
  TKestun::SetMenuRoutine(QStringLiteral("MVyberCentral"), &maintenance::ShowCentralNetworkSelection);
  // The service records keep a station's journal and show it again.
  maintenance::SetServiceJournal({&diag::ReadJournalRawForService, &diag::ShowServiceJournal});
  // "Directories" reads the loader table again when its folders change.
  core::SetLoaderDefinitionsReader([] { maintenance::ReadLoaderDefinitions(); });
}

}  // namespace

int main(int argc, char **argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  const bool hasArguments = argc > 1;  // before Qt takes its own options away
  core::TApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  core::WidgetDialogHost windowDialogs;
  core::AutoAnswerDialogHost printedDialogs;
  if (qEnvironmentVariableIsSet("QX_AUTOANSWER_DIALOGS")) {
    core::SetDialogHost(&printedDialogs);
    core::SetNetworkTypeChooser([] {
      std::fprintf(stderr, "dialog: Network type\n");
      return quint8(1);
    });
  } else {
    core::SetDialogHost(&windowDialogs);
    core::SetNetworkTypeChooser(&core::ShowNetworkTypeDialog);
  }

  core::RegisterCoreModules();
  qlink::RegisterPacketNamesModule();
  core::RegisterModule(core::modKomun, QStringLiteral("uKomun"), &qlink::ResetState);
  maintenance::RegisterStartupModules();
  core::InitializeModules();

  core::RegisterActivationMessage();
  if (!core::IsFirstInstance() && !hasArguments) {
    core::ShowInfo(core::InstanceRefusalText(core::ProgramFolderWithSlash()));
    core::BroadcastActivationMessage();
    core::FinalizeModules();
    return 0;
  }

  QApplication::setApplicationName(QStringLiteral("Quendrax"));
  QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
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
  core::InstallWaitWindows();
  core::InstallSoundPlayer();
  maintenance::InstallCentralDb();
  maintenance::InstallCentralEntries();
  maintenance::InstallFirmwareUpload();
  core::SetModuleTimeoutHook(&params::ApplyDefaultModuleTimeout);
  core::SetConfigFilesChangedHook([] { params::ParamFiles.clear(); });
  InstallMainWindowRoutines();

  auto *start = new core::TfStart;
  core::fStart = start;
  core::TranslateForm(start);
  start->show();
  QCoreApplication::processEvents();

  core::StartupWindows windows(kWindows);
  windows.createAll();

  core::fStart = nullptr;
  delete start;

  QWidget *mainWindow = windows.mainWindow();
  int result = 0;
  if (mainWindow) {
    QuitWhenClosed quitter;
    mainWindow->installEventFilter(&quitter);
    core::OnTerminationRequest([w = QPointer<QWidget>(mainWindow)] {
      if (w) w->close();
    });
    mainWindow->show();
    mainWindow->update();
    if (qEnvironmentVariableIsSet("QX_REPORT_STARTUP")) {
      QTimer::singleShot(0, [&sinceStart] {
        std::fprintf(stderr, "message loop after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
        std::fflush(stderr);
      });
    }
    // The relay table window's start-up step: the silent daily update check.
    QTimer::singleShot(0, &routing::TabSouFormCreate);
    result = app.exec();
    mainWindow->removeEventFilter(&quitter);
  }

  windows.destroyAll();
  core::FinalizeModules();
  core::SetDialogHost(nullptr);
  return result;
}
