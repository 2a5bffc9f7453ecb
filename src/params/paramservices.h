#pragma once
// What the core and the station link use of the station parameters: the
// module table, the raw configuration blocks, the parameter descriptions and
// the section tables, offered to the core through core::ParamsView.

#include "core/fileutils.h"
#include "params/configblocks.h"
#include "params/editpar.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/sectionparams.h"
#include "params/seznamparametru.h"
#include "params/stanconfdata.h"

namespace params {

// The data folders are resolved by the core's routine.
using core::NormalizeDir;

// Installs the parameters' view into the core (core::SetParamsView); once at
// start-up, before any window reads the module table through the core.
void InstallParamsView();

}  // namespace params
