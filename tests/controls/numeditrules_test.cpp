/*
 * Pins down how the rules behind integer and floating-point edit fields turn text into a value,
 * format a value, filter typed characters and judge half-typed numbers. Each rules object is plain
 * settings: bounds, and for integers also a hex switch and a minimum digit count. Reading an
 * integer clamps it to the bounds, while the floating-point rules leave clamping to a separate
 * call. The range check is looser than clamping, because it must let through text that more typing
 * can still bring into range.
 */
#include "controls/numeditrules.h"

#include <gtest/gtest.h>

using controls::FloatEditRules;
using controls::NumEditRules;

TEST(NumEditRules, TextToValue) {
  // Rows with both bounds 0 run unlimited, so they show the conversion alone. Hex text is read as
  // a 32-bit pattern, which is why FFFFFFFF gives -1 while a minus sign does not convert. Leading
  // zeros do not count towards the 32 bits.
  struct Case {
    bool hex;
    int min, max;
    const char16_t *text;
    int value;
  } cases[] = {
      {false, 0, 0, u"70000", 70000},  // no bounds at all
      {false, 1, 2000, u"0", 1},       // clamped up
      {false, 0, 255, u"300", 255},    // clamped down
      {false, 0, 255, u"12a", 0},      // does not convert
      {false, 0, 0, u"", 0},           // empty
      {false, 5, 10, u"", 5},          // empty reads Clamp(0)
      {false, -10, 10, u"-7", -7},
      {false, 0, 0, u"+12", 12},
      {false, 0, 0, u"-", 0},
      {false, 0, 0, u"1.5", 0},
      {false, 0, 0, u"2147483647", 2147483647},
      {false, 0, 0, u"-2147483648", INT32_MIN},
      {false, 0, 0, u"2147483648", 0},  // overflow does not convert
      {false, 0, 0, u"99999999999999999999", 0},
      {true, 0, 0, u"ff", 255},
      {true, 0, 0, u"FFFFFFFF", -1},  // two's complement
      {true, 0, 0, u"80000000", INT32_MIN},
      {true, 0, 0, u"100000000", 0},    // more than 32 bits
      {true, 0, 0, u"000000000A", 10},  // padded beyond eight digits
      {true, 0, 0, u"-1", 0},
      {true, 0, 0, u"G1", 0},
  };
  for (const Case &c : cases) {
    NumEditRules r;
    r.hex = c.hex;
    r.minValue = c.min;
    r.maxValue = c.max;
    EXPECT_EQ(r.Value(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
  }
}

TEST(NumEditRules, Format) {
  NumEditRules r;
  EXPECT_EQ(r.Format(-42), u"-42");
  EXPECT_EQ(r.Format(0), u"0");
  r.hex = true;
  EXPECT_EQ(r.Format(255), u"FF");
  // Four digits pad 10 to 000A, but -1 needs eight and is written in full, so that reading it back
  // gives -1 again.
  r.digits = 4;
  EXPECT_EQ(r.Format(10), u"000A");
  EXPECT_EQ(r.Format(-1), u"FFFFFFFF");
  EXPECT_EQ(r.Value(r.Format(-1)), -1);
  EXPECT_EQ(r.Format(0x12345), u"12345");  // Digits is a minimum
}

TEST(NumEditRules, KeyFilter) {
  NumEditRules dec;
  dec.minValue = 0;
  dec.maxValue = 100;
  // Copies the bounds 0..100 too, so dec and hex differ only in the digits they take.
  NumEditRules hex = dec;
  hex.hex = true;
  NumEditRules signedRange = dec;
  signedRange.minValue = -10;
  NumEditRules unbounded;

  // The control codes are Backspace, Enter, Ctrl+C, Ctrl+V and Ctrl+X. They arrive as characters,
  // so a filter that refused them would disable those keys. The full stop passes as well, even
  // though text such as 1.5 reads as 0.
  for (QChar c :
       std::initializer_list<QChar>{u'0', u'9', u'.', QChar(8), QChar(13), QChar(3), QChar(22), QChar(24)}) {
    EXPECT_TRUE(dec.IsValidChar(c, 0, QString())) << int(c.unicode());
    EXPECT_TRUE(hex.IsValidChar(c, 0, QString())) << int(c.unicode());
  }
  for (QChar c : std::initializer_list<QChar>{u'a', u'F'}) {
    EXPECT_FALSE(dec.IsValidChar(c, 0, QString()));
    EXPECT_TRUE(hex.IsValidChar(c, 0, QString()));
  }
  // QChar(0x10D) has the low byte 0x0D, the code of Enter: a filter that narrowed the character to
  // eight bits would let it through.
  for (QChar c : std::initializer_list<QChar>{u'g', u' ', u',', QChar(1), QChar(0x10D), QChar(0xE9)})
    EXPECT_FALSE(hex.IsValidChar(c, 0, QString()));

  // Signs: only at the start, only once, only when negatives are allowed.
  EXPECT_FALSE(dec.IsValidChar(u'-', 0, QString()));
  // The arguments after the character are the caret position and the text already in the field, so
  // this is a sign typed in front of an existing 5.
  EXPECT_TRUE(signedRange.IsValidChar(u'-', 0, QStringLiteral("5")));
  EXPECT_TRUE(signedRange.IsValidChar(u'+', 0, QStringLiteral("5")));
  EXPECT_FALSE(signedRange.IsValidChar(u'-', 0, QStringLiteral("-5")));
  EXPECT_FALSE(signedRange.IsValidChar(u'+', 0, QStringLiteral("-5")));
  EXPECT_FALSE(signedRange.IsValidChar(u'-', 1, QStringLiteral("5")));
  // Its lower bound is 0, as in dec, but with both bounds 0 there is no limit and negatives are
  // allowed.
  EXPECT_TRUE(unbounded.IsValidChar(u'-', 0, QString()));
}

TEST(NumEditRules, NumbersBeyondReach) {
  // A text is beyond range only when further digits cannot bring it back. With -10..10 in hex,
  // FFFFFFF is far above 10 but one digit short of a negative number; FFFFFFF6 is -10 and fits,
  // while the complete FFFFFFF5 is -11 and does not. More digits only take a number further from
  // zero, so -3 can still reach -100..-5 but 3 cannot.
  struct Case {
    bool hex;
    int min, max;
    const char16_t *text;
    bool beyond;
  } cases[] = {
      {false, 0, 65535, u"65535", false},
      {false, 0, 65535, u"302941", true},  // one digit too many
      {false, 0, 65535, u"070000", true},
      {false, 0, 255, u"-5", true},   // below a bound of 0
      {false, 1, 2000, u"0", false},  // may still become 05, 10…: corrected on leaving
      {false, -10, 10, u"-11", true},
      {false, -10, 10, u"-", false},
      {false, -100, -5, u"-3", false},  // may still become -30
      {false, -100, -5, u"3", true},
      {false, 1, 255, u"-1", true},
      {false, 0, 255, u"12a", false},  // no number: reads as 0
      {false, 0, 255, u"", false},
      {false, 0, 0, u"2147483647", false},  // no bounds: any 32-bit number
      {false, 0, 0, u"2147483648", true},
      {false, 0, 0, u"-2147483649", true},
      {false, 0, 0, u"99999999999999999999", true},
      {true, 0, 0xFF, u"FF", false},
      {true, 0, 0xFF, u"1FF", true},
      {true, 0, 0xFF, u"00FF", false},  // leading zeros of Digits
      {true, 0, 0, u"FFFFFFFF", false},
      {true, 0, 0, u"100000000", true},
      {true, 0, 0, u"0000000000A", false},
      {true, -10, 10, u"FFFFFFF", false},  // may still become FFFFFFF6
      {true, -10, 10, u"FFFFFFF6", false},
      {true, -10, 10, u"FFFFFFF5", true},
      {true, -10, 10, u"8000000F", true},
  };
  for (const Case &c : cases) {
    NumEditRules r;
    r.hex = c.hex;
    r.minValue = c.min;
    r.maxValue = c.max;
    EXPECT_EQ(r.IsBeyondRange(QString::fromUtf16(c.text)), c.beyond)
        << QString::fromUtf16(c.text).toStdString();
  }
}

TEST(FloatEditRules, ValueFormatAndClamp) {
  FloatEditRules r;
  r.minValue = 0.5;
  r.maxValue = 100;
  // Unreadable text gives 0.5, a value inside the bounds, rather than a plain 0.
  EXPECT_DOUBLE_EQ(r.Value(QStringLiteral("abc"), u'.'), 0.5);
  EXPECT_DOUBLE_EQ(r.Value(QStringLiteral("250"), u'.'), 250);  // reading does not clamp
  EXPECT_DOUBLE_EQ(r.Value(QStringLiteral("12,5"), u','), 12.5);
  EXPECT_DOUBLE_EQ(r.Value(QStringLiteral("12.5"), u','), 0.5);  // not the user's separator
  EXPECT_DOUBLE_EQ(r.Clamp(250), 100);
  EXPECT_DOUBLE_EQ(r.Clamp(0), 0.5);
  EXPECT_EQ(FloatEditRules::Format(13.0, u'.'), u"13");
  EXPECT_EQ(FloatEditRules::Format(12.5, u','), u"12,5");
  // The sum is stored as 0.30000000000000004; at 17 digits that tail would be shown to the user.
  EXPECT_EQ(FloatEditRules::Format(0.1 + 0.2, u'.'), u"0.3");  // 15 significant digits
  EXPECT_TRUE(r.IsBeyondRange(QStringLiteral("100.5"), u'.'));
  EXPECT_TRUE(r.IsBeyondRange(QStringLiteral("-1"), u'.'));
  EXPECT_FALSE(r.IsBeyondRange(QStringLiteral("0.2"), u'.'));  // may still become 0.25
  EXPECT_FALSE(r.IsBeyondRange(QStringLiteral("abc"), u'.'));
  // Default bounds set no limit, so even a large negative number passes unchanged.
  FloatEditRules none;
  EXPECT_DOUBLE_EQ(none.Clamp(-1e9), -1e9);
}
