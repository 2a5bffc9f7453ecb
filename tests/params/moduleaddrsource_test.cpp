/*
 * Checks that the network layer's address count for a module id follows the module table while the
 * source is installed.
 */
#include "params/moduleaddrsource.h"

#include <gtest/gtest.h>

#include "network/moduleaddrs.h"
#include "params/moduletable.h"

using namespace params;

namespace {

TModuleEntry Entry(std::initializer_list<quint8> ids, quint8 numaddr) {
  TModuleEntry e;
  // PocetModulu is both next free slot and final count: {3, 4} leaves it at 2.
  for (quint8 id : ids) e.idmod.PoleId[e.idmod.PocetModulu++] = id;
  e.numaddr = numaddr;
  return e;
}

TEST(ModuleAddrSource, StationListReadsTheAddressCountOfTheModuleTable) {
  ClearModuleTable();
  InstallModuleAddrSource();
  EXPECT_EQ(network::GetModuleAddrCount(5), 0) << "empty table: the all-zero first entry";

  AddModuleEntry(Entry({3, 4}, 2));
  AddModuleEntry(Entry({5}, 7));
  CurrentModuleIndex = 0;
  EXPECT_EQ(network::GetModuleAddrCount(5), 7);
  EXPECT_EQ(network::GetModuleAddrCount(4), 2);
  EXPECT_EQ(network::GetModuleAddrCount(99), 2) << "an id no entry lists: the first entry";
  // Ids outside the quint8 range, -1 and 70000, also get the first entry's 2.
  EXPECT_EQ(network::GetModuleAddrCount(-1), 2);
  EXPECT_EQ(network::GetModuleAddrCount(70000), 2);
  EXPECT_EQ(CurrentModuleIndex, 0) << "the editor's current module is left alone";

  // With no source the table's 7 for id 5 no longer counts, though the entry is still there.
  network::SetModuleAddrSource(nullptr);
  EXPECT_EQ(network::GetModuleAddrCount(5), network::MaxStationAddrs);
  ClearModuleTable();
}

}  // namespace
