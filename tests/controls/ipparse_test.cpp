/*
 * Exercises the parsers for dotted IPv4 and colon-separated MAC addresses, and the reader for a
 * single address field. Both parsers return a bool and write their bytes through an array
 * reference, so the tests also check what a failed call leaves in that array. The field reader
 * returns the number itself, with -1 for text it cannot read, and leaves range limits to its
 * caller.
 */
#include "controls/ipparse.h"

#include <gtest/gtest.h>

using namespace controls;

TEST(IpParse, AcceptsAddresses) {
  std::array<uint8_t, 4> o{};
  ASSERT_TRUE(ParseIpAddress(QStringLiteral("192.168.0.1"), o));
  EXPECT_EQ(o, (std::array<uint8_t, 4>{192, 168, 0, 1}));
  ASSERT_TRUE(ParseIpAddress(QStringLiteral("0.0.0.0"), o));
  EXPECT_EQ(o, (std::array<uint8_t, 4>{0, 0, 0, 0}));
  ASSERT_TRUE(ParseIpAddress(QStringLiteral("255.255.255.255"), o));
  EXPECT_EQ(o[3], 255);
}

TEST(IpParse, FailuresKeepOctetsAndNameTheRule) {
  // Messages are compared verbatim, down to the two blanks in the range message. Some rows also
  // fix which rule reports: 1.2..4 has its three dots and fails on the empty piece, and 1.2.3.1000
  // fails on length, not range.
  const struct {
    const char16_t *text;
    const char16_t *error;
  } cases[] = {
      {u"1111.222.333.4444", u"Illegal length for IPString![1111.222.333.4444(17)]"},
      {u"1.2.3", u"Must include exactly 3 dots! [1.2.3]"},
      {u"1.2..4", u"IPAddress must include 4 pieces of length 1..3. IPAddressString[1.2..4]"},
      {u"1.2.3.1000", u"IPAddress must include 4 pieces of length 1..3. IPAddressString[1.2.3.1000]"},
      {u"01.2.3.4", u"Leading zero not allowed. IPAddressString[01.2.3.4]"},
      {u"1.2.3.a", u"IP Address contains illegal symbols. IPAddressString[1.2.3.a]"},
      {u"1.2.3.-1", u"IP Address contains illegal symbols. IPAddressString[1.2.3.-1]"},
      {u"10.0.0.256", u"Triplets must be of range 0..255  IPAddressString[10.0.0.256]"},
  };
  for (const auto &c : cases) {
    // Non-zero start values make a parser show up that clears or partly fills the array before it
    // fails.
    std::array<uint8_t, 4> o{9, 8, 7, 6};
    QString error;
    EXPECT_FALSE(ParseIpAddress(QString::fromUtf16(c.text), o, &error));
    EXPECT_EQ(error, QString::fromUtf16(c.error));
    EXPECT_EQ(o, (std::array<uint8_t, 4>{9, 8, 7, 6}));
  }
}

TEST(IpParse, Mac) {
  std::array<uint8_t, 6> b{};
  ASSERT_TRUE(ParseMacAddress(QStringLiteral("c0:1:2:3:4:ff"), b));
  EXPECT_EQ(b, (std::array<uint8_t, 6>{0xC0, 1, 2, 3, 4, 0xFF}));
  for (const char16_t *bad : {u"c0:1:2:3:4", u"c0:1:2:3:4:5:6", u"c0:1:2:3:4:", u"c0:1:2:3:4:fff",
                              u"g0:1:2:3:4:5", u"00:00:00:00:00:00:0"}) {
    std::array<uint8_t, 6> keep{1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(ParseMacAddress(QString::fromUtf16(bad), keep)) << QString::fromUtf16(bad).toStdString();
    EXPECT_EQ(keep, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
  }
}

TEST(IpParse, FieldValue) {
  // Leading zeros are accepted here, unlike in ParseIpAddress, and 010 is decimal ten, not octal
  // eight.
  EXPECT_EQ(AddressFieldValue(QStringLiteral("010"), false), 10);
  EXPECT_EQ(AddressFieldValue(QStringLiteral("300"), false), 300);
  EXPECT_EQ(AddressFieldValue(QString(), false), -1);
  EXPECT_EQ(AddressFieldValue(QStringLiteral("1a"), false), -1);
  EXPECT_EQ(AddressFieldValue(QStringLiteral("1a"), true), 0x1A);
  EXPECT_EQ(AddressFieldValue(QStringLiteral("fff"), true), 0xFFF);
  EXPECT_EQ(AddressFieldValue(QStringLiteral("-1"), false), -1);
}
