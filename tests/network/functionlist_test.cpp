/*
 * Checks the rules that tie menu items and hot functions to the network type, a number from 0 to
 * 3, and the grouping of frequencies by how often they occur. The first two are table lookups
 * compared with an expected truth table. The grouping returns one group number per input text, in
 * input order.
 */
#include "network/functionlist.h"

#include <gtest/gtest.h>

#include "support/testutil.h"

using namespace network;

namespace {

using testsupport::S;

TEST(MenuVisibility, ItemsFollowTheNetworkType) {
  struct Row {
    const char *name;
    bool radio, gprs, ethernet, combined;
  };
  const Row rows[] = {
      {"MSmazARET", true, false, false, true},        {"MMereniAT", false, true, false, true},
      {"MZaradSIM", false, true, false, true},        {"MTestRad", true, false, false, true},
      {"MUrovneVSiti", true, false, false, true},     {"NastavARETDBF", true, false, false, true},
      {"KalibraceVF1", true, false, false, true},     {"MSousedi", true, false, false, true},
      {"MKalibCio", true, true, false, true},         {"MZurnal", true, true, false, true},
      {"MDuplicPrihlGprs", false, true, false, true},
  };
  for (const Row &r : rows) {
    const auto &table = MenuVisibilityTable();
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const TMenuVisibility &v) { return S(v.Name) == S(r.name); });
    ASSERT_NE(it, table.end()) << r.name;
    const bool want[] = {r.radio, r.gprs, r.ethernet, r.combined};
    // The index into want is the network type itself, so the columns must stay in the order radio,
    // gprs, ethernet, combined.
    for (int t = 0; t < 4; ++t) EXPECT_EQ(MenuItemShown(*it, t), want[t]) << r.name << " type " << t;
  }
}

TEST(HotFunctions, NetworkTypeDecidesWhichIdsStart) {
  for (int id = 1; id <= 21; ++id) {
    // Type 1 refuses ids 7 to 12 and 19, type 0 refuses just 21, and types 2 and 3 refuse none.
    EXPECT_EQ(HotFunctionAllowed(1, id), !((id >= 7 && id <= 12) || id == 19)) << id;
    EXPECT_EQ(HotFunctionAllowed(0, id), id != 21) << id;
    EXPECT_TRUE(HotFunctionAllowed(2, id));
    EXPECT_TRUE(HotFunctionAllowed(3, id));
  }
}

TEST(FrequencyGroups, LargestGroupsFirstAndASeventhFrequencyInGroupSix) {
  struct Case {
    QStringList in;
    std::vector<quint8> want;
  };
  const Case cases[] = {
      {{}, {}},
      // B twice comes before A once; equal counts keep their order.
      {{S("A"), S(" B"), S("B "), S("C")}, {2, 1, 1, 3}},
      // Seven distinct: G counts in F's group, which then ties with A and
      // moves up to 2; G itself takes the number of groups.
      {{S("A"), S("B"), S("C"), S("D"), S("E"), S("F"), S("G"), S("A")}, {1, 3, 4, 5, 6, 2, 6, 1}},
  };
  // In the second case the blanks around B are dropped, so B counts twice and takes group 1,
  // leaving A with 2 and C with 3.
  for (const Case &c : cases) EXPECT_EQ(FrequencyGroups(c.in), c.want) << c.in.join(u',').toStdString();
}

}  // namespace
