// Frames written out byte by byte. Both the program's codec and the station
// simulator's own codec must produce and read exactly these bytes, so a
// fault made the same way on both sides still fails here.
#include <gtest/gtest.h>

#include <QProcess>
#include <QtEndian>

#include "link/bytebuffer.h"
#include "link/linkframe.h"
#include "link/packet.h"
#include "link/qel98codec.h"
#include "support/simcodec.h"
#include "support/testutil.h"

namespace sim = testsupport::simcodec;

namespace {

using testsupport::Hex;

// One frame in both forms. The hex is compared as text with toHex().toUpper(), so it must be
// written in upper case and without spaces.
struct LinkVector {
  const char *name;
  const char *hex;
  sim::Frame frame;
};

sim::Frame F(quint8 header, quint8 number, sim::Address a, const char *dataHex) {
  sim::Frame f;
  f.header = header;
  f.number = number;
  f.address = std::move(a);
  f.data = Hex(dataHex);
  return f;
}

// The destination comes first: Base(5, 0) is 05 00 on the wire, and the reply to it uses Base(0,
// 5).
sim::Address Base(quint8 dest, quint8 src) { return {sim::NetBase, dest, src}; }

// Sixteen is one more than four bits can hold, so the station count in the path byte wraps to 0:
// that byte is 01 here, against 21 for the two-station path, both with hop 1.
QList<quint32> SixteenStations() {
  QList<quint32> p;
  for (quint32 i = 0; i < 16; ++i) p.append(0x200100 + i);
  return p;
}

// After 6DAB and the header byte, the message number takes the top three bits of the next byte: 2
// gives 40, 7 gives E0. The length that follows counts the data alone, not the address or path, so
// the sixteen-station frame still says 02. The last two bytes are the CRC.
const std::vector<LinkVector> &LinkVectors() {
  static const std::vector<LinkVector> v = {
      {"service request, network base", "6DAB19400205000105CFAA", F(0x19, 2, Base(5, 0), "0105")},
      {"reply, network base", "6DAB29400300050105001ECD", F(0x29, 2, Base(0, 5), "010500")},
      {"service message, extended network", "6DAB49000B000000800101010C000740010102130A0149CC",
       F(0x49, 0, {sim::NetExt, 0, 1, 0, 0x8001}, "010C0007400101 02130A01")},
      {"large network", "6DAB9960020123004501053E5A", F(0x99, 3, {sim::NetLarge, 0x0123, 0x0045}, "0105")},
      {"serial-number path", "6DABD9E0022120010131234501055993",
       F(0xD9, 7, {sim::SnPath, 0, 0, 0, 0, 1, {0x200101, 0x312345}}, "0105")},
      {"path of sixteen stations",
       "6DABD900020120010020010120010220010320010420010520010620010720010820010920010A20010B20010C"
       "20010D20010E20010F01054B9C",
       F(0xD9, 0, {sim::SnPath, 0, 0, 0, 0, 1, SixteenStations()}, "0105")},
      {"radio data packet, confirmed", "6DAB18A0010201AAB622", F(0x18, 5, Base(2, 1), "AA")},
  };
  return v;
}

qlink::TLinkFrame ProgramFrame(const sim::Frame &f) {
  qlink::TLinkFrame p;
  p.Header = f.header;
  p.MessageNumber = f.number;
  p.Ext = f.ext;
  // The mode is carried over by its number, so both enumerations must give the same value to the
  // same addressing mode.
  p.Address.Mode = qlink::TAddrMode(f.address.mode);
  p.Address.Dest = f.address.dest;
  p.Address.Src = f.address.src;
  p.Address.DestNet = f.address.destNet;
  p.Address.SrcNet = f.address.srcNet;
  p.Address.HopIndex = f.address.hop;
  // The program keeps serial numbers, not the bytes of the path.
  for (quint32 e : f.address.path) p.Address.Path.push_back(e & 0x1FFFFF);
  p.Data = f.data;
  return p;
}

}  // namespace

// Nine characters are counted without the closing null of the literal. Empty input returns the
// starting value 0x1D0F unchanged, which pins the start value apart from the calculation.
TEST(GoldenVectors, CrcCheckValues) {
  EXPECT_EQ(sim::Crc16("123456789"), 0xE5CC);
  EXPECT_EQ(sim::Crc16({}), 0x1D0F);
  EXPECT_EQ(qlink::FrameCrc16(qlink::ByteSpan("123456789")), 0xE5CC);
  EXPECT_EQ(qlink::FrameCrc16(qlink::ByteSpan({})), 0x1D0F);
}

TEST(GoldenVectors, LinkFramesEveryAddressingMode) {
  for (const LinkVector &v : LinkVectors()) {
    SCOPED_TRACE(v.name);
    const QByteArray wire = Hex(v.hex);

    // The simulator's codec both ways.
    EXPECT_EQ(sim::Encode(v.frame).toHex().toUpper(), QByteArray(v.hex));
    const sim::Decoded d = sim::Decode(wire);
    // A failed ASSERT leaves the whole test, so one vector that does not parse also hides the
    // results of the vectors after it.
    ASSERT_EQ(d.status, sim::Status::Complete);
    EXPECT_TRUE(d.crcOk);
    EXPECT_EQ(d.length, wire.size());
    EXPECT_EQ(d.frame, v.frame);

    // The program's codec both ways.
    const qlink::TLinkFrame expected = ProgramFrame(v.frame);
    EXPECT_EQ(qlink::BuildLinkFrame(expected).toHex().toUpper(), QByteArray(v.hex));
    const qlink::TFrameParse p = qlink::ParseLinkFrame(qlink::ByteSpan(wire));
    ASSERT_EQ(p.Status, qlink::TFrameStatus::Complete);
    EXPECT_EQ(p.Length, wire.size());
    EXPECT_EQ(p.Frame, expected);

    // One bit off anywhere in the CRC range is seen by both.
    QByteArray bad = wire;
    // Byte 7 lies behind the header and length bytes in each vector, in the address, path or data.
    // The frame therefore keeps its length and still parses to the end, and the CRC is what fails.
    bad[7] = char(bad[7] ^ 0x10);
    EXPECT_FALSE(sim::Decode(bad).crcOk);
    EXPECT_EQ(qlink::ParseLinkFrame(qlink::ByteSpan(bad)).Error, qlink::TFrameError::CrcError);
  }
}

TEST(GoldenVectors, NewerRadioGeneration) {
  // A data packet with number 5, confirmation, NetBase 2 <- 1, data AA.
  qlink::TDataPacket p;
  // The PIN is sent as the message number: 5 in the top three bits gives the A0 of the expected
  // frame.
  p.PIN = 5;
  p.Confirmation = true;
  p.DestLog = 2;
  p.SrcLog = 1;
  p.PutByte(0xAA);
  qlink::TByteBuffer buffer(4096);
  ASSERT_EQ(qlink::EncodeQel98Frame(p, buffer), qlink::rrOK);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buffer.DataPtr()), buffer.Length()).toHex().toUpper(),
            "6DAB18A0010201AAB622");

  // A confirmed service reply the station sends, read by the program.
  const QByteArray reply = Hex("6DAB39A0030102810203");
  const QByteArray wire = sim::Encode(F(0x39, 5, Base(1, 2), "810203"));
  // Ten bytes reach to the end of the data 81 02 03 and leave out the two CRC bytes, which the
  // parser checks below.
  EXPECT_EQ(wire.left(10), reply);
  const qlink::TRadioParse r =
      qlink::ParseQel98(reinterpret_cast<const quint8 *>(wire.constData()), wire.size());
  ASSERT_EQ(r.State, qlink::TRadioParseState::Complete);
  ASSERT_TRUE(r.Packet);
  EXPECT_TRUE(r.CheckOk);
  EXPECT_TRUE(r.AckDue);
  // The packet still belongs to r, so s is valid only as long as r is. The cast gives null if the
  // parser made another kind of packet.
  auto *s = dynamic_cast<qlink::TServicePacket *>(r.Packet.get());
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->Reply);
  EXPECT_EQ(s->GetType(), 0x8102);
  EXPECT_EQ(s->SrcLog, 2);
  EXPECT_EQ(s->PIN, 5);
}

// The last byte of an older frame brings the sum of all its bytes to 0 modulo 256: 48 + 07 + B1 =
// 0x100. With a path, the frame opens with 4B and a length, low byte first, that counts up to the
// checksum: 10 00 is 16 bytes. The inner D or H part then names the last station by its serial
// number in place of the one-byte address.
TEST(GoldenVectors, OlderRadioGeneration) {
  struct Case {
    const char *name;
    const char *hex;
    sim::OldFrame frame;
    bool statistic;  // else a data packet AA BB
  };
  const QList<quint32> path{0x400101, 0x512345};
  const std::vector<Case> cases = {
      {"data", "44070200AABB4E", {'D', 7, {}, Hex("AABB")}, false},
      {"statistic request", "4807B1", {'H', 7, {}, {}}, true},
      {"data along a path", "4B10000201400101512345445123450200AABB43", {'D', 0, path, Hex("AABB")}, false},
      {"statistic request along a path", "4B0C00020140010151234548512345AA", {'H', 0, path, {}}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<qlink::TPacket> p;
    if (c.statistic) {
      p = std::make_unique<qlink::TServicePacket>();
      // The type word is not sent in this format; the encoder turns service 0x0104 into the bare
      // letter 'H'.
      p->PutWord(0x0104);
    } else {
      p = std::make_unique<qlink::TDataPacket>();
      p->PutWord(0xAABB);
    }
    p->DestLog = c.frame.log;
    for (quint32 sn : c.frame.path) p->UniPath.Add(sn);
    qlink::TByteBuffer buffer(4096);
    ASSERT_EQ(qlink::EncodeQel92Frame(*p, buffer), qlink::rrOK);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buffer.DataPtr()), buffer.Length()).toHex().toUpper(),
              QByteArray(c.hex));

    EXPECT_EQ(sim::EncodeOld(c.frame, false).toHex().toUpper(), QByteArray(c.hex));
    const sim::OldDecoded d = sim::DecodeOldRequest(Hex(c.hex));
    ASSERT_EQ(d.status, sim::Status::Complete);
    EXPECT_TRUE(d.sumOk);
    EXPECT_EQ(d.length, Hex(c.hex).size());
    EXPECT_EQ(d.frame, c.frame);
  }

  // The station's statistic answer: 'I', source 7, length 109, data 0..108.
  QByteArray answer = Hex("49076D00");
  for (int i = 0; i < 109; ++i) answer.append(char(i));
  // The header sums to 0xBD and the data 0..108 to 5886, whose low byte is 0xFE. Together the low
  // byte is 0xBB, and 0x45 brings it to 0.
  answer.append(char(0x45));
  sim::OldFrame f{'I', 7, {}, answer.mid(4, 109)};
  EXPECT_EQ(sim::EncodeOld(f, true), answer);
  const qlink::TRadioParse r =
      qlink::ParseQel92(reinterpret_cast<const quint8 *>(answer.constData()), answer.size());
  ASSERT_EQ(r.State, qlink::TRadioParseState::Complete);
  EXPECT_TRUE(r.CheckOk);
  auto *s = dynamic_cast<qlink::TServicePacket *>(r.Packet.get());
  ASSERT_TRUE(s);
  // The parser does not hand over the 109 bytes as they came: it gives a service packet of length
  // 172 whose type is the request's 0x0104 with the top bit set.
  EXPECT_EQ(s->DataLen(), 172);
  EXPECT_EQ(s->GetType(), 0x8104);
  EXPECT_EQ(s->SrcLog, 7);
}

// Made with openssl from R1 01234567, R2 89ABCDEF, R3 0F1E2D3C, padding EE
// and the key 00 01 .. 0F, over the service request vector above.
TEST(GoldenVectors, EncryptedFrame) {
  const QByteArray key = Hex("000102030405060708090A0B0C0D0E0F");
  const QByteArray encrypted =
      Hex("6DAB195022050010024ECFD20297DF668DC885B34FCC2B7D62F0225C87F59912D494EAC174934D74CD94FF");
  const QByteArray plain = Hex("6DAB19400205000105CFAA");
  // The CRC covers the encrypted bytes, so it can be checked without the key.
  ASSERT_TRUE(sim::Decode(encrypted).crcOk);
  EXPECT_TRUE(sim::IsEncrypted(encrypted));
  QByteArray out;
  EXPECT_EQ(sim::DecryptFrame(encrypted, key, out), sim::Crypt::Decrypted);
  EXPECT_EQ(out, plain);

  // A fresh encryption has the sizes of the layout and comes back whole.
  const QByteArray again = sim::EncryptFrame(plain, key);
  // The 2 data bytes take 14 of padding to fill a block; the other 18 are a 2-byte inner length
  // and the 16 bytes of block 0. The outer length 0x22 is 34, the inner length plus two blocks.
  EXPECT_EQ(again.size(), plain.size() + 14 + 18);
  EXPECT_EQ(again.left(5), Hex("6DAB195022"));
  EXPECT_NE(again, encrypted);  // random words and padding
  EXPECT_EQ(sim::DecryptFrame(again, key, out), sim::Crypt::Decrypted);
  EXPECT_EQ(out, plain);

  // The station's encryption read by the openssl tool: block 0 carries the
  // check word, the data block is XORed with block 0.
  QProcess openssl;
  // ECB without padding returns the two blocks just as they were before AES, so the XOR between
  // them is left for the test to undo.
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-128-ecb"),
                 QStringLiteral("-nopad"), QStringLiteral("-K"), QString::fromLatin1(key.toHex())});
  ASSERT_TRUE(openssl.waitForStarted());
  openssl.write(again.mid(9, 32));
  // openssl reads its input to the end, so without this it would keep waiting and waitForFinished
  // would time out.
  openssl.closeWriteChannel();
  ASSERT_TRUE(openssl.waitForFinished());
  const QByteArray blocks = openssl.readAllStandardOutput();
  ASSERT_EQ(blocks.size(), 32);
  auto word = [&](int i) { return qFromBigEndian<quint32>(blocks.constData() + i); };
  // The fourth word is the XOR of the three random words and this constant, so all four together
  // leave the constant. For R1 to R3 above, the fourth word is C6D8F685.
  EXPECT_EQ(word(0) ^ word(4) ^ word(8) ^ word(12), 0x414E5331u);
  EXPECT_EQ(quint8(blocks[16] ^ blocks[0]), 0x01);
  EXPECT_EQ(quint8(blocks[17] ^ blocks[1]), 0x05);

  // The first key byte goes from 00 to 01. The CRC still matches with a wrong key, so the check
  // word in block 0 is what reveals it.
  QByteArray wrongKey = key;
  wrongKey[0] = 1;
  EXPECT_EQ(sim::DecryptFrame(encrypted, wrongKey, out), sim::Crypt::BadCheck);
  EXPECT_EQ(sim::DecryptFrame(plain, key, out), sim::Crypt::Plain);
}
