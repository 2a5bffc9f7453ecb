// Address validity by module type, the working list of interface
// addresses, and the address table compacted and encoded.
#include "params/addrtable.h"

#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "sampleconfig_test.h"

using namespace params;
using namespace paramstest;

namespace {

class AddrTable : public SampleConfig {
 protected:
  // Both lists are global, so addresses left in them would count as taken in a later test.
  void TearDown() override {
    network::Net().ActiveNaIaList.clear();
    AddrWorkList().clear();
    SampleConfig::TearDown();
  }
};

// The same address can be valid under one type and not under another: 0x8000 is refused by type 1
// and accepted by type 2, and 0 is refused by type 2 and accepted by type 3.
TEST_F(AddrTable, ValidityFollowsTheAddressType) {
  struct Case {
    quint8 typaddr;
    quint16 na;
    bool valid;
  } cases[] = {{1, 0x8000, false}, {1, 0x8001, true}, {1, 0x8200, false}, {1, 0xFFFF, false},
               {2, 0x0000, false}, {2, 0x8000, true}, {2, 0x8200, false}, {3, 0x0000, true}};
  for (const Case &c : cases) {
    // FindModuleEntry counts from 1 and the table from 0, hence the minus one.
    ModuleTable[size_t(FindModuleEntry(24) - 1)].typaddr = c.typaddr;
    setModule(24);
    EXPECT_EQ(IsValidNa(c.na), c.valid) << int(c.typaddr) << " " << c.na;
  }
  // The interface address comes first, the network address second. 255 passes only beside a
  // network address with bit 15 clear, and 0 is refused even there.
  EXPECT_FALSE(IsValidIa(255, 0x8123));
  EXPECT_TRUE(IsValidIa(255, 0x0123));
  EXPECT_FALSE(IsValidIa(0, 0x0123));
  EXPECT_EQ(HexTextToWord(QStringLiteral("1a")), 0x001A);
  EXPECT_EQ(HexTextToWord(QStringLiteral("81ff")), 0x81FF);
  // Text that is no hex number gives 0, the same result as a real zero.
  EXPECT_EQ(HexTextToWord(QStringLiteral("zz")), 0);
}

TEST_F(AddrTable, WorkingListKeepsInterfaceAddressesUnique) {
  network::Net().ActiveNaIaList = {1, 2, 4};
  InitWorkList();
  quint16 ia = 0;
  // The lowest number missing from 1, 2, 4 is 3; once 3 is added, it is 5.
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
  // Order is kept: 1, 2, 4, 3 becomes 1, 9, 4, 3 when 9 takes the place of 2, and removing 1
  // leaves 9, 4, 3.
  EXPECT_EQ(AddrWorkList(), (QList<quint16>{9, 4, 3}));
}

TEST_F(AddrTable, CompactedTableEncodesAndDecodesBack) {
  setModule(24);  // QX-300B: three addresses, IA in two bytes
  ASSERT_EQ(ModuleAddrCount(), 3);
  // Entries count from 1, so element 0 is only a filler. 0x8200 marks entry 1 as free although it
  // has an interface address.
  StationImage.AddrNa = {0, 0x8200, 0x8001, 0x0123};
  StationImage.AddrIa = {0, 7, 5, 255};
  StationImage.AddrRoute = {0, 1, 2, 0};
  EXPECT_FALSE(IsEntryUsed(1));
  EXPECT_TRUE(IsEntryUsed(2));
  EXPECT_TRUE(IsEntryUsed(3));  // IA 255 with bit 15 clear
  int free = 0;
  EXPECT_TRUE(FindFreeEntry(free));
  EXPECT_EQ(free, 1);
  // The used entries move up in their order, and the freed third one gets 0x8200 with interface
  // address 1, not its former 7.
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

TEST_F(AddrTable, EntriesWithoutRouteByteAreFourBytes) {
  // Addressing type 3: NA and IA of two bytes each, no route byte.
  ModuleTable[size_t(FindModuleEntry(24) - 1)].typaddr = 3;
  setModule(24);
  ASSERT_EQ(ModuleAddrCount(), 3);
  // Entries start at index 11, and three of four bytes end at 22. A fifth byte per entry would run
  // over this marker.
  BasicConfigBlock[23] = 0xAB;  // position 24, just after the three entries
  StationImage.AddrNa = {0, 0x0123, 0x0789, 0x8200};
  StationImage.AddrIa = {0, 0x0456, 0x0ABC, 0};
  StationImage.AddrRoute = {0, 5, 6, 0};
  ASSERT_TRUE(EncodeAddrTable());
  const QByteArray table(reinterpret_cast<const char *>(BasicConfigBlock.data()) + 11, 13);
  // High byte first, so 0x0123 is 01 23. Routes 5 and 6 appear nowhere, and the marker closes the
  // row.
  EXPECT_EQ(table.toHex(' '), QByteArray("01 23 04 56 07 89 0a bc 82 00 00 00 ab"));

  StationImage.AddrNa = {};
  StationImage.AddrIa = {};
  // Nines make it visible that decoding sets the route to 0 and does not merely leave it alone.
  StationImage.AddrRoute = {0, 9, 9, 9};
  DecodeAddrTable();
  EXPECT_EQ(StationImage.AddrNa[2], 0x0789);
  EXPECT_EQ(StationImage.AddrIa[2], 0x0ABC);
  EXPECT_EQ(StationImage.AddrRoute[2], 0);

  // From a record: the same widths.
  network::TDBXML db;
  db.SetActive(true);
  db.Add();
  db.SetPol("VF", "ADR1", "1111H");
  db.SetPol("VF", "LADR1", "2");
  db.SetPol("VF", "ADR2", "3333H");
  db.SetPol("VF", "LADR2", "4");
  db.SetPol("VF", "ROUTTAB2", "1");
  ASSERT_TRUE(WriteAddrTableFromDb(db, true));
  const QByteArray fromDb(reinterpret_cast<const char *>(BasicConfigBlock.data()) + 11, 9);
  // ROUTTAB2 leaves no trace here either. The ninth byte already belongs to the third entry, which
  // the record lacks: it is 00 where 82 stood before.
  EXPECT_EQ(fromDb.toHex(' '), QByteArray("11 11 00 02 33 33 00 04 00"));
  EXPECT_EQ(BasicConfigBlock[23], 0xAB);
}

}  // namespace
