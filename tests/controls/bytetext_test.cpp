/*
 * Checks the two-way conversions between raw bytes and editable text, as hex digits and as escaped
 * ASCII, and an XOR mask over strings. Tables of text go through the readers and are compared with
 * byte arrays built by a small helper. The writers are checked against fixed text, and the ASCII
 * writer also by reading its output back.
 */
#include "controls/bytetext.h"

#include <gtest/gtest.h>

using namespace controls;

namespace {
// Appending one byte at a time keeps a 0x00 as data instead of ending the array there.
QByteArray B(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int b : bytes) out.append(char(b));
  return out;
}
}  // namespace

// Malformed text still yields the whole bytes read before the fault, so the result alone does not
// show that the text was bad.
TEST(HexText, ReadWriteAndValidity) {
  const struct {
    const char16_t *text;
    QByteArray bytes;
    bool valid;
  } cases[] = {
      {u"01AB", B({0x01, 0xAB}), true}, {u"01ab", B({0x01, 0xAB}), true},
      {u"01A", B({0x01}), false},    // odd digit ignored
      {u"01 G2", B({0x01}), false},  // stops at " G"
      {u"", QByteArray(), true},        {u"ZZ01", QByteArray(), false},
  };
  for (const auto &c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(HexTextToBytes(text), c.bytes) << text.toStdString();
    EXPECT_EQ(HexTextIsValid(text), c.valid) << text.toStdString();
  }
  EXPECT_EQ(BytesToHexText(B({0x01, 0xAB, 0x00})), u"01AB00");
  EXPECT_EQ(BytesToHexText(QByteArray()), QString());
  EXPECT_TRUE(IsValidHexChar(u'.'));
  EXPECT_FALSE(IsValidHexChar(u'g'));
  EXPECT_FALSE(IsValidHexChar(QChar(13)));
}

// An escape takes at most two hex digits: $41$4 gives 0x41, then 0x04 from the single digit left.
TEST(AsciiText, EscapeGrammar) {
  const struct {
    const char16_t *text;
    QByteArray bytes;
  } cases[] = {
      {u"AT$0D$0A", B({'A', 'T', 0x0D, 0x0A})},
      {u"5$$", B({'5', '$'})},
      {u"$41$4", B({0x41, 0x04})},
      {u"$4x", B({0x04, 'x'})},
      {u"ab$", B({'a', 'b'})},
      {u"$$41", B({'$', '4', '1'})},
      {u"$x", B({'x'})},            // the escape character is dropped
      {u"$4$41", B({0x04, 0x41})},  // a digit then a new escape
      {u"\u010D", B({0xE8})},       // through the 8-bit code page
  };
  for (const auto &c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(AsciiTextToBytes(text, '$'), c.bytes) << text.toStdString();
  }
  EXPECT_EQ(AsciiTextToBytes(QStringLiteral("$0D"), '#'), B({'$', '0', 'D'}));
}

TEST(AsciiText, WriteAndRoundTrip) {
  EXPECT_EQ(BytesToAsciiText(B({0x24, 0x0D, 0x41}), '$', false), u"$$$0DA");
  EXPECT_EQ(BytesToAsciiText(B({0xE8}), '$', true), u"$E8");
  EXPECT_EQ(BytesToAsciiText(B({0xE8}), '$', false), QString(QChar(0x10D)));
  // Every byte value survives write then read, in both modes.
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  for (bool ascii7 : {false, true}) EXPECT_EQ(AsciiTextToBytes(BytesToAsciiText(all, '$', ascii7), '$'), all);
}

TEST(PasswordMask, XorIsItsOwnInverse) {
  const QString clear = QStringLiteral("Heslo 123");
  EXPECT_EQ(XorMask(clear, 0), clear);
  // The mask is cut to 0x005A, so 'H' (0x48) becomes 0x12, and masking with 0x5A restores it.
  const QString masked = XorMask(clear, 0x1005A);
  EXPECT_NE(masked, clear);
  EXPECT_EQ(XorMask(masked, 0x5A), clear);  // only the low 16 bits count
}
