// Value texts to block bytes and the comparison of value texts.
#include "params/paramconversions.h"

#include <gtest/gtest.h>

#include "core/dialoghost.h"
#include "params/stationimage.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace params;

namespace {

using testsupport::U;

// The N bytes start at zero, f writes into them, and the result is upper-case hex pairs with a
// blank between, so an expected text has N pairs. A conversion that leaves the buffer alone reads
// as all 00.
template <int N, class F>
QByteArray bytesOf(F f) {
  quint8 b[N] = {};
  f(b);
  return QByteArray(reinterpret_cast<const char *>(b), N).toHex(' ').toUpper();
}

TEST(ParamConversions, TextsToBytes) {
  // Seconds since 1.1.1970, high byte first: one day is 86400, or 00 01 51 80. A date before 1970,
  // a day that does not exist such as 31 February, and a date past 32 bits each give zero.
  const struct {
    const char *text, *bytes;
  } unix[] = {{"1.1.1970 00:00:00", "00 00 00 00"},  {"2.1.1970 00:00:00", "00 01 51 80"},
              {"1970-01-01 12:30", "00 00 A8 C0"},   {"31.12.1969 23:59:59", "00 00 00 00"},
              {"1.1.2000 0:00:01", "38 6D 43 81"},   {"2000-01-01 00:00:01", "38 6D 43 81"},
              {"31.2.2000 10:00:00", "00 00 00 00"}, {"1.1.2107 00:00:00", "00 00 00 00"}};
  for (const auto &c : unix)
    EXPECT_EQ(bytesOf<4>([&](quint8 *b) { StrToUnixTimeBytes(U(c.text), b); }), c.bytes) << c.text;

  EXPECT_EQ(bytesOf<4>([](quint8 *b) { IpStrToBytes(U("192.168.1.10"), b); }), "C0 A8 01 0A");
  // The last part given also fills the parts that are missing.
  EXPECT_EQ(bytesOf<4>([](quint8 *b) { IpStrToBytes(U("10"), b); }), "0A 0A 0A 0A");
  EXPECT_EQ(bytesOf<4>([](quint8 *b) { IpStrToBytes(U("1.2"), b); }), "01 02 02 02");
  // Each part keeps its low 8 bits.
  const struct {
    // 300 is 12C in hex and keeps 2C; 999 is 3E7 and keeps E7, here in all four places.
    const char *text, *bytes;
  } ips[] = {{"300.1.256.255", "2C 01 00 FF"}, {"-1.0.2.3", "FF 00 02 03"}, {"999", "E7 E7 E7 E7"}};
  for (const auto &c : ips) {
    // AA instead of zero shows that all four bytes are written, even for a text of one part.
    quint8 b[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    IpStrToBytes(U(c.text), b);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b), 4).toHex(' ').toUpper(), c.bytes) << c.text;
  }
  EXPECT_EQ(bytesOf<6>([](quint8 *b) { MacStrToBytes(U("00:1A:2b:3C:4d:5E"), b); }), "00 1A 2B 3C 4D 5E");
  // Minutes since midnight: 23 * 60 + 59 = 1439 = 059F. A text without a colon gives zero.
  EXPECT_EQ(bytesOf<2>([](quint8 *b) { HourMinToBytes(U("23:59"), b); }), "05 9F");
  EXPECT_EQ(bytesOf<2>([](quint8 *b) { HourMinToBytes(U("2359"), b); }), "00 00");
  EXPECT_EQ(bytesOf<3>([](quint8 *b) { PutIntBE(0x12345678, b, 3); }), "34 56 78");
  // The width is in bytes, so 2 means four digits. Zeros go in front, and a longer text is not
  // cut.
  EXPECT_EQ(PadHexBytes(U("1F"), 2), U("001F"));
  EXPECT_EQ(PadHexBytes(U("12345"), 2), U("12345"));
  EXPECT_EQ(bytesOf<2>([](quint8 *b) { HexPairsToBytes(U("001F"), b, 2); }), "00 1F");
  EXPECT_EQ(bytesOf<4>([](quint8 *b) { StrToSingleBytes(U(" 12.5 "), b); }), "41 48 00 00");
  EXPECT_EQ(bytesOf<4>([](quint8 *b) { StrToSingleBytes(U("x"), b); }), "00 00 00 00");

  EXPECT_EQ(StrToInt64H(U("1FH")), 31);
  EXPECT_EQ(StrToInt64H(U("1Fh")), 1);  // only an upper-case H makes hex
  EXPECT_EQ(StrToInt64H(U("0x10")), 16);
  EXPECT_EQ(StrToInt64H(U("$ff")), 255);
  EXPECT_EQ(StrToInt64H(U("12abc")), 12);
  EXPECT_EQ(StrToInt64H(U("-7")), -7);
  EXPECT_EQ(StrToInt64H(U("")), 0);
  // Too many digits for 64 bits: the digits that fit are read, nothing overflows.
  EXPECT_EQ(StrToInt64H(U("FFFFFFFFFFFFFFFFFH")), 0x0FFFFFFFFFFFFFFFLL);
  // 19 nines would pass the largest signed 64-bit value, about 9.22e18, so 18 of the 20 are read.
  EXPECT_EQ(StrToInt64H(U("99999999999999999999")), 999999999999999999LL);
}

TEST(ParamConversions, DecimalCheck) {
  // The flags allow a leading minus and one exponent. A comma counts as the decimal point, and an
  // empty text passes as 0.
  const struct {
    const char *text;
    bool sign, exponent, ok;
    double value;
  } cases[] = {{"12,5", false, false, true, 12.5}, {"1.2.3", false, false, false, 0},
               {"-5", false, false, false, 0},     {"-5", true, false, true, -5},
               {"5-", true, false, false, 0},      {"1E5", false, false, false, 0},
               {"1E5", false, true, true, 1e5},    {"1E5e", false, true, false, 0},
               {"", false, false, true, 0},        {"1a", false, false, false, 0}};
  for (const auto &c : cases) {
    QString t = U(c.text);
    // Starting at -1 shows that the empty text really sets 0.
    double v = -1;
    EXPECT_EQ(TryStrToFloatParam(t, v, c.sign, c.exponent), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  QString t = U("3,5");
  double v = 0;
  TryStrToFloatParam(t, v, false, false);
  EXPECT_EQ(t, U("3.5"));  // the caller's text changes
}

TEST(ParamConversions, Comparisons) {
  testsupport::ScriptedDialogs dialogs;
  TEditPar p;
  // The two texts are not treated alike: a hex value is cut to 32 bits only on the first side.
  // SMERTAB ignores case and accents, while OTHER keeps case apart.
  const struct {
    quint8 format;
    const char *name, *a, *b;
    bool typed, same;
  } cases[] = {
      {zH, "X", "1FH", "31", true, true},
      {zH, "X", "", "12H", true, true},
      {zH, "X", "100000001H", "1H", true, true},   // low 32 bits of the first
      {zH, "X", "1H", "100000001H", true, false},  // a second value of more than 32 bits
      {zH, "X", "zz", "1", true, false},
      {zD, "X", "10", "10.0", true, true},
      {zD, "X", "0AH", "10", true, true},
      {zD, "X", "", "0", true, true},
      {zD, "X", "1", "2", true, false},
      {zText, "SMERTAB", "Příliš Žluťoučký", "prilis zlutoucky", true, true},
      {zText, "OTHER", "Abc", "abc", true, false},
      {zText, "OTHER", " abc ", "abc", true, true},
      {zText, "OTHER", " abc ", "abc", false, false},  // not typed: exact
      {zD, "KMITOCET", "450,5", "450.5", true, true},
  };
  for (const auto &c : cases) {
    p.Format = c.format;
    p.JmenoPar = U(c.name);
    EXPECT_EQ(SameParamValueByFormat(p, U(c.a), U(c.b), c.typed, false), c.same)
        << c.name << ' ' << c.a << ' ' << c.b;
  }
  EXPECT_TRUE(SameParamValue(U("NAME"), U(" x "), U("x"), true));
  EXPECT_FALSE(SameParamValue(U("KMITOCET"), U("-1"), U("1"), true));
  // One message for the whole test: no row of the table may report anything, only the KMITOCET
  // text with a minus does, and it then counts as different.
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, U("Chybný formát parametru KMITOCET=-1"));
  EXPECT_EQ(StripCzechDiacritics(U("ŠŤŽšťžÁČÉĚÍĎŇÓŘŮÚÝáčéěíďňóřůúý!")), U("STZstzACEEIDNORUUYaceeidnoruuy!"));
}

TEST(ParamConversions, PortPositions) {
  ResetImageState();
  TEditPar com;
  com.OdkudBuf = bufCom;
  com.PPozice = {TConfigBlock::Port, 5};
  TEditPar modem;
  modem.OdkudBuf = bufModem;
  modem.ParFileType = ProtoParFile;
  modem.PPozice = {TConfigBlock::Basic, 100};
  const struct {
    quint8 section, currentPort;
    // Port 3 adds two steps to each position: 5 + 2 * 300 = 605 and 100 + 2 * 9 = 118. Page 10
    // takes the port from CurrentPort, 5 + 3 * 300 = 905, and leaves the modem position alone.
    quint16 com, modem;
  } cases[] = {{3, 0, 605, 118}, {1, 0, 5, 100},    {0, 3, 5, 100}, {7, 3, 5, 100},
               {9, 3, 5, 100},   {10, 4, 905, 100}, {11, 4, 5, 100}};
  for (const auto &c : cases) {
    ParamSection = c.section;
    // Set again for each row because a call can change it, as the check after the loop shows.
    StationImage.CurrentPort = c.currentPort;
    EXPECT_EQ(AdjustedParamPos(com).Offset, c.com) << int(c.section);
    EXPECT_EQ(AdjustedParamPos(modem).Offset, c.modem) << int(c.section);
  }
  ParamSection = 3;
  AdjustedParamPos(com);
  EXPECT_EQ(StationImage.CurrentPort, 3);  // a serial page records its port
  ResetImageState();
}

}  // namespace
