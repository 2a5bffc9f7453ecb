/*
 * Pins down the byte, word and address array classes together with the CRC functions. Most array
 * tests build content from hex text, apply one operation and compare the whole result, so byte
 * order, padding and length are checked along with the values. Misuse is reported in three ways,
 * which the tests keep apart: a false result, a ConvertError, or a message that a ScriptedDialogs
 * object created beforehand collects in order. A counting subclass shows which operations pass
 * through the virtual Add, and the bitwise CRC steps serve as the reference for the block
 * functions.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <functional>
#include <vector>

#include "core/converterror.h"
#include "core/tavrimtypes.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace core;
using namespace Qt::StringLiterals;

namespace {

using testsupport::hex;

// Turns hex text into an array by way of AddString, so bytes("") gives an empty array and
// bytes("0102") one of two bytes.
TArrayOfByte bytes(const char *h) {
  TArrayOfByte a;
  a.AddString(hex(h));
  return a;
}

// Counts every byte that reaches the virtual Add.
class CountingArray : public TArrayOfByte {
 public:
  // Counts first and then lets the base class store the value, so the array fills normally while
  // it is observed.
  int Add(quint8 value) override {
    ++added;
    return TArrayOfByte::Add(value);
  }
  int added = 0;
};

}  // namespace

// A passing self-test must return true and also stay quiet; the empty message list proves the
// second half.
TEST(ArrayOfByte, SelfTestPassesSilently) {
  testsupport::ScriptedDialogs d;
  EXPECT_TRUE(InitTavrimTypes());
  EXPECT_TRUE(d.messages.isEmpty());
}

TEST(ArrayOfByte, SelfTestNamesTheFirstFailingStep) {
  // An Add that doubles every byte breaks the second step.
  class DoublingArray : public TArrayOfByte {
   public:
    int Add(quint8 value) override {
      // Both calls name the base class. An unqualified Add would dispatch to this override again
      // and never end.
      TArrayOfByte::Add(value);
      return TArrayOfByte::Add(value);
    }
  };
  testsupport::ScriptedDialogs d;
  DoublingArray doubling;
  EXPECT_FALSE(doubling.TestClass());
  // An array that already holds a byte fails at the step reported as "Create", so TestClass has to
  // be called on an empty object.
  TArrayOfByte used = bytes("01");
  EXPECT_FALSE(used.TestClass());
  // A fatal check, because the next two lines index into the list.
  ASSERT_EQ(d.messages.size(), 2);
  EXPECT_EQ(d.messages[0].text, u"TArrayOfByte: Error in \"Add\""_s);
  EXPECT_EQ(d.messages[1].text, u"TArrayOfByte: Error in \"Create\""_s);
}

TEST(ArrayOfByte, Crc16CheckValueAndCheckMode) {
  TArrayOfByte a;
  a.AddString(QByteArray("123456789"));
  EXPECT_EQ(a.CountCrc16(false), 0xE5CC);
  EXPECT_EQ(a.Count(), 9);  // the zero bytes of the computation are gone again
  // AddWord appends the high byte first, which is the order the check mode needs: running over the
  // data plus its own CRC then leaves 0.
  a.AddWord(a.CountCrc16(false));
  EXPECT_EQ(a.CountCrc16(true), 0);
  // Index 3 holds the character 4, which is 0x34; writing 0x30 changes one byte and keeps the
  // length.
  a.PutAny(3, 0x30, 1);  // one changed byte is seen
  EXPECT_NE(a.CountCrc16(true), 0);
}

TEST(ArrayOfByte, Crc32CheckValueAndCheckMode) {
  TArrayOfByte a;
  a.AddString(QByteArray("123456789"));
  EXPECT_EQ(a.CountCrc32(false), 0x373C5870u);
  EXPECT_EQ(a.Count(), 9);
  // Four bytes, high byte first, bring the remainder of the check mode to 0, as AddWord does for
  // the 16-bit CRC.
  a.AddCardinal(a.CountCrc32(false));
  EXPECT_EQ(a.CountCrc32(true), 0u);
}

// An array shorter than the CRC itself, under two bytes or under four, yields all ones in both
// modes instead of a computed value. Callers therefore can't take all ones as proof that data was
// processed.
TEST(ArrayOfByte, CrcOfTooShortArraysIsAllOnes) {
  EXPECT_EQ(bytes("").CountCrc16(false), 0xFFFF);
  EXPECT_EQ(bytes("5A").CountCrc16(false), 0xFFFF);
  EXPECT_EQ(bytes("5A").CountCrc16(true), 0xFFFF);
  EXPECT_EQ(bytes("616263").CountCrc32(false), 0xFFFFFFFFu);
  EXPECT_EQ(bytes("000000").CountCrc32(true), 0xFFFFFFFFu);
}

// Feeds the steps by hand to show what the array methods add around them: a start of all ones and
// as many zero bytes after the data as the CRC has, four for 32 bits and two for 16. The 32-bit
// state travels as two 16-bit halves.
TEST(CrcStep, BitwiseStepsGiveTheArrayCrcs) {
  quint16 crc16 = 0xFFFF;
  quint16 hi = 0xFFFF, lo = 0xFFFF;
  // The length is given because the text contains zero bytes: 9 digits plus 4 zeros make 13.
  // Without it the array would end at the first zero.
  for (char c : QByteArray("123456789\0\0\0\0", 13)) {
    quint8 v = quint8(c);
    CrcStep32(v, hi, lo);
    EXPECT_EQ(v, 0);  // the value is shifted out
  }
  for (char c : QByteArray("123456789\0\0", 11)) CrcStep16(quint8(c), crc16);
  EXPECT_EQ(crc16, 0xE5CC);
  EXPECT_EQ((quint32(hi) << 16) | lo, 0x373C5870u);
}

// Compares the block functions with a plain loop over the bitwise steps, which is slow but simple
// enough to act as the reference. Any change to the block code has to keep both equal for each
// length and start value tried here.
TEST(CrcStep, TableFormEqualsBitwiseForm) {
  // 4099 is 4096 + 3, so the longest run leaves a tail of three bytes after blocks of 8, 16 or 64.
  std::vector<quint8> data(4099);
  for (auto &b : data) b = quint8(QRandomGenerator::global()->bounded(256));
  // Every length up to a few blocks of eight, every length around where long
  // runs take the folding path (its 16- and 64-byte steps and tails), and a
  // few long runs.
  std::vector<std::size_t> lengths(26);
  // Gives the lengths 0 to 25, including the empty run, which must return the start value
  // unchanged.
  for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = i;
  for (std::size_t len = 120; len <= 260; ++len) lengths.push_back(len);
  for (std::size_t len : {1000u, 1018u, 2047u}) lengths.push_back(len);
  lengths.push_back(data.size());
  for (std::size_t len : lengths) {
    // Starts other than all ones show that the given state really enters the result, as it must
    // when a run is continued piece by piece.
    for (quint16 start16 : {quint16(0xFFFF), quint16(0), quint16(0x1D0F)}) {
      quint16 bit = start16;
      for (std::size_t i = 0; i < len; ++i) CrcStep16(data[i], bit);
      EXPECT_EQ(Crc16Update(start16, data.data(), len), bit) << len;
    }
    for (quint32 start32 : {0xFFFFFFFFu, 0u, 0x12345678u}) {
      // Splits the start into halves: 0x12345678 becomes 0x1234 and 0x5678.
      quint16 hi = quint16(start32 >> 16), lo = quint16(start32);
      for (std::size_t i = 0; i < len; ++i) {
        // CrcStep32 shifts its argument out to 0, so it gets a copy; passing the element itself
        // would wipe the data for the later rounds.
        quint8 v = data[i];
        CrcStep32(v, hi, lo);
      }
      EXPECT_EQ(Crc32Update(start32, data.data(), len), (quint32(hi) << 16) | lo) << len;
    }
  }
}

// The first part writes a number of a chosen width at a chosen index of an empty array and reads
// it back. The second part checks the byte order of the typed methods, which is high byte first
// throughout.
TEST(ArrayOfByte, TypedPutAndGetRoundTrip) {
  struct Case {
    int index, cnt;
    qint64 value, readBack;
  };
  // In the row with 3 bytes, 0x7FFFFFFFFF loses its upper bytes and comes back as 0xFFFFFF.
  // Reading does not extend the sign, so it is not -1.
  const Case cases[] = {
      {0, 1, 0xAB, 0xAB},
      {3, 2, 0x1234, 0x1234},
      {1, 4, 0x89ABCDEF, 0x89ABCDEF},
      {2, 3, 0x7FFFFFFFFF, 0xFFFFFF},  // only the low bytes are kept
      {0, 8, qint64(0x8000000000000001ULL), qint64(0x8000000000000001ULL)},
      {0, 10, -1, -1},  // bytes beyond the eighth are 0
  };
  for (const Case &c : cases) {
    TArrayOfByte a;
    ASSERT_TRUE(a.PutAny(c.index, c.value, c.cnt));
    // Writing past the end grows the array and fills the gap with zeros: index 3 with 2 bytes
    // gives 00 00 00 12 34, a count of 5.
    EXPECT_EQ(a.Count(), c.index + c.cnt);
    for (int i = 0; i < c.index; ++i) EXPECT_EQ(a[i], 0);
    qint64 v = 0;
    ASSERT_TRUE(a.GetAnyCheck(c.index, v, c.cnt));
    EXPECT_EQ(v, c.readBack) << c.index << "/" << c.cnt;
    if (c.cnt > 8) {
      // Ten bytes of -1 are stored as two zero bytes followed by eight of FF; the sign is not
      // carried into the extra bytes in front.
      EXPECT_EQ(a.Bytes().left(c.index + 2), QByteArray(c.index + 2, 0));
    }
  }

  TArrayOfByte a;
  a.AddWord(0xBEEF);
  a.AddCardinal(0xDEADBEEF);
  a.AddFloat(-2.5f);
  a.AddCardinalPart(0x00C0FFEE, 3);
  // Reads as BEEF, DEADBEEF, C0200000 for -2.5, then C0FFEE, because a part of three bytes drops
  // the top byte. That puts the cardinal at index 2 and the float at index 6.
  EXPECT_EQ(a.Bytes(), hex("BEEFDEADBEEFC0200000C0FFEE"));
  EXPECT_EQ(a.GetWord(0), 0xBEEF);
  EXPECT_EQ(a.GetCardinal(2), 0xDEADBEEFu);
  EXPECT_EQ(a.GetFloat(6), -2.5f);
  ASSERT_TRUE(a.PutFloat(0, 1.0f));
  EXPECT_EQ(a.Bytes().left(4), hex("3F800000"));
  ASSERT_TRUE(a.PutCardinal(a.Count() - 2, 0x01020304));  // grows by two
  EXPECT_EQ(a.Bytes().right(4), hex("01020304"));
}

TEST(ArrayOfByte, ReadersOutsideTheArray) {
  TArrayOfByte a;
  // Leaves twelve bytes, and the indexes below are chosen around that end.
  ASSERT_TRUE(a.PutWord(10, 0x1234));
  EXPECT_EQ(a.Bytes(), QByteArray(10, '\0') + hex("1234"));
  // A word at index 11 would need bytes 11 and 12. The reader without a result flag answers 0, so
  // it can't be told from a stored 0; the Check forms can.
  EXPECT_EQ(a.GetWord(a.Count() - 1), 0);
  quint32 c = 77;
  // Four bytes from index 9 would end at 13, one past the twelve present.
  EXPECT_FALSE(a.GetCardinalCheck(9, c));
  EXPECT_EQ(c, 77u);  // unchanged on failure
  qint64 v = 5;
  EXPECT_TRUE(a.GetAnyCheck(12, v, 0));  // an empty area at the end exists
  EXPECT_FALSE(a.GetAnyCheck(-1, v, 1));
  char buf[4];
  EXPECT_FALSE(a.GetToMem(10, buf, 3));
  EXPECT_FALSE(a.PutAny(-1, 1, 1));
  EXPECT_FALSE(a.PutAny(0, 1, -1));
  // Areas whose end does not fit an index are refused, not wrapped.
  EXPECT_FALSE(a.PutWord(0x7FFFFFFF, 1));
  // 0x7FFFFFF0 + 0x20 exceeds the largest int. The sum has to be tested without overflowing, or a
  // negative end would look as if it fitted.
  EXPECT_FALSE(a.PutFromMem(0x7FFFFFF0, buf, 0x20));
  EXPECT_FALSE(a.CopyLen(0, 0x7FFFFFFF, 2));
  EXPECT_FALSE(a.MoveCount(0, 0x7FFFFFFF, 2));
  EXPECT_FALSE(a.Insert(0x7FFFFFFF, 1));
  // None of the refused calls may have grown the array before failing.
  EXPECT_EQ(a.Count(), 12);
}

// A count of 0 succeeds and adds nothing, while a negative count fails. Counts above the width of
// the value put zeros in front: 10 bytes are two zeros and then the eight value bytes.
TEST(ArrayOfByte, AddInt64PartCounts) {
  TArrayOfByte a;
  EXPECT_TRUE(a.AddInt64Part(0x1122, 0));
  EXPECT_EQ(a.Count(), 0);
  EXPECT_FALSE(a.AddInt64Part(0x1122, -1));
  EXPECT_EQ(a.Count(), 0);
  EXPECT_TRUE(a.AddInt64Part(0x0102030405060708LL, 10));
  EXPECT_EQ(a.Bytes(), hex("00000102030405060708"));
  EXPECT_TRUE(a.AddCardinalPart(0x05060708, 5));
  EXPECT_EQ(a.Bytes().right(5), hex("0005060708"));
}

// Exactly the listed operations reach the virtual Add, so a derived class
// sees every byte they add and nothing else.
TEST(ArrayOfByte, WhichOperationsGoThroughAdd) {
  const TArrayOfByte three = bytes("010203");
  const quint8 mem[2] = {9, 8};
  // The operation, and the number of bytes it is expected to send through Add.
  struct Case {
    const char *name;
    std::function<void(CountingArray &)> op;
    int viaAdd;
  };
  // AddInt64Part with 11 bytes counts 3, since the 11 - 8 leading zeros go through Add and the
  // eight value bytes do not. An operation moved from one group to the other changes what derived
  // classes see, even if the stored bytes stay the same.
  const std::vector<Case> cases = {
      {"Add", [](CountingArray &a) { a.Add(1); }, 1},
      {"AddFrom", [&](CountingArray &a) { a.AddFrom(three); }, 3},
      {"AddString", [](CountingArray &a) { a.AddString(QByteArray("ab")); }, 2},
      {"Assign", [&](CountingArray &a) { a.Assign(three); }, 3},
      {"AssignFromMem", [&](CountingArray &a) { a.AssignFromMem(mem, 2); }, 2},
      {"AssignFromString", [](CountingArray &a) { a.AssignFromString(u"1 2 3"_s, u" "_s, QString()); }, 3},
      {"AddInt64Part>8", [](CountingArray &a) { a.AddInt64Part(1, 11); }, 3},
      {"AddInt64Part", [](CountingArray &a) { a.AddInt64Part(1, 8); }, 0},
      {"AddMultiple", [](CountingArray &a) { a.AddMultiple(1, 5); }, 0},
      {"AdjustLength", [](CountingArray &a) { a.AdjustLength(5, 1); }, 0},
      {"AddFromMem", [&](CountingArray &a) { a.AddFromMem(mem, 2); }, 0},
      {"AddWord", [](CountingArray &a) { a.AddWord(1); }, 0},
      {"AddFloat", [](CountingArray &a) { a.AddFloat(1); }, 0},
      {"PutCardinal", [](CountingArray &a) { a.PutCardinal(3, 1); }, 0},
      {"MoveCount", [](CountingArray &a) { a.MoveCount(0, 4, 1); }, 0},
      {"CopyLen", [](CountingArray &a) { a.CopyLen(0, 4, 1); }, 0},
      {"Insert", [](CountingArray &a) { a.Insert(6, 1); }, 0},
  };
  for (const Case &c : cases) {
    CountingArray a;
    // Two bytes are there beforehand so that MoveCount and CopyLen have a source at index 0, and
    // so that writes at 3, 4 or 6 leave a gap that must be filled without Add.
    a.AddMultiple(0, 2);  // bypasses Add
    c.op(a);
    EXPECT_EQ(a.added, c.viaAdd) << c.name;
  }
}

TEST(ArrayOfByte, CopyLenIsAPlainForwardCopy) {
  TArrayOfByte a = bytes("0102030405");
  // The arguments are source, target and length. Each step reads what the previous one wrote: byte
  // 1 takes 01 from byte 0, byte 2 takes it from byte 1, and so on.
  EXPECT_TRUE(a.CopyLen(0, 1, 4));  // overlap: the first byte repeats
  EXPECT_EQ(a.Bytes(), hex("0101010101"));
  a = bytes("010203");
  // Target 5 plus length 2 needs seven bytes, so the array grows from three before 02 and 03 are
  // copied to its end.
  EXPECT_TRUE(a.CopyLen(1, 5, 2));  // grows with zeros first
  EXPECT_EQ(a.Bytes(), hex("01020300000203"));
  EXPECT_FALSE(a.CopyLen(-1, 0, 1));
  EXPECT_FALSE(a.CopyLen(0, 0, -1));
  // With equal source and target there is nothing to copy, and this succeeds although 2 + 100 lies
  // far beyond the end.
  EXPECT_TRUE(a.CopyLen(2, 2, 100));
}

// Unlike CopyLen, the result is as if the source had been read completely before the first write,
// whichever way the areas overlap. The two are not interchangeable.
TEST(ArrayOfByte, MoveCountIsOverlapSafe) {
  TArrayOfByte a = bytes("0102030405");
  EXPECT_TRUE(a.MoveCount(0, 1, 4));
  EXPECT_EQ(a.Bytes(), hex("0101020304"));
  a = bytes("0102030405");
  // Moving down leaves the last byte, 05, in place; the array is not shortened.
  EXPECT_TRUE(a.MoveCount(1, 0, 4));
  EXPECT_EQ(a.Bytes(), hex("0203040505"));
  EXPECT_FALSE(a.MoveCount(-1, 0, 1));
  EXPECT_FALSE(a.MoveCount(0, 1, -1));
  EXPECT_TRUE(a.MoveCount(9, 9, 3));
  EXPECT_EQ(a.Count(), 5);
}

// A source that starts or runs beyond the end raises, whereas a negative source index returns
// false. Moving two bytes from index 2 of three would need byte 3. The check must come before the
// first write, so the content survives.
TEST(ArrayOfByte, SourceBeyondTheEndRaisesAndChangesNothing) {
  TArrayOfByte a = bytes("010203");
  EXPECT_THROW(a.MoveCount(2, 0, 2), ConvertError);
  EXPECT_THROW(a.CopyLen(5, 0, 1), ConvertError);
  EXPECT_EQ(a.Bytes(), hex("010203"));
  try {
    a.GetItem(3);
    // Reached when GetItem returns instead of raising.
    FAIL();
  } catch (const ConvertError &e) {
    EXPECT_EQ(e.kind(), ConvertError::Range);
  }
}

// A negative index is reported by a message and the call goes on: reading gives 0, writing changes
// nothing. Beyond the end there is no message; reading raises and writing grows the array.
TEST(ArrayOfByte, NegativeIndexShowsMessage) {
  testsupport::ScriptedDialogs d;
  TArrayOfByte a = bytes("07");
  EXPECT_EQ(a.GetItem(-1), 0);
  a.SetItem(-2, 5);
  EXPECT_EQ(a.Bytes(), hex("07"));
  ASSERT_EQ(d.messages.size(), 2);
  EXPECT_EQ(d.messages[0].text, u"Error in TArrayOfByte.GetItem"_s);
  EXPECT_EQ(d.messages[1].text, u"Error in TArrayOfByte.SetItem"_s);
  a.SetItem(3, 9);  // beyond the end: grows
  EXPECT_EQ(a.Bytes(), hex("07000009"));
}

TEST(ArrayOfByte, InsertDeleteRemoveAdjust) {
  TArrayOfByte a = bytes("010203");
  EXPECT_TRUE(a.Insert(1, 0xAA));
  EXPECT_EQ(a.Bytes(), hex("01AA0203"));
  // Inserting at 6 into four bytes first fills indexes 4 and 5 with zeros, so the count goes from
  // 4 to 7.
  EXPECT_TRUE(a.Insert(6, 0xBB));
  EXPECT_EQ(a.Bytes(), hex("01AA02030000BB"));
  EXPECT_FALSE(a.Insert(-1, 0));
  // Index 7 is one past the last byte; like a negative index it is ignored without an error.
  a.Delete(7);
  a.Delete(-1);
  EXPECT_EQ(a.Count(), 7);
  a.Delete(0);
  EXPECT_EQ(a.Bytes(), hex("AA02030000BB"));
  EXPECT_FALSE(a.RemoveCount(0, -1));
  // Six bytes are left, so removing from index 6 starts right at the end: it succeeds and removes
  // nothing.
  EXPECT_TRUE(a.RemoveCount(6, 3));
  // A count that reaches too far is cut at the end, which leaves bytes 0 to 3.
  EXPECT_TRUE(a.RemoveCount(4, 100));
  EXPECT_EQ(a.Bytes(), hex("AA020300"));
  EXPECT_FALSE(a.RemoveCount(-1, 1));
  a.AdjustLength(6, 0xEE);
  EXPECT_EQ(a.Bytes(), hex("AA020300EEEE"));
  // When the length shrinks, the fill value plays no part.
  a.AdjustLength(2, 0xEE);
  EXPECT_EQ(a.Bytes(), hex("AA02"));
  // The result is the index of the last byte, not the number added: with two bytes present, adding
  // none gives 1 and adding two gives 3.
  EXPECT_EQ(a.AddMultiple(7, 0), 1);
  EXPECT_EQ(a.AddMultiple(7, 2), 3);
}

TEST(ArrayOfByte, XorSelfCountInOrder) {
  TArrayOfByte a = bytes("0F0FF0F0");
  // Source 0, target 2, two bytes: 0F xor F0 gives FF in both places, and the source stays as it
  // was.
  EXPECT_TRUE(a.XorSelfCount(0, 2, 2));
  EXPECT_EQ(a.Bytes(), hex("0F0FFFFF"));
  a = bytes("010000");
  // Byte 1 becomes 00 xor 01 = 01, and byte 2 is then combined with this new 01. Reading the
  // source beforehand would leave byte 2 at 00.
  EXPECT_TRUE(a.XorSelfCount(0, 1, 2));  // overlapping: sees its own result
  EXPECT_EQ(a.Bytes(), hex("010101"));
  EXPECT_FALSE(a.XorSelfCount(2, 0, 2));
  EXPECT_TRUE(a.XorSelfCount(3, 0, 0));
}

TEST(ArrayOfByte, AssignCopiesAndRefusesOtherClasses) {
  TArrayOfByte a = bytes("0102");
  a.Assign(a);  // assigning itself keeps its bytes
  EXPECT_EQ(a.Bytes(), hex("0102"));
  // The source length has to be fixed before the first byte is added, or the copy would chase its
  // own growing end.
  a.AddFrom(a);
  EXPECT_EQ(a.Bytes(), hex("01020102"));
  TArrayOfByte b;
  b.Assign(a);
  EXPECT_EQ(b.Bytes(), a.Bytes());
  TArrayOfWord w;
  // Assign raises for an array of another class, while AddFrom below skips it silently.
  EXPECT_THROW(a.Assign(w), ConvertError);
  a.AddFrom(w);  // ignored
  EXPECT_EQ(a.Count(), 4);
  EXPECT_FALSE(a.AddFromMem(nullptr, 1));
  // A null pointer is refused even for zero bytes; a valid pointer with zero bytes succeeds.
  EXPECT_FALSE(a.AddFromMem(nullptr, 0));
  const char m[1] = {1};
  EXPECT_TRUE(a.AddFromMem(m, 0));
  // The source points into the array's own buffer, so its bytes must be saved before the old
  // content is cleared. From 01 02 01 02 the two bytes at offset 1 are 02 01.
  a.AssignFromMem(a.DataPtr() + 1, 2);  // from inside itself
  EXPECT_EQ(a.Bytes(), hex("0201"));
}

TEST(NumberLists, AssignFromStringOfBothArrays) {
  struct Case {
    const char16_t *text, *sep, *term;
    bool ok;
    const char *bytes;
  };
  // A terminator, when given, must be present and nothing but blanks may follow it. Blanks around
  // numbers and separators do not matter, an empty item fails, and -1 is stored as FF.
  const Case cases[] = {
      {u"1 2 3", u" ", u"", true, "010203"},
      {u"1 2 300", u" ", u"", false, ""},
      {u"1,2,3;", u",", u";", true, "010203"},
      {u"1,2,3", u",", u";", false, ""},
      {u"  $1F , 0x10 ,7 ; ", u" , ", u" ; ", true, "1F1007"},
      {u"1,,2", u",", u"", false, ""},
      {u",1", u",", u"", false, ""},
      {u"1,2;x", u",", u";", false, ""},
      {u"1,2", u",", u"", true, "0102"},
      {u"1  2", u"", u"", true, "0102"},  // an empty separator is a blank
      {u"-1", u" ", u"", true, "FF"},
      {u"a", u" ", u"", false, ""},
      {u"", u" ", u"", false, ""},
  };
  for (const Case &c : cases) {
    // The old byte EE makes a failure visible: a rejected list leaves the array empty, not with
    // its former content or with the numbers read so far.
    TArrayOfByte a = bytes("EE");
    EXPECT_EQ(
        a.AssignFromString(QString::fromUtf16(c.text), QString::fromUtf16(c.sep), QString::fromUtf16(c.term)),
        c.ok)
        << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(a.Bytes(), hex(c.bytes)) << QString::fromUtf16(c.text).toStdString();
  }
  TArrayOfWord w;
  EXPECT_TRUE(w.AssignFromString(u"1 300 65535"_s, u" "_s, QString()));
  QString s;
  w.AssignToString(s, u","_s, u";"_s);
  EXPECT_EQ(s, u"1,300,65535;"_s);
  EXPECT_FALSE(w.AssignFromString(u"1 65536"_s, u" "_s, QString()));
  EXPECT_EQ(w.Count(), 0);
  // An empty list still gets its terminator, and the previous text in the string is replaced.
  w.AssignToString(s, u","_s, u";"_s);
  EXPECT_EQ(s, u";"_s);
}

TEST(ArrayOfWord, RemoveUniqueSortAndItems) {
  testsupport::ScriptedDialogs d;
  TArrayOfWord w;
  for (quint16 v : {5, 1, 5, 0xFFFF, 3}) w.Add(v);
  // AddUnique returns -1 for a value already present, otherwise the index of the new item.
  EXPECT_EQ(w.AddUnique(3), -1);
  EXPECT_EQ(w.AddUnique(2), 5);
  EXPECT_EQ(w.Remove(5), 1);  // both removed; the last one sat at 1 by then
  EXPECT_EQ(w.Remove(5), -1);
  EXPECT_EQ(w.Count(), 4);
  w.Sort();
  QString s;
  w.AssignToString(s, u" "_s, QString());
  // 65535 comes last because the comparison is unsigned; as a signed 16-bit value it would be -1
  // and come first.
  EXPECT_EQ(s, u"1 2 3 65535"_s);
  EXPECT_EQ(w.IndexOf(3), 2);
  // Index 4 equals the count. The word array shows a message and returns 0 here, where the byte
  // array raises.
  EXPECT_EQ(w.GetItem(4), 0);
  w.SetItem(-1, 9);
  w.SetItem(0, 9);
  EXPECT_EQ(w[0], 9);
  ASSERT_EQ(d.messages.size(), 2);
  EXPECT_EQ(d.messages[0].text, u"Error in TArrayOfWord.GetItem"_s);
  EXPECT_EQ(d.messages[1].text, u"Error in TArrayOfWord.SetItem"_s);
  TArrayOfWord copy;
  copy.Assign(w);
  copy.Assign(copy);
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy[3], 0xFFFF);
}

TEST(Addresses, ArrayItems) {
  testsupport::ScriptedDialogs d;
  TArrayOfSevatAddr list;
  TSevatAddr a{0x1234, 7, 2, true};
  EXPECT_EQ(list.Add(a), 0);
  // Filled with values that differ from the stored item, so that any field GetItem sets can be
  // recognised.
  TSevatAddr out{1, 2, 3, true};
  list.GetItem(0, out);
  EXPECT_EQ(out.NA, 0x1234);
  EXPECT_EQ(out.Route, 2);
  out = {1, 2, 3, true};
  list.GetItem(1, out);  // NA set to "no address", the rest untouched
  EXPECT_EQ(out.NA, 0x8200);
  EXPECT_EQ(out.IA, 2);
  EXPECT_EQ(out.Route, 3);
  // An index equal to the count does not append; the item is dropped with a message.
  list.PutItem(1, a);
  EXPECT_EQ(list.Count(), 1);
  ASSERT_EQ(d.messages.size(), 2);
  EXPECT_EQ(d.messages[0].text, u"Error in TArrayOfSevatAddr.GetItem"_s);
  EXPECT_EQ(d.messages[1].text, u"Error in TArrayOfSevatAddr.PutItem"_s);
  ASSERT_NE(list.GetItemPtr(0), nullptr);
  // The pointer leads to the stored item itself, so the change is seen by later reads and by the
  // copy made below.
  list.GetItemPtr(0)->IA = 99;
  EXPECT_EQ(list.GetItemPtr(0)->IA, 99);
  EXPECT_EQ(list.GetItemPtr(1), nullptr);
  TArrayOfSevatAddr copy;
  copy.Assign(list);
  EXPECT_EQ(copy.GetItemPtr(0)->IA, 99);
  InitNaIaRecord(out);
  EXPECT_EQ(out.NA, 0x8200);
  EXPECT_EQ(out.IA, 0);
  EXPECT_FALSE(out.Valid);
  EXPECT_FALSE(IsValidNaIa(out.NA, 1));
}

TEST(Addresses, IsValidNaIa) {
  struct Case {
    quint16 na, ia;
    bool valid;
  };
  // The rows sit on the edges of the accepted ranges. The upper limit of the second number depends
  // on the first: 0xFFFE passes with 0x3FFF, but with 0x8201 254 passes and 255 does not. A second
  // number of 0 fails with both first numbers tried.
  const Case cases[] = {
      {0x8200, 1, false}, {0x8201, 254, true},     {0x8201, 255, false}, {0x7FFF, 5, false},
      {0x4000, 5, false}, {0x1234, 0xFFFF, false}, {0x1234, 300, true},  {0x0000, 1, false},
      {0x0001, 1, true},  {0x3FFF, 0xFFFE, true},  {0x6000, 1, true},    {0x8000, 1, false},
      {0x8001, 1, true},  {0x81FF, 254, true},     {0xFFFE, 1, true},    {0xFFFF, 1, false},
      {0x1234, 0, false}, {0x8001, 0, false},
  };
  for (const Case &c : cases) EXPECT_EQ(IsValidNaIa(c.na, c.ia), c.valid) << std::hex << c.na << "/" << c.ia;
}
