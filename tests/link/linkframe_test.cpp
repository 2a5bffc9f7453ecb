/*
 * Pins down the link frame format from the CRC and info word up to whole frames, then the address
 * part that requests take from the link's state. Frames are built from a TLinkFrame, parsed back
 * and compared field by field, with fixed byte strings anchoring the format so that builder and
 * parser cannot drift together. Scanning tests walk a stream by moving on by Offset + Length after
 * a frame. The address tests share a fixture, because BuildAddressHeader reads the global
 * settings, the connected stations and the station selected on the map.
 */
#include "link/linkframe.h"

#include <gtest/gtest.h>

#include <random>

#include "core/fcfg.h"
#include "core/linkview.h"
#include "core/networkview.h"
#include "link/linkstate.h"
#include "link/linkviewimpl.h"
#include "link/udpserviceports.h"
#include "support/fakeviews.h"
#include "support/testutil.h"

using namespace qlink;

namespace {

using testsupport::Hex;

TFrameParse Parse(const QByteArray &bytes) { return ParseLinkFrame(ByteSpan(bytes)); }

// The header needs just its low six bits, since BuildLinkFrame puts the addressing mode into the
// top two.
TLinkFrame Frame(quint8 header, quint8 msg, TFrameAddress address, QByteArray data, bool ext = false) {
  TLinkFrame f;
  f.Header = header;
  f.MessageNumber = msg;
  f.Ext = ext;
  f.Address = std::move(address);
  f.Data = std::move(data);
  return f;
}

TFrameAddress NetBase(quint16 dest, quint16 src) {
  TFrameAddress a;
  a.Dest = dest;
  a.Src = src;
  return a;
}

// Serial numbers stay below 0x200000 even for 17 stations (the last is 0x112340), so they fit the
// 21 bits a path entry carries and come back unchanged from a round trip.
TFrameAddress UniPath(int n) {
  TFrameAddress a;
  a.Mode = amUni;
  for (int i = 0; i < n; ++i) a.Path.push_back(quint32(0x100000 + i * 0x1234));
  return a;
}

}  // namespace

TEST(FrameCrc16, KnownValues) {
  const QByteArray check("123456789");
  EXPECT_EQ(FrameCrc16(ByteSpan(check)), 0xE5CC);
  // Empty input returns the start value of the CRC, 0x1D0F.
  EXPECT_EQ(FrameCrc16(std::span<const quint8>()), 0x1D0F);

  // The buffer form reads positions 1..Count.
  core::Pole2048 buf{};
  buf[0] = 0x55;  // not part of the frame
  for (int i = 0; i < 9; ++i) buf[size_t(i + 1)] = quint8(check[i]);
  EXPECT_EQ(FrameCrc16(buf, 9), 0xE5CC);
  EXPECT_EQ(FrameCrc16(buf, 0), 0x1D0F);
  // A Count beyond the buffer is cut to 2148, the last position read, so 0xFFFF gives the same CRC
  // as the full buffer and does not read past it.
  EXPECT_EQ(FrameCrc16(buf, 0xFFFF), FrameCrc16(std::span<const quint8>(buf.data() + 1, 2148)));
}

TEST(NextMessageNumber, Cycle) {
  // Values above 7 restart at 0. Plain masking of n + 1 would turn 8 into 1, which is why 8 is in
  // the table.
  const std::pair<quint8, quint8> cases[] = {{0, 1}, {1, 2}, {6, 7}, {7, 0}, {8, 0}, {255, 0}};
  for (auto [in, out] : cases) {
    quint8 n = in;
    NextMessageNumber(n);
    EXPECT_EQ(n, out) << int(in);
  }
}

TEST(LinkFrame, ReferenceVectorBothWays) {
  // Read byte by byte: sync 6D AB, header 18, info word A001 (message 5 in the top three bits,
  // length 1), destination 02, source 01, data AA, CRC B622.
  const QByteArray wire = Hex("6DAB18A00102 01AA B622");
  const TLinkFrame f = Frame(HdrConfirm | HdrCrc, 5, NetBase(2, 1), Hex("AA"));
  EXPECT_EQ(BuildLinkFrame(f).toHex(), wire.toHex());

  const TFrameParse p = Parse(wire);
  ASSERT_EQ(p.Status, TFrameStatus::Complete);
  EXPECT_EQ(p.Length, wire.size());
  EXPECT_EQ(p.DataOffset, 7);
  EXPECT_EQ(p.Frame, f);
}

TEST(LinkFrame, RoundTripEveryAddressing) {
  TFrameAddress ext;
  ext.Mode = amNetExt;
  ext.DestNet = 0x1234;
  ext.Dest = 0x56;
  ext.SrcNet = 0x789A;
  ext.Src = 0xBC;
  TFrameAddress large;
  large.Mode = amNetLarge;
  large.Dest = 0x7FFE;
  large.Src = 0x0102;
  TFrameAddress uni3 = UniPath(3);
  uni3.HopIndex = 2;

  QByteArray big(MaxFrameData, '\0');
  for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7);

  struct Case {
    TFrameAddress address;
    // A serial number path takes one count byte plus three bytes per station: 4 for one, 10 for
    // three and 49 for sixteen. The other modes have a fixed size.
    int addressBytes;
  } cases[] = {{NetBase(0xFE, 0x01), 2}, {ext, 6},   {large, 4},
               {UniPath(1), 4},          {uni3, 10}, {UniPath(16), 49}};
  for (const Case &c : cases) {
    for (quint8 header : {quint8(0x19), quint8(0x29), quint8(0x02), quint8(0x3B)}) {
      for (const QByteArray &data : {QByteArray(), Hex("0105"), big}) {
        const TLinkFrame f = Frame(header, 3, c.address, data, header == 0x29);
        const QByteArray wire = BuildLinkFrame(f);
        ASSERT_FALSE(wire.isEmpty());
        const bool crc = header & HdrCrc;
        EXPECT_EQ(wire.size(), 5 + c.addressBytes + data.size() + (crc ? 2 : 0));
        EXPECT_EQ(quint8(wire[2]) >> 6, quint8(c.address.Mode));
        const TFrameParse p = Parse(wire);
        ASSERT_EQ(p.Status, TFrameStatus::Complete) << wire.left(12).toHex().constData();
        TLinkFrame expect = f;
        // The parser returns the header as it was on the wire, so the mode bits added while
        // building have to be added to the expected value as well.
        expect.Header = quint8((header & 0x3F) | (c.address.Mode << 6));
        EXPECT_EQ(p.Frame, expect);
        EXPECT_EQ(p.Length, wire.size());
      }
    }
  }
}

TEST(LinkFrame, SixteenStationPath) {
  const QByteArray wire = BuildLinkFrame(Frame(0x19, 0, UniPath(16), Hex("0105")));
  ASSERT_FALSE(wire.isEmpty());
  EXPECT_EQ(quint8(wire[5]), 0x01);  // count nibble 0 = 16, hop 1
  EXPECT_EQ(wire.size(), 5 + 1 + 48 + 2 + 2);
  // Every serial number: 001 above bits 20-16, then bits 15-0.
  EXPECT_EQ(quint8(wire[6]), 0x30);
  // The first serial number is 0x100000. Its bits 20-16 are 0x10, and with 001 in front the byte
  // becomes 0x30. The count nibble 0 has to be read back as 16 stations.
  EXPECT_EQ(Parse(wire).Frame.Address.Path.size(), 16u);
  EXPECT_EQ(SnPathBytes(0xFFFFFF), (std::array<quint8, 3>{0x3F, 0xFF, 0xFF}));
}

TEST(LinkFrame, RefusesWhatTheFormatCannotDescribe) {
  QString error;
  // The count nibble can express 1 to 16, with 0 standing for 16. That leaves no code for 17
  // stations, and none for an empty path either.
  EXPECT_TRUE(BuildLinkFrame(Frame(0x19, 0, UniPath(17), Hex("0105")), &error).isEmpty());
  EXPECT_TRUE(error.contains(QLatin1String("16"))) << error.toStdString();
  EXPECT_TRUE(BuildLinkFrame(Frame(0x19, 0, UniPath(0), Hex("0105")), &error).isEmpty());
  // The length field has 11 bits, so 2047 data bytes is the most that can be described.
  EXPECT_TRUE(BuildLinkFrame(Frame(0x19, 0, NetBase(1, 0), QByteArray(2048, 'x')), &error).isEmpty());
  EXPECT_FALSE(BuildLinkFrame(Frame(0x19, 0, NetBase(1, 0), QByteArray(2047, 'x'))).isEmpty());
}

TEST(ParseLinkFrame, IncompleteBadAndComplete) {
  const QByteArray wire = BuildLinkFrame(Frame(0x19, 4, UniPath(2), Hex("01050102")));
  // Every proper prefix is incomplete; the length is known from the count byte on.
  for (int n = 0; n < wire.size(); ++n) {
    const TFrameParse p = Parse(wire.left(n));
    EXPECT_EQ(p.Status, TFrameStatus::Incomplete) << n;
    // The count byte is at index 5, so six bytes are enough to work out the total: 5 + 1 + 6 + 4 +
    // 2 = 18.
    EXPECT_EQ(p.Length, n >= 6 ? wire.size() : 0) << n;
  }
  // Bytes after the frame are not its business.
  EXPECT_EQ(Parse(wire + Hex("6DAB")).Length, wire.size());

  EXPECT_EQ(Parse(Hex("6C")).Error, TFrameError::NotSync);
  EXPECT_EQ(Parse(Hex("6DAC")).Error, TFrameError::NotSync);
  // A failed sync pair gives up one byte, not two, because the second byte may itself start a
  // frame, as in 6D 6D AB.
  EXPECT_EQ(Parse(Hex("6DAC")).Length, 1);

  // Index 2 is the header: 0xD9 becomes 0xD8, which leaves the mode and the CRC flag alone, so the
  // length is still right and the CRC reports the damage. The last index hits the CRC itself.
  for (int i : {2, 5, int(wire.size()) - 1}) {
    QByteArray broken = wire;
    broken[i] = char(broken[i] ^ 0x01);
    const TFrameParse p = Parse(broken);
    if (i == 5) {  // the count byte: another length, still a CRC failure or incomplete
      EXPECT_NE(p.Status, TFrameStatus::Complete);
      continue;
    }
    EXPECT_EQ(p.Status, TFrameStatus::Bad) << i;
    EXPECT_EQ(p.Error, TFrameError::CrcError) << i;
    EXPECT_EQ(p.Length, wire.size()) << i;
  }

  // Without the CRC bit the frame ends with its data.
  const TFrameParse plain = Parse(Hex("6DAB 10 2002 0201 0105"));
  ASSERT_EQ(plain.Status, TFrameStatus::Complete);
  // Info word 2002 means message 1 with two data bytes, so the frame is 5 + 2 + 2 = 9 bytes long.
  EXPECT_EQ(plain.Length, 9);
  EXPECT_EQ(plain.Frame.MessageNumber, 1);
}

TEST(ScanLinkFrame, SkipsGarbageBetweenFrames) {
  const QByteArray a = BuildLinkFrame(Frame(0x19, 1, NetBase(3, 0), Hex("0105")));
  const QByteArray b = BuildLinkFrame(Frame(0x39, 2, NetBase(0, 3), Hex("010500")));
  const QByteArray stream = Hex("00 6D 6D00 FF") + a + Hex("6DAC 11") + b + Hex("42 6D");

  std::span<const quint8> rest = ByteSpan(stream);
  TFrameScan s = ScanLinkFrame(rest);
  ASSERT_EQ(s.Parse.Status, TFrameStatus::Complete);
  // Offset counts from the start of the span passed in, not of the whole stream. The five skipped
  // bytes include a 6D followed by 6D and a 6D followed by 00, neither of which is a sync pair.
  EXPECT_EQ(s.Offset, 5);
  EXPECT_EQ(s.Parse.Frame.MessageNumber, 1);
  rest = rest.subspan(size_t(s.Offset + s.Parse.Length));
  s = ScanLinkFrame(rest);
  ASSERT_EQ(s.Parse.Status, TFrameStatus::Complete);
  EXPECT_EQ(s.Offset, 3);
  EXPECT_EQ(s.Parse.Frame.Data, Hex("010500"));
  rest = rest.subspan(size_t(s.Offset + s.Parse.Length));
  // A trailing sync byte may still start a frame.
  s = ScanLinkFrame(rest);
  EXPECT_EQ(s.Parse.Status, TFrameStatus::Incomplete);
  EXPECT_EQ(s.Offset, 1);
  // With no possible start in the input, Offset equals its size, so the caller can drop
  // everything.
  EXPECT_EQ(ScanLinkFrame(ByteSpan(Hex("0102"))).Offset, 2);
}

// Random streams: frames between garbage that holds no sync byte are all
// found; pure noise never crashes the parser, every scan step advances, and
// whatever it accepts builds back to the same bytes.
TEST(ScanLinkFrame, FixedSeedRandomBytes) {
  // The fixed seed makes a failure repeat on the next run of the same build.
  std::mt19937 rng(20261212);
  auto byte = [&] { return quint8(rng() & 0xFF); };

  for (int round = 0; round < 200; ++round) {
    QByteArray stream;
    std::vector<QByteArray> frames;
    for (int k = 0; k < 5; ++k) {
      const int garbage = int(rng() % 40);
      for (int i = 0; i < garbage; ++i) {
        quint8 g = byte();
        // A chance sync pair in the garbage could announce a long frame and swallow the real one
        // behind it. Frame data needs no such care, because a complete frame is skipped by its
        // length.
        stream.append(char(g == FrameSync1 ? 0 : g));
      }
      QByteArray data(int(rng() % 80), '\0');
      for (auto &c : data) c = char(byte());
      const TFrameAddress addrs[] = {NetBase(byte(), byte()), UniPath(1 + int(rng() % 16))};
      frames.push_back(
          BuildLinkFrame(Frame(quint8(byte() & 0x3F) | HdrCrc, byte() & 7, addrs[rng() % 2], data)));
      stream += frames.back();
    }
    std::span<const quint8> rest = ByteSpan(stream);
    size_t found = 0;
    for (;;) {
      const TFrameScan s = ScanLinkFrame(rest);
      if (s.Parse.Status != TFrameStatus::Complete) break;
      // Stops before frames[found] would read past the end if the scanner reports more frames than
      // were put in.
      ASSERT_LT(found, frames.size());
      EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(rest.data()) + s.Offset, s.Parse.Length),
                frames[found]);
      ++found;
      rest = rest.subspan(size_t(s.Offset + s.Parse.Length));
    }
    EXPECT_EQ(found, frames.size()) << round;
  }

  for (int round = 0; round < 300; ++round) {
    QByteArray noise(int(rng() % 3000), '\0');
    for (auto &c : noise) c = char(byte());
    // Plant sync pairs so the header paths get exercised.
    for (int i = 0; i + 1 < noise.size(); i += 1 + int(rng() % 64)) {
      noise[i] = char(FrameSync1);
      noise[i + 1] = char(FrameSync2);
    }
    std::span<const quint8> rest = ByteSpan(noise);
    while (!rest.empty()) {
      const TFrameScan s = ScanLinkFrame(rest);
      if (s.Parse.Status == TFrameStatus::Incomplete) {
        // An offset at the end means no candidate is left. Otherwise an incomplete candidate
        // starts at Offset, and the next scan begins one byte after it.
        if (s.Offset == int(rest.size())) break;
        rest = rest.subspan(size_t(s.Offset) + 1);  // give up on the candidate, as a time-out would
        continue;
      }
      // A zero length would leave rest unchanged and the loop would never end. Bad frames are
      // stepped over by the same length.
      ASSERT_GT(s.Parse.Length, 0);
      ASSERT_LE(s.Parse.Length, MaxFrameLength);
      if (s.Parse.Status == TFrameStatus::Complete) {
        const QByteArray seen(reinterpret_cast<const char *>(rest.data()) + s.Offset, s.Parse.Length);
        const QByteArray again = BuildLinkFrame(s.Parse.Frame);
        EXPECT_EQ(Parse(again).Frame, s.Parse.Frame) << round;
        // Byte for byte past the info word (its bit 11 is not kept), except
        // path bytes, whose top bits are always sent as 001.
        if (s.Parse.Frame.Address.Mode != amUni) {
          EXPECT_EQ(again.mid(5), seen.mid(5)) << round;
        }
      }
      rest = rest.subspan(size_t(s.Offset + s.Parse.Length));
    }
  }
}

TEST(LinkFrame, RequestHeaderAndAck) {
  // The port decides the confirm bit 0x10: port 1 goes without it, so 0x19 becomes 0x09.
  // Addressing 1 sets the top bits to 11 whatever large says, while 0 and 2 give 00, or 10 when
  // large is set.
  struct Case {
    quint8 control;
    quint16 port;
    quint8 addressing;
    bool large;
    quint8 header;
  } cases[] = {
      {CtrlServiceRequest, 0, 0, false, 0x19},   {CtrlServiceRequest, 1, 0, false, 0x09},
      {CtrlServiceRequest, 2, 0, false, 0x19},   {CtrlServiceRequest, 0, 1, false, 0xD9},
      {CtrlServiceRequest, 1, 1, true, 0xC9},    {CtrlServiceRequest, 0, 0, true, 0x99},
      {CtrlServiceRequest, 0, 2, false, 0x19},   {CtrlServiceRequest, 0, 2, true, 0x99},
      {CtrlGeneratedRequest, 1, 0, false, 0x0A}, {CtrlGeneratedRequest, 0, 0, false, 0x1A},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RequestHeader(c.control, c.port, c.addressing, c.large), c.header)
        << int(c.control) << ' ' << c.port << ' ' << int(c.addressing) << ' ' << c.large;
  EXPECT_EQ(AckFrame(ackCrcError), (std::array<quint8, 2>{0x06, 0x01}));
  // Message 7 gives 0xE000, Ext adds 0x1000 and the length 0x07FF. Bit 11 stays clear, hence F7FF
  // and not FFFF.
  EXPECT_EQ(InfoWord(7, 2047, true), 0xF7FF);
}

// --- the address part of a request, from the link's state

namespace {

// Runs BuildAddressHeader against a link state and settings that each test fills in. Both are
// globals, so they are cleared before and after each test to keep stations, paths and modes from
// leaking into the next one.
class AddressHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    core::Settings = core::FCFG{};
    qlink::InstallLinkView();      // the core's view of the connected stations, from the link's state
    network.modifikovany.reset();  // no station selected on the map
  }
  void TearDown() override {
    core::Settings = core::FCFG{};
    ResetState();
  }
  // Fills entry i of the station table and raises the count to i when needed, never lowering it.
  // The entry is initialised by position, so the order of arguments has to match the fields of
  // TConnectedStation.
  void Connect(int i, quint16 na, quint16 ia, qint32 sn, quint32 ip) {
    State().ConnectedStations[size_t(i)] = TConnectedStation{true, na, ia, 0, 0, sn, 0, 0, 0, ip};
    State().ConnectedCount = quint8(std::max<int>(State().ConnectedCount, i));
  }
  // Sets the combination IsUdpServicePortMode accepts: UDP, the broadcast address and port 30294.
  // In this mode the tests expect the request to go to a station's own IP.
  void ServicePortMode() {
    core::Settings.ParPrenos.TypPortu = 1;
    core::Settings.ParPrenos.UdpIP = 0xFFFFFFFF;
    core::Settings.ParPrenos.UdpPort = 30294;
  }
  QByteArray Build(quint8 mode, quint16 target, bool expectOk = true) {
    // Recognisable filler in the buffer and both outputs makes anything the call leaves unwritten
    // show up in the comparisons.
    frame.fill(0xEE);
    next = 0xFFFF;
    ip = 0xDEADBEEF;
    EXPECT_EQ(BuildAddressHeader(frame, next, mode, ip, target), expectOk);
    if (!expectOk) return {};
    // The address part starts at position 6, after the five leading frame bytes at positions 1 to
    // 5. next is the position after its last byte, so next - 6 is the length.
    return QByteArray(reinterpret_cast<const char *>(frame.data() + 6), next - 6);
  }

  testsupport::FakeNetwork network;
  testsupport::ViewsRemovedAtEnd views;  // the link's own view, installed in SetUp
  core::Pole2048 frame{};
  quint16 next = 0;
  quint32 ip = 0;
};

}  // namespace

TEST_F(AddressHeaderTest, FreshProgramUsesTheClearedEntry) {
  // No station is connected, so the source byte is 0 and the IP filler is replaced by 0.
  EXPECT_EQ(Build(0, 0x12).toHex(), QByteArray("1200"));
  EXPECT_EQ(next, 8);
  EXPECT_EQ(ip, 0u);
  EXPECT_EQ(State().RequestTarget, 0x12);
}

TEST_F(AddressHeaderTest, NetworkAddressingWithAndWithoutSource) {
  Connect(1, 0x8001, 0x0233, 777, 0x7F000002);
  // Network addressing sends the low byte of the target, 0x0105 -> 05. The source is 0 until
  // kAdrDlePripoj is 1, then the low byte of the station's IA, 0x0233 -> 33.
  EXPECT_EQ(Build(0, 0x0105).toHex(), QByteArray("0500"));
  core::Settings.ParObec.kAdrDlePripoj = 1;
  EXPECT_EQ(Build(0, 0x0105).toHex(), QByteArray("0533"));
  // A settings file's extended addressing (2) goes out as network addressing.
  EXPECT_EQ(Build(2, 0x0105).toHex(), QByteArray("0533"));
  EXPECT_EQ(ip, 0u);

  // Large addressing: the connected station's NA is in the large range.
  State().ConnectedStations[1].NA = 0x0100;
  // Destination and source now take two bytes each, so the whole target 0x0105 and IA 0x0233 are
  // sent and next moves from 8 to 10.
  EXPECT_EQ(Build(0, 0x0105).toHex(), QByteArray("01050233"));
  EXPECT_EQ(next, 10);
  core::Settings.ParObec.kAdrDlePripoj = 0;
  EXPECT_EQ(Build(0, 0x0105).toHex(), QByteArray("01050000"));
}

TEST_F(AddressHeaderTest, SerialNumberPaths) {
  Connect(1, 0x8001, 1, 0x000101, 0x7F000002);
  Connect(2, 0x8001, 2, 0x020304, 0x7F000003);
  network.modifikovany = 5;
  network.serial[5] = 0x0A0B0C;

  // No configured path: active station, then the selected one.
  EXPECT_EQ(Build(1, 0).toHex(), QByteArray("21200101"
                                            "2a0b0c"));
  // The count byte 21 means two stations with the hop at 1, followed by two entries of three
  // bytes: 6 + 1 + 6 = 13.
  EXPECT_EQ(next, 13);
  // The target is kept in its wire form, with 001 above bits 20-16, so 0x0A becomes 0x2A.
  EXPECT_EQ(State().RequestTargetSn, (std::array<quint8, 3>{0x2A, 0x0B, 0x0C}));

  // A configured path that ends at the selected station is used as it is,
  // and in service-port mode goes to the connected station it starts with.
  ServicePortMode();
  core::Settings.UniCesta[0] = 0x020304;
  core::Settings.UniCesta[1] = 0x111111;
  core::Settings.UniCesta[2] = 0x0A0B0C;
  core::Settings.PocUniCesta = 3;
  EXPECT_EQ(Build(1, 0).toHex(), QByteArray("31220304"
                                            "311111"
                                            "2a0b0c"));
  EXPECT_EQ(ip, 0x7F000003u);
  // The same path typed in the form shown to the user (0x4A0B0C).
  core::Settings.UniCesta[0] = 0x420304;
  core::Settings.UniCesta[2] = 0x4A0B0C;
  // Bits above 20 do not count: 0x420304 and 0x020304 share the same low 21 bits. Both the match
  // with the selected station and the lookup of the first station's IP therefore still succeed.
  EXPECT_EQ(Build(1, 0).toHex(), QByteArray("31220304"
                                            "311111"
                                            "2a0b0c"));
  EXPECT_EQ(ip, 0x7F000003u);

  // Ending elsewhere: the two-station path again, to the active station's IP.
  network.serial[5] = 0x000999;
  // The configured path still ends at 0x4A0B0C, which no longer matches the selected 0x000999, so
  // it is ignored and the active station leads again.
  EXPECT_EQ(Build(1, 0).toHex(), QByteArray("21200101"
                                            "200999"));
  EXPECT_EQ(ip, 0x7F000002u);
}

TEST_F(AddressHeaderTest, SixteenStationsFitSeventeenAreRefused) {
  network.modifikovany = 0;
  for (int i = 0; i < 17; ++i) core::Settings.UniCesta[size_t(i)] = 0x100 + i;
  core::Settings.PocUniCesta = 16;
  // The last path entry has to equal the selected station's serial number, otherwise the
  // configured path would be passed over and its length never tested.
  network.serial[0] = 0x100 + 15;
  const QByteArray part = Build(1, 0);
  EXPECT_EQ(quint8(part[0]), 0x01);
  EXPECT_EQ(part.size(), 49);
  EXPECT_EQ(next, 7 + 48);

  core::Settings.PocUniCesta = 17;
  network.serial[0] = 0x100 + 16;
  Build(1, 0, false);
  // A refusal sets next to 0 rather than leaving the filler or a partial position in it.
  EXPECT_EQ(next, 0);
}

TEST(UdpServicePort, OnlyUdpBroadcastToTheServicePort) {
  // The rows below change one of the three conditions at a time, so each condition is shown to
  // matter by itself.
  EXPECT_TRUE(IsUdpServicePortMode(1, 0xFFFFFFFF, 30294));
  EXPECT_FALSE(IsUdpServicePortMode(0, 0xFFFFFFFF, 30294));
  EXPECT_FALSE(IsUdpServicePortMode(2, 0xFFFFFFFF, 30294));
  EXPECT_FALSE(IsUdpServicePortMode(1, 0x7F000001, 30294));
  EXPECT_FALSE(IsUdpServicePortMode(1, 0xFFFFFFFF, 30295));
}
