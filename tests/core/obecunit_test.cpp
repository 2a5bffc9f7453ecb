/*
 * Checks the helpers that read and change the station list, look stations up, decide on addressing
 * and build or test raw frames. The fixture supplies fake network, link and parameter views, and
 * the tests set their fields, call a helper and read back the result or what the fake recorded. A
 * station row is text of the form shortcut, tab, name, tab, IA list, numbered from 1, with its
 * serial number held in a parallel list. Settings, the path positions and the protocol rules are
 * shared by the whole process.
 */
#include "core/obecunit.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/converterror.h"
#include "core/fcfg.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace core;
using testsupport::FakeLink;
using testsupport::FakeNetwork;
using testsupport::FakeParams;

namespace {

using testsupport::S;

class ObecUnit : public ::testing::Test {
 protected:
  void SetUp() override { SetConfigDefaults(); }
  void TearDown() override {
    SetConfigDefaults();
    // Rules left behind would forbid addresses in a later test. Setting the count to zero is
    // enough, because entries past the count are not looked at.
    ProtocolAddrRuleCount = 0;
  }
  FakeNetwork net;
  FakeLink link;
  FakeParams params;
  testsupport::ScriptedDialogs dialogs;
};

// --- combo columns

struct ColumnCase {
  const char *item;
  const char *shortcut, *name, *ia;
  quint16 firstIa;
};

TEST_F(ObecUnit, ComboColumnsSplitAtTabs) {
  // A column needs its closing tab: "A1\tOnly name" has a shortcut but no name, and text without
  // tabs has no columns at all. The IA text is everything after the second tab, further tabs
  // included, so "7\textra" is kept whole while its number reads as 7.
  const ColumnCase cases[] = {
      {"A1\tPump house\t12,13", "A1", "Pump house", "12,13", 12},
      {"NoTabs", "", "", "", 0},
      {"A1\tOnly name", "A1", "", "", 0},
      {"\t\t", "", "", "", 0},
      {"S\tN\t7\textra", "S", "N", "7\textra", 7},
      {"S\tN\t0x10,3", "S", "N", "0x10,3", 16},
  };
  for (const ColumnCase &c : cases) {
    net.setRows({S(c.item)}, {1});
    SCOPED_TRACE(c.item);
    EXPECT_EQ(GetStationShortcut(1), S(c.shortcut));
    EXPECT_EQ(GetStationName(1), S(c.name));
    EXPECT_EQ(GetStationIaText(1), S(c.ia));
    EXPECT_EQ(GetStationIa(1), c.firstIa);
  }
}

TEST_F(ObecUnit, DisplayTextsCombineTheColumns) {
  net.setRows({S("A1\tPump house\t12,13")}, {1});
  EXPECT_EQ(GetStationShortcutIaText(1), S("A1 (IA=12,13)"));
  EXPECT_EQ(GetStationNameShortcutText(1), S("Pump house (A1)"));
  EXPECT_EQ(GetStationDisplayText(1), S("Pump house (A1, IA=12,13)"));
}

TEST_F(ObecUnit, RowsOutsideTheComboReadEmpty) {
  net.setRows({S("A1\tPump house\t12,13")}, {1});
  // Row 0 must read empty even while the combo's item index is 0, so a caller's "no station" value
  // is not taken for the first item.
  net.itemIndex = 0;
  EXPECT_EQ(GetStationIaText(0), QString());
  EXPECT_EQ(GetStationShortcut(0), QString());
  EXPECT_EQ(GetStationName(2), QString());
  EXPECT_EQ(GetStationIaText(-3), QString());
  SetStationName(2, S("X"));  // nothing to change, nothing breaks
  EXPECT_EQ(net.combo, QStringList{S("A1\tPump house\t12,13")});
}

TEST_F(ObecUnit, SettersReplaceOneColumnOnlyWithTwoTabs) {
  struct Case {
    const char *item;
    std::function<void()> set;
    const char *after;
  };
  // Replacing the IA text drops everything behind the second tab: "12\tx" becomes "5,6". A row
  // with fewer than two tabs is left as it is, even where the wanted column could be made out, as
  // in "A1\tPump".
  const Case cases[] = {
      {"A1\tPump\t12", [] { SetStationShortcut(1, S("B2")); }, "B2\tPump\t12"},
      {"A1\tPump\t12", [] { SetStationName(1, S("Well")); }, "A1\tWell\t12"},
      {"A1\tPump\t12\tx", [] { SetStationIaText(1, S("5,6")); }, "A1\tPump\t5,6"},
      {"A1\tPump\t", [] { SetStationIaText(1, S("9")); }, "A1\tPump\t9"},
      {"NoTabs", [] { SetStationShortcut(1, S("B2")); }, "NoTabs"},
      {"NoTabs", [] { SetStationName(1, S("B2")); }, "NoTabs"},
      {"NoTabs", [] { SetStationIaText(1, S("B2")); }, "NoTabs"},
      {"A1\tPump", [] { SetStationName(1, S("B2")); }, "A1\tPump"},
  };
  for (const Case &c : cases) {
    net.setRows({S("keep\tme\t1"), S(c.item)}, {1, 2});
    // The setters address row 2 here through a shifted view of row 1.
    net.combo.removeFirst();
    c.set();
    EXPECT_EQ(net.combo.first(), S(c.after)) << c.item;
  }
}

// A name or shortcut is the user's text, of any length: it is read and
// replaced whole. Only an IA part of 255 characters or more before its comma
// is a range error.
TEST_F(ObecUnit, LongColumnsAreReadWholeAndLongIaPartsAreARangeError) {
  const QString s254(254, u'a'), s300(300, u'a');
  net.setRows({s254 + S("\tname\t1"), s300 + S("\tname\t2"), S("A\t") + s300 + S("\t3,4")}, {1, 2, 3});
  EXPECT_EQ(GetStationShortcut(1), s254);
  EXPECT_EQ(GetStationShortcut(2), s300);
  EXPECT_EQ(GetStationName(2), S("name"));
  EXPECT_EQ(GetStationShortcut(3), S("A"));
  EXPECT_EQ(GetStationName(3), s300);
  EXPECT_EQ(GetStationIaText(3), S("3,4"));
  EXPECT_EQ(GetStationIa(3), 3);
  EXPECT_EQ(GetStationDisplayText(3), s300 + S(" (A, IA=3,4)"));
  SetStationShortcut(3, S("B"));
  EXPECT_EQ(GetStationShortcut(3), S("B"));
  EXPECT_EQ(GetStationName(3), s300);

  // 255 characters stand before the comma, one too many. The next case has 253 zeros and the 7,
  // which makes 254 and still reads as 7.
  EXPECT_THROW(FirstIaOfText(QString(255, u'1') + S(",2")), ConvertError);
  EXPECT_EQ(FirstIaOfText(QString(253, u'0') + S("7,2")), 7);
  EXPECT_EQ(FirstIaOfText(QString(300, u'0')), 0);  // no comma: nothing to hold
}

// --- walking and counting

TEST_F(ObecUnit, NextStationRowSkipsSeparatorsAndStationsWithoutSerial) {
  // Row 2 has serial number 9 but its leading dashes make it a separator, and row 4 is a station
  // with serial number 0. The walk from 0 therefore stops at rows 3 and 5, and the count agrees
  // with it.
  net.setRows({S("-------\tGroup\t"), S("-------\tGroup 2\t"), S("A\ta\t1"), S("B\tb\t2"), S("C\tc\t3")},
              {0, 9, 100, 0, 300});
  quint16 row = 0;
  bool atEnd = true;
  NextStationRow(row, atEnd);
  EXPECT_EQ(row, 3);
  EXPECT_FALSE(atEnd);
  NextStationRow(row, atEnd);
  EXPECT_EQ(row, 5);  // row 4 has no serial number
  NextStationRow(row, atEnd);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(CountStationRows(), 2);

  // The selection is indexed from 0, so entry 4 belongs to row 5. The walk over selected rows
  // passes row 3, which is a valid station but not selected.
  net.selected[4] = 1;  // map station 5
  row = 0;
  NextSelectedStationRow(row, atEnd);
  EXPECT_EQ(row, 5);
  EXPECT_FALSE(atEnd);
  NextSelectedStationRow(row, atEnd);
  EXPECT_TRUE(atEnd);
}

TEST_F(ObecUnit, NextStationRowWithoutStationsEndsAtTheLastRow) {
  net.setRows({S("-------\tg\t"), S("-------\th\t")}, {1, 2});
  quint16 row = 0;
  bool atEnd = false;
  // With no station found the row still moves to the last one, so a caller has to test the end
  // flag before it uses the row. An empty list leaves it at 0.
  NextStationRow(row, atEnd);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(CountStationRows(), 0);

  net.setRows({}, {});
  row = 0;
  NextStationRow(row, atEnd);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(row, 0);
}

TEST_F(ObecUnit, CountSelectedStationsIsAtLeastOne) {
  net.map = 10;
  // With nothing selected the count is 1, not 0. Once stations are selected the real number
  // counts: entries 0 and 9 lie within a map of 10, entry 10 does not.
  EXPECT_EQ(CountSelectedStations(), 1);
  net.selected[0] = 1;
  net.selected[9] = 1;
  net.selected[10] = 1;  // beyond the map
  EXPECT_EQ(CountSelectedStations(), 2);
}

// --- lookups

TEST_F(ObecUnit, LookupsBySerialNumber) {
  // Serial number 77 occurs twice and the first row wins. The two lookups differ for 0:
  // FindStationBySn answers 0 for no station, whereas IndexOfStationSn finds row 2, the first
  // without a serial number.
  net.setRows({S("A\ta\t1"), S("B\tb\t2"), S("C\tc\t3")}, {77, 0, 77});
  EXPECT_EQ(FindStationBySn(77), 1);
  EXPECT_EQ(FindStationBySn(5), 0);
  EXPECT_EQ(FindStationBySn(0), 0);
  EXPECT_EQ(IndexOfStationSn(0), 2);
  EXPECT_EQ(IndexOfStationSn(77), 1);
}

// A record may keep the serial number as the station sends it (50001),
// while a reply or a typed path carries the form shown to the user
// (0x40C351): both name one station.
TEST_F(ObecUnit, ASerialNumberNamesOneStationInEitherForm) {
  // The shown form is the sent one plus 0x400000: 50002 is 0xC352, hence 0x40C352. One row keeps
  // each form, and each is looked up in both. Adding the offset to the missing number of row 1
  // would give 0x400000, which must match nothing.
  net.setRows({S("A\ta\t1"), S("B\tb\t2"), S("C\tc\t3")}, {0, 50002, 0x40C353});
  struct Case {
    qint32 sn;
    quint16 station;
  };
  for (const Case &c : {Case{0x40C352, 2}, Case{50002, 2}, Case{50003, 3}, Case{0x40C353, 3},
                        Case{0x40C354, 0}, Case{0x400000, 0}}) {
    EXPECT_EQ(FindStationBySn(c.sn), c.station) << c.sn;
    EXPECT_EQ(IndexOfStationSn(c.sn), c.station) << c.sn;  // no serial number is not 0x400000
  }
  EXPECT_EQ(IndexOfStationSn(0), 1);
  EXPECT_FALSE(IsStationConnected(2));
  link.connect(0x1234, 2, 0x40C352);
  EXPECT_TRUE(IsStationConnected(2));
  EXPECT_FALSE(IsStationConnected(1));
  Settings.DruhAdresovani = Uni;
  net.modifikovany = 2;
  EXPECT_TRUE(IsIaConnected(0));
}

TEST_F(ObecUnit, FindStationByIaComparesWholeNumbers) {
  // IA 1 finds nothing although "12,13" contains that digit, since each number between commas is
  // compared as a whole.
  net.setRows({S("A1\tPump house\t12,13"), S("B\tb\t 7,x,300"), S("C\tc\t")}, {1, 2, 3});
  EXPECT_EQ(FindStationByIa(13), 1);
  EXPECT_EQ(FindStationByIa(12), 1);
  EXPECT_EQ(FindStationByIa(1), 0);
  EXPECT_EQ(FindStationByIa(7), 2);  // leading blank allowed
  EXPECT_EQ(FindStationByIa(300), 2);
  EXPECT_EQ(FindStationByIa(0), 2);  // "x" is no number: 0
}

// An IA of a station row past 16 bits is none as the row's IA, while the
// search by IA compares each number of the row as 16 bits.
TEST_F(ObecUnit, IaPastSixteenBits) {
  const struct {
    const char *ia;
    quint16 first;    // GetStationIa
    quint16 lowBits;  // an IA the wrapped value would have matched
    int found;        // FindStationByIa(lowBits): compared as 16 bits
    // 65549 is 65536 + 13, so cut to 16 bits it is 13 and the search finds the row, but as the
    // row's own IA it is 0. Since 0 is not in the list {5, 13}, the position becomes the count
    // plus one, 3; a plain 13 gives position 2.
    int inList;       // FindIaInAddrList with the address list {5, 13}
  } cases[] = {
      {"65549", 0, 13, 1, 3},    {"-1", 0, 65535, 1, 3}, {"65535", 65535, 65535, 1, 3},
      {"65536,13", 0, 13, 1, 3}, {"13", 13, 13, 1, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ia);
    net.setRows({S("A\ta\t") + S(c.ia)}, {1});
    net.naIa = {5, 13};
    EXPECT_EQ(GetStationIa(1), c.first);
    EXPECT_EQ(FindStationByIa(c.lowBits), c.found);
    EXPECT_EQ(FindIaInAddrList(1), c.inList);
  }
}

TEST_F(ObecUnit, AddressListLookups) {
  net.setRows({S("A\ta\t12,13"), S("B\tb\t40"), S("C\tc\tz")}, {1, 2, 3});
  net.naIa = {5, 40, 12};
  // The position counts from 1 and is looked up by the first IA of the row: row 1 starts with 12,
  // which stands third in the list.
  EXPECT_EQ(FindIaInAddrList(1), 3);
  EXPECT_EQ(FindIaInAddrList(2), 2);
  EXPECT_EQ(FindIaInAddrList(3), 4);  // 0 is not in the list: count + 1
  EXPECT_TRUE(IsInAddrList(40));
  EXPECT_FALSE(IsInAddrList(41));
  EXPECT_FALSE(HasAddressAbove254());
  net.naIa.append(255);
  EXPECT_TRUE(HasAddressAbove254());
}

TEST_F(ObecUnit, StationLimits) {
  net.map = 255;
  EXPECT_TRUE(CheckStationLimits(true));
  EXPECT_TRUE(dialogs.messages.isEmpty());

  net.map = 256;
  EXPECT_FALSE(CheckStationLimits(false));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Function could not be done with more than 255 station."));

  net.map = 10;
  // The argument adds the address check to the station check: the same list with 255 passes when
  // it is false and is refused when it is true. Both limits are inclusive, so 255 stations and
  // address 254 still pass.
  net.naIa = {1, 255};
  EXPECT_TRUE(CheckStationLimits(false));
  EXPECT_FALSE(CheckStationLimits(true));
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[1].text, S("Function could not be done with any address higher than 254."));
}

TEST_F(ObecUnit, SerialNumberPathToPositionsAndBack) {
  net.setRows({S("A\ta\t1"), S("B\tb\t2"), S("C\tc\t3")}, {11, 22, 33});
  Settings.UniCesta = {};
  Settings.UniCesta[0] = 33;
  Settings.UniCesta[1] = 99;
  Settings.UniCesta[2] = 11;
  Settings.PocUniCesta = 3;
  // Each serial number of the path becomes the row that holds it. 99 belongs to no station and
  // turns into 0, which is replaced by 2 before the way back, giving serial number 22 in that
  // place.
  SnPathToIndexes();
  EXPECT_EQ(SnPathIndexes[0], 3);
  EXPECT_EQ(SnPathIndexes[1], 0);
  EXPECT_EQ(SnPathIndexes[2], 1);

  SnPathIndexes[1] = 2;
  IndexesToSnPath();
  EXPECT_EQ(Settings.UniCesta[0], 33);
  EXPECT_EQ(Settings.UniCesta[1], 22);
  EXPECT_EQ(Settings.UniCesta[2], 11);

  SnPathIndexes[0] = 4097;
  EXPECT_THROW(IndexesToSnPath(), ConvertError);

  // With a path length of 0 both conversions leave their arrays alone, so the first entries keep 9
  // and 5.
  Settings.PocUniCesta = 0;
  Settings.UniCesta[0] = 5;
  SnPathIndexes[0] = 9;
  SnPathToIndexes();
  IndexesToSnPath();
  EXPECT_EQ(SnPathIndexes[0], 9);
  EXPECT_EQ(Settings.UniCesta[0], 5);
}

// --- addressing

TEST_F(ObecUnit, UseLargeAddressingFollowsTheNetworkOrTheConnectedStation) {
  struct Case {
    quint16 db, activeNa, connectedNa;
    quint32 activeIndex;
    bool large;
  };
  // A non-zero db makes activeNa decide, zero the entry of the active connection. The chosen NA
  // means large addressing from 1 to 0x7FFF, and neither 0 nor 0x8001 does. The first and fifth
  // cases give the other source an NA with the opposite answer, so reading the wrong one would
  // show. An active index past the entries, 300, gives false instead of a read out of range.
  const Case cases[] = {
      {3, 0x8001, 0x1234, 1, false}, {3, 0x1234, 0x8001, 1, true},  {3, 0x7FFF, 0, 1, true},
      {3, 0, 0x1234, 1, false},      {0, 0x1234, 0x8001, 1, false}, {0, 0, 0x0001, 1, true},
      {0, 0, 0x1234, 2, false},  // entry 2 is cleared
      {0, 0, 0x1234, 300, false},
  };
  for (const Case &c : cases) {
    net.db = c.db;
    net.activeNa = c.activeNa;
    link.stations[1] = {c.connectedNa, 5, 1};
    link.active = c.activeIndex;
    EXPECT_EQ(UseLargeAddressing(), c.large) << c.db << " " << c.activeNa << " " << c.connectedNa;
  }
}

TEST_F(ObecUnit, ConnectedChecks) {
  net.setRows({S("A\ta\t5"), S("B\tb\t6"), S("C\tc\t7")}, {111, 222, 0});
  EXPECT_TRUE(IsIaConnected(0));  // the station on the cable
  EXPECT_FALSE(IsIaConnected(6));
  link.connect(1, 6, 222);
  EXPECT_TRUE(IsIaConnected(6));
  EXPECT_FALSE(IsIaConnected(5));
  EXPECT_TRUE(IsStationConnected(2));
  EXPECT_FALSE(IsStationConnected(1));
  EXPECT_FALSE(IsStationConnected(3));
  link.connect(1, 9, 0);
  EXPECT_TRUE(IsStationConnected(3));  // no serial matches a connected entry without one
  // The connected entry without a serial number is still there, so a row that does not exist must
  // not be treated like a row whose number is 0.
  EXPECT_FALSE(IsStationConnected(5000));

  Settings.DruhAdresovani = Uni;
  // Under Uni addressing the station in modifikovany decides, through its serial number: row 2 has
  // 222, which is connected, row 1 has 111, which is not. With no such station the answer is
  // false, although IA 6 is connected.
  net.modifikovany = 2;
  EXPECT_TRUE(IsIaConnected(12345));  // the IA is not used
  net.modifikovany = 1;
  EXPECT_FALSE(IsIaConnected(0));
  net.modifikovany.reset();
  EXPECT_FALSE(IsIaConnected(6));
}

// --- module type

TEST_F(ObecUnit, PortCountsOfTheEditedModuleType) {
  params.ports[7] = {3, 1};
  params.moduleId = 7;
  EXPECT_EQ(GetComPortCount(), 3);
  EXPECT_EQ(GetEthPortCount(), 1);
  params.moduleId = 8;
  EXPECT_EQ(GetComPortCount(), 0);
  EXPECT_EQ(GetEthPortCount(), 0);
}

TEST_F(ObecUnit, SmallModuleHelpers) {
  for (int t = 0; t < 256; ++t) EXPECT_EQ(ModuleHasRouteTable(quint8(t)), t != 12 && t != 14 && t != 15) << t;
  // The top bit alone decides: 0x7F has every other bit set and gives no text.
  EXPECT_EQ(FirmwareFlagText(0x80), S("(u)"));
  EXPECT_EQ(FirmwareFlagText(0xFF), S("(u)"));
  EXPECT_EQ(FirmwareFlagText(0x7F), QString());

  ShowPortReductionWarning(4, 2);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text,
            S("This operation cause port reduction\nPreviously :4\nNow         :2"));
}

TEST_F(ObecUnit, ProtocolAddressRules) {
  ProtocolAddrRules[0] = {10, 2, {1, 2, 3}, false, S("first")};
  ProtocolAddrRules[1] = {10, 1, {5}, false, S("shadowed")};
  ProtocolAddrRules[2] = {20, 0, {7}, true, S("none forbidden")};
  // This rule states a count of 10 with no addresses given, and looking it up has to raise
  // ConvertError instead of an answer.
  ProtocolAddrRules[3] = {30, 10, {}, false, S("broken")};
  ProtocolAddrRuleCount = 4;
  EXPECT_FALSE(IsAddressAllowed(2, 10));
  EXPECT_TRUE(IsAddressAllowed(3, 10));  // only the first PocZakAdr count
  EXPECT_TRUE(IsAddressAllowed(5, 10));  // the first rule decides
  EXPECT_TRUE(IsAddressAllowed(7, 20));
  EXPECT_TRUE(IsAddressAllowed(1, 99));
  EXPECT_THROW(IsAddressAllowed(1, 30), ConvertError);
  ProtocolAddrRuleCount = 1;
  EXPECT_TRUE(IsAddressAllowed(7, 30));  // beyond the count: no rule
}

// --- frames and raw sends

TEST_F(ObecUnit, CheckFrameLength) {
  struct Case {
    QByteArray frame;
    // 1 means the length fits without a CRC, 0 that it fits with two more bytes for one, and 2
    // that it fits neither or the header is wrong.
    quint8 result;
  };
  // The tail is plain filler, including the two bytes counted as CRC, so the results rest on
  // header and length, not on a matching checksum.
  auto frame = [](std::initializer_list<int> head, int extra) {
    QByteArray f;
    for (int b : head) f.append(char(b));
    f.append(QByteArray(extra, '\x55'));
    return f;
  };
  // The top two bits of the third byte set the address size: 0x00 gives 2 bytes, 0x40 and 0x7F
  // give 6, 0x80 gives 4. With both bits set it is 1 + 3 per station, the number being the high
  // nibble of the sixth byte: 0x20 means 2 stations and 7 bytes, nibble 0 means 16 and 49. The
  // data length is the low 11 bits of bytes four and five, so 0xF8 0x01 is 1. The first frame is
  // thus 5 + 2 = 7 bytes.
  const Case cases[] = {
      {frame({0x6D, 0xAB, 0x00, 0x00, 0x00}, 2), 1},  // 2 address bytes, no data, no CRC
      {frame({0x6D, 0xAB, 0x00, 0x00, 0x00}, 4), 0},
      {frame({0x6D, 0xAB, 0x00, 0x00, 0x00}, 3), 2},
      {frame({0x6D, 0xAB, 0x00, 0x00, 0x00}, 1), 2},  // 6 bytes
      {frame({0x6D, 0xAB, 0x40, 0x00, 0x00}, 6), 1},
      {frame({0x6D, 0xAB, 0x7F, 0x00, 0x00}, 8), 0},
      {frame({0x6D, 0xAB, 0x40, 0x00, 0x00}, 4), 2},
      {frame({0x6D, 0xAB, 0x80, 0x00, 0x00}, 6), 0},
      {frame({0x6D, 0xAB, 0x00, 0x05, 0x02}, 2 + 0x502 + 2), 0},  // 11-bit length
      {frame({0x6D, 0xAB, 0x00, 0xF8, 0x01}, 2 + 1 + 2), 0},      // high bits not length
      {frame({0x6D, 0xAB, 0xC0, 0x00, 0x00, 0x20}, 6), 1},        // 2 stations: 7 address bytes
      {frame({0x6D, 0xAB, 0xC0, 0x00, 0x00, 0x20}, 8), 0},
      {frame({0x6D, 0xAB, 0xFF, 0x00, 0x00, 0x00}, 48), 1},  // nibble 0: 16 stations
      {frame({0x6D, 0xAB, 0xFF, 0x00, 0x00, 0x00}, 50), 0},
      {frame({0x6D, 0xAC, 0x00, 0x00, 0x00}, 4), 2},
      {frame({0xAB, 0x6D, 0x00, 0x00, 0x00}, 4), 2},
      {QByteArray(), 2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CheckFrameLength(c.frame), c.result) << c.frame.toHex(' ').constData();
}

TEST_F(ObecUnit, RawSendsAndKeepAlive) {
  SendTestStreamStart();
  SendTestStreamEnd();
  ASSERT_EQ(link.raw.size(), 2);
  EXPECT_EQ(link.raw[0], QByteArray("\x10\x35"));
  EXPECT_EQ(link.raw[1], QByteArray("\x0D"));

  link.keepAlive = 60000;
  SendKeepAliveIfDue();
  EXPECT_TRUE(link.frames.isEmpty());
  EXPECT_EQ(link.keepAlive, 60000);
  // The send is due strictly above 60000, and it sets the counter back to 0. A call that is not
  // due leaves the counter untouched.
  link.keepAlive = 60001;
  SendKeepAliveIfDue();
  ASSERT_EQ(link.frames.size(), 1);
  // The expected frame is one zero byte, built by count because a string literal would end at that
  // zero and compare as empty.
  EXPECT_EQ(link.frames[0], QByteArray(1, '\0'));
  EXPECT_EQ(link.keepAlive, 0);
  link.keepAlive = 65500;
  SendKeepAliveIfDue();
  EXPECT_EQ(link.frames.size(), 2);

  EXPECT_EQ(TickDiff(5, 10), -5);
  // The difference wraps around 32 bits: the smallest value less 1 is the largest.
  EXPECT_EQ(TickDiff(std::numeric_limits<qint32>::min(), 1), std::numeric_limits<qint32>::max());
}

// --- parameter editor support

TEST_F(ObecUnit, FindSectionParamIndexMatchesExactNames) {
  // Positions count from 1 over the full list. ADRUNI is in it and takes up position 2, which puts
  // Speed at 3, yet a search for ADRUNI itself fails.
  params.basic = {S("NA"), S("ADRUNI"), S("Speed")};
  params.extended = {S("Speed"), S("Mode")};
  qint32 index = -1;
  EXPECT_TRUE(FindSectionParamIndex(false, S("Speed"), index));
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(FindSectionParamIndex(true, S("Mode"), index));
  EXPECT_EQ(index, 2);
  index = -1;
  EXPECT_FALSE(FindSectionParamIndex(false, S("ADRUNI"), index));
  EXPECT_FALSE(FindSectionParamIndex(false, S("speed"), index));
  EXPECT_FALSE(FindSectionParamIndex(true, S("NA"), index));
  // None of the failed searches wrote to the index.
  EXPECT_EQ(index, -1);
}

TEST_F(ObecUnit, ParameterSelectionRoundTrip) {
  EXPECT_EQ(GetParameterSelection(), 0);  // the default "  1"
  const struct {
    int kind;
    const char *text;
    // The kinds 0 to 3 are stored as the texts 1, 3, 31 and 255. Any other kind tried here, 7 or
    // -1, is stored as "1" and so comes back as 0 rather than as itself.
    int back;
  } cases[] = {{0, "1", 0}, {1, "3", 1}, {2, "31", 2}, {3, "255", 3}, {7, "1", 0}, {-1, "1", 0}};
  for (const auto &c : cases) {
    SetParameterSelection(c.kind);
    EXPECT_EQ(Settings.ParObec.VyberStr.str(), S(c.text));
    EXPECT_EQ(GetParameterSelection(), c.back);
  }
  // Text that is no number reads as kind 0, the same as the default.
  Settings.ParObec.VyberStr = S("ab");
  EXPECT_EQ(GetParameterSelection(), 0);
}

}  // namespace
