#pragma once
// Defaults of the parameter files for the blocks of old DBF records, and the
// view through which the network's DBF conversion reaches the module table,
// these defaults and the storing of the blocks.

#include <functional>

#include "network/oldparamsview.h"
#include "params/editpar.h"

namespace params {

// Chooses a station type for a record whose basic block is unusable, named
// by its shortcut: the module-table index (from 1), 0 when the user gives
// none. Set by the windows; without it such a record keeps no defaults.
extern std::function<int(const QString &shortcut)> OnChooseOldModuleType;

// The INIT values of the module's parameter file into the basic (or
// extended) block; sets its length. False with the file's message shown.
bool LoadOldBlockDefaults(network::TOldBlocks &blocks, TOdkudBuf source, bool ask);
// The INIT values of COM port Port's protocol file into its block.
bool LoadOldPortDefaults(network::TOldBlocks &blocks, int port, bool all);

// Sections VF, EX and P1.. of the current record from the blocks.
bool SaveOldBlocksToDb(network::TDBXML &db, const network::TOldBlocks &blocks, QString *error);

// Installs the view for the DBF conversion (start-up; tests).
void InstallOldParamsView();

}  // namespace params
