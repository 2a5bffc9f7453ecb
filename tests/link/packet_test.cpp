// Packets, serial-number paths and the byte buffer.
#include "link/packet.h"

#include <gtest/gtest.h>

#include "link/bytebuffer.h"
#include "link/unipath.h"

using namespace qlink;

// The data hold 2047 bytes at positions 0 to 2046. A value that does not fit whole is refused: no
// byte is written, and cursor and length stay.
TEST(Packet, CursorWritesStopAtTheEndOfTheData) {
  TDataPacket p;
  p.SetPos(2046);
  p.PutWord(0x1234);  // needs two bytes, one is left
  EXPECT_EQ(p.DataLen(), 0);
  EXPECT_EQ(p.GetPos(), 2046);
  EXPECT_EQ(p.Data[2046], 0);

  p.SetPos(2045);
  p.PutWord(0x1234);
  // Writing may leave the cursor at 2047, just behind the last byte, although SetPos does not
  // accept that position.
  EXPECT_EQ(p.GetPos(), 2047);
  EXPECT_EQ(p.DataLen(), 2047);
  EXPECT_EQ(p.Data[2045], 0x12);
  EXPECT_EQ(p.Data[2046], 0x34);

  // Writing at the start again never lowers the length.
  p.SetPos(0);
  p.PutByte(1);
  EXPECT_EQ(p.DataLen(), 2047);
}

TEST(Packet, ReadsAreBigEndianAndGiveZeroPastTheEnd) {
  TPacket p;
  p.PutByte(0x01);
  p.PutWord(0x0203);
  p.PutTriple(0x040506);
  p.PutLong(0x0708090A);
  p.PutZeros(2);
  // 1 + 2 + 3 + 4 + 2 bytes; zeros count towards the length like other data.
  EXPECT_EQ(p.DataLen(), 12);
  const quint8 expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), p.Data.begin()));

  p.SetPos(0);
  EXPECT_EQ(p.GetByte(), 0x01);
  EXPECT_EQ(p.GetWord(), 0x0203);
  EXPECT_EQ(p.GetTriple(), 0x040506u);
  EXPECT_EQ(p.GetLong(), 0x0708090Au);

  // Each position lets a value of that size end exactly at 2047.
  struct Case {
    int pos;
    int size;
  } cases[] = {{2047 - 1, 1}, {2047 - 2, 2}, {2047 - 3, 3}, {2047 - 4, 4}};
  auto read = [&p](int size) -> quint32 {
    return size == 1 ? p.GetByte() : size == 2 ? p.GetWord() : size == 3 ? p.GetTriple() : p.GetLong();
  };
  // With every byte 0xFF, a result of 0 can only come from a refused read.
  p.Data.fill(0xFF);
  for (const Case &c : cases) {
    // The last value that fits is read and leaves the cursor at the end ...
    p.SetPos(c.pos);
    EXPECT_NE(read(c.size), 0u) << c.size;
    EXPECT_EQ(p.GetPos(), 2047) << c.size;
    // ... where nothing more can be read.
    EXPECT_EQ(read(c.size), 0u) << c.size;
    EXPECT_EQ(p.GetPos(), 2047) << c.size;
    // Size 1 is left out because its shifted position would be 2047, which SetPos refuses. For
    // size 4 the read starts at 2044, where three bytes are left, and must not move the cursor.
    if (c.size > 1) {
      p.SetPos(c.pos + 1);
      EXPECT_EQ(read(c.size), 0u) << c.size;
      EXPECT_EQ(p.GetPos(), c.pos + 1) << c.size;
    }
  }
}

TEST(Packet, StringsAreReadAsWindows1250) {
  TPacket p;
  const quint8 text[] = {'A', 0x9A, 'b'};  // 0x9A is "š"
  for (quint8 b : text) p.PutByte(b);
  p.SetPos(0);
  // The argument counts bytes, and each byte gives one character.
  EXPECT_EQ(p.GetString(3), QString::fromUtf8("Aš"
                                              "b"));
  EXPECT_EQ(p.GetPos(), 3);
  p.SetPos(2040);
  // 2040 + 8 is 2048, one past the end, so nothing is read and the cursor stays. Seven bytes end
  // exactly at 2047.
  EXPECT_EQ(p.GetString(8), QString());  // would run past the data
  EXPECT_EQ(p.GetPos(), 2040);
  EXPECT_EQ(p.GetString(7).size(), 7);
}

TEST(Packet, LengthAndCursorLimits) {
  TDataPacket d;
  d.SetDataLen(5000);
  // A length that is too large is cut to the capacity, not refused.
  EXPECT_EQ(d.DataLen(), 2047);
  TControlPacket c;
  c.SetDataLen(10);
  // A control packet has no room for data, so its length stays 0.
  EXPECT_EQ(c.DataLen(), 0);

  d.SetPos(100);
  // SetPos returns the position in force afterwards: a refused value gives back the old one, here
  // 100.
  EXPECT_EQ(d.SetPos(2047), 100);
  EXPECT_EQ(d.SetPos(-1), 100);
  EXPECT_EQ(d.SetPos(2046), 2046);
}

TEST(Packet, ResetKeepsExtCodeAndSocketsButClearsTheRest) {
  TControlPacket c;
  c.Ext = true;
  c.SetCode(0x123);
  c.SrcIp = 0x7F000001;
  c.Reply = true;
  c.DestLog = 9;
  // Confirmation is true after a reset, so it is set to false here to make the reset visible.
  c.Confirmation = false;
  c.PIN = 4;
  c.UniPath.Add(0x400001);
  c.Reset();
  EXPECT_TRUE(c.Ext);
  EXPECT_EQ(c.Code(), 0x123);
  EXPECT_EQ(c.SrcIp, 0x7F000001u);
  EXPECT_FALSE(c.Reply);
  EXPECT_EQ(c.DestLog, 0);
  EXPECT_TRUE(c.Confirmation);
  EXPECT_EQ(c.PIN, 0);
  EXPECT_EQ(c.UniPath.Count(), 0);
}

// The mode is derived from the addresses as long as none is set. A path comes before everything
// else. Different nets that both have the top bit set, such as 0x8001 and 0x8005, give the
// extended form, while equal nets give the base form. A net without the top bit, or a large
// address, calls for the large form.
TEST(Packet, EffectiveAddressMode) {
  struct Case {
    quint16 srcNet, destNet, srcLarge, destLarge;
    bool path;
    TAddressMode expected;
  } cases[] = {
      {0, 0, 0, 0, false, TAddressMode::amNetBase},
      {0x8001, 0x8005, 0, 0, false, TAddressMode::amNetExt},
      {0x8005, 0x8005, 0, 0, false, TAddressMode::amNetBase},
      {0x0010, 0, 0, 0, false, TAddressMode::amNetLarge},
      {0, 0x6000, 0, 0, false, TAddressMode::amNetLarge},
      {0, 0, 0, 7, false, TAddressMode::amNetLarge},
      {0x8001, 0x8005, 0, 0, true, TAddressMode::amUni},
  };
  for (const Case &c : cases) {
    TServicePacket p;
    p.SrcNet = c.srcNet;
    p.DestNet = c.destNet;
    p.SrcLargeLog = c.srcLarge;
    p.DestLargeLog = c.destLarge;
    if (c.path) p.UniPath.Add(0x400005);
    EXPECT_EQ(p.GetAddressMode(), c.expected) << c.srcNet << " " << c.destNet;
    // A mode set by hand wins over the derived one, even in the case that has a path.
    p.AddressMode = TAddressMode::amNetBase;
    EXPECT_EQ(p.GetAddressMode(), TAddressMode::amNetBase);
  }
}

TEST(Packet, TypeWords) {
  TServicePacket s;
  s.PutByte(0x81);
  s.PutByte(0x05);
  // The type is taken from the start of the data, not from the cursor, which stands behind the two
  // bytes. The first byte becomes the high one.
  EXPECT_EQ(s.GetType(), 0x8105);
  TGeneratedPacket g;
  g.PutByte(0x13);
  EXPECT_EQ(g.GetType(), 0x13);
}

TEST(UniPath, AddRefusesAFullPathDuplicatesAndWideValues) {
  TUniPath path;
  // Sixteen entries fill a path.
  for (quint32 i = 1; i <= 16; ++i) EXPECT_TRUE(path.Add(0x400000 + i));
  EXPECT_FALSE(path.Add(0x400100));
  EXPECT_EQ(path.Count(), 16);

  TUniPath small;
  EXPECT_TRUE(small.Add(0x400123));
  // 0xE00123 and 0x400123 differ just in the top three of 24 bits, which do not count when entries
  // are compared.
  EXPECT_FALSE(small.Add(0xE00123));  // same low 21 bits
  // Needs 25 bits, one more than an entry may have.
  EXPECT_FALSE(small.Add(0x1000000));
  // Find gives the index counted from 1, and 0 when there is no match. It too compares the low 21
  // bits.
  EXPECT_EQ(small.Find(0x200123), 1);
  EXPECT_EQ(small.Find(0x400124), 0);
}

TEST(UniPath, EntriesByIndex) {
  TUniPath path;
  // Indexes run from 1 to 16 and values up to 24 bits. Anything else is ignored and does not
  // lengthen the path.
  path.SetItem(0, 5);
  path.SetItem(17, 5);
  path.SetItem(1, 0x1000000);
  EXPECT_EQ(path.Count(), 0);
  // Setting entry 3 of an empty path makes the count 3 and leaves entries 1 and 2 at zero, which
  // is why the source below is 0.
  path.SetItem(3, 0x400003);
  EXPECT_EQ(path.Count(), 3);
  EXPECT_EQ(path.Item(3), 0x400003u);
  EXPECT_EQ(path.Item(1), 0u);
  EXPECT_EQ(path.Item(4), 0u);
  EXPECT_EQ(path.Item(0), 0u);
  EXPECT_EQ(path.GetSrc(), 0u);
  EXPECT_EQ(path.GetDest(), 0x400003u);
  path.SetItem(2, 0x400002);
  EXPECT_EQ(path.Count(), 3);

  TUniPath copy;
  // Copies the first two entries, so entry 2 becomes the destination.
  copy.Assign(path, 2);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetDest(), 0x400002u);
  copy.Assign(path);
  EXPECT_EQ(copy, path);

  TUniPath empty;
  EXPECT_EQ(empty.GetSrc(), 0u);
  EXPECT_EQ(empty.GetDest(), 0u);
  EXPECT_EQ(empty.ToStr(QStringLiteral("->")), QString());
}

TEST(UniPath, ShownForm) {
  // With both top bits clear, the low 21 bits are kept and 0x400000 is set: 0x212345 becomes
  // 0x412345. A number with the top bit set, such as 0x812345, is shown unchanged.
  EXPECT_EQ(TUniPath::ShownForm(0x200000), 0x400000u);
  EXPECT_EQ(TUniPath::ShownForm(0x012345), 0x412345u);
  EXPECT_EQ(TUniPath::ShownForm(0x812345), 0x812345u);
  TUniPath path;
  path.Add(0x212345);
  path.Add(0x812346);
  EXPECT_EQ(path.GetSrcMID(), 0x412345u);
  EXPECT_EQ(path.GetDestMID(), 0x812346u);
  EXPECT_EQ(path.ToStr(QStringLiteral("->")), QStringLiteral("4268869->8463174"));
}

// Spaces, commas, semicolons and hyphens separate the entries, and "$" marks a hex number.
// Reaching the maximum ends the reading with success. A bad entry makes the result false, yet good
// ones before and after it are kept, as with 7000000 in the middle.
TEST(UniPath, AddListOfTypedSerialNumbers) {
  struct Case {
    const char *list;
    int max;
    bool result;
    std::vector<quint32> entries;
  } cases[] = {
      {"4194305 4194306;4194307", 2, true, {4194305, 4194306}},
      {"123", 16, false, {}},
      {"", 16, true, {}},
      {" , ;- ", 16, true, {}},
      {"$400010,4194305", 16, true, {0x400010, 4194305}},
      {"$40001G", 16, false, {}},
      {"4194305,4194305,4194306", 2, true, {4194305, 4194306}},  // duplicate not counted
      {"4194305,7000000,4194306", 16, false, {4194305, 4194306}},
      {"41943050", 16, false, {}},
      {"4194305", 0, true, {}},
  };
  for (const Case &c : cases) {
    TUniPath path;
    EXPECT_EQ(path.AddList(QString::fromLatin1(c.list), c.max), c.result) << c.list;
    ASSERT_EQ(path.Count(), c.entries.size()) << c.list;
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(path.Item(int(i) + 1), c.entries[i]) << c.list;
  }

  TUniPath full;
  for (quint32 i = 0; i < 16; ++i) full.Add(0x400000 + i);
  // No room in the path is a failure, unlike reaching the given maximum.
  EXPECT_FALSE(full.AddList(QStringLiteral("4194400"), 5));
}

TEST(ByteBuffer, RefusesBytesBeyondItsSize) {
  TByteBuffer b(4);
  EXPECT_TRUE(b.PutWord(0x0102));
  // Unlike a packet, the buffer keeps the bytes that fit: 03 and 04 are stored, 05 is dropped and
  // the result is false.
  EXPECT_FALSE(b.PutTriple(0x030405));  // two of three fit
  EXPECT_EQ(b.Length(), 4u);
  EXPECT_EQ(b.DataPtr()[2], 0x03);
  EXPECT_EQ(b.DataPtr()[3], 0x04);
  EXPECT_FALSE(b.PutByte(9));
  // Clear sets just the length back, so the next byte overwrites the first one.
  b.Clear();
  EXPECT_EQ(b.Length(), 0u);
  EXPECT_EQ(b.Size(), 4u);
  EXPECT_EQ(b.DataPtr()[0], 0x01);  // not erased
  EXPECT_TRUE(b.PutByte(9));
  EXPECT_EQ(b.DataPtr()[0], 9);
}
