// The meter catalogue and the meter list block of protocol 61, against the
// bytes and texts of the description.
#include "extconf/meters.h"

#include <gtest/gtest.h>

#include "support/testutil.h"

using namespace extconf;
using namespace Qt::StringLiterals;

namespace {

using testsupport::H;

// The selection name and the tree name differ for type 8 and for 14 to 17, so both are checked.
// The table is UTF-8 and goes through fromUtf8; read as Latin-1, the accented names would not
// match.
TEST(MeterCatalogue, EveryTypeAndItsDefaults) {
  struct Row {
    int type;
    const char *selection, *tree;
    quint16 length, offset;
  };
  // Length counts a record without its own length word: 6 for type, address and offset, 18 for
  // HCALC with six configuration words more, 10 for Vodoměr with a four-byte counter.
  const Row rows[] = {
      {1, "HMTR-A", "HMTR-A", 6, 0x34},        {2, "HCALC", "HCALC", 18, 0x100},
      {3, "GRM A", "GRM A", 6, 0x40},          {4, "HMTR-B", "HMTR-B", 6, 0x20},
      {5, "EMTR-C", "EMTR-C", 6, 0x28},        {6, "TMTR-5", "TMTR-5", 6, 0x20},
      {7, "FMTR-50", "FMTR-50", 6, 0x24},      {8, "CMTR-8", "Měřič vodivosti", 6, 0x1C},
      {9, "Vodoměr", "Vodoměr", 10, 0x04},     {10, "HMTR-B-kal", "HMTR-B-kal", 6, 0x20},
      {11, "GRM B", "GRM B", 6, 0xAC},         {12, "HEATCAL", "HEATCAL", 6, 0x2C},
      {13, "HEATCAL 2", "HEATCAL 2", 6, 0x6C}, {14, "-", "nedefinován", 6, 0x40},
      {15, "-", "nedefinován", 6, 0x40},       {16, "-", "nedefinován", 6, 0x40},
      {17, "-", "nedefinován", 6, 0x40},       {18, "USHEAT", "USHEAT", 6, 0x52},
      {19, "USFLOW", "USFLOW", 6, 0x14},
  };
  for (const Row &r : rows) {
    const TMeterType t = MeterTypeTable(r.type);
    EXPECT_EQ(MeterTypeNames(r.type), QString::fromUtf8(r.selection)) << r.type;
    EXPECT_EQ(MeterTreeTypeName(r.type), QString::fromUtf8(r.tree)) << r.type;
    EXPECT_EQ(t.Length, r.length) << r.type;
    EXPECT_EQ(t.Type, r.type);
    EXPECT_EQ(t.Address, 1);
    EXPECT_EQ(t.Offset, r.offset) << r.type;
  }
  // Numbers outside 1..19 still get an answer. Length 0 tells them from types 14 to 17, which have
  // the same tree name but Length 6.
  for (int type : {0, 20, -1}) {
    EXPECT_EQ(MeterTreeTypeName(type), u"nedefinován"_s);
    EXPECT_EQ(MeterTypeTable(type).Length, 0);
    EXPECT_EQ(MeterTypeTable(type).Offset, 0);
  }
}

// For types 3 and 11 the address word is shown as group and address, high byte first: 0x0211 reads
// 2-17, since 0x11 is 17. Type 5 shows the same word as the decimal 529. Text that does not
// convert gives 0, the same result as a real address 0.
TEST(MeterCatalogue, AddressAndValueTexts) {
  EXPECT_EQ(MeterAddressText(3, 0x0211), u"2-17"_s);
  EXPECT_EQ(MeterAddressText(11, 0x0304), u"3-4"_s);
  EXPECT_EQ(MeterAddressText(5, 0x0211), u"529"_s);
  EXPECT_EQ(ParseMeterAddress(u"2-17"_s, 3), 0x0211);
  EXPECT_EQ(ParseMeterAddress(u"217"_s, 11), 0);  // no "-"
  EXPECT_EQ(ParseMeterAddress(u"529"_s, 1), 529);
  EXPECT_EQ(ParseMeterAddress(u"abc"_s, 1), 0);
  // Group and address are one byte each, a plain address one word; any
  // other number does not convert.
  const struct {
    const char *text;
    int type;
    quint16 address;
  } cases[] = {{"255-255", 3, 0xFFFF},
               {" 0 - 7 ", 11, 7},
               {"256-1", 3, 0},
               {"1-256", 3, 0},
               {"-1-5", 3, 0},
               {"1--5", 11, 0},
               {"99999999999999999-1", 3, 0},
               {"1-99999999999999999", 3, 0},
               {"1-2-3", 3, 0},
               {"65535", 1, 65535},
               {"65536", 1, 0},
               {"-1", 5, 0},
               {"99999999999999999999", 1, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(ParseMeterAddress(QString::fromLatin1(c.text), c.type), c.address) << c.text;
  EXPECT_EQ(MeterHexText(0x544), u"0544H"_s);
  EXPECT_EQ(MeterHexValue(u"0544H"_s), 0x544u);
  EXPECT_EQ(MeterHexValue(u"zz"_s), 0u);
}

struct BlockCase {
  const char *name;
  const char *hex;
  quint16 count;
};

// A block is the byte 01, a count word and the records, each led by its length word, high byte
// first. GRM A reads 01, count 0001, length 0006, type 0003, address 0211, offset 0040. Comparing
// the re-encoded bytes also covers fields that are not checked one by one.
TEST(MeterBlock, DecodesAndEncodesTheDescriptionsBlocksUnchanged) {
  const BlockCase cases[] = {
      {"empty", "010000", 0},
      {"GRM A", "0100010006000302110040", 1},
      {"HCALC", "0100010012000200010100054400 3C058001A4072400 18", 1},
      {"water", "010001000A000900050004FFFFFFFF", 1},
      {"three", "01000300060001000100340012000200010100054400 3C058001A40724001800060003021100 40", 3},
  };
  for (const BlockCase &c : cases) {
    QByteArray block = H(QByteArray(c.hex).replace(' ', "").constData());
    quint16 count = 0;
    QList<TMeterRecord> meters;
    ASSERT_TRUE(DecodeMeterBlock(block, count, meters)) << c.name;
    EXPECT_EQ(count, c.count) << c.name;
    ASSERT_EQ(meters.size(), c.count) << c.name;
    QByteArray again;
    ASSERT_TRUE(EncodeMeterBlock(meters, again)) << c.name;
    EXPECT_EQ(again.toHex(), block.toHex()) << c.name;
  }
}

// Records outside the catalogue's form: read and written back unchanged,
// then with one field edited.
TEST(MeterBlock, RecordsKeepTheirOwnBytes) {
  // Each record departs from the catalogue in its type, length or counts. The HCALC counts 5, 21
  // and 25 are no multiples of 4, 20 and 12, so the divided values alone could not restore them.
  // An edit may change its own field and nothing else: a count of 10 is written as 0028 (10 times
  // 4), while 0015 and 0019 stay.
  const struct {
    const char *name;
    const char *hex;
    int edit;  // 0 address, 1 "Number of user var."
    const char *edited;
  } cases[] = {
      {"type 25", "0100010006001900010040", 0, "0100010006001900070040"},
      {"type 0", "0100010006000000010040", 0, "0100010006000000070040"},
      {"type 1, 4 bytes more", "010001000A000100010034DEADBEEF", 0, "010001000A000100070034DEADBEEF"},
      {"HCALC, counts no multiple", "01000100120002000101000544000505800015072400 19", 0,
       "01000100120002000701000544000505800015072400 19"},
      {"HCALC, one count edited", "01000100120002000101000544000505800015072400 19", 1,
       "01000100120002000101000544002805800015072400 19"},
      {"HCALC, no configuration", "0100010006000200010100", 0, "0100010006000200070100"},
      {"HCALC, 2 bytes more", "01000100140002000101000544003C058001A4072400 18 AABB", 0,
       "01000100140002000701000544003C058001A4072400 18 AABB"},
      {"water, no counter", "01000100060009000500 04", 0, "01000100060009000700 04"},
  };
  for (const auto &c : cases) {
    const auto bytes = [](const char *hex) { return H(QByteArray(hex).replace(' ', "").constData()); };
    quint16 count = 0;
    QList<TMeterRecord> meters;
    ASSERT_TRUE(DecodeMeterBlock(bytes(c.hex), count, meters)) << c.name;
    QByteArray again;
    ASSERT_TRUE(EncodeMeterBlock(meters, again)) << c.name;
    EXPECT_EQ(again.toHex(), bytes(c.hex).toHex()) << c.name;
    ASSERT_TRUE(DecodeMeterBlock(again, count, meters)) << c.name;
    if (c.edit == 0) meters[0].Address = 7;
    if (c.edit == 1) meters[0].Hcalc[1] = 10;
    ASSERT_TRUE(EncodeMeterBlock(meters, again)) << c.name;
    EXPECT_EQ(again.toHex(), bytes(c.edited).toHex()) << c.name;
  }
  // A meter whose type is changed is a new record of the catalogue.
  quint16 count = 0;
  QList<TMeterRecord> meters;
  ASSERT_TRUE(DecodeMeterBlock(H("010001000A000100010034DEADBEEF"), count, meters));
  // The new type brings the catalogue's length, so DEADBEEF is dropped and the length word goes
  // from 000A to 0006. Address and offset survive the change: 0034 is not replaced by 0040, the
  // default of type 3.
  meters[0].Type = 3;
  QByteArray again;
  ASSERT_TRUE(EncodeMeterBlock(meters, again));
  EXPECT_EQ(again.toHex(), QByteArray("0100010006000300010034"));
}

// Three of the six words are stored multiplied: 003C is 60 and shows as 15 (by 4), 01A4 is 420 and
// shows as 21 (by 20), 0018 is 24 and shows as 2 (by 12). The words 0544, 0580 and 0724 are taken
// as they are.
TEST(MeterBlock, HcalcCountsShownDivided) {
  quint16 count = 0;
  QList<TMeterRecord> meters;
  ASSERT_TRUE(DecodeMeterBlock(H("01000100120002000101000544003C058001A407240018"), count, meters));
  ASSERT_EQ(meters.size(), 1);
  const TMeterRecord &m = meters[0];
  EXPECT_EQ(m.Type, 2);
  EXPECT_EQ(m.Address, 1);
  EXPECT_EQ(m.Offset, 0x0100);
  const std::array<quint16, 6> cfg{0x0544, 15, 0x0580, 21, 0x0724, 2};
  EXPECT_EQ(m.Hcalc, cfg);
  EXPECT_EQ(cfg, HcalcDefaultConfig);
}

// On failure the decoder still hands over the header's count and the records that were complete,
// so a caller must look at the result and not just at the list.
TEST(MeterBlock, ShortOrMalformedBlocksKeepWhatIsWhole) {
  quint16 count = 0;
  QList<TMeterRecord> meters;
  QString why;
  // Count 2, one record there.
  EXPECT_FALSE(DecodeMeterBlock(H("0100020006000302110040"), count, meters, &why));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(meters.size(), 1);
  EXPECT_FALSE(why.isEmpty());
  // A record ending inside its configuration.
  EXPECT_FALSE(DecodeMeterBlock(H("0100010012000200010100054400"), count, meters));
  // The list held a record from the call before, so this also shows that decoding replaces its
  // contents and does not append.
  EXPECT_TRUE(meters.isEmpty());
  // A length below the fixed part.
  EXPECT_FALSE(DecodeMeterBlock(H("01000100020003021100400000"), count, meters));
  // A type with a length of its own: skipped by that length.
  ASSERT_TRUE(DecodeMeterBlock(H("0100020008000500010002AABB0006000302110040"), count, meters));
  // The record's length 8 wins over the catalogue's 6 for type 5. Stepping by 6 would take AABB
  // for the next length and lose the second meter.
  ASSERT_EQ(meters.size(), 2);
  EXPECT_EQ(meters[1].Address, 0x0211);
}

TEST(MeterBlock, EncoderSizesRecordsByTheCatalogueAndRefusesOversizedCounts) {
  QList<TMeterRecord> meters{DefaultMeterRecord(2), DefaultMeterRecord(9), DefaultMeterRecord(3)};
  QByteArray block;
  ASSERT_TRUE(EncodeMeterBlock(meters, block));
  EXPECT_EQ(block.toHex(), QByteArray("010003"
                                      "0012000200010100"
                                      "0544003c058001a4072400 18"
                                      "000a000900010004ffffffff"
                                      "0006000300010040")
                               .replace(' ', ""));
  // The count is stored times 4, and 16384 is the first value whose product does not fit a word;
  // 16383 would give 65532.
  meters[0].Hcalc[1] = 16384;  // 65536 stored
  QString why;
  EXPECT_FALSE(EncodeMeterBlock(meters, block, &why));
  EXPECT_FALSE(why.isEmpty());
}

}  // namespace
