#include "network/ui/kestun.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMenuBar>
#include <QTimer>

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/httpthread.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "core/ui/textviewer.h"
#include "core/ui/tfaktualizace.h"
#include "core/ui/tfnastav.h"
#include "core/versionfile.h"

namespace network {

TKestun *Kestun = nullptr;

TKestun::TKestun(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Kestun"));
  setWindowTitle(QStringLiteral("Quendrax"));
  Kestun = this;
  // The settings come first: every later window reads them.
  core::StartConfig();
  const QString programDir = QCoreApplication::applicationDirPath();
  QDir::setCurrent(programDir);
  core::ProgramDir = programDir + u'/';
  core::LoadLocalVersionFiles();

  QMenu *program = menuBar()->addMenu(QStringLiteral("&Program"));
  program->setObjectName(QStringLiteral("menuProgram"));
  menuCinnostProgAction = program->addAction(QStringLiteral("&Properties"), this, &TKestun::menuCinnostProg);
  menuCinnostProgAction->setObjectName(QStringLiteral("menuCinnostProg"));
  MAktualizace = program->addAction(QStringLiteral("Updating"), this, &TKestun::MAktualizaceClick);
  MAktualizace->setObjectName(QStringLiteral("MAktualizace"));
  menuZobrSoubor = program->addAction(QStringLiteral("View file..."), this, &TKestun::menuZobrSouborClick);
  menuZobrSoubor->setObjectName(QStringLiteral("menuZobrSoubor"));

  // An installer started by the update ends the program.
  auto *endTimer = new QTimer(this);
  endTimer->setObjectName(QStringLiteral("EndTimer"));
  connect(endTimer, &QTimer::timeout, this, [this] {
    if (core::ProgramSwitches.EndTavrim) close();
  });
  endTimer->start(500);
}

TKestun::~TKestun() {
  core::DestroyOptionsDialog();
  delete core::fView.data();
  core::SaveIniConfig();
  if (Kestun == this) Kestun = nullptr;
}

void TKestun::menuCinnostProg() {
  // The map is redrawn when the grid or the link kind changed; there is no
  // map to redraw yet.
  core::OptionsDialog()->DialogCinnostProgramu();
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
  if (core::fAktualizace) core::fAktualizace->StopcHTTP_Proces();
  QMainWindow::closeEvent(event);
}

}  // namespace network
