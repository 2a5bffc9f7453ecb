// The bootstrap loader frames of the EX-IOB board against their published
// bytes, the Intel HEX file check, and how lines are joined into blocks.
#include "maintenance/exiobbsl.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/testutil.h"

using namespace maintenance;

namespace {

using testsupport::H;

// One Intel HEX line: count, address, type, data, two's complement sum.
QByteArray HexLine(quint16 address, const QByteArray &data, quint8 type = 0) {
  QByteArray b;
  // The count is a single byte, so a line can hold at most 255 data bytes.
  b.append(char(data.size())).append(char(address >> 8)).append(char(address)).append(char(type));
  b += data;
  quint8 sum = 0;
  for (char c : b) sum = quint8(sum + quint8(c));
  // The sum byte brings the total of all bytes to 0 modulo 256. For the end record 00 00 00 01 the
  // sum is 01, which gives the FF seen in kEnd.
  b.append(char(quint8(-sum)));
  return ':' + b.toHex().toUpper() + "\r\n";
}
const QByteArray kEnd = ":00000001FF\r\n";

// Neighbouring bytes differ by 3, modulo 256, so a shifted or swapped byte shows up in a
// comparison. Seed 1 gives 01 04 07.
QByteArray Bytes(int n, int seed) {
  QByteArray d;
  for (int i = 0; i < n; ++i) d.append(char((seed + i * 3) & 0xFF));
  return d;
}

// Serves both for the lines put into a file and for the blocks expected out of it.
struct Line {
  quint16 address;
  int length;
};

// Runs the whole path from text to blocks: the lines are written as Intel HEX, parsed, and read
// block by block. The seed of each line is its address, so a caller can rebuild the expected bytes
// from the same list.
QList<THexBlock> Blocks(const QList<Line> &lines) {
  QByteArray text;
  for (const Line &l : lines) text += HexLine(l.address, Bytes(l.length, l.address));
  text += kEnd;
  THexFile file;
  QString error;
  EXPECT_TRUE(ParseHexText(text, file, &error)) << error.toStdString();
  THexBlockReader reader(file);
  QList<THexBlock> out;
  // The limit of 1000 blocks ends the test if the reader should never reach its end.
  while (!reader.AtEnd() && out.size() < 1000) {
    THexBlock b = reader.Next();
    if (!b.data.isEmpty()) out << b;
  }
  // After the last block the reader must have taken all data bytes of the file.
  EXPECT_EQ(reader.Taken(), file.dataBytes);
  return out;
}

}  // namespace

TEST(ExIobBsl, FramesCarryTheLoadersBytes) {
  // The last two bytes are the inverted XOR of the bytes at even and at odd positions. Here 80 xor
  // 04 is 84, inverted 7B, and 18 xor 04 is 1C, inverted E3.
  EXPECT_EQ(BslMassErase(), H("80180404000000007BE3"));
  EXPECT_EQ(BslReadVersion(), H("80140404F00F10009BE0"));
  // The loader's own version command, which needs no password.
  EXPECT_EQ(BslTxVersion(), H("801E0404000000007BE5"));
  // Addresses go low byte first, so 22 0C in the frame is address 0C22, and 20 02 below is 0220.
  EXPECT_EQ(BslLoadPc(BslRestartPc), H("801A0404220C000059ED"));
  EXPECT_EQ(BslLoadPc(BslPatchAddress), H("801A0404200200005BE3"));
  // The length follows the address, also low byte first: C2 00 is 194, the size of the patch.
  EXPECT_EQ(BslReadBlock(BslPatchAddress, BslPatchSize), H("801404042002C20099ED"));
  const QByteArray patchWrite = BslWriteBlock(BslPatchAddress, QByteArray(194, char(0x11)));
  // The count byte, given twice, covers the address and length fields as well as the data: 194 + 4
  // = 198, or C6.
  EXPECT_EQ(patchWrite.left(8), H("8012C6C62002C200"));
  EXPECT_EQ(patchWrite.mid(8, 194), QByteArray(194, char(0x11)));
  EXPECT_EQ(patchWrite.size(), 8 + 194 + 2);
  // 36 bytes follow the header: 32 of 0xFF cancel out in the XOR.
  EXPECT_EQ(BslPassword(), H("8010242400000000") + QByteArray(32, char(0xFF)) + H("5BCB"));
  // Two data bytes make the count 2 + 4 = 06, and address C000 is sent as 00 C0.
  EXPECT_EQ(BslWriteBlock(0xC000, H("0102")), H("8012060600C00200") + H("0102") + H("7A29"));
  // The third byte is the kind of request, 01 for Enter and 03 for Frame; a frame's bytes follow
  // unchanged.
  EXPECT_EQ(BslRequest(TBslSub::Enter), H("013701"));
  EXPECT_EQ(BslRequest(TBslSub::Frame, H("8018")), H("0137038018"));
}

TEST(ExIobBsl, VersionAndReadBackAnswers) {
  // The answer is 25 bytes long: 3 of the request's form, a 4-byte header, 16 data bytes and 2
  // closing ones. The version stands in bytes 17 and 18, so 01 61 reads as "0161".
  QByteArray version = H("013703"
                         "80001010") +
                       QByteArray(16, 0) + H("0000");
  version[17] = 0x01;
  version[18] = 0x61;
  QString text;
  EXPECT_EQ(ParseBslVersion(version, text), TBslVersion::V161);
  EXPECT_EQ(text, QStringLiteral("0161"));
  version[18] = 0x10;
  EXPECT_EQ(ParseBslVersion(version, text), TBslVersion::V110);
  version[18] = char(0xAB);
  EXPECT_EQ(ParseBslVersion(version, text), TBslVersion::Unsupported);
  EXPECT_EQ(text, QStringLiteral("01AB"));
  // One byte short of the full 25, so the length is refused before the version matters.
  EXPECT_EQ(ParseBslVersion(version.left(24), text), TBslVersion::BadLength);

  const QByteArray block = H("11223344");
  EXPECT_EQ(VerifyBlock(H("01370380000404112233440000"), 4, block), TBlockCheck::Ok);
  EXPECT_EQ(VerifyBlock(H("01370380000404112233450000"), 4, block), TBlockCheck::Data);
  // The count in the header is 02 instead of 04, which is reported as a wrong length even though
  // all four data bytes match.
  EXPECT_EQ(VerifyBlock(H("01370380000204112233440000"), 4, block), TBlockCheck::Length);
  EXPECT_EQ(VerifyBlock(H("013703800004041122"), 4, block), TBlockCheck::Data);  // cut short
}

TEST(ExIobBsl, LinesJoinIntoBlocks) {
  // A block grows to at most 128 bytes while each line starts where the last one ended. A line
  // shorter than 16 bytes closes its block: seven lines of 16 and one of 8 make 120, and the next
  // line starts a new block instead of filling the remaining 8 bytes.
  struct Case {
    const char *name;
    QList<Line> lines;
    QList<Line> blocks;  // address, length
  } cases[] = {
      {"twenty 16-byte lines", {}, {{0xC000, 128}, {0xC080, 128}, {0xC100, 64}}},
      {"a 10-byte line ends its block",
       {{0xC000, 16}, {0xC010, 16}, {0xC020, 10}, {0xC02A, 16}},
       {{0xC000, 42}, {0xC02A, 16}}},
      {"a 15-byte line is padded", {{0xC000, 15}}, {{0xC000, 16}}},
      {"8 bytes, then a line 16 further", {{0xC000, 8}, {0xC010, 16}}, {{0xC000, 8}, {0xC010, 16}}},
      {"a 200-byte line is split", {{0xD000, 200}}, {{0xD000, 128}, {0xD080, 72}}},
      {"a gap after a full line", {{0xC000, 16}, {0xC020, 16}}, {{0xC000, 16}, {0xC020, 16}}},
      {"a line split over a full block",
       {{0xC000, 16},
        {0xC010, 16},
        {0xC020, 16},
        {0xC030, 16},
        {0xC040, 16},
        {0xC050, 16},
        {0xC060, 16},
        {0xC070, 8},
        {0xC078, 16}},
       {{0xC000, 120}, {0xC078, 16}}},
      {"the last block of a full run goes on in the next",
       {{0xC000, 16},
        {0xC010, 16},
        {0xC020, 16},
        {0xC030, 16},
        {0xC040, 16},
        {0xC050, 16},
        {0xC060, 16},
        {0xC070, 16},
        {0xC080, 16}},
       {{0xC000, 128}, {0xC080, 16}}},
  };
  // Fills the first case, whose list was left empty above: 20 lines of 16 bytes are 320, which
  // split into 128, 128 and 64.
  for (int i = 0; i < 20; ++i) cases[0].lines << Line{quint16(0xC000 + 16 * i), 16};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QList<THexBlock> blocks = Blocks(c.lines);
    ASSERT_EQ(blocks.size(), c.blocks.size());
    // The blocks together hold the lines' bytes at their addresses.
    QByteArray image(0x10000, char(0xEE)), expected(0x10000, char(0xEE));
    // Addresses that no line covers keep the filler EE in both images, so a byte written to the
    // wrong place is noticed as well as a missing one.
    for (const Line &l : c.lines) expected.replace(l.address, l.length, Bytes(l.length, l.address));
    for (int b = 0; b < blocks.size(); ++b) {
      EXPECT_EQ(blocks[b].address, c.blocks[b].address) << b;
      EXPECT_EQ(blocks[b].data.size(), c.blocks[b].length) << b;
      EXPECT_LE(blocks[b].data.size(), 128);
      image.replace(blocks[b].address, blocks[b].data.size(), blocks[b].data);
    }
    // An odd length is padded with 00 to an even one. The pad byte at C00F is in no line, so the
    // expected image must be given it.
    if (c.lines.size() == 1 && c.lines[0].length == 15) {
      EXPECT_EQ(blocks[0].data.right(1), H("00"));
      expected[0xC00F] = 0;
    }
    EXPECT_EQ(image, expected);
  }
}

TEST(ExIobBsl, BadFilesAreRefusedNamingTheLine) {
  const QByteArray good = HexLine(0xC000, Bytes(16, 1));
  QByteArray badSum = HexLine(0xC010, Bytes(16, 2));
  // The last digit of the sum stands before the CR and LF, hence the offset of 3. The choice
  // between 0 and 1 makes sure that the digit really changes.
  badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
  struct Case {
    QByteArray text;
    const char *expected;  // empty: accepted
  } cases[] = {
      {good + HexLine(0xC020, Bytes(16, 3)) + badSum + kEnd, "line 3: wrong checksum"},
      {good + "C000000102\r\n" + kEnd, "line 2: not an Intel HEX record"},
      {good + ":10C00000ZZ\r\n" + kEnd, "line 2: not an Intel HEX record"},
      {good + HexLine(0xC000, Bytes(15, 1)).replace(":0F", ":10") + kEnd, "line 2: not an Intel HEX record"},
      {good, "no end record"},
      {good + kEnd + good, "line 3: data after the end record"},
      {good + kEnd + kEnd, "line 3: data after the end record"},
      {HexLine(0, H("0000"), 6) + good + kEnd, "line 1: unsupported record type 06"},
      {HexLine(0xFFF8, Bytes(16, 1)) + kEnd, "line 1: addresses above FFFF"},
      {HexLine(0, H("0001"), 4) + good + kEnd, "line 2: addresses above FFFF"},
      {kEnd, "holds no data"},
      // A flash byte can be written once: a repeated or overlapping line
      // would be programmed over itself.
      {good + good + kEnd, "line 2: address C000 is given twice"},
      {good + HexLine(0xC008, Bytes(16, 2)) + kEnd, "line 2: address C008 is given twice"},
      {HexLine(0xC008, Bytes(16, 2)) + HexLine(0xC000, Bytes(9, 2)) + kEnd,
       "line 2: address C008 is given twice"},
      {HexLine(0, H("0000"), 4) + good + HexLine(0, H("0000C000"), 3) + "\r\n" + kEnd + "\n\n", ""},
  };
  for (const Case &c : cases) {
    THexFile file;
    QString error;
    const bool ok = ParseHexText(c.text, file, &error);
    SCOPED_TRACE(c.text.toStdString());
    if (*c.expected == 0) {
      EXPECT_TRUE(ok) << error.toStdString();
      // The address and start records add no data. The line number counts lines of the file, so
      // the only data line is number 2.
      EXPECT_EQ(file.dataBytes, 16);
      ASSERT_EQ(file.data.size(), 1);
      EXPECT_EQ(file.data[0].line, 2);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << error.toStdString();
    }
  }
}

// No programming file can be larger than a 64 KB image written one data
// byte a line; anything bigger is refused before it is read into memory.
TEST(ExIobBsl, OversizedFilesAreRefusedUnread) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.hex"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const QByteArray newlines(1 << 20, '\n');
  // Writes 32 MiB of bare line ends. They hold no record at all, so the message must come from the
  // size and not from the content.
  for (int i = 0; i < 32; ++i) f.write(newlines);
  f.close();
  THexFile file;
  QString error;
  EXPECT_FALSE(ReadHexFile(path, file, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();
  // The parser has a size limit of its own, for text that did not come through ReadHexFile.
  EXPECT_FALSE(ParseHexText(QByteArray(2 << 20, '\n') + kEnd, file, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();

  // The largest file a 64 KB image makes: every byte on its own line.
  QByteArray full;
  // Each line takes 15 characters, so 65536 of them with the end record make 983053 bytes, which
  // must still be accepted. The limit therefore lies between that and the 2 MiB refused above.
  for (int a = 0; a < 0x10000; ++a) full += HexLine(quint16(a), QByteArray(1, char(a)));
  full += kEnd;
  // The same file is used again; without truncation the rest of the 32 MiB would stay behind the
  // new content.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(full);
  f.close();
  EXPECT_TRUE(ReadHexFile(path, file, &error)) << error.toStdString();
  EXPECT_EQ(file.dataBytes, 0x10000);
}

namespace {

// A made-up patch: the published one's first and last ten bytes around a
// filler.
QByteArray MadeUpPatch() { return H("31401A020943B0122A0E") + Bytes(174, 0x5A) + H("BF23E2B30802BC233041"); }

QByteArray PatchHex(const QByteArray &patch, quint16 address, int lineLength = 16) {
  QByteArray text;
  // The last line takes what is left: 194 bytes are 12 lines of 16 and one of 2, at 02E0.
  for (int i = 0; i < patch.size(); i += lineLength)
    text += HexLine(quint16(address + i), patch.mid(i, lineLength));
  return text + kEnd;
}

}  // namespace

TEST(ExIobBsl, PatchFilesAreTakenRawOrAsHexAt0220) {
  const QByteArray patch = MadeUpPatch();
  ASSERT_EQ(patch.size(), 194);
  QByteArray wrongStart = patch, wrongEnd = patch;
  // One changed byte at the very start or end is enough for a refusal; the filler between them is
  // not what identifies a patch.
  wrongStart[0] = char(0x30);
  wrongEnd[193] = char(0x40);
  // The range in a message ends at the last byte, so 194 bytes from 0230 reach 02F1. With the gap
  // the range is right, 0220 to 02E1, but only 100 + 92 = 192 bytes are there, so the count has to
  // be checked too. The bad line has its type changed from 00 to 01, and the HEX parser's own
  // message is passed on.
  struct Case {
    const char *name;
    QByteArray content;
    const char *expected;  // empty: accepted
  } cases[] = {
      {"raw", patch, ""},
      {"HEX in 16-byte lines", PatchHex(patch, 0x0220), ""},
      {"HEX in one line, then a start address",
       PatchHex(patch, 0x0220, 194).replace(kEnd, HexLine(0, H("00000220"), 5) + kEnd), ""},
      {"193 bytes", patch.left(10) + patch.mid(11), "must hold 194 bytes; the patch file holds 193"},
      {"195 bytes", patch + H("00"), "holds 195"},
      {"empty", QByteArray(), "holds 0"},
      {"wrong start", wrongStart, "does not begin as the patch for loader 1.10 does (31 40 1A 02"},
      {"wrong end", wrongEnd, "does not end as the patch for loader 1.10 does (BF 23 E2"},
      {"HEX at 0230", PatchHex(patch, 0x0230),
       "at addresses 0220 to 02E1 and nothing else; it holds data from 0230 to 02F1"},
      {"HEX at 0210", PatchHex(patch, 0x0210), "from 0210 to 02D1"},
      {"HEX with more data", PatchHex(patch, 0x0220).prepend(HexLine(0xC000, H("0102"))),
       "from 0220 to C001"},
      {"HEX of 193 bytes", PatchHex(patch.left(193), 0x0220), "holds 193"},
      {"HEX with a gap",
       PatchHex(patch.left(100), 0x0220).replace(kEnd, "") + PatchHex(patch.mid(102), 0x0220 + 102),
       "holds 192"},
      {"HEX with a wrong start", PatchHex(wrongStart, 0x0220), "does not begin"},
      {"HEX with a bad line", PatchHex(patch, 0x0220).replace(":10023000", ":10023001"),
       "not a valid HEX file: Programming file, line 2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with old content to show that a refused patch empties the output, so that a caller
    // cannot go on with an earlier one.
    QByteArray out("left over");
    QString error;
    const bool ok = ParseBslPatch(c.content, out, &error);
    if (*c.expected == 0) {
      EXPECT_TRUE(ok) << error.toStdString();
      // Raw and HEX input must give the same 194 bytes, without addresses or records.
      EXPECT_EQ(out, patch);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(out.isEmpty());
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << error.toStdString();
    }
  }

  // From files: the same bytes, and a name that leads nowhere.
  QTemporaryDir dir;
  const QString raw = dir.filePath(QStringLiteral("patch.bin"));
  testsupport::WriteFile(raw, patch);
  QByteArray out;
  QString error;
  EXPECT_TRUE(ReadBslPatch(raw, out, &error)) << error.toStdString();
  EXPECT_EQ(out, patch);
  // A file that cannot be read and a name that was not given are told apart by their messages.
  EXPECT_FALSE(ReadBslPatch(dir.filePath(QStringLiteral("none.bin")), out, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("could not be read"))) << error.toStdString();
  EXPECT_FALSE(ReadBslPatch(QString(), out, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("No patch file"))) << error.toStdString();
}
