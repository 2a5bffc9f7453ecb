// Address validity by module type, the working list of interface
// addresses, and the address table compacted and encoded.
#include "params/addrtable.h"

#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "sampleconfig_test.h"

using namespace params;
using namespace paramstest;

namespace {

class AddrTable : public SampleConfig {
 protected:
  void TearDown() override {
    network::Net().ActiveNaIaList.clear();
    AddrWorkList().clear();
    SampleConfig::TearDown();
  }
};

TEST_F(AddrTable, ValidityFollowsTheAddressType) {
  struct Case {
    quint8 typaddr;
    quint16 na;
    bool valid;
  } cases[] = {{1, 0x8000, false}, {1, 0x8001, true}, {1, 0x8200, false}, {1, 0xFFFF, false},
               {2, 0x0000, false}, {2, 0x8000, true}, {2, 0x8200, false}, {3, 0x0000, true}};
  for (const Case &c : cases) {
    ModuleTable[size_t(FindModuleEntry(24) - 1)].typaddr = c.typaddr;
    setModule(24);
    EXPECT_EQ(IsValidNa(c.na), c.valid) << int(c.typaddr) << " " << c.na;
  }
  EXPECT_FALSE(IsValidIa(255, 0x8123));
  EXPECT_TRUE(IsValidIa(255, 0x0123));
  EXPECT_FALSE(IsValidIa(0, 0x0123));
  EXPECT_EQ(HexTextToWord(QStringLiteral("1a")), 0x001A);
  EXPECT_EQ(HexTextToWord(QStringLiteral("81ff")), 0x81FF);
  EXPECT_EQ(HexTextToWord(QStringLiteral("zz")), 0);
}

TEST_F(AddrTable, WorkingListKeepsInterfaceAddressesUnique) {
  network::Net().ActiveNaIaList = {1, 2, 4};
  InitWorkList();
  quint16 ia = 0;
  FirstFreeIa(ia);
  EXPECT_EQ(ia, 3);
  PridejLogAdresuDoPracSeznamu(3);
  FirstFreeIa(ia);
  EXPECT_EQ(ia, 5);
  NahradLogAdresuVPracSeznamu(2, 9);
  EXPECT_TRUE(IsIaFree(2));
  EXPECT_FALSE(IsIaFree(9));
  OdeberLogAdresuZPracSeznamu(77);  // absent: nothing happens
  OdeberLogAdresuZPracSeznamu(1);
  EXPECT_EQ(AddrWorkList(), (QList<quint16>{9, 4, 3}));
}

TEST_F(AddrTable, CompactedTableEncodesAndDecodesBack) {
  setModule(24);  // QX-300B: three addresses, IA in two bytes
  ASSERT_EQ(ModuleAddrCount(), 3);
  StationImage.AddrNa = {0, 0x8200, 0x8001, 0x0123};
  StationImage.AddrIa = {0, 7, 5, 255};
  StationImage.AddrRoute = {0, 1, 2, 0};
  EXPECT_FALSE(IsEntryUsed(1));
  EXPECT_TRUE(IsEntryUsed(2));
  EXPECT_TRUE(IsEntryUsed(3));  // IA 255 with bit 15 clear
  int free = 0;
  EXPECT_TRUE(FindFreeEntry(free));
  EXPECT_EQ(free, 1);
  CompactAddrTable();
  EXPECT_EQ(StationImage.AddrNa[1], 0x8001);
  EXPECT_EQ(StationImage.AddrNa[2], 0x0123);
  EXPECT_EQ(StationImage.AddrNa[3], 0x8200);
  EXPECT_EQ(StationImage.AddrIa[3], 1);
  ASSERT_TRUE(EncodeAddrTable());
  const TProm98 before = StationImage;
  DecodeAddrTable();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(StationImage.AddrNa[size_t(i)], before.AddrNa[size_t(i)]) << i;
    EXPECT_EQ(StationImage.AddrIa[size_t(i)], before.AddrIa[size_t(i)]) << i;
    EXPECT_EQ(StationImage.AddrRoute[size_t(i)], before.AddrRoute[size_t(i)]) << i;
  }
}

}  // namespace
