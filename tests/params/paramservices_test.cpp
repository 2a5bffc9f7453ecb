/*
 * Exercises the tables that the parameter code shares with the core: the module table, the section
 * name tables, the byte block with its consistency flag, and the grouping of frequencies. The
 * fixture empties the global tables and installs the params view, so core functions such as
 * GetComPortCount answer from what a test has just added. Entries are built with module(), stored
 * with AddModuleEntry and then looked up by id. The tables outlive a test, so they are emptied
 * both before and after it.
 */
#include "params/paramservices.h"

#include <gtest/gtest.h>

#include "core/fcfg.h"
#include "core/obecunit.h"
#include "core/paramsview.h"
#include "network/functionlist.h"
#include "support/fakeviews.h"
#include "support/testutil.h"

using namespace params;

namespace {

using testsupport::S;

TModuleEntry module(std::initializer_list<quint32> ids, const char *radio, quint8 com, quint8 eth,
                    qint32 timeout = 0, bool own = false) {
  TModuleEntry e;
  // PocetModulu serves as count and as next free slot, so it must be zero in a fresh entry. Ids
  // are cut to their low byte: 999 is stored as 231.
  for (quint32 id : ids) e.idmod.PoleId[e.idmod.PocetModulu++] = quint8(id);
  e.radname = S(radio);
  e.com = com;
  e.eth = eth;
  e.Timeout = timeout;
  e.TimeOutExist = own;
  return e;
}

class ParamServices : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetConfigDefaults();
    ClearModuleTable();
    ClearConfigBlocks();
    BasicSectionParams.Clear();
    ExtendedSectionParams.Clear();
    InstallParamsView();
  }
  void TearDown() override {
    ClearModuleTable();
    ClearConfigBlocks();
    core::SetConfigDefaults();
  }
  testsupport::ViewsRemovedAtEnd views;
};

TEST_F(ParamServices, ModuleTableIsSearchedInOrder) {
  ASSERT_TRUE(AddModuleEntry(module({3, 7}, "RAD-A", 2, 0)));
  ASSERT_TRUE(AddModuleEntry(module({7, 9}, "RAD-B", 4, 1)));
  // The result is a place counted from 1, with 0 for not found. Id 7 is in both entries and the
  // earlier one wins.
  EXPECT_EQ(FindModuleEntry(7), 1);
  EXPECT_EQ(FindModuleEntry(9), 2);
  EXPECT_EQ(FindModuleEntry(5), 0);

  QString name = S("unchanged");
  EXPECT_TRUE(GetModuleRadioName(7, name));
  EXPECT_EQ(name, S("RAD-A"));
  EXPECT_FALSE(GetModuleRadioName(5, name));
  // A failed lookup leaves the caller's text alone, so the name from the previous call is still
  // there.
  EXPECT_EQ(name, S("RAD-A"));

  // The core reads the edited station's module type from byte 48.
  BasicConfigBlock[ModuleTypeIdByte - 1] = 9;
  EXPECT_EQ(core::GetComPortCount(), 4);
  EXPECT_EQ(core::GetEthPortCount(), 1);
  BasicConfigBlock[ModuleTypeIdByte - 1] = 8;
  EXPECT_EQ(core::GetComPortCount(), 0);
}

TEST_F(ParamServices, ModuleTableHoldsSixtyFour) {
  for (int i = 0; i < ModuleTableCapacity; ++i) ASSERT_TRUE(AddModuleEntry(module({quint32(i)}, "R", 1, 0)));
  // The table is full after ids 0 to 63, and 999 becomes 231, which none of them uses, so the
  // refusal is due to the capacity and not to a repeated id.
  EXPECT_FALSE(AddModuleEntry(module({999}, "R", 1, 0)));
  EXPECT_EQ(ModuleCount, 64);
  EXPECT_EQ(FindModuleEntry(63), 64);
  // An id list is at most ten long whatever its count says.
  TModuleEntry broken = module({1}, "R", 1, 0);
  broken.idmod.PocetModulu = 200;
  EXPECT_TRUE(broken.HasId(1));
  EXPECT_FALSE(broken.HasId(12345));
}

TEST_F(ParamServices, DefaultModuleTimeoutFromTheConnectionTimeout) {
  AddModuleEntry(module({1}, "A", 1, 0, 0, false));
  // The last argument marks the timeout as the module's own, which is why 7000 outlives
  // ApplyDefaultModuleTimeout while the first entry's 0 is replaced.
  AddModuleEntry(module({2}, "B", 1, 0, 7000, true));
  ASSERT_EQ(core::Settings.ParObec.TimeOutInst.str(), S(" 3000"));
  ApplyDefaultModuleTimeout();
  EXPECT_EQ(ModuleTable[0].Timeout, 3000);  // leading blank accepted
  EXPECT_EQ(ModuleTable[1].Timeout, 7000);

  // Text that is not wholly a number gives the fallback of 10000, not the leading 12.
  core::Settings.ParObec.TimeOutInst = S("12x");
  ApplyDefaultModuleTimeout();
  EXPECT_EQ(ModuleTable[0].Timeout, 10000);
}

// Lets the test start from a block whose bytes agree with its pairs.
struct ProbeConfData : TStanConfData {
  void MarkConsistent() { FConsistent = true; }
};

TEST_F(ParamServices, BlockConfigurationNotesEveryAddedByte) {
  ProbeConfData data;
  const std::function<void(ProbeConfData &)> throughAdd[] = {
      [](ProbeConfData &d) { d.Add(1); },
      [](ProbeConfData &d) { d.AddString(QByteArray("ab")); },
      [](ProbeConfData &d) {
        core::TArrayOfByte src;
        src.Add(5);
        d.AddFrom(src);
      },
      [](ProbeConfData &d) {
        core::TArrayOfByte src;
        src.Add(5);
        d.Assign(src);
      },
      [](ProbeConfData &d) { d.AssignFromMem("xy", 2); },
      [](ProbeConfData &d) { d.AssignFromString(S("1 2"), S(" "), QString()); },
      [](ProbeConfData &d) { d.AddInt64Part(1, 10); },
  };
  for (const auto &op : throughAdd) {
    data.MarkConsistent();
    op(data);
    EXPECT_FALSE(data.Consistent());
  }
  // These operations change bytes but leave the flag as it was, so a block marked consistent still
  // claims to be so afterwards.
  const std::function<void(ProbeConfData &)> direct[] = {
      [](ProbeConfData &d) { d.AddMultiple(0, 3); },
      [](ProbeConfData &d) { d.AddWord(7); },
      [](ProbeConfData &d) { d.PutCardinal(20, 1); },
      [](ProbeConfData &d) { d.AdjustLength(40, 0); },
  };
  for (const auto &op : direct) {
    data.MarkConsistent();
    op(data);
    EXPECT_TRUE(data.Consistent());
  }
}

TEST_F(ParamServices, SectionTablesFeedFindSectionParamIndex) {
  for (const char *n : {"NA", "IA", "ADRUNI", "Speed"}) BasicSectionParams.Add(S(n));
  ExtendedSectionParams.Add(S("Mode"));
  qint32 index = 0;
  EXPECT_TRUE(core::FindSectionParamIndex(false, S("Speed"), index));
  EXPECT_EQ(index, 4);
  // Being in the table is not enough: ADRUNI stands third and is still not found.
  EXPECT_FALSE(core::FindSectionParamIndex(false, S("ADRUNI"), index));
  EXPECT_FALSE(core::FindSectionParamIndex(false, S("Mode"), index));
  EXPECT_TRUE(core::FindSectionParamIndex(true, S("Mode"), index));
  EXPECT_EQ(index, 1);

  // Only the entries the count says are in use are searched.
  BasicSectionParams.Count = 2;
  EXPECT_FALSE(core::FindSectionParamIndex(false, S("Speed"), index));
}

TEST_F(ParamServices, ParseStateNamesTheFileOfTheError) {
  TVlastnostiPar state;
  state.JmenoNormal = S("Mod.PAR");
  state.NumLineNormal = 4;
  const core::ParReadPosition &position = state;
  EXPECT_EQ(position.JmenoNormal, S("Mod.PAR"));
}

}  // namespace

// The map's frequency colours: the groups are formed by text, and a station
// takes the first group of the same frequency, also written otherwise; a
// text that is no frequency matches no group.
TEST_F(ParamServices, FrequencyGroupsCompareFrequenciesAsNumbers) {
  // A group's number is the place of its text among the distinct texts: 433.1 is 1, 433.100 is 2,
  // 435 is 3 and x is 4. The second station equals 433.1 as a number and takes group 1, so 2 stays
  // unused.
  const QStringList frequencies{S("433.1"), S("433.100"), S("435"), S("433.1"), S("x")};
  EXPECT_EQ(network::FrequencyGroups(frequencies), (std::vector<quint8>{1, 1, 3, 1, 4}));
}
