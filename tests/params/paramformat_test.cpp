// Value texts by display kind, read from the station image, and back to
// the same bytes through the value conversions.
#include "params/paramformat.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/globprom.h"
#include "params/paramconversions.h"
#include "params/stationimage.h"
#include "support/testutil.h"

using namespace params;

namespace {

using testsupport::U;

class ParamFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetImageState();
    // Shared program state; the date texts below are exact, so the switch gets a known value.
    core::ProgramSwitches.RespektovatFormatCasu = false;
  }
  void TearDown() override {
    ResetImageState();
    core::ResetState();
  }
  // Offsets count from 1, so offset 10 is index 9 of the block. Each call writes its bytes to that
  // same place: a parameter made earlier reads the bytes of the latest call.
  static TEditPar par(quint8 format, const QByteArray &bytes, double multi = 1, const char *name = "X") {
    TEditPar p;
    p.Format = format;
    p.Delka = quint8(bytes.size());
    p.Multi = multi;
    p.JmenoPar = U(name);
    p.PPozice = {TConfigBlock::Basic, 10};
    std::copy(bytes.begin(), bytes.end(), BasicConfigBlock.begin() + 9);
    return p;
  }
};

using Back = std::function<void(const QString &, quint8 *, int)>;

TEST_F(ParamFormat, EveryKindBothWays) {
  const Back asInt = [](const QString &t, quint8 *b, int n) { PutIntBE(StrToInt64H(t), b, n); };
  // The hex text comes without its mark; without the added H it would be read as decimal.
  const Back asHex = [](const QString &t, quint8 *b, int n) { PutIntBE(StrToInt64H(t + u'H'), b, n); };
  const Back asBcd = [](const QString &t, quint8 *b, int n) { HexPairsToBytes(PadHexBytes(t, n), b, n); };
  const Back asIp = [](const QString &t, quint8 *b, int) { IpStrToBytes(t, b); };
  const Back asMac = [](const QString &t, quint8 *b, int) { MacStrToBytes(t, b); };
  const Back asHourMin = [](const QString &t, quint8 *b, int) { HourMinToBytes(t, b); };
  const Back asFloat = [](const QString &t, quint8 *b, int) { StrToSingleBytes(t, b); };
  const Back asUnix = [](const QString &t, quint8 *b, int) { StrToUnixTimeBytes(t, b); };
  const struct {
    quint8 format;
    // In lower case, because the bytes written back are compared with toHex() as text.
    const char *hex;
    // 04D2 is 1234 and shows as 123.4 with 0.1; 85 as a signed byte is -123 and shows as -61.5
    // with 0.5. zB ignores the multiplier, and zBcd only sets a point among its digits.
    double multi;
    const char *name;
    // zCas takes year, month and day from bytes 1 to 3 and the time from bytes 5 to 7; byte 4 is
    // not shown. zText begins with its length, so the FF after abc is left out. In VERZEFW the top
    // bit of the last byte, 83, becomes (u).
    const char *text;
    int width;
    Back back;  // none: the text does not read back
  } cases[] = {
      {zD, "7b", 1, "X", "123", 3, asInt},
      {zD, "04d2", 0.1, "X", "123.4", 10, nullptr},
      {zD, "80000000", 1, "X", "-2147483648", 8, asInt},
      {zD, "010203", 1, "VERZEFW", "66051", 8, asInt},
      {zB, "ff", 10, "X", "255", 8, asInt},
      {zsD, "fffe", 1, "X", "-2", 6, asInt},
      {zsD, "fffffe", 1, "X", "-2", 9, asInt},
      {zsD, "85", 0.5, "X", "-61.5", 10, nullptr},
      {zH, "0a", 1, "X", "0A", 2, asHex},
      {zH, "beef", 1, "X", "BEEF", 4, asHex},
      {zH, "12345678", 1, "X", "12345678", 8, asHex},  // longer hex stays hex
      {zBcd, "123a", 1, "X", "123A", 4, asBcd},
      {zBcd, "0123", 1, "X", "0123", 4, asBcd},
      {zBcd, "0123", 0.1, "X", "012.3", 5, nullptr},
      {zBcd, "12345fffff", 1, "X", "12345", 10, nullptr},
      {zBcd, "010283", 1, "VERZEFW", "010203(u)", 6, nullptr},
      {zBcd, "010203", 1, "VERZEFW", "010203", 6, asBcd},
      {zIP, "c0a8010a", 1, "X", "192.168.1.10", 15, asIp},
      {zMac, "001a2b3c4d5e", 1, "X", "00:1A:2B:3C:4D:5E", 17, asMac},
      {zHodMin, "005a", 1, "X", "1:30", 6, asHourMin},
      {zHodMin, "059f", 1, "X", "23:59", 6, asHourMin},
      {zFloat, "41480000", 1, "X", "  12.500", 8, asFloat},
      {zTimeUnix, "386d4381", 1, "X", "1.1.2000 00:00:01", 0, asUnix},
      {zTimeUnix, "83aa7e80", 1, "X", "1.1.2040 00:00:00", 0, asUnix},
      {zTimeUnix, "ffcf387f", 1, "X", "1.1.2106 06:28:15", 0, asUnix},
      {zCas, "99123105235958", 1, "X", "31.12.1999 23:59:58", 0, nullptr},
      {zCas, "07010205010203", 1, "X", "2.1.2007 1:02:03", 0, nullptr},
      {zText, "03616263ff", 1, "X", "abc", 4, nullptr},
      {zChar, "4142", 1, "X", "AB", 2, nullptr},
  };
  for (const auto &c : cases) {
    const QByteArray bytes = QByteArray::fromHex(c.hex);
    TEditPar p = par(c.format, bytes, c.multi, c.name);
    SCOPED_TRACE(testing::Message() << int(c.format) << ' ' << c.hex);
    QString text;
    // Not a possible width, so the 0 of the time formats must really be written.
    int width = -1;
    FormatParamValue(p, text, width);
    EXPECT_EQ(text, U(c.text));
    EXPECT_EQ(width, c.width);
    if (c.back) {
      // Cleared first, so that bytes left from the reading cannot pass for written ones.
      BasicConfigBlock.fill(0);
      c.back(text, BasicConfigBlock.data() + 9, bytes.size());
      EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(BasicConfigBlock.data() + 9), bytes.size()).toHex(),
                QByteArray(c.hex));
    }
  }
}

TEST_F(ParamFormat, WidthsAndLimits) {
  TEditPar p = par(zD, QByteArray::fromHex("05"));
  p.Max = 1000;
  QString text;
  int width = 0;
  FormatParamValue(p, text, width);
  // One byte with multiplier 1 holds 255 at most, and the call lowers Max in the caller's
  // parameter. That is why Max is set again before the next call, where the multiplier 0.5 leaves
  // it alone.
  EXPECT_EQ(p.Max, 255);
  EXPECT_EQ(width, 3);
  p.Max = 1000;
  p.Multi = 0.5;
  FormatParamValue(p, text, width);
  EXPECT_EQ(p.Max, 1000);
  EXPECT_EQ(width, 5);
  EXPECT_EQ(text, U("2.5"));

  const struct {
    double multi;
    // The place of the first digit other than zero, not the number of digits written: 0.25 gives 1
    // and 0.05 gives 2.
    int decimals;
  } decimals[] = {{1, 0}, {7, 0}, {0.1, 1}, {0.01, 2}, {0.05, 2}, {0.25, 1}, {0.005, 3}};
  for (const auto &d : decimals) EXPECT_EQ(DecimalsForMulti(d.multi), d.decimals) << d.multi;

  // Groups stop at the first zero item.
  TEditPar g = par(zGroup, QByteArray::fromHex("000500000007"));
  // The six bytes are three items of two bytes: 5, 0 and 7. The 7 behind the zero is not shown.
  g.GroupMax = 3;
  FormatParamValue(g, text, width);
  EXPECT_EQ(text, U("5"));
  g = par(zGroup, QByteArray::fromHex("000500060007"));
  g.GroupMax = 3;
  FormatParamValue(g, text, width);
  EXPECT_EQ(text, U("5,6,7"));
  // A value outside every block is no text.
  TEditPar far = par(zD, QByteArray::fromHex("01"));
  far.PPozice.Offset = 1000;
  far.Delka = 2;
  FormatParamValue(far, text, width);
  // The text still held 5,6,7 from the group, so the call has to empty it.
  EXPECT_TRUE(text.isEmpty());
}

TEST_F(ParamFormat, DisplayAndStoreTexts) {
  QString text;
  TEditPar h = par(zH, QByteArray::fromHex("0a"));
  ParamDisplayText(h, text);
  EXPECT_EQ(text, U("0AH"));
  ParamStoreText(h, text);
  EXPECT_EQ(text, U("0AH"));
  TEditPar c = par(zChar, QByteArray("AB"));
  ParamDisplayText(c, text);
  EXPECT_EQ(text, U("AB"));
  ParamStoreText(c, text);
  // Characters are stored as a percent sign and two hex digits each: A is 41.
  EXPECT_EQ(text, U("%41%42"));
  h.Zobrazit = false;
  ParamDisplayText(h, text);
  EXPECT_EQ(text, U("*"));
  h.LabelNode = 1;
  ParamDisplayText(h, text);
  // A label row shows nothing; this goes before the star of a hidden value.
  EXPECT_TRUE(text.isEmpty());
  TEditPar s = par(zCharStr, QByteArray("x"));
  // The call leaves the text as it was for this format, so a caller must not take it for a fresh
  // value.
  text = U("kept");
  ParamDisplayText(s, text);
  EXPECT_EQ(text, U("kept"));

  // Enumerations: masked bits, unknown values, writing an item back.
  TEditPar e = par(zVycet, QByteArray::fromHex("a5"));
  // A5 masked with 30 is 20, and moved down by the mask's four low zero bits it is 2. That is the
  // value of Low, item 2 counted from 1.
  e.BitMaska = 0x30;
  e.PrvkuVyctu = 3;
  e.ParVycetZobr = {{U("Off"), 0}, {U("Low"), 2}, {U("High"), 3}};
  int index = -1;
  qint64 value = -1;
  GetEnumIndex(e, index, value);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(index, 2);
  ParamDisplayText(e, text);
  EXPECT_EQ(text, U("Low"));
  ParamStoreText(e, text);
  EXPECT_EQ(text, U("2"));
  SetEnumIndex(e, 3);
  // Only the masked bits change: A5 without them is 85, and the 3 of High adds 30.
  EXPECT_EQ(BasicConfigBlock[9], 0xB5);
  // The byte still holds 3, which no item has now. The stored text is then a question mark too,
  // not the number.
  e.ParVycetZobr[2].Hodnota = 9;
  ParamDisplayText(e, text);
  EXPECT_EQ(text, U("?"));
  ParamStoreText(e, text);
  EXPECT_EQ(text, U("?"));
  bool found = false;
  FindEnumText(e, U("Low"), found, index);
  EXPECT_TRUE(found);
  EXPECT_EQ(index, 2);
  TEditPar w = par(zVycet, QByteArray::fromHex("0000"));
  w.PrvkuVyctu = 1;
  w.ParVycetZobr = {{U("Big"), 0x1234}};
  SetEnumIndex(w, 1);
  // A value of two bytes goes in high byte first.
  EXPECT_EQ(BasicConfigBlock[9], 0x12);
  EXPECT_EQ(BasicConfigBlock[10], 0x34);
}

TEST_F(ParamFormat, RoutingTableTexts) {
  TEditPar p = par(zSpec, QByteArray(1, '\0'));
  p.Funkce = 1;
  StationImage.CurrentPort = 2;
  QString text;
  // An empty table reads as the default one; showing it stores nothing.
  ParamDisplayText(p, text);
  EXPECT_EQ(text, U("basic"));
  const TDataST1 &t = StationImage.RouteTables[2];
  // Reading the text must not put the default table into the image.
  EXPECT_EQ(t.Delka, 0);
  EXPECT_EQ(t.Data, (std::array<quint8, 256>{}));

  const struct {
    const char *table;
    // Funkce picks the kind of text: 1 a word, 2 a number, 3 always the same dots, and 9 is
    // unknown and gives nothing.
    quint8 funkce;
    const char *text;
  } cases[] = {{"0203ff9005", 1, "User"},
               {"02030405", 1, "Not"},
               {"0203ff9005", 2, "5"},
               {"02030400", 2, "0"},
               {"01", 3, " ..."},
               {"01", 9, ""},
               // 1 to 3 bytes show the table a write sends for them: 01 FF 90 01
               {"01", 1, "basic"},
               {"01ff", 2, "1"},
               {"0203ff", 2, "1"}};
  for (const auto &c : cases) {
    const QByteArray b = QByteArray::fromHex(c.table);
    StationImage.RouteTables[2].Delka = quint8(b.size());
    // The table begins at index 1 of Data. Bytes of a longer row before stay behind the new ones,
    // so only Delka tells where the table ends.
    std::copy(b.begin(), b.end(), StationImage.RouteTables[2].Data.begin() + 1);
    p.Funkce = c.funkce;
    SpecialParamText(p, text);
    EXPECT_EQ(text, U(c.text)) << c.table;
  }
}

}  // namespace
