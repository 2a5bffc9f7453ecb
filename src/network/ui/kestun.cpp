#include "network/ui/kestun.h"

#include <QCoreApplication>
#include <QDir>

#include "core/globprom.h"
#include "core/settingsfile.h"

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
}

TKestun::~TKestun() {
  core::SaveIniConfig();
  if (Kestun == this) Kestun = nullptr;
}

}  // namespace network
