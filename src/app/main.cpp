// The program's entry: the modules start, a second start in the same folder
// is refused, the windows that live for the whole run are built, the message
// loop runs, and everything ends in the reverse order.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <cstdio>

#include "app/startsequence.h"
#include "core/autoanswerdialoghost.h"
#include "core/dialoghost.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/singleinstance.h"
#include "core/startup.h"
#include "core/threadexit.h"
#include "core/ui/application.h"
#include "core/ui/startwindow.h"
#include "core/ui/translateform.h"
#include "core/ui/widgetdialoghost.h"
#include "core/ui/windowtable.h"
#include "network/dbprefetch.h"
#include "routing/ui/tftabsou.h"

namespace {

// Reports, once, the time from the start to the end of the loop turn that
// first painted the map's stations: the window is on screen with its map.
class MapPaintedReport : public QObject {
 public:
  explicit MapPaintedReport(const QElapsedTimer &sinceStart) : sinceStart_(sinceStart) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && !painted_ &&
        watched->objectName() == QLatin1String("MapStations")) {
      painted_ = true;
      // Runs once this turn's paints are done.
      QTimer::singleShot(0, this, [this] {
        std::fprintf(stderr, "map painted after %lld ms\n", static_cast<long long>(sinceStart_.elapsed()));
        std::fflush(stderr);
        QCoreApplication::instance()->removeEventFilter(this);
      });
    }
    return false;
  }

 private:
  const QElapsedTimer &sinceStart_;
  bool painted_ = false;
};

}  // namespace

int main(int argc, char **argv) {
#ifdef QX_LEAK_CHECKED
  core::WaitForThreadsToEndAtExit();
#endif
  QElapsedTimer sinceStart;
  sinceStart.start();
  const bool hasArguments = argc > 1;  // before Qt takes its own options away
  core::TApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  MapPaintedReport mapPainted(sinceStart);
  if (qEnvironmentVariableIsSet("QX_REPORT_STARTUP")) app.installEventFilter(&mapPainted);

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
  }

  app::InitializeModules();

  core::RegisterActivationMessage();
  if (!core::IsFirstInstance() && !hasArguments) {
    core::ShowInfo(core::InstanceRefusalText(core::ProgramFolderWithSlash()));
    core::BroadcastActivationMessage();
    core::FinalizeModules();
    return 0;
  }

  // The last network is the largest thing the start reads: its reading
  // begins now, beside the making of the windows.
  network::PrefetchNetworkNamed(core::LastNetworkBeforeStart(), QCoreApplication::applicationDirPath());

  QApplication::setApplicationName(QStringLiteral("Quendrax"));
  QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
  app::InstallHooks();

  auto *start = new core::TfStart;
  core::fStart = start;
  core::TranslateForm(start);
  start->show();
  QCoreApplication::processEvents();

  core::StartupWindows windows(app::StartupWindowRows());
  windows.createAll();

  core::fStart = nullptr;
  delete start;

  QWidget *mainWindow = windows.mainWindow();
  int result = 0;
  if (mainWindow) {
    app::EndRunWithMainWindow(mainWindow);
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
  }

  windows.destroyAll();
  core::FinalizeModules();
  core::SetDialogHost(nullptr);
  return result;
}
