#include "routing/stationroutingtable.h"

#include <gtest/gtest.h>

#include "params/stationimage.h"
#include "support/testutil.h"

using namespace routing;

namespace {

using testsupport::hex;

params::TDataST1 table(const QByteArray &bytes) {
  params::TDataST1 t;
  t.Delka = quint8(bytes.size());
  for (int i = 0; i < bytes.size(); ++i) t.Data[size_t(i + 1)] = quint8(bytes[i]);
  return t;
}
QByteArray bytesOf(const params::TDataST1 &t) {
  return QByteArray(reinterpret_cast<const char *>(t.Data.data()) + 1, t.Delka);
}

}  // namespace

TEST(StationRoutingTable, DecodesAndEncodesTheSameBytes) {
  const QByteArray bytes = hex("04ff910511 1eff9221 ff9109 02ff9003");
  int n = 0, id = 0;
  QList<TStationTableEntry> entries;
  ASSERT_TRUE(DecodeStationTable(bytes, n, id, entries));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(entries, (QList<TStationTableEntry>{{5, u"17 30-33"_qs}, {9, u"2"_qs}}));
  EXPECT_EQ(StationRangeText(5, 4), u"17..20");
  EXPECT_EQ(StationRangeText(5, 1), u"5");
  EXPECT_EQ(StationRangeText(70, 4), u"21..24");  // modulo 256
  EXPECT_EQ(EncodeStationTable(n, {{u"5"_qs, entries[0].List}, {u"9"_qs, entries[1].List}}, id), bytes);

  n = 7, id = 2;
  EXPECT_FALSE(DecodeStationTable(hex("01ff90"), n, id, entries));  // too short: unchanged
  EXPECT_EQ(n, 7);
  EXPECT_TRUE(entries.isEmpty());
}

TEST(StationRoutingTable, EncodingRules) {
  // 255 is escaped as an address and as a range end.
  EXPECT_EQ(EncodeStationTable(1, {{u"3"_qs, u"255 250-255"_qs}}, 0), hex("01ff9103ffff faff92ffff ff9000"));
  EXPECT_EQ(EncodeStationTable(1, {{u"3"_qs, u"5,,7"_qs}}, 0), hex("01ff9103050007ff9000"));
  // Rows without an IA or without a list are left out.
  EXPECT_EQ(EncodeStationTable(2, {{u"0"_qs, u"5"_qs}, {QString(), u"5"_qs}, {u"4"_qs, QString()}}, 6),
            hex("02ff9006"));
  // Escaped 255 decodes back.
  int n = 0, id = 0;
  QList<TStationTableEntry> entries;
  DecodeStationTable(hex("01ff9103ffff faff92ffff ff9000"), n, id, entries);
  EXPECT_EQ(entries, (QList<TStationTableEntry>{{3, u"255 250-255"_qs}}));
  EXPECT_EQ(HexPairsToBytes(u"04 FF 90 0C"_qs), hex("04ff900c"));
}

// A typed IA or address the table cannot hold is refused and named, never
// wrapped to a byte or read as 0.
TEST(StationRoutingTable, TypedEntriesOutOfRangeAreRefused) {
  const struct {
    const char16_t *ia, *list;
    int column;
    const char16_t *text;
  } cases[] = {
      {u"5", u"17 300", 2, u"300"},  {u"5", u"70000", 2, u"70000"}, {u"5", u"abc", 2, u"abc"},
      {u"5", u"5-300", 2, u"5-300"}, {u"5", u"1-2-3", 2, u"1-2-3"}, {u"5", u"1x", 2, u"1x"},
      {u"300", u"5", 0, u"300"},     {u"x", u"5", 0, u"x"},         {u"-1", u"5", 0, u"-1"},
      {u"5", u"0255 1", 2, u"0255"},
  };
  for (const auto &c : cases) {
    TStationTableError error;
    const QByteArray out = EncodeStationTable(
        1, {{u"7"_qs, u"9"_qs}, {QString::fromUtf16(c.ia), QString::fromUtf16(c.list)}}, 0, &error);
    const std::string what =
        QString::fromUtf16(c.ia).toStdString() + " / " + QString::fromUtf16(c.list).toStdString();
    EXPECT_TRUE(out.isEmpty()) << what;
    EXPECT_EQ(error.Row, 1) << what;
    EXPECT_EQ(error.Column, c.column) << what;
    EXPECT_EQ(error.Text, QString::fromUtf16(c.text)) << what;
  }
  // The largest address and an empty number (read as 0) still go through.
  TStationTableError error;
  EXPECT_EQ(EncodeStationTable(1, {{u"255"_qs, u"255, 0"_qs}}, 0, &error), hex("01ff91ffffff00ff9000"));
  EXPECT_EQ(error.Row, -1);
  EXPECT_EQ(BadAddressItem(u"5  7,8 250-255"_qs), QString());
  EXPECT_EQ(BadAddressItem(u"5 256"_qs), u"256"_qs);
}

TEST(RoutingTableId, OpeningIdAndOkRules) {
  EXPECT_EQ(CurrentRoutingTableId(table(hex("04ff9003"))), 3);
  EXPECT_EQ(CurrentRoutingTableId(table(hex("04ff900c"))), 0);
  EXPECT_EQ(CurrentRoutingTableId(params::TDataST1{}), 0);

  int calls = 0;
  const TTableByIdFinder none = [&](quint8, QByteArray &) { return ++calls, false; };
  const TTableByIdFinder other = [&](quint8 id, QByteArray &t) {
    ++calls;
    t = hex("02ff9107 05ff90");
    t.append(char(id));
    return true;
  };
  // From a station: the ID goes in place, also over an ID of 10 and more
  // (a second ID would leave FF 90 third from the end); a table without an
  // ID after FF 90 gets one.
  const struct {
    const char *before;
    int old;
    const char *after;
  } station[] = {
      {"04ff9002", 2, "04ff9004"},
      {"04ff900c", 0, "04ff9004"},
      {"04ff9120 0b0cff9020", 0, "04ff91200b0cff9004"},
      {"04ff90", 0, "04ff9004"},
      {"04ff91050c", 0, "04ff91050c04"},
  };
  params::TDataST1 t;
  for (const auto &c : station) {
    t = table(hex(c.before));
    ApplyRoutingTableId(t, 4, c.old, true, other);
    EXPECT_EQ(bytesOf(t), hex(c.after)) << c.before;
  }
  EXPECT_EQ(calls, 0);
  // The same ID: nothing changes.
  t = table(hex("04ff9003"));
  ApplyRoutingTableId(t, 3, 3, false, other);
  EXPECT_EQ(bytesOf(t), hex("04ff9003"));
  // From the database: another station's table, or the empty table.
  ApplyRoutingTableId(t, 5, 3, false, other);
  EXPECT_EQ(bytesOf(t), hex("02ff910705ff9005"));
  EXPECT_TRUE(t.Exist);
  ApplyRoutingTableId(t, 6, 5, false, none);
  EXPECT_EQ(bytesOf(t), hex("01ff9006"));
  EXPECT_FALSE(t.Exist);
}
