// The shipped module descriptions loaded once for a benchmark that needs
// station records of known modules, with the application object Qt wants.
#pragma once

#include <QCoreApplication>
#include <cstdlib>

#include "core/fcfg.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "support/sourcedir.h"

namespace qxbench {

inline void LoadSampleModules() {
  static int argc = 1;
  static char name[] = "bench";
  static char *argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  core::SetConfigDefaults();
  core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
  params::ClearModuleTable();
  params::TVlastnostiPar modules;
  if (!params::LoadModuleTable(modules)) std::abort();
}

}  // namespace qxbench
