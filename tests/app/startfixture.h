#pragma once
// The program's start sequence run in the test's process: the modules, the
// hooks, then the windows that live for the whole run, in a configuration
// folder of the test's own.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/startsequence.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/startup.h"
#include "core/ui/windowtable.h"
#include "link/linkstate.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "support/scripteddialogs.h"

namespace apptest {

class StartSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetState();
    qlink::ResetState();
    network::ClearNetwork();
    network::StationTables.Clear();
    core::SetConfigFolder(dir.path());
    // As the program with its dialogs answered: the network type is not asked.
    core::SetNetworkTypeChooser([] { return quint8(1); });
    app::InitializeModules();
    app::InstallHooks();
  }
  void TearDown() override {
    windows.reset();
    core::FinalizeModules();
    core::SetNetworkTypeChooser({});
    core::SetConfigFolder(QString());
    network::ClearNetwork();
    network::StationTables.Clear();
    qlink::ResetState();
    core::ResetState();
  }
  // The windows in the program's order, or with the main window and the
  // network selection first and the others the other way round.
  void CreateWindows(bool reversed = false) {
    rows.assign(app::StartupWindowRows().begin(), app::StartupWindowRows().end());
    if (reversed) std::reverse(rows.begin() + 2, rows.end());
    windows = std::make_unique<core::StartupWindows>(rows);
    windows->createAll();
  }

  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
  std::vector<core::StartupWindow> rows;
  std::unique_ptr<core::StartupWindows> windows;
};

}  // namespace apptest
