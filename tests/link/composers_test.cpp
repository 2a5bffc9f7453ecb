/*
 * Checks the functions that turn typed or generated input into outgoing frames, those that turn
 * traffic into text lines, and the ring of received packets. The frame and text tests compare
 * return values with literal bytes or strings, and expected frame CRCs come from the test-support
 * codec instead of the link code. The ring test works on shared link state, so it resets that
 * state before and after itself.
 */
#include "link/composers.h"

#include <gtest/gtest.h>

#include "core/fcfg.h"
#include "link/linkstate.h"
#include "link/moncom.h"
#include "link/packetring.h"
#include "support/simcodec.h"
#include "support/testutil.h"

using namespace qlink;
namespace sc = testsupport::simcodec;

namespace {
using testsupport::hex;
// The CRC is taken over the frame as passed in and appended high byte first, the opposite order to
// the Modbus CRC below.
QByteArray withCrc(QByteArray f) {
  const quint16 c = sc::Crc16(f);
  return f + char(c >> 8) + char(c & 0xFF);
}
}  // namespace

TEST(Composers, CompletionByMessageType) {
  // The added byte brings the sum to zero modulo 256: 01 + 02 = 03, and 100h - 03 = FD.
  EXPECT_EQ(CompleteMessage(tmQel92, hex("0102")), hex("0102FD"));
  // The usual MODBUS read request: CRC 0xCDC5, low byte first.
  EXPECT_EQ(CompleteMessage(tmModbus, hex("01030000000A")), hex("01030000000AC5CD"));
  EXPECT_EQ(CompleteMessage(tmGeneral, hex("0102")), hex("0102"));

  const QByteArray frame = hex("6DAB19000201000105");  // service 1/5 to IA 1, no CRC
  const QByteArray good = withCrc(frame);
  EXPECT_EQ(CompleteMessage(tmPevix, frame), good);
  EXPECT_EQ(CompleteMessage(tmPevix, good), good);
  QByteArray bad = good;
  // XOR with a non-zero value is certain to change the byte, so this CRC is wrong whatever the
  // right one is. Completion must then replace it, not append a second one.
  bad[bad.size() - 1] = char(bad.back() ^ 0x55);
  EXPECT_EQ(CompleteMessage(tmPevix, bad), good);
  EXPECT_EQ(CompleteMessage(tmPevix, hex("6DAB19")), hex("6DAB19"));  // not a frame: as typed

  // Format and CRC are judged separately: a missing CRC is red, a wrong one yellow, and neither
  // spoils the green format lamp.
  EXPECT_EQ(FrameLamps(frame).format, TLamp::Green);
  EXPECT_EQ(FrameLamps(frame).crc, TLamp::Red);
  EXPECT_EQ(FrameLamps(good).crc, TLamp::Green);
  EXPECT_EQ(FrameLamps(bad).crc, TLamp::Yellow);
  EXPECT_EQ(FrameLamps(hex("0102")).format, TLamp::Red);
}

TEST(Composers, HexTextAndReadableForm) {
  // The fifth digit has no partner and is dropped, whereas ReadableAscii gives an empty string for
  // an odd count of digits.
  EXPECT_EQ(HexPairsToBytes(QStringLiteral("0a1B2")), hex("0A1B"));
  EXPECT_EQ(ReadableAscii(QStringLiteral("41000D42")), QStringLiteral("A$00$0DB"));
  EXPECT_TRUE(ReadableAscii(QStringLiteral("414")).isEmpty());
  EXPECT_TRUE(ReadableAscii(QStringLiteral("4")).isEmpty());
}

TEST(Composers, RandomAndAtFrames) {
  // A fixed byte in place of a random one makes the payload predictable.
  auto zero = [] { return quint8(0x5A); };
  EXPECT_EQ(RandomDataFrame(tmRandomQel92, 0, 5, false, false, zero), hex("44050000B7"));
  const QByteArray small = RandomDataFrame(tmRandomPevix, 3, 9, false, false, zero);
  EXPECT_EQ(small, withCrc(hex("6DAB3800030900") + hex("5A5A5A")));
  EXPECT_EQ(RandomDataFrame(tmRandomPevix, 1, 9, true, true, zero),
            withCrc(hex("6DABA8000100090000") + hex("5A")));

  // The 2 appears as 40h in the fourth byte, which is 2 shifted left by five bits. The length 06
  // counts 01 1F, the two letters and the appended 0D 0A.
  EXPECT_EQ(AtCommandFrame(3, QStringLiteral("AT"), 2, false, true),
            withCrc(hex("6DAB0940060300011F41540D0A")));
  EXPECT_EQ(AtCommandFrame(0x1234, QStringLiteral("AT"), 0, true, false),
            withCrc(hex("6DAB99000612340000011F41540D0A")));
  EXPECT_TRUE(AtCommandFrame(3, QString(), 0, false, false).isEmpty());
  // Longer than a length byte: the length goes on into the info word.
  const QByteArray longer = AtCommandFrame(3, QString(300, u'A'), 0, false, false);
  // The data is 2 + 300 + 2 = 304 bytes, or 130h: 30h stays in the length byte and 01h goes into
  // the byte before it.
  ASSERT_EQ(longer.size(), 7 + 304 + 2);
  EXPECT_EQ(quint8(longer[3]), 0x01);
  EXPECT_EQ(quint8(longer[4]), 0x30);
}

TEST(TerminalLines, PacketDescriptionDividedAtDataLen) {
  const QString head = QStringLiteral("Service message (ping request), Src: 1, Dest: 2, PIN: 0");
  const QString tail = QStringLiteral("DataLen: 2, Data: ") + QString(400 - 18, u'x');
  ASSERT_EQ(tail.size(), 400);
  const QStringList lines = PacketListLines(head + QStringLiteral(", ") + tail);
  // The 400 characters fill two pieces of 200 exactly, and no empty fourth line may follow.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], head);
  EXPECT_EQ(lines[1], QStringLiteral("  ") + tail.left(200));
  EXPECT_EQ(lines[2], QStringLiteral(" ") + tail.right(200));
  EXPECT_EQ(
      PacketListLines(QStringLiteral("Data message, Src: 1, Dest: 2, PIN: 0, DataLen: 0")),
      QStringList({QStringLiteral("Data message, Src: 1, Dest: 2, PIN: 0"), QStringLiteral("  DataLen: 0")}));
}

TEST(TerminalLines, HexDumpAndListExports) {
  const QByteArray chars = hex("6DAB0600");
  const QByteArray attrs = hex("80800000");
  // The attribute change from 80 to 00 starts a new line, and the 00 bytes are indented. The two
  // indexes are both inclusive.
  EXPECT_EQ(TrafficHexLines(chars, attrs, 0, 3),
            QStringList({QStringLiteral("6D AB"), QStringLiteral("  06 00")}));
  EXPECT_EQ(TrafficHexLines(chars, attrs, 1, 2), QStringList({QStringLiteral("AB"), QStringLiteral("  06")}));

  const QByteArray thirty(30, '\x11');
  const QStringList lines = TrafficHexLines(thirty, QByteArray(30, '\0'), 0, 29);
  ASSERT_EQ(lines.size(), 2);
  // 27 bytes take 27 * 3 - 1 = 80 characters after the indent, leaving three for the next line.
  EXPECT_EQ(lines[0].size(), 2 + 80);
  EXPECT_EQ(lines[1], QStringLiteral("  11 11 11"));

  EXPECT_EQ(PevixExportLines({{QStringLiteral("  sent  "), PevixSentColor}, {QStringLiteral(" got"), 0}}),
            QStringList({QStringLiteral("sent"), QStringLiteral("  got")}));
}

TEST(PacketRing, TwentyOneUnreadPacketsReadAsEmpty) {
  ResetState();
  EXPECT_FALSE(HasReceivedPacket());
  TBufPevix p;
  for (int i = 0; i < 20; ++i) {
    p.PIN = quint8(i);
    PushReceivedPacket(p);
  }
  EXPECT_TRUE(HasReceivedPacket());
  TBufPevix out;
  PopReceivedPacket(out);
  EXPECT_EQ(out.PIN, 0);
  // 19 packets are unread here, so these two pushes make 21.
  PushReceivedPacket(p);
  PushReceivedPacket(p);  // the 22nd overtakes the reader: lost
  EXPECT_FALSE(HasReceivedPacket());
  ResetState();
}
