#pragma once
// The module table of the sample configuration (or of a folder of the
// test's own) loaded in place, and the sample stations the editor's tests
// start from.

#include <gtest/gtest.h>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"

namespace paramstest {

// The fill records emptied, the feature list included: the program keeps
// that list across editor windows, a test starts without one.
inline void ClearFillRecords() {
  params::ResetFillRecords();
  params::FillRecords().FeatureTable.fill({});
}

// Settings and state reset, the parameter files, the station image and the
// fill records cleared, and the module table of folder loaded.
inline void LoadModules(const QString &folder = qxtest::SourcePath("/data/config")) {
  core::SetConfigDefaults();
  core::ResetState();
  core::Settings.Adresare.KONFIG = folder;
  params::ParamFiles.clear();
  params::ParamFileCount = 0;
  params::ClearModuleTable();
  params::TVlastnostiPar state;
  ASSERT_TRUE(params::LoadModuleTable(state));
  params::ResetImageState();
  ClearFillRecords();
}

// Leaves nothing of LoadModules behind for the next test.
inline void UnloadModules() {
  params::ParamFiles.clear();
  params::ParamFileCount = 0;
  params::ClearModuleTable();
  params::ResetImageState();
  ClearFillRecords();
  core::SetConfigDefaults();
}

// A QX-200E station (module id 6: two serial ports and one Ethernet port)
// whose basic block came back 112 bytes long.
inline void SampleQx200E() {
  using namespace params;
  BasicConfigBlock[ModuleTypeIdByte - 1] = 6;
  ExtendedConfigBlock[1] = 0x20;  // Ethernet port 3: Modbus TCP
  BasicConfigBlock[99] = 0x09;    // port 1: Transparent
  BasicConfigBlock[108] = 0x01;   // port 2: Modbus RTU
  StationImage.BasicLength = 112;
  StationImage.ExtendedLength = 100;
  StationImage.PortLength = {0, 5, 0, 4};
  StationImage.AddrNa[1] = 0x8201, StationImage.AddrIa[1] = 5, StationImage.AddrRoute[1] = 0x80;  // port 1
}

// The module (an entry of the module table) takes every address entry:
// entry j is IA j of network 8001 on port 1, entry 18 of network 8002, so
// its RET column is blank. Returns the module's own entry count, to be put
// back.
inline quint8 FillEveryAddressEntry(params::TModuleEntry &module) {
  using params::StationImage;
  const quint8 entries = module.numaddr;
  module.numaddr = params::MaxAddrEntries;
  for (size_t j = 1; j <= size_t(params::MaxAddrEntries); ++j) {
    StationImage.AddrNa[j] = j == 18 ? 0x8002 : 0x8001;
    StationImage.AddrIa[j] = quint16(j);
    StationImage.AddrRoute[j] = 0;  // port 1
  }
  return entries;
}

// The sample configuration's module table for each test, with message
// boxes answered by script.
class SampleModules : public ::testing::Test {
 protected:
  void SetUp() override { LoadModules(); }
  void TearDown() override { UnloadModules(); }
  testsupport::ScriptedDialogs dialogs;
};

}  // namespace paramstest
