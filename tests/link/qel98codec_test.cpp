// Radio frames of both generations: exact bytes, round trips, malformed input.
#include "link/qel98codec.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace qlink;

namespace {

using Bytes = std::vector<quint8>;

// The 4096 bytes leave room for the longest frame built here, 2047 data bytes plus 9. A refused
// packet fails the test but still returns what the buffer holds, so the caller's comparison fails
// too.
Bytes Encode(const TPacket &p, TProtocol protocol) {
  TByteBuffer buffer(4096);
  const int result = protocol == prQel92 ? EncodeQel92Frame(p, buffer) : EncodeQel98Frame(p, buffer);
  EXPECT_EQ(result, rrOK);
  return Bytes(buffer.DataPtr(), buffer.DataPtr() + buffer.Length());
}

TRadioParse Parse(const Bytes &b, TProtocol protocol = prQel98) {
  return ParseRadio(protocol, b.data(), qsizetype(b.size()));
}

void PutData(TPacket &p, std::initializer_list<quint8> bytes) {
  for (quint8 b : bytes) p.PutByte(b);
}

// Gives 0 for a packet that is not a control packet, so that the comparison below can call it for
// all kinds.
quint16 CodeOf(const TPacket &p) {
  const auto *c = dynamic_cast<const TControlPacket *>(&p);
  return c ? c->Code() : 0;
}

// The address mode of the sent packet decides which address fields are compared, since a frame
// carries just the ones its mode needs. Fields outside that mode are not looked at. For example, a
// packet sent with logs alone says nothing about the networks.
void ExpectSamePacket(const TPacket &sent, const TPacket &got) {
  EXPECT_EQ(got.Kind(), sent.Kind());
  EXPECT_EQ(got.ResponseFlag(), sent.ResponseFlag());
  EXPECT_EQ(got.GetAddressMode(), sent.GetAddressMode());
  EXPECT_EQ(got.PIN, sent.PIN);
  EXPECT_EQ(got.Ext, sent.Ext);
  EXPECT_EQ(got.Confirmation, sent.Confirmation);
  EXPECT_EQ(CodeOf(got), CodeOf(sent));
  switch (sent.GetAddressMode()) {
    case TAddressMode::amNetExt:
      EXPECT_EQ(got.DestNet, sent.DestNet);
      EXPECT_EQ(got.SrcNet, sent.SrcNet);
      // The extended mode carries the logs as well as the networks, so it goes on into the base
      // case.
      [[fallthrough]];
    case TAddressMode::amNetBase:
      EXPECT_EQ(got.DestLog, sent.DestLog);
      EXPECT_EQ(got.SrcLog, sent.SrcLog);
      break;
    case TAddressMode::amNetLarge:
      EXPECT_EQ(got.DestLargeLog, sent.DestLargeLog);
      EXPECT_EQ(got.SrcLargeLog, sent.SrcLargeLog);
      break;
    default:
      EXPECT_EQ(got.UniPath, sent.UniPath);
  }
  // Kind 3 is the control packet. Its data is dropped by the encoder, so the received length must
  // be 0 even when the sent packet held bytes.
  const int len = sent.Kind() == 3 ? 0 : sent.DataLen();
  // Has to stop here on a mismatch: the comparison below reads len bytes from both packets.
  ASSERT_EQ(got.DataLen(), len);
  EXPECT_TRUE(std::equal(sent.Data.begin(), sent.Data.begin() + len, got.Data.begin()));
}

}  // namespace

// The checksum is the negated byte sum modulo 256. These bytes add up to 346, which leaves 90, so
// the checksum is 166 and the total wraps to 0.
TEST(RadioChecksums, OlderGenerationFrameAddsUpToZero) {
  const Bytes frame = {'D', 0x05, 0x02, 0x00, 0xFF, 0x10};
  const quint8 sum = Checksum8(frame.data(), qsizetype(frame.size()));
  quint8 total = sum;
  for (quint8 b : frame) total = quint8(total + b);
  EXPECT_EQ(total, 0);
}

TEST(Qel98Frame, DataPacketBytes) {
  TDataPacket p;
  p.PIN = 5;
  p.Confirmation = true;
  p.DestLog = 2;
  p.SrcLog = 1;
  p.PutByte(0xAA);
  // After the two sync bytes, 0x18 is the confirmation bit 0x10 plus the CRC bit 0x08. 0xA0 is PIN
  // 5 shifted left by five, and 0x01 is the data length. Target, source and one data byte follow,
  // then the two CRC bytes.
  EXPECT_EQ(Encode(p, prQel98), (Bytes{0x6D, 0xAB, 0x18, 0xA0, 0x01, 0x02, 0x01, 0xAA, 0xB6, 0x22}));
}

TEST(Qel98Frame, HeaderAndAddressPartOfEachMode) {
  TServicePacket ext;
  ext.Reply = true;
  ext.Confirmation = false;
  ext.Ext = true;
  ext.DestNet = 0x8005;
  ext.DestLog = 3;
  ext.SrcNet = 0x8001;
  ext.SrcLog = 4;
  Bytes b = Encode(ext, prQel98);
  // The slice cuts off sync and CRC. 0x69 is extended mode 0x40, response 0x20, CRC 0x08 and
  // service kind 1. Without confirmation 0x10 is missing there, while the 0x10 in the next byte is
  // Ext. Networks go high byte first, with the log after its network.
  EXPECT_EQ(Bytes(b.begin() + 2, b.end() - 2), (Bytes{0x69, 0x10, 0x00, 0x80, 0x05, 0x03, 0x80, 0x01, 0x04}));

  TGeneratedPacket large;
  large.DestLargeLog = 0x1234;
  large.SrcLargeLog = 0x0102;
  PutData(large, {0x04});
  b = Encode(large, prQel98);
  // In 0x9A the mode bits are 0x80 for large logs and the kind is 2. The generated packet asks for
  // confirmation without being told to, hence the 0x10.
  EXPECT_EQ(Bytes(b.begin() + 2, b.end() - 2), (Bytes{0x9A, 0x00, 0x01, 0x12, 0x34, 0x01, 0x02, 0x04}));

  TControlPacket control;
  control.SetCode(0x7FF);
  control.PIN = 7;
  control.UniPath.Add(0x400001);
  control.UniPath.Add(0x812345);
  PutData(control, {0x99});  // a control packet carries no data
  b = Encode(control, prQel98);
  // A control packet has its code where others have the length: 0x7FF splits into the low three
  // bits of 0xE7, beside PIN 7, and the byte 0xFF. In 0x21 the count is 2 and the current index 1,
  // followed by three bytes for each path entry.
  EXPECT_EQ(Bytes(b.begin() + 2, b.end() - 2),
            (Bytes{0xDB, 0xE7, 0xFF, 0x21, 0x40, 0x00, 0x01, 0x81, 0x23, 0x45}));

  TPacket plain;
  plain.SetDataLen(0);
  b = Encode(plain, prQel98);
  EXPECT_EQ(b[2], 0x18);  // data kind, no response bit
}

TEST(Qel98Frame, SixteenEntryPathIsAnnouncedWithCountNibbleZero) {
  TDataPacket p;
  for (quint32 i = 0; i < 16; ++i) p.UniPath.Add(0x400000 + i);
  const Bytes b = Encode(p, prQel98);
  // The count has four bits, so 16 wraps to 0 and is read back as 16. The low nibble is the index,
  // 1.
  EXPECT_EQ(b[5], 0x01);
  // Five bytes up to the length, the count byte, 16 entries of three bytes and the CRC make 56.
  EXPECT_EQ(b.size(), 5u + 1 + 48 + 2);
  TRadioParse r = Parse(b);
  ASSERT_EQ(r.State, TRadioParseState::Complete);
  EXPECT_TRUE(r.CheckOk);
  EXPECT_EQ(r.Packet->UniPath.Count(), 16);
  EXPECT_EQ(r.Packet->UniPath, p.UniPath);
}

// Goes through 4 kinds, 4 address modes and both response values, 32 frames in all. AddressMode is
// not set: the fields filled in the switch must lead the packet to the mode by themselves.
TEST(Qel98Frame, EveryKindAndModeRoundTrips) {
  auto make = [](int kind) -> std::unique_ptr<TPacket> {
    switch (kind) {
      case 0:
        return std::make_unique<TDataPacket>();
      case 1:
        return std::make_unique<TServicePacket>();
      case 2:
        return std::make_unique<TGeneratedPacket>();
      default:
        return std::make_unique<TControlPacket>();
    }
  };
  for (int kind = 0; kind < 4; ++kind) {
    for (int mode = 0; mode < 4; ++mode) {
      for (bool response : {false, true}) {
        std::unique_ptr<TPacket> p = make(kind);
        p->SetResponseFlag(response);
        p->PIN = quint8((kind + mode) & 7);
        p->Ext = mode & 1;
        p->Confirmation = !response;
        // 0x400 is the top bit of the eleven-bit code, so the part that shares a byte with the PIN
        // is covered as well.
        if (auto *c = dynamic_cast<TControlPacket *>(p.get())) c->SetCode(quint16(0x400 + mode));
        switch (mode) {
          case 0:
            p->DestLog = 0xFE, p->SrcLog = 0x01;
            break;
          case 1:
            p->DestNet = 0x8101, p->DestLog = 7, p->SrcNet = 0xFFFE, p->SrcLog = 9;
            break;
          case 2:
            // 0xFFFE is the highest large log that can be a target, because 0xFFFF is refused by
            // the address check.
            p->DestLargeLog = 0xFFFE, p->SrcLargeLog = 0x8000;
            break;
          default:
            p->UniPath.AddList(QStringLiteral("4194305;4194306;4194307"), 16);
        }
        // The length runs from 0 (kind 0, mode 0) to 903 (kind 3, mode 3). Lengths above 255 need
        // the high length bits. Control packets get bytes too, which must not come back.
        for (int i = 0; i < 300 * mode + kind; ++i) p->PutByte(quint8(i * 7 + kind));
        const Bytes b = Encode(*p, prQel98);
        SCOPED_TRACE(testing::Message() << "kind " << kind << " mode " << mode << " response " << response);
        TRadioParse r = Parse(b);
        ASSERT_EQ(r.State, TRadioParseState::Complete);
        EXPECT_EQ(r.Used, qsizetype(b.size()));
        EXPECT_TRUE(r.CheckOk);
        EXPECT_EQ(r.AckDue, p->Confirmation);
        ExpectSamePacket(*p, *r.Packet);
      }
    }
  }
}

TEST(Qel98Frame, FullLengthDataRoundTrips) {
  TDataPacket p;
  // 2047 is 0x7FF, the largest value the eleven length bits can hold.
  for (int i = 0; i < 2047; ++i) p.PutByte(quint8(i));
  const Bytes b = Encode(p, prQel98);
  EXPECT_EQ(b.size(), 2047u + 9);
  TRadioParse r = Parse(b);
  ASSERT_EQ(r.State, TRadioParseState::Complete);
  ExpectSamePacket(p, *r.Packet);
}

TEST(Qel98Frame, EncoderRefusesFramesLargerThanItsBuffer) {
  TDataPacket p;
  p.SetDataLen(100);
  TByteBuffer small(50);
  // The frame would need 109 bytes and the buffer has 50. The encoder must report this instead of
  // writing part of a frame.
  EXPECT_EQ(EncodeQel98Frame(p, small), rrTooLong);
}

// The mode decides which fields are checked, so the same value can pass in one mode and fail in
// another. Target network 0x4000 is refused under amAuto and accepted under amNetBase. Source
// network 0x6000 is refused under amNetLarge and accepted under amNetExt.
TEST(Qel98Frame, AddressChecks) {
  struct Case {
    TAddressMode mode;
    quint16 destNet, srcNet, destLarge, srcLarge;
    int pathCount;
    int expected;
  } cases[] = {
      {TAddressMode::amAuto, 0, 0, 0, 0, 0, rrOK},
      {TAddressMode::amAuto, 0, 0, 0xFFFF, 0, 0, rrBadTarget},
      {TAddressMode::amNetLarge, 0, 0, 0xFFFF, 0, 0, rrBadTarget},
      {TAddressMode::amNetExt, 0, 0, 0xFFFF, 0, 0, rrOK},  // large logs are not checked for NetExt
      {TAddressMode::amNetExt, 0x8200, 0, 0, 0, 0, rrBadTarget},
      {TAddressMode::amAuto, 0xFFFF, 0, 0, 0, 0, rrBadTarget},
      {TAddressMode::amAuto, 0x4000, 0, 0, 0, 0, rrBadTarget},
      {TAddressMode::amNetBase, 0x4000, 0, 0, 0, 0, rrOK},  // nets are not checked for NetBase
      {TAddressMode::amAuto, 0, 0, 0, 0xFFFF, 0, rrBadSource},
      {TAddressMode::amNetExt, 0x8005, 0x7FFF, 0, 0, 0, rrBadSource},
      {TAddressMode::amAuto, 0x0010, 0x0011, 0, 0, 0, rrBadSource},  // two different large networks
      {TAddressMode::amAuto, 0x0010, 0x0010, 0, 0, 0, rrOK},
      {TAddressMode::amNetLarge, 0x8005, 0x6000, 0, 0, 0, rrBadSource},
      {TAddressMode::amNetExt, 0x8005, 0x6000, 0, 0, 0, rrOK},
      {TAddressMode::amUni, 0, 0, 0, 0, 0, rrBadUniCount},
      {TAddressMode::amUni, 0, 0, 0, 0, 1, rrOK},
  };
  for (const Case &c : cases) {
    TDataPacket p;
    p.AddressMode = c.mode;
    p.DestNet = c.destNet;
    p.SrcNet = c.srcNet;
    p.DestLargeLog = c.destLarge;
    p.SrcLargeLog = c.srcLarge;
    // The path stays empty unless the row asks for an entry: amUni without one is refused with
    // rrBadUniCount.
    if (c.pathCount) p.UniPath.Add(0x400001);
    EXPECT_EQ(CheckPacketAddresses(p), c.expected)
        << int(c.mode) << " " << c.destNet << " " << c.srcNet << " " << c.destLarge << " " << c.srcLarge;
  }
}

TEST(Qel98Parse, MalformedFrames) {
  // Header bit 2: the frame is dropped at the header and the next 0x6D starts over.
  TDataPacket p;
  p.DestLog = 1;
  PutData(p, {1, 2, 3});
  Bytes good = Encode(p, prQel98);
  Bytes bad = good;
  bad[2] |= 0x04;
  TRadioParse r = Parse(bad);
  EXPECT_EQ(r.State, TRadioParseState::Bad);
  // Sync and header byte are used up. The rest is left for the next call, which looks for a start
  // there.
  EXPECT_EQ(r.Used, 3);
  EXPECT_FALSE(r.Started);

  // Without the CRC bit the frame ends with its data; what follows is not
  // taken as a CRC.
  Bytes noCrc(good.begin(), good.end() - 2);
  noCrc[2] &= ~0x08;
  r = Parse(noCrc);
  ASSERT_EQ(r.State, TRadioParseState::Complete);
  // With the CRC bit cleared there is nothing to check, so the check counts as passed.
  EXPECT_TRUE(r.CheckOk);
  EXPECT_EQ(r.Used, qsizetype(noCrc.size()));

  // A wrong CRC completes the frame but fails the check.
  Bytes wrongCrc = good;
  wrongCrc.back() ^= 1;
  r = Parse(wrongCrc);
  ASSERT_EQ(r.State, TRadioParseState::Complete);
  EXPECT_FALSE(r.CheckOk);

  // A repeated 0x6D stays in the frame, so its CRC no longer matches.
  Bytes repeated = good;
  repeated.insert(repeated.begin(), 0x6D);
  r = Parse(repeated);
  ASSERT_EQ(r.State, TRadioParseState::Complete);
  EXPECT_EQ(r.Used, qsizetype(repeated.size()));
  EXPECT_FALSE(r.CheckOk);

  // Sync not followed by 0xAB: both bytes are dropped (the second is not a start).
  r = Parse(Bytes{0x6D, 0x06, 0x00});
  // 0x06 would begin an acknowledgement if it stood alone, but here it goes together with the
  // failed sync, leaving 0x00 for the next call.
  EXPECT_EQ(r.State, TRadioParseState::Bad);
  EXPECT_EQ(r.Used, 2);

  // Stray bytes up to the next start byte go as one run.
  r = Parse(Bytes{0x01, 0x02, 0xAB, 0x6D, 0xAB});
  // 0xAB alone is no start byte, so the run ends just before the 0x6D at index 3.
  EXPECT_EQ(r.State, TRadioParseState::Bad);
  EXPECT_EQ(r.Used, 3);

  // An extended-network frame naming a large network is dropped.
  r = Parse(Bytes{0x6D, 0xAB, 0x48, 0x00, 0x00, 0x00, 0x10, 0x01, 0x80, 0x01, 0x02, 0x00, 0x00});
  // 0x48 is extended mode with CRC, and the target network 0x0010 sits at indexes 5 and 6. The
  // frame is dropped right after them, which gives 7 used bytes. Its header had been accepted, so
  // Started is true.
  EXPECT_EQ(r.State, TRadioParseState::Bad);
  EXPECT_EQ(r.Used, 7);
  EXPECT_TRUE(r.Started);
}

// The byte after the length holds the number of entries in its high nibble and the current index
// in its low nibble. A nibble of 0 stands for 16 in both places.
TEST(Qel98Parse, PathCountByte) {
  // Count 2, current index 3: the peer is owed status 7.
  TRadioParse r = Parse(Bytes{0x6D, 0xAB, 0xC8, 0x00, 0x00, 0x23});
  EXPECT_EQ(r.State, TRadioParseState::Bad);
  EXPECT_EQ(r.Ack, rrBadUniIndex);
  EXPECT_EQ(r.Used, 6);
  // 0x01: count 16, index 1, so 48 path bytes must follow.
  r = Parse(Bytes{0x6D, 0xAB, 0xC8, 0x00, 0x00, 0x01});
  EXPECT_EQ(r.State, TRadioParseState::Incomplete);
  // Need is the size of the whole frame from its first byte, not the number of bytes still to
  // come.
  EXPECT_EQ(r.Need, 6 + 48 + 2);
  // 0x00: count 16, index 16 is fine.
  r = Parse(Bytes{0x6D, 0xAB, 0xC8, 0x00, 0x00, 0x00});
  // If the low nibble were taken as 0 and the high one as 16, the index would lie outside the
  // path. Both read as 16, so the frame goes on.
  EXPECT_EQ(r.State, TRadioParseState::Incomplete);
}

TEST(Qel98Parse, EveryPrefixIsIncompleteAndAsksForMore) {
  TServicePacket p;
  p.UniPath.Add(0x400001);
  p.UniPath.Add(0x400002);
  PutData(p, {0x01, 0x04, 0x00});
  const Bytes b = Encode(p, prQel98);
  bool startedSeen = false;
  for (size_t n = 1; n < b.size(); ++n) {
    // The memory behind b holds the complete frame, so the parser has to go by the length it is
    // given.
    TRadioParse r = ParseQel98(b.data(), qsizetype(n));
    ASSERT_EQ(r.State, TRadioParseState::Incomplete) << n;
    // Need must lie above what is there, or a caller waiting for that many bytes would parse the
    // same prefix again. It must not exceed the real frame, or the caller would wait for bytes
    // that do not come.
    EXPECT_GT(r.Need, qsizetype(n));
    EXPECT_LE(r.Need, qsizetype(b.size()));
    // Sync alone does not count as a started packet; the header byte, the third, does.
    EXPECT_EQ(r.Started, n >= 3) << n;
    startedSeen |= r.Started;
  }
  EXPECT_TRUE(startedSeen);
  TRadioParse ack = Parse(Bytes{0x06, 0x0B});
  EXPECT_EQ(ack.State, TRadioParseState::Complete);
  // The status byte of an acknowledgement is passed on as it came, without a packet.
  EXPECT_EQ(ack.Ack, 0x0B);
  EXPECT_FALSE(ack.Packet);
}

TEST(Qel98Parse, LongSyncRunsHitTheLengthCap) {
  Bytes run(MaxRadioFrame + 10, 0x6D);
  // A run of 0x6D could still turn into a frame at any byte, so it stays incomplete. The cap ends
  // the wait: the long run is dropped, while 100 bytes are still held.
  TRadioParse r = Parse(run);
  EXPECT_EQ(r.State, TRadioParseState::Bad);
  EXPECT_LE(r.Used, MaxRadioFrame);
  Bytes shortRun(100, 0x6D);
  r = Parse(shortRun);
  EXPECT_EQ(r.State, TRadioParseState::Incomplete);
  EXPECT_LE(r.Need, MaxRadioFrame);
}

TEST(Qel92Frame, DataAndStatisticRequestBytes) {
  TDataPacket d;
  d.DestLog = 5;
  d.SrcLog = 77;  // not carried
  d.PIN = 3;
  PutData(d, {0x10, 0xFF});
  const Bytes plain = Encode(d, prQel92);
  // The length word goes low byte first, unlike the newer frame. Neither the source log nor the
  // PIN appears in the bytes.
  EXPECT_EQ(plain, (Bytes{'D', 0x05, 0x02, 0x00, 0x10, 0xFF, quint8(-(0x44 + 5 + 2 + 0x10 + 0xFF))}));

  TDataPacket u;
  u.UniPath.Add(0x400001);
  u.UniPath.Add(0x400002);
  PutData(u, {0xAB});
  Bytes b = Encode(u, prQel92);
  // The word after 'K' counts from the count byte to the last data byte: 2 for count and index, 6
  // for the path, 4 for 'D' and its address, 2 for the length and 1 data byte, 15 in all. The
  // checksum is not counted. The address after 'D' is the last path entry.
  const Bytes head = {'K',  1 + 6 + 8, 0x00, 0x02, 0x01, 0x40, 0x00, 0x01, 0x40,
                      0x00, 0x02,      'D',  0x40, 0x00, 0x02, 0x01, 0x00, 0xAB};
  EXPECT_EQ(Bytes(b.begin(), b.end() - 1), head);
  EXPECT_EQ(Checksum8(b.data(), qsizetype(b.size())), 0);

  TServicePacket s;
  // Type 0x8104 gives the same frame as 0x0104 would, and the type bytes themselves are not sent.
  PutData(s, {0x81, 0x04});  // the response bit does not matter
  s.DestLog = 9;
  EXPECT_EQ(Encode(s, prQel92), (Bytes{'H', 0x09, quint8(-(0x48 + 9))}));
  s.UniPath.Add(0x400003);
  b = Encode(s, prQel92);
  EXPECT_EQ(Bytes(b.begin(), b.end() - 1), (Bytes{'K', 9, 0, 1, 1, 0x40, 0, 3, 'H', 0x40, 0, 3}));
}

TEST(Qel92Frame, OnlyDataAndTheStatisticRequestCanBeCarried) {
  TByteBuffer buffer(4096);
  TServicePacket other;
  PutData(other, {0x01, 0x05});
  EXPECT_EQ(EncodeQel92Frame(other, buffer), rrNoMessage);
  TGeneratedPacket generated;
  EXPECT_EQ(EncodeQel92Frame(generated, buffer), rrNoMessage);
  TControlPacket control;
  EXPECT_EQ(EncodeQel92Frame(control, buffer), rrNoMessage);
  TPacket plain;
  // A plain TPacket passes as data, as it does in the newer encoder.
  EXPECT_EQ(EncodeQel92Frame(plain, buffer), rrOK);
}

// The encoder writes the target, and the parser reads the same place as the source. That is why 42
// goes in as DestLog and comes back as SrcLog. With a path, the single entry received is 0x400020,
// the address after the type letter, and not the two entries in front of it.
TEST(Qel92Frame, DataPacketRoundTrips) {
  // The peer's answer carries its source where the request carried the target.
  for (bool path : {false, true}) {
    TDataPacket p;
    if (path) {
      p.UniPath.Add(0x400010);
      p.UniPath.Add(0x400020);
    } else {
      p.DestLog = 42;
    }
    for (int i = 0; i < 500; ++i) p.PutByte(quint8(i * 3));
    const Bytes b = Encode(p, prQel92);
    TRadioParse r = Parse(b, prQel92);
    ASSERT_EQ(r.State, TRadioParseState::Complete) << path;
    EXPECT_EQ(r.Used, qsizetype(b.size()));
    EXPECT_TRUE(r.CheckOk);
    EXPECT_TRUE(r.AckDue);
    ASSERT_EQ(r.Packet->Kind(), 0);
    ASSERT_EQ(r.Packet->DataLen(), 500);
    EXPECT_TRUE(std::equal(p.Data.begin(), p.Data.begin() + 500, r.Packet->Data.begin()));
    if (path) {
      EXPECT_EQ(r.Packet->UniPath.Count(), 1);
      EXPECT_EQ(r.Packet->UniPath.GetSrc(), 0x400020u);
    } else {
      EXPECT_EQ(r.Packet->SrcLog, 42);
    }
  }
}

namespace {

// A statistic answer of the older generation: n data bytes with the fields
// the rewrite reads set to known values.
Bytes StatisticData(int n, bool path) {
  Bytes d(size_t(n), 0);
  // The counting pattern gives neighbouring bytes different values, so a field read from a wrong
  // offset shows up. The known values must be written after it.
  for (int i = 0; i < n; ++i) d[size_t(i)] = quint8(i);
  d[0] = 10, d[1] = 200, d[2] = 50;  // V1 = 200 - 500 / 100 = 195
  d[4] = 2;                          // k = 30
  const quint8 w[] = {0x11, 0x22, 0x33, 0x44};
  for (int i = 0; i < 4; ++i) {
    d[size_t(30 + i)] = w[i];              // W1 = 0x44332211
    d[size_t(34 + i)] = quint8(w[i] + 1);  // W2 = 0x45342312
    d[size_t(42 + i)] = quint8(w[i] + 2);  // W3 = 0x46352413
    d[size_t(50 + i)] = quint8(w[i] + 3);  // W4 = 0x47362514
  }
  d[105] = 0x40, d[106] = 0x12, d[107] = 0x34;
  if (path)
    d[108] = 200, d[109] = 10, d[110] = 200;  // 10 - 400: limited to 0
  else
    d[106] = 20, d[107] = 100, d[108] = 30;  // V2 = 100 - 6 = 94
  return d;
}

// Builds the expected 172 bytes. The four W words, low byte first in the older data, stand here
// high byte first: 0x44332211 becomes 44 33 22 11. Both stations take three bytes, so a one-byte
// log is passed with two zeros in front.
Bytes Statistic172(const Bytes &src, quint8 v1, const Bytes &target, quint8 v2) {
  Bytes e = {0x81, 0x04, 0x00, 0x44, 0x33, 0x22, 0x11, 0x45, 0x34, 0x23, 0x12, 0,    0,   0,
             0,    0x46, 0x35, 0x24, 0x13, 0,    0,    0,    0,    0x47, 0x36, 0x25, 0x14};
  e.resize(e.size() + 100, 0);
  e.push_back(0x01);
  e.resize(e.size() + 20, 0);
  for (quint8 b : {0x02, 0x3F, 0x00, 0x00, 0x02, 0x58}) e.push_back(b);
  e.resize(e.size() + 8, 0);
  e.insert(e.end(), src.begin(), src.end());
  e.push_back(v1);
  e.push_back(0);
  e.insert(e.end(), target.begin(), target.end());
  e.push_back(v2);
  e.push_back(0);
  return e;
}

// Has to be the last step in building a frame, as the sum covers all bytes before it.
void AppendChecksum(Bytes &frame) { frame.push_back(Checksum8(frame.data(), qsizetype(frame.size()))); }

}  // namespace

TEST(Qel92Parse, StatisticAnswerBecomesTheNewerLayout) {
  // Without a path: 109 data bytes, whatever the length word says.
  Bytes frame = {'I', 0x07, 0x05, 0x00};
  const Bytes d = StatisticData(109, false);
  frame.insert(frame.end(), d.begin(), d.end());
  AppendChecksum(frame);
  TRadioParse r = Parse(frame, prQel92);
  ASSERT_EQ(r.State, TRadioParseState::Complete);
  EXPECT_TRUE(r.CheckOk);
  auto *s = dynamic_cast<TServicePacket *>(r.Packet.get());
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->Reply);
  ASSERT_EQ(s->DataLen(), 172);
  const Bytes expected = Statistic172({0, 0, 0x07}, 195, {0, 0, 0x40}, 94);
  ASSERT_EQ(expected.size(), 172u);
  EXPECT_EQ(Bytes(s->Data.begin(), s->Data.begin() + 172), expected);
  EXPECT_EQ(s->GetType(), 0x8104);

  // With a path: the source comes as three bytes and the answering station's
  // serial number is appended to the path.
  frame = {'K', 0, 0, 2, 1, 0x40, 0, 1, 0x40, 0, 2, 'I', 0x40, 0x00, 0x09, 0xFF, 0xFF};
  // 111 data bytes instead of 109, because the answering station's number is two bytes longer. The
  // length word 0xFFFF is ignored here as well.
  const Bytes dp = StatisticData(111, true);
  frame.insert(frame.end(), dp.begin(), dp.end());
  AppendChecksum(frame);
  r = Parse(frame, prQel92);
  ASSERT_EQ(r.State, TRadioParseState::Complete);
  EXPECT_EQ(r.Used, qsizetype(frame.size()));
  EXPECT_TRUE(r.CheckOk);
  ASSERT_EQ(r.Packet->DataLen(), 172);
  EXPECT_EQ(r.Packet->UniPath.Count(), 2);
  // The source is the address after 'I'. The entries of the 'K' header, 0x400001 and 0x400002, do
  // not reach the packet.
  EXPECT_EQ(r.Packet->UniPath.GetSrc(), 0x400009u);
  EXPECT_EQ(r.Packet->UniPath.GetDest(), 0x401234u);
  EXPECT_EQ(Bytes(r.Packet->Data.begin(), r.Packet->Data.begin() + 172),
            Statistic172({0x40, 0x00, 0x09}, 195, {0x40, 0x12, 0x34}, 0));
}

TEST(Qel92Parse, GeneratedAnswerBecomesTheNewerLayout) {
  Bytes frame = {'E', 0x04, 0x00, 0x21, 0x22, 0x23, 0x24};
  AppendChecksum(frame);
  TRadioParse r = Parse(frame, prQel92);
  ASSERT_EQ(r.State, TRadioParseState::Complete);
  EXPECT_TRUE(r.CheckOk);
  auto *g = dynamic_cast<TGeneratedPacket *>(r.Packet.get());
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->Reply);
  EXPECT_EQ(g->SrcLog, 0x21);
  ASSERT_EQ(g->DataLen(), 9);
  // The first data byte, 0x21, becomes the source log and also appears near the end of the new
  // layout. 0x24 appears twice and 0x23 is not carried over.
  EXPECT_EQ(Bytes(g->Data.begin(), g->Data.begin() + 9),
            (Bytes{0x02, 0x3C, 0x38, 0, 0, 0x22, 0x24, 0x21, 0x24}));
}

TEST(Qel92Parse, AcknowledgementsAndMalformedFrames) {
  TRadioParse r = Parse(Bytes{0x06}, prQel92);
  EXPECT_EQ(r.State, TRadioParseState::Complete);
  // An acknowledgement is a single byte in this generation: 0x06 gives status 0 and 0x15 status 1.
  EXPECT_EQ(r.Ack, 0);
  r = Parse(Bytes{0x15}, prQel92);
  EXPECT_EQ(r.Ack, 1);

  Bytes frame = {'D', 0x01, 0x01, 0x00, 0x55};
  AppendChecksum(frame);
  frame.back() ^= 0x80;
  r = Parse(frame, prQel92);
  ASSERT_EQ(r.State, TRadioParseState::Complete);
  EXPECT_FALSE(r.CheckOk);
  // An answer is owed even when the checksum fails, so that the peer can be told to repeat.
  EXPECT_TRUE(r.AckDue);

  // The used count shows where parsing resumes. In the second row nine bytes go, including the
  // 'X', and the 'D' may start a frame. In the third the length 00 08 is 2048, one too many, and
  // the frame is dropped before its data.
  struct Case {
    Bytes bytes;
    qsizetype used;
  } bad[] = {
      {{'K', 0, 0, 0, 'D'}, 4},                   // no path entries
      {{'K', 0, 0, 1, 1, 0, 0, 1, 'X', 'D'}, 9},  // no frame type after the path
      {{'D', 0x01, 0x00, 0x08, 0x00}, 4},         // longer than 2047
      {{0x00, 0x41, 0x44}, 2},                    // stray bytes up to the next 'D'
  };
  for (const Case &c : bad) {
    r = Parse(c.bytes, prQel92);
    EXPECT_EQ(r.State, TRadioParseState::Bad);
    EXPECT_EQ(r.Used, c.used);
  }

  // Prefixes of a frame ask for more; the type letter starts the packet.
  Bytes k = {'K', 0, 0, 1, 1, 0x40, 0, 1, 'D', 0x40, 0, 1, 0x02, 0x00, 0xAA, 0xBB};
  AppendChecksum(k);
  for (size_t n = 1; n < k.size(); ++n) {
    r = ParseQel92(k.data(), qsizetype(n));
    ASSERT_EQ(r.State, TRadioParseState::Incomplete) << n;
    EXPECT_GT(r.Need, qsizetype(n));
    // The type letter 'D' is the ninth byte. The path header in front of it does not count as a
    // started packet.
    EXPECT_EQ(r.Started, n >= 9) << n;
  }
}

// Random bytes: every answer stays inside the bytes it was given, and walking
// a stream item by item always ends.
TEST(RadioParse, RandomBytesNeverReadPastTheirEnd) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 rng(20261212);
  for (TProtocol protocol : {prQel98, prQel92}) {
    for (int round = 0; round < 300; ++round) {
      const size_t n = rng() % 3000;
      // Bias the bytes towards the start and type bytes so frames get deep.
      const quint8 hot[] = {0x6D, 0xAB, 0x06, 0x15, 'K', 'D', 'I', 'E', 0x00, 0x01};
      std::vector<quint8> heap(n);
      for (quint8 &b : heap) b = rng() % 3 == 0 ? hot[rng() % 10] : quint8(rng());
      qsizetype pos = 0;
      while (pos < qsizetype(n)) {
        const qsizetype left = qsizetype(n) - pos;
        // An exact-size copy so that any read past the end trips the sanitizers.
        std::vector<quint8> window(heap.begin() + pos, heap.end());
        TRadioParse r = ParseRadio(protocol, window.data(), left);
        if (r.State == TRadioParseState::Incomplete) {
          // An incomplete item ends the stream, as no more bytes will come. Need must be more than
          // what is left and stay within the frame limit, also for random length fields.
          EXPECT_GT(r.Need, left);
          EXPECT_LE(r.Need, MaxRadioFrame);
          break;
        }
        // With 0 used bytes pos would stand still and the loop would not end, so this has to stop
        // the test.
        ASSERT_GT(r.Used, 0);
        ASSERT_LE(r.Used, left);
        ASSERT_LE(r.Used, MaxRadioFrame);
        if (r.Packet) {
          EXPECT_LE(r.Packet->DataLen(), TPacket::MaxDataLen);
        }
        pos += r.Used;
      }
    }
  }
}
