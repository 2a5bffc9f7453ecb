/*
 * Fixes the exact results of the text and number conversions, including those for malformed input,
 * where the functions differ: some stop at the first bad character, some return a default or
 * false, and some raise ConvertError. Inputs and expected results stand in tables, and where a
 * function has a wide and an 8-bit form the tables are usually run through both, since the two can
 * differ in detail. The functions are called on their own, with no set-up or order between the
 * tests.
 */
#include "core/conversions.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace core;
using namespace Qt::StringLiterals;

namespace {
QString q(const char16_t *s) { return QString::fromUtf16(s); }
}  // namespace

TEST(Conversions, NumbersToText) {
  EXPECT_EQ(ByteToHex(10), u"0A"_s);
  EXPECT_EQ(ByteToHex(255), u"FF"_s);
  EXPECT_EQ(WordToHex(0xBEEF), u"BEEF"_s);
  EXPECT_EQ(WordToHex(1), u"0001"_s);
  EXPECT_EQ(LongToHex(0x0A0B0C0D), u"0A0B0C0D"_s);
  EXPECT_EQ(LongToHex(quint32(-1)), u"FFFFFFFF"_s);
  EXPECT_EQ(WordToHexH(255), u"00FFH"_s);
  // The length is explicit because the first byte is zero and would otherwise end the text.
  EXPECT_EQ(BytesToHexText(QByteArray("\x00\xab\x7f", 3)), u"00AB7F"_s);
  EXPECT_EQ(IntToText(-42), u"-42"_s);
  EXPECT_EQ(IntToTwoDigits(7), u"07"_s);
  EXPECT_EQ(IntToTwoDigits(0), u"00"_s);
  EXPECT_EQ(IntToTwoDigits(12), u"12"_s);
  // Two digits are a minimum: 123 is not cut, and -5 gets no zero because the sign already fills
  // the second place.
  EXPECT_EQ(IntToTwoDigits(123), u"123"_s);
  EXPECT_EQ(IntToTwoDigits(-5), u"-5"_s);
  EXPECT_EQ(IntToText3(7), u"  7"_s);
  EXPECT_EQ(IntToText3(65535), u"65535"_s);
  EXPECT_EQ(IntToPadded(-12, 5), u"  -12"_s);
  EXPECT_EQ(IntToPadded(123456, 3), u"123456"_s);  // never cut
  EXPECT_EQ(IntToPadded(1, 0), u"1"_s);
  EXPECT_EQ(BoolToDigit(true), u"1"_s);
  EXPECT_EQ(BoolToDigit(false), u"0"_s);
  EXPECT_EQ(FloatToText(1.5), u"1.5"_s);
  EXPECT_EQ(FloatToText(1e20), u"1E20"_s);
  EXPECT_EQ(FloatToText(-2.5e-7), u"-2.5E-7"_s);
  EXPECT_EQ(FormatDataQ(0), u"  0-0 "_s);
  EXPECT_EQ(FormatDataQ(0x20), u"  0-02"_s);
  // The low five bits come first and the upper three follow, doubled: 0x25 is 5 and 1, shown as 5
  // and 02, and 0xFF is 31 and 7, shown as 31 and 14. An upper part of zero is written as a 0 and
  // a blank.
  EXPECT_EQ(FormatDataQ(0x25), u"  5-02"_s);
  EXPECT_EQ(FormatDataQ(0xFF), u" 31-14"_s);
  EXPECT_EQ(StripLengthFlags(0x8ABC), 0x0ABC);
  EXPECT_EQ(StripLengthFlags(0x7ABC), 0x7ABC);
}

TEST(Conversions, Bcd) {
  EXPECT_EQ(ByteToBcd(99), 0x99);
  EXPECT_EQ(ByteToBcd(0), 0x00);
  EXPECT_EQ(ByteToBcd(47), 0x47);
  // 25 * 16 + 5 is 405, and keeping eight bits leaves 149, or 0x95. Values above 99 thus give a
  // result that does not convert back.
  EXPECT_EQ(ByteToBcd(255), quint8(25 * 16 + 5));  // kept to 8 bits
  EXPECT_EQ(BcdToByte(0x99), 99);
  EXPECT_EQ(BcdToByte(0x47), 47);
  // 15 * 10 + 15 = 165.
  EXPECT_EQ(BcdToByte(0xFF), 165);  // nibbles above 9 taken as they are
  for (int v = 0; v < 100; ++v) EXPECT_EQ(BcdToByte(ByteToBcd(quint8(v))), v);
}

TEST(Conversions, TextToInt) {
  struct Case {
    const char16_t *text;
    qint32 value;
  };
  // Reading stops at the first character that does not fit, and without digits the result is 0.
  // Decimal text stops after nine digits unless the tenth still fits 32 bits as these rows show,
  // so 99999999999 gives 999999999. Hex text takes eight digits after leading zeros. The minus
  // takes effect when the text was read to its end: -7 stays negative, while -12a gives 12.
  const Case cases[] = {
      {u"", 0},
      {u" ", 0},
      {u"abc", 0},
      {u"-", 0},
      {u"x", 0},
      {u"$", 0},
      {u"  42", 42},
      {u"0x1F", 31},
      {u"$1f", 31},
      {u"x1F", 31},
      {u"X1f", 31},
      {u"0X1f", 31},
      {u"1F", 1},
      {u"-0x10", -16},
      {u"+5", 5},
      {u"--5", 0},
      {u"12a", 12},
      {u"-12a", 12},
      {u"7 ", 7},
      {u"-7", -7},
      {u"\t5", 0},  // only 0x20 is a leading blank
      {u"99999999999", 999999999},
      {u"2147483647", 2147483647},
      {u"2147483648", qint32(0x80000000)},
      {u"-2147483648", qint32(0x80000000)},
      {u"4294967295", 429496729},  // the tenth digit is not taken
      {u"$FFFFFFFF", -1},
      {u"$7FFFFFFF", 0x7FFFFFFF},
      {u"$123456789", 0x12345678},
      {u"$00000000A", 10},
      {u"0x", 0},
      {u"-$10", -16},
      {u"007", 7},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TextToInt(q(c.text)), c.value) << q(c.text).toStdString();
    // The 8-bit form has to agree on each row.
    EXPECT_EQ(TextToInt(q(c.text).toLatin1()), c.value) << q(c.text).toStdString();
  }
}

// Here the whole text must be a number, apart from leading blanks; a trailing blank or a stray
// letter yields the default. The default 7 is not the proper value of any row, so it can't be
// mistaken for a parsed result.
TEST(Conversions, TextToIntDef) {
  struct Case {
    const char16_t *text;
    qint32 value;
  };
  const Case cases[] = {
      {u"12a", 7},         {u" 12", 12},
      {u"12 ", 7},         {u"", 7},
      {u"-", 7},           {u"$", 7},
      {u"-$10", -16},      {u"0x7f", 127},
      {u"99999999999", 7}, {u"-2147483648", qint32(0x80000000)},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TextToIntDef(q(c.text), 7), c.value) << q(c.text).toStdString();
    EXPECT_EQ(TextToIntDef(q(c.text).toLatin1(), 7), c.value) << q(c.text).toStdString();
  }
}

TEST(Conversions, TextToCardinal) {
  struct Case {
    const char16_t *text;
    quint32 value;
  };
  const Case cases[] = {
      {u"4294967295 ", 4294967295u}, {u"0", 0},    {u"", 0},   {u" ", 0},
      {u"$FFFFFFFF", 0xFFFFFFFFu},   {u"12a", 12}, {u"1F", 1}, {u"-0", 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TextToCardinal(q(c.text)), c.value) << q(c.text).toStdString();
    EXPECT_EQ(TextToCardinal(q(c.text).toLatin1()), c.value) << q(c.text).toStdString();
  }
  // Values outside 0 to 4294967295 raise instead of wrapping. The sign is judged even if a letter
  // follows, so -12a raises while 12a gives 12; -0 in the table above is accepted.
  for (const char16_t *bad : {u"4294967296", u"-1", u"-12a", u"$100000000", u"99999999999999999999"}) {
    EXPECT_THROW(TextToCardinal(q(bad)), ConvertError) << q(bad).toStdString();
    EXPECT_THROW(TextToCardinal(q(bad).toLatin1()), ConvertError) << q(bad).toStdString();
  }
  // The wide form trims both ends; the 8-bit one only trailing blanks.
  EXPECT_EQ(TextToCardinal(u"\t 12\t"_s), 12u);
  // The leading tab is not removed here, so reading stops at once and gives 0.
  EXPECT_EQ(TextToCardinal(QByteArray("\t12")), 0u);
  try {
    TextToCardinal(u"-1"_s);
  } catch (const ConvertError &e) {
    EXPECT_EQ(e.kind(), ConvertError::Range);
  }
}

// A capital H at the end marks hex text. With a small h the text is read as decimal and stops at
// the F, so 1Fh gives 1.
TEST(Conversions, StrHToCardinal) {
  EXPECT_EQ(StrHToCardinal(u"1FH"_s), 31u);
  EXPECT_EQ(StrHToCardinal(u"1Fh"_s), 1u);
  EXPECT_EQ(StrHToCardinal(QByteArray("FFFFFFFFH")), 0xFFFFFFFFu);
  EXPECT_EQ(StrHToCardinal(QString()), 0u);
  EXPECT_EQ(StrHToCardinal(u"H"_s), 0u);
  // Nine hex digits exceed 32 bits, which raises just as in TextToCardinal.
  EXPECT_THROW(StrHToCardinal(u"100000000H"_s), ConvertError);
}

TEST(Conversions, TextToFloat) {
  EXPECT_DOUBLE_EQ(TextToFloat(u"1.5"_s), 1.5);
  EXPECT_DOUBLE_EQ(TextToFloat(QByteArray(" -2.5e3")), -2500.0);
  EXPECT_DOUBLE_EQ(TextToFloat(u".5"_s), 0.5);
  EXPECT_DOUBLE_EQ(TextToFloat(u"3.25abc"_s), 3.25);
  // An exponent mark without digits is dropped and the number before it stands.
  EXPECT_DOUBLE_EQ(TextToFloat(u"2e"_s), 2.0);
  EXPECT_DOUBLE_EQ(TextToFloat(u"abc"_s), 0.0);
  EXPECT_DOUBLE_EQ(TextToFloat(u"1,5"_s), 1.0);  // "." is the only decimal separator
  EXPECT_DOUBLE_EQ(TextToFloat(u"inf"_s), 0.0);
}

TEST(Conversions, HexDigitsAndPairs) {
  EXPECT_EQ(HexDigitValue(QChar(u'7')), 7);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue(QChar(u'F')), 15);
  EXPECT_EQ(HexDigitValue('g'), 0);
  EXPECT_EQ(HexDigitValue(QChar(u'\u0661')), 0);  // only ASCII digits
  // A pair needs two characters: a single one gives 0, and a third is ignored.
  EXPECT_EQ(HexPairToByte(u"A"_s), 0);
  EXPECT_EQ(HexPairToByte(u"ZZ"_s), 0);
  EXPECT_EQ(HexPairToByte(u"7f9"_s), 127);
  EXPECT_EQ(HexPairToByte(QByteArray("Z1")), 1);
  // The pairs are 41, z2 and 43; z counts as 0, and the odd last digit is dropped. The expected
  // literal is split because a C right after the escape would be read as part of it.
  EXPECT_EQ(HexToBinary(QByteArray("41z2433")), QByteArray("A\x02"
                                                           "C"));
  EXPECT_EQ(HexToBinary(u"41FF"_s), QString(u'A') + QChar(0xFF));
  // An odd length gives an empty result without an error, whereas a bad digit in text of even
  // length raises.
  EXPECT_EQ(HexTextToBytes(QByteArray("414")), QByteArray());
  EXPECT_EQ(HexTextToBytes(QByteArray("4142")), QByteArray("AB"));
  EXPECT_EQ(HexTextToBytes(QByteArray("00ff")), QByteArray("\x00\xff", 2));
  try {
    HexTextToBytes(QByteArray("41G2"));
    FAIL();
  } catch (const ConvertError &e) {
    EXPECT_EQ(e.kind(), ConvertError::Conversion);
  }
}

// The second argument is a size in bytes and sets the width to that of the largest value: 3
// characters for one byte, 5 for two, 10 for four. Sizes 0 and 5 give empty text.
TEST(Conversions, HexToDecimalText) {
  EXPECT_EQ(HexToDecimalText(u"F"_s, 1), u" 15"_s);
  EXPECT_EQ(HexToDecimalText(u"FFFF"_s, 2), u"65535"_s);
  EXPECT_EQ(HexToDecimalText(u"1"_s, 2), u"    1"_s);
  EXPECT_EQ(HexToDecimalText(u"FFFFFFFF"_s, 4), u"4294967295"_s);
  EXPECT_EQ(HexToDecimalText(u"0102zz"_s, 2), u"  258"_s);  // later characters ignored
  EXPECT_EQ(HexToDecimalText(u"0G"_s, 1), u"  0"_s);        // invalid digits count as 0
  EXPECT_EQ(HexToDecimalText(u"12"_s, 0), QString());
  EXPECT_EQ(HexToDecimalText(u"12"_s, 5), QString());
}

TEST(Conversions, DottedAddresses) {
  struct Case {
    const char16_t *text;
    bool ok;
    quint32 value;
  };
  const Case ip[] = {
      {u"192.168.1.2", true, 0xC0A80102},
      {u"10.0.0.1.7", true, 0x0A000001},
      {u"$FF.0.0.1", true, 0xFF000001},
      {u"1.2.3", false, 0},
      {u"1.2..4", false, 0},
      {u"1.2.3.256", false, 0},
      {u"1.2.3.-1", false, 0},  // never wrapped to 255
      {u"-0.2.3.4", true, 0x00020304},
      {u"a.b.c.d", false, 0},
      {u"", false, 0},
      {u"1.2.3.", false, 0},
  };
  for (const Case &c : ip) {
    quint32 v = 123;
    EXPECT_EQ(StrToIp(q(c.text), v), c.ok) << q(c.text).toStdString();
    // The output is compared on success only; callers should not rely on its content after a
    // failure.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << q(c.text).toStdString();
    }
    EXPECT_EQ(StrToIp(q(c.text).toLatin1(), v), c.ok);
  }
  // The fourth part follows a star. When the star is missing the third part is repeated, so 1.2.3
  // gives 01 02 03 03, but a star with nothing after it fails.
  const Case dlms[] = {
      {u"1.2.3*4", true, 0x01020304},
      {u"1.2.3", true, 0x01020303},
      {u"1.2.3*", false, 0},
      {u"1.2*3", false, 0},
      {u"1.2", false, 0},
      {u"1.2.300*4", false, 0},
      {u"1.2.3*-1", false, 0},
      {u"1.2.3*4*5", true, 0x01020304},
      {u"255.0.96*1", true, 0xFF006001},
  };
  for (const Case &c : dlms) {
    quint32 v = 123;
    EXPECT_EQ(DlmsTextToLong(q(c.text), v), c.ok) << q(c.text).toStdString();
    if (c.ok) {
      EXPECT_EQ(v, c.value) << q(c.text).toStdString();
    }
  }
}

TEST(Conversions, TextUtilities) {
  EXPECT_EQ(TrimBlanks(QByteArray("\t\r\n ab c \x01")), QByteArray("ab c"));
  EXPECT_EQ(TrimBlanks(u"  x\u00A0 "_s), u"x\u00A0"_s);  // only below 0x21
  EXPECT_EQ(TrimBlanks(u"   "_s), QString());
  EXPECT_EQ(PadRight(QByteArray("ab"), 4), QByteArray("ab  "));
  EXPECT_EQ(PadRight(u"abcdef"_s, 4), u"abcdef"_s);
  EXPECT_EQ(PadLeft(u"ab"_s, 4), u"  ab"_s);
  // Only a to z change; the accented character stays in lower case in both forms.
  EXPECT_EQ(UpperText(QByteArray("ab\xe8z1")), QByteArray("AB\xe8Z1"));
  EXPECT_EQ(UpperText(u"čaz"_s), u"čAZ"_s);
}
