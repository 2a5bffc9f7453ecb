// Configuration read: reply decoding fed with bytes, and the whole read
// against the station simulator over UDP and a pseudo-terminal.
#include "params/configread.h"

#include "core/globprom.h"
#include "link/livelink.h"
#include "link/requestengine.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/bcstorage.h"
#include "params/configwrite.h"
#include "params/portprotocol.h"
#include "sampleconfig_test.h"
#include "support/chosenstation.h"
#include "support/simconfig.h"
#include "support/testutil.h"

using namespace params;
using namespace paramstest;
using testsupport::SimConfig;

namespace {

using testsupport::H;

// Overloaded for the two array types the image keeps its blocks in. Copies the first n bytes, so n
// must not exceed the size of the array.
QByteArray block(const TConfigBlockBytes &b, int n) {
  return QByteArray(reinterpret_cast<const char *>(b.data()), n);
}
QByteArray block(const std::array<quint8, PortConfigBlockSize> &b, int n) {
  return QByteArray(reinterpret_cast<const char *>(b.data()), n);
}

// 01 05, the stamp, then the sections.
QByteArray reply(const QByteArray &sections) { return H("0105abcd") + sections; }

// Byte i holds i + 1, so a position counted from 1 holds its own number (position 12 holds 0x0C)
// and a value read from the wrong place shows at once. The module type then replaces the pattern
// at its own position, so size must reach at least ModuleTypeIdByte.
QByteArray basicOf(quint8 moduleId, int size = 60) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = char(i + 1);
  b[ModuleTypeIdByte - 1] = char(moduleId);
  return b;
}

// The length is a single byte, so a body may have 255 bytes at most; H("eeee") under tag 0x70
// gives 70 02 ee ee. Block configuration records need a two-byte length and are built by record().
QByteArray section(quint8 tag, const QByteArray &body) {
  return QByteArray(1, char(tag)) + char(body.size()) + body;
}

class ConfigDecode : public SampleConfig {
 protected:
  // The decoder counts the reply from index 1, as the link's reply buffer does, so the bytes are
  // copied in behind one unused byte and the length passed leaves that byte out.
  TDecodeResult decode(const QByteArray &r, bool &relay) {
    std::vector<quint8> bytes(size_t(r.size()) + 1);
    std::copy(r.begin(), r.end(), bytes.begin() + 1);
    return DecodeConfigReply(bytes.data(), r.size(), relay, info);
  }
  // Shared by all decode() calls of one test: block data gathered by one reply are still there for
  // the next, so a test that needs a clean start must reset it.
  TInfoBC info;
};

TEST_F(ConfigDecode, SectionsFillTheImage) {
  // Values left from an earlier read. The reply below has no feature section and nothing for port
  // 5, so those lengths must drop to 0, while the extended length must become the 2 bytes sent.
  StationImage.ExtendedLength = 99;
  StationImage.FeatureLength = 7;
  StationImage.PortLength[5] = 12;
  StationImage.RouteTables[5].Delka = 3;
  // Besides whole sections the reply has the lone tags 20 and 30, which must be stepped over
  // without taking the next byte for a length: read as a length, 30 would swallow the sections
  // behind it. The 55 after the closing a0 must not spoil the result.
  const QByteArray r =
      reply(section(0x10, basicOf(24)) + section(0x70, H("eeee")) + section(0x21, H("0009aabb")) +
            section(0x22, H("09")) + H("20") + H("30") + section(0x31, H("0102")) +
            section(0x40, H("8001"
                            "10"
                            "8001"
                            "ff86")) +
            H("a0") + H("55"));
  bool relay = false;
  EXPECT_EQ(decode(r, relay), TDecodeResult::Complete);
  EXPECT_TRUE(relay);
  EXPECT_EQ(StationImage.ReadStamp, (std::array<quint8, 2>{0xAB, 0xCD}));
  EXPECT_EQ(StationImage.BasicLength, 60);
  EXPECT_EQ(block(BasicConfigBlock, 60), basicOf(24));
  EXPECT_TRUE(StationImage.EthPortsKnown);
  EXPECT_EQ(StationImage.ExtendedLength, 2);
  EXPECT_EQ(StationImage.FeatureLength, 0);
  // The section body has four bytes, 00 09 aa bb; the first two are the protocol id, so two remain
  // as the port's data.
  EXPECT_EQ(StationImage.PortLength[1], 2);
  EXPECT_TRUE(StationImage.PortPresent[1]);
  EXPECT_EQ(block(PortConfigBlocks[0], 2), H("aabb"));
  EXPECT_EQ(StationImage.PortLength[2], 0);
  EXPECT_FALSE(StationImage.PortPresent[2]);
  EXPECT_EQ(StationImage.PortLength[5], 0);
  EXPECT_EQ(StationImage.RouteTables[5].Delka, 0);
  // Port 2 sent the one byte 09, too short for a two-byte protocol id. That is reported and the
  // port counts as absent, but the decoding goes on and still ends as Complete.
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text, QStringLiteral("Invalid protocol length2."));
  EXPECT_TRUE(StationImage.RouteTables[1].Exist);
  EXPECT_EQ(StationImage.RouteTables[1].Delka, 2);
  EXPECT_EQ(StationImage.RouteTables[1].Data[2], 0x02);
  // Section 40 splits into the address 8001, the flags 10, the network address 8001 and the data
  // ff 86. Count covers the data alone, and Data is filled from index 1.
  const TRelayRec &t = StationImage.RelayTables[1];
  EXPECT_TRUE(t.Exist);
  EXPECT_EQ(t.Kind, 0);
  EXPECT_EQ(t.Flags, 0x10);
  EXPECT_EQ(t.NetAddr, 0x8001);
  EXPECT_EQ(t.Count, 2);
  EXPECT_EQ(t.Data[1], 0xFF);
  EXPECT_EQ(t.Data[2], 0x86);
  // The Ethernet port (4 of QX-300B) sent no block: no protocol.
  bool extended = false;
  // Checked first, so that the 0xFFFF below is known to be read for a port that does have a place
  // for its protocol.
  const int pos = GetPortProtocolPos(4, extended);
  ASSERT_GT(pos, 0);
  EXPECT_EQ(GetPortProtocolId(4), 0xFFFF);
}

// Tag 41 carries no leading address: 10 80 02 55 is flags, network address and one data byte. Tag
// 40 with nothing but its address gives an empty table that still takes 0x8001 from it.
TEST_F(ConfigDecode, RelayFormsAndMissingRelay) {
  bool relay = false;
  decode(reply(section(0x10, basicOf(24)) + section(0x41, H("10800255"))), relay);
  // A reference into the image, so the checks further down see what each later decode() left
  // there.
  const TRelayRec &t = StationImage.RelayTables[1];
  EXPECT_EQ(t.Kind, 1);
  EXPECT_EQ(t.Flags, 0x10);
  EXPECT_EQ(t.NetAddr, 0x8002);
  EXPECT_EQ(t.Count, 1);
  EXPECT_EQ(t.Data[1], 0x55);
  decode(reply(section(0x10, basicOf(24)) + section(0x40, H("8001"))), relay);
  EXPECT_EQ(t.Count, 0);
  EXPECT_EQ(t.NetAddr, 0x8001);

  StationImage.RelayTables[1].Count = 4;
  decode(reply(section(0x10, basicOf(12))), relay);  // a module without a relay table keeps it
  EXPECT_FALSE(relay);
  EXPECT_EQ(t.Count, 4);
  // Module type 24 has a relay table, so a reply without one means an empty table and the old
  // count of 4 is cleared.
  decode(reply(section(0x10, basicOf(24))), relay);
  EXPECT_EQ(t.Count, 0);
}

// Each reply claims more than it holds: 70 0a promises ten bytes and brings three, 10 ff promises
// 255 and brings one, and 90 00 ends inside its two-byte length.
TEST_F(ConfigDecode, SectionsPastTheReplyAreRefused) {
  bool relay = false;
  const QByteArray cut = reply(section(0x10, basicOf(24)) + H("700a010203"));
  EXPECT_EQ(decode(cut, relay), TDecodeResult::Bad);
  EXPECT_EQ(StationImage.ExtendedLength, 0);
  // The bytes that did arrive must not be stored either; a partial copy would leave 03 here.
  EXPECT_EQ(ExtendedConfigBlock[2], 0);
  EXPECT_EQ(decode(reply(H("10ff01")), relay), TDecodeResult::Bad);
  EXPECT_EQ(decode(reply(H("9000")), relay), TDecodeResult::Bad);
}

// One record of block 5/1/0: tag 90, a two-byte length, then structure, status, type, main and sub
// id, offset, byte count and data. The ten bytes ahead of the data count into the length, so a
// record without data has length 00 0a.
QByteArray record(quint8 status, quint16 offset, const QByteArray &data, quint8 structure = 1) {
  QByteArray r;
  r.append(char(structure)).append(char(status)).append(H("0005")).append(char(1)).append(char(0));
  r.append(char(offset >> 8)).append(char(offset)).append(char(data.size() >> 8)).append(char(data.size()));
  r.append(data);
  return QByteArray(1, char(0x90)) + char(r.size() >> 8) + char(r.size()) + r;
}

TEST_F(ConfigDecode, BlockConfigurationRecords) {
  setModule(24);
  const int file = fileOf("QX300B.PAR");
  const QByteArray framed = SimConfig::Frame(H("00000001"));
  // Pieces are collected in info, so each case starts with one empty block. IdxRam names the
  // parameter file from which the defaults of a bad block are made.
  const auto fresh = [&] {
    info = {};
    AddBcBlock(info);
    info.IdxRam[0] = file;
  };
  // In order: two pieces that join at offset 5; a second piece at 6 that leaves a gap; a refused
  // status; status 0B, which counts as done without any data; an unknown structure number, which
  // sets a state but has no text; and a last byte with one bit flipped, which fails the CRC.
  const struct {
    QByteArray sections;
    TStavInfoBc state;
    const char *text;
  } cases[] = {
      {record(0, 0, framed.left(5)) + record(0, 5, framed.mid(5)), bcInfoHotovo, ""},
      {record(0, 0, framed.left(5)) + record(0, 6, framed.mid(6)), bcInfoChybaIdx,
       "Unexpected parameter position in configuration block in received message."},
      {record(2, 0, {}), bcChybaStatus, "Unknown type of block configuration."},
      {record(0x0B, 0, {}), bcInfoHotovo, ""},
      {record(0, 0, framed, 2), bcNeznamaStruktura, ""},
      {record(0, 0, framed.left(framed.size() - 1) + char(framed.back() ^ 1)), bctInfoChybaCRC,
       "Block configuration: CRC error."},
  };
  for (const auto &c : cases) {
    fresh();
    bool relay = false;
    decode(reply(section(0x10, basicOf(24)) + c.sections), relay);
    EXPECT_EQ(info.Vysledek, c.state) << c.sections.toHex().constData();
    EXPECT_EQ(BcReadResultText(info), QString::fromLatin1(c.text));
    if (c.state == bcInfoHotovo) {
      EXPECT_EQ(info.PocetHotovychBc, 1);
    }
  }
  // A good block is kept framed as sent; a bad one gets its defaults.
  fresh();
  bool relay = false;
  decode(reply(record(0, 0, framed)), relay);
  EXPECT_TRUE(info.DataBC[0].Framed());
  EXPECT_EQ(info.DataBC[0].Bytes(), framed);
  fresh();
  decode(reply(record(0, 0, framed.left(framed.size() - 1) + char(framed.back() ^ 1))), relay);
  // The expected defaults are built by hand with the ids record() sends, 5/1/0, from the same
  // parameter file, and framed, because a replaced block is kept framed too.
  TStanConfData defaults;
  defaults.SetBcType(5);
  defaults.SetBcMainId(1);
  defaults.SetBcSubsId(0);
  ASSERT_TRUE(defaults.PreassignPar(file, true));
  ASSERT_TRUE(defaults.AddFrame());
  EXPECT_EQ(info.DataBC[0].Bytes(), defaults.Bytes());
  EXPECT_TRUE(CheckBcCrc(info.DataBC[0]));
  // Data said to run past the reply are not read.
  fresh();
  // Three bytes are cut from the end while the lengths inside the record still tell the full size.
  QByteArray cut = record(0, 0, framed);
  cut.chop(3);
  EXPECT_EQ(decode(reply(cut), relay), TDecodeResult::Bad);
  EXPECT_EQ(info.DataBC[0].Count(), 0);
}

// The first request names ports 1 to 3 and their routes, the second takes ports 4 up to the count
// given. For five ports that is 01 05, two port items of three bytes and two route tags, ten bytes
// in all. Both builders write from index 1.
TEST(ConfigRequests, FirstAndSecondRequest) {
  core::Pole2048 r{};
  EXPECT_EQ(BuildFirstReadRequest(r, 0x8001), 20);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.data() + 1), 20).toHex(),
            "0105107080"
            "21ffff22ffff23ffff"
            "408001"
            "313233");
  r = {};
  EXPECT_EQ(BuildSecondReadRequest(r, 5), 10);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.data() + 1), 10).toHex(), "010524ffff25ffff3435");
  // An empty block has no CRC to match, so it must not pass as good.
  EXPECT_TRUE(CheckBcCrc(TStanConfData()) == false);
}

// --- against the simulator

class ConfigRead : public SampleConfig, public ::testing::WithParamInterface<testsupport::SimTransport> {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    // A five-port type: QX-300B's descriptions, five serial ports.
    TModuleEntry e = ModuleTable[size_t(FindModuleEntry(24) - 1)];
    e.idmod.PoleId = {60};
    e.idmod.PocetModulu = 1;
    e.com = 5;
    e.eth = 0;
    ASSERT_TRUE(AddModuleEntry(e));
    network::Net().ActiveNa = 0;
    link = std::make_unique<testsupport::LiveLink>();
    core::Settings.Adresare.KONFIG = dir_.path();  // the live link starts from fresh settings
    ASSERT_TRUE(GetParam() == testsupport::SimTransport::Udp ? link->startUdp() : link->startPty());
    ASSERT_TRUE(testsupport::ChooseOnlyStation(net, link->sim.config.IA, qint32(link->sim.config.SN)));
    dialogs_.messages.clear();  // only what the read says counts
  }
  void TearDown() override {
    // The simulator's handlers hold references to cfg, and cfg, declared after link, would be
    // destroyed before it. Dropping the link first ends the handlers while cfg still exists.
    link.reset();
    network::Net().ActiveNa = 0;
    SampleConfig::TearDown();
  }

  // A station of module type 60 with every section and two blocks.
  void fiveLinePortStation() {
    cfg.basic = basicOf(60, 200);
    for (int n = 1; n <= 5; ++n) {
      // Ports lie nine bytes apart from position 99, high byte first: port 1 has its protocol at
      // indexes 98 and 99, port 5 at 134 and 135.
      cfg.basic[99 + 9 * (n - 1) - 1] = 0;
      cfg.basic[99 + 9 * (n - 1)] = 9;  // Transparent
      // The data of each port end in its own number, and so do its routes, so tables stored under
      // the wrong port fail the comparison.
      cfg.ports[n] = {9, H("0014") + char(0x0D) + char(n)};
      cfg.routes[n] = H("01ff90") + char(n);
    }
    cfg.extended = H("0102030405");
    cfg.feature = QByteArray(32, '\x11');
    cfg.relays[0x8001] = {0x10, 0x8001, H("ff86ff80")};
    QByteArray data(2492, '\0');
    // The pattern repeats only after 256 bytes and the pieces start 1000 apart, so a piece put at
    // the wrong offset cannot match by chance.
    for (int i = 0; i < data.size(); ++i) data[i] = char(i * 13 + 1);
    cfg.blocks << SimConfig::Block{5, 1, 0, SimConfig::Frame(data)};
    // Framed, the block has 2500 bytes, so it takes three pieces: 1000, 1000 and 500.
    cfg.maxChunk = 1000;
    cfg.attach(link->sim);
  }

  // Only class 1, code 5 counts, in order of arrival; identification and other link traffic is
  // left out.
  QList<QByteArray> requests() const {
    QList<QByteArray> out;
    for (const auto &r : link->sim.requests)
      if (r.cls() == 1 && r.code() == 5) out << r.frame.data;
    return out;
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  std::unique_ptr<testsupport::LiveLink> link;
  SimConfig cfg;
};

TEST_P(ConfigRead, FivePortStationWholeConfiguration) {
  fiveLinePortStation();
  ASSERT_TRUE(ReadConfigFromStation(0, true, nullptr));
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();

  const QList<QByteArray> sent = requests();
  // Two configuration requests, the second also asking for the first block piece, then the pieces
  // at 1000 and 2000, then the second block.
  ASSERT_EQ(sent.size(), 5);
  EXPECT_EQ(sent[0].toHex(),
            "0105107080"
            "21ffff22ffff23ffff"
            "408001"
            "313233");
  EXPECT_EQ(sent[1].left(10).toHex(), "010524ffff25ffff3435");
  EXPECT_EQ(sent[1].size(), 10 + 25);  // and the read item of the first block
  ASSERT_EQ(cfg.itemsAsked.size(), 4);
  EXPECT_EQ(cfg.itemsAsked[0].offset, 0);
  EXPECT_EQ(cfg.itemsAsked[1].offset, 1000);
  EXPECT_EQ(cfg.itemsAsked[2].offset, 2000);
  EXPECT_EQ(cfg.itemsAsked[3].type, 7);  // the routes block: the station has none

  // The image holds what the station holds.
  EXPECT_EQ(StationImage.ReadStamp, (std::array<quint8, 2>{0x5A, 0xA5}));
  EXPECT_EQ(StationImage.BasicLength, 200);
  EXPECT_EQ(block(BasicConfigBlock, 200), cfg.basic);
  EXPECT_EQ(block(ExtendedConfigBlock, StationImage.ExtendedLength), cfg.extended);
  EXPECT_EQ(block(FeatureBlock, StationImage.FeatureLength), cfg.feature);
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(StationImage.PortPresent[n]);
    EXPECT_EQ(block(PortConfigBlocks[size_t(n - 1)], StationImage.PortLength[n]), cfg.ports[n].second);
    const TDataST1 &t = StationImage.RouteTables[n];
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(t.Data.data() + 1), t.Delka), cfg.routes[n]);
  }
  const TRelayRec &relay = StationImage.RelayTables[1];
  EXPECT_EQ(relay.NetAddr, 0x8001);
  EXPECT_EQ(relay.Flags, 0x10);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(relay.Data.data() + 1), relay.Count), H("ff86ff80"));

  // The 2,500-byte block arrived in pieces and is kept with a good CRC.
  ASSERT_EQ(BcInfo.DataBC.size(), 2u);
  EXPECT_EQ(BcInfo.Vysledek, bcInfoHotovo);
  EXPECT_EQ(BcInfo.DataBC[0].Bytes(), cfg.blocks[0].framed);
  EXPECT_TRUE(BcInfo.DataBC[0].Framed());
  EXPECT_TRUE(CheckBcCrc(BcInfo.DataBC[0]));
  EXPECT_EQ(BcInfo.DataBC[1].Count(), 0);  // empty
  EXPECT_EQ(BcInfo.CelkemBCKonfiguraci, 2);

  // The caller finds both replies under one header: the second reply's
  // sections, then those of the first.
  const qlink::TLinkState &st = qlink::State();
  // Indexes 1 to 4 hold 01 05 and the stamp, so 5 is the first section tag; 24 is port 4, which
  // only the second request asked for.
  EXPECT_EQ(st.ReplyBuffer[5], 0x24);
  const QByteArray all(reinterpret_cast<const char *>(st.ReplyBuffer.data() + 1), st.ReplyLength);
  // C8 is 200, the length of the basic block from the first reply.
  EXPECT_TRUE(all.contains(QByteArray("\x10\xC8", 2) + cfg.basic));
}

// Read, then written back unchanged: the block the station answered it does
// not have (the routes, 0x0B) is not written, neither by this write nor by
// the next; sent empty it would be made on the station.
TEST_P(ConfigRead, ABlockTheStationDoesNotHaveIsNotWrittenBack) {
  fiveLinePortStation();
  ASSERT_TRUE(ReadConfigFromStation(0, true, nullptr));
  ASSERT_EQ(BcInfo.DataBC.size(), 2u);
  ReadModuleId = BasicConfigBlock[ModuleTypeIdByte - 1];  // as the editor keeps it after its read
  cfg.attachWrites(link->sim);
  // The second round shows that the first write did not alter what is remembered about the missing
  // block.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    link->sim.requests.clear();
    quint16 result = 0;
    EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), WriteOk);
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
    // The blocks written, as the station's echo of each chunk names them.
    QList<int> types;
    QByteArray last;
    for (const auto &r : link->sim.requests) {
      if (r.cls() != 1 || r.code() != 6) continue;
      last = r.frame.data;
      // The simulator's answer is worked out again from the recorded request. After three header
      // bytes come 13-byte results, each with the block type in its bytes 5 and 6, so three chunks
      // of block 5 give 5, 5, 5.
      const QByteArray echo = cfg.writeAnswer(r.frame.data);
      for (int p = 3; p + 13 <= echo.size(); p += 13)
        types << (quint8(echo[p + 5]) << 8 | quint8(echo[p + 6]));
    }
    EXPECT_EQ(types, (QList<int>{5, 5, 5}));
    EXPECT_EQ(last.right(6).toHex(), "a00003010101");  // the last block's end
  }
}

// A CRC error does not fail the read: it returns true, tells the user once and leaves usable
// defaults in place of the damaged block.
TEST_P(ConfigRead, CrcErrorGivesDefaultsAndItsMessage) {
  fiveLinePortStation();
  QByteArray &framed = cfg.blocks[0].framed;
  framed[framed.size() - 1] = char(framed.back() ^ 0x40);
  EXPECT_TRUE(ReadConfigFromStation(0, true, nullptr));
  ASSERT_EQ(dialogs_.messages.size(), 1) << dialogs_.messages.value(0).text.toStdString();
  EXPECT_EQ(dialogs_.messages[0].text, QStringLiteral("Block configuration: CRC error."));
  EXPECT_EQ(BcInfo.Vysledek, bctInfoChybaCRC);
  TStanConfData defaults;
  defaults.SetBcType(5);
  defaults.SetBcMainId(1);
  defaults.SetBcSubsId(0);
  ASSERT_TRUE(defaults.PreassignPar(fileOf("QX300B.PAR"), true));
  ASSERT_TRUE(defaults.AddFrame());
  EXPECT_EQ(BcInfo.DataBC[0].Bytes(), defaults.Bytes());
}

TEST_P(ConfigRead, SmallStationAndRefusals) {
  // QX-100: two ports, no block configurations: one request.
  cfg.basic = basicOf(1, 120);
  cfg.ports[1] = {9, H("00140d")};
  cfg.attach(link->sim);
  ASSERT_TRUE(ReadConfigFromStation(0, true, nullptr));
  EXPECT_EQ(requests().size(), 1);
  EXPECT_TRUE(BcInfo.DataBC.empty());
  EXPECT_EQ(StationImage.PortLength[1], 3);
  // The address table of the basic block is decoded with the module's format
  // (two-byte NA, one-byte IA, route byte from position 12).
  EXPECT_EQ(StationImage.AddrCount, 9);
  // Position p holds p, so positions 12 and 13 give 0x0C0D, 14 the IA, 15 the route, and the next
  // entry starts at 16 with 0x1011.
  EXPECT_EQ(StationImage.AddrNa[1], 0x0C0D);
  EXPECT_EQ(StationImage.AddrIa[1], 0x0E);
  EXPECT_EQ(StationImage.AddrRoute[1], 0x0F);
  EXPECT_EQ(StationImage.AddrNa[2], 0x1011);

  // The station now refuses the same request, and its code 8 must reach the user as text.
  cfg.refuseWith = 8;
  EXPECT_FALSE(ReadConfigFromStation(0, true, nullptr));
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.back().text, QStringLiteral("Invalid password."));
}

// Both configuration requests are answered; of the block pieces, those
// numbered in Lost are not (from 1), the others are.
void answerPiecesExcept(testsupport::StationSim &sim, SimConfig &cfg, int &asked, QList<int> lost) {
  // The list is captured by value because the handler outlives this call; cfg and asked are
  // references and must live as long as requests may come.
  sim.setHandler(1, 5, [&cfg, &asked, lost](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    if (++asked == 2) {
      // The pieces' time-out is the event; this request's wait was fixed as it was sent.
      core::Settings.ParObec.TimeOutPrijem = QStringLiteral("300");
      core::Settings.ParObec.TimeOutInst = QStringLiteral("300");
    }
    // The third request is piece 1, as the first two ask for the configuration. With -1 in the
    // list no piece is answered at all.
    if (asked > 2 && (lost.contains(asked - 2) || lost.contains(-1))) return std::nullopt;
    return cfg.answer(r.frame.data);
  });
}

// With the second argument false nobody is there to stop the read, so it gives up after
// MaxBcReadFailures unanswered pieces and shows no message.
TEST_P(ConfigRead, SilentStationIsNotAskedForEverUnattended) {
  fiveLinePortStation();
  int asked = 0;
  answerPiecesExcept(link->sim, cfg, asked, {-1});
  EXPECT_FALSE(ReadConfigFromStation(0, false, nullptr));
  EXPECT_EQ(asked, 2 + MaxBcReadFailures);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// A radio link loses frames: a read the user watches tells each loss and
// asks for the same piece again, as often as it takes.
TEST_P(ConfigRead, WatchedReadOutlastsLostBlockPieces) {
  fiveLinePortStation();
  int asked = 0;
  // Piece 1, at offset 1000, is answered. Numbers 2 to 5 are then the same piece at 2000 asked for
  // four times in vain, which gives the four messages below.
  answerPiecesExcept(link->sim, cfg, asked, {2, 3, 4, 5});
  ASSERT_TRUE(ReadConfigFromStation(0, true, nullptr));
  EXPECT_EQ(dialogs_.messages.size(), 4);
  for (const auto &m : dialogs_.messages) EXPECT_EQ(m.text, QStringLiteral("Comm. error."));
  EXPECT_EQ(BcInfo.Vysledek, bcInfoHotovo);
  ASSERT_FALSE(BcInfo.DataBC.empty());
  EXPECT_EQ(BcInfo.DataBC[0].Bytes(), cfg.blocks[0].framed);
}

TEST_P(ConfigRead, ExtendedConfigurationsGoToTheirDatabase) {
  // Port 1 runs a protocol with an extended configuration.
  cfg.basic = basicOf(1, 120);
  // The protocol id of port 1 at indexes 98 and 99 becomes 61, the one id for which the view below
  // claims an extended configuration.
  cfg.basic[98] = 0;
  cfg.basic[99] = 61;
  cfg.ports[1] = {61, H("00140d")};
  cfg.attach(link->sim);
  // Stands in for the editor and deliberately spoils the image and the reply buffer, so the test
  // can see that the read restores both around these calls.
  struct View : ExtConfigView {
    bool HasExtConfig(quint16 id) const override { return id == 61; }
    bool WriteModulePortsToDbxml(network::TDBXML &, bool fromImage, bool copyExtConf) override {
      fromImageSeen = fromImage;
      copySeen = copyExtConf;
      BasicConfigBlock.fill(0);  // what it changes is put back
      StationImage.PortLength[1] = 0;
      return writes;
    }
    bool ReadAllExtConfigs(network::TDBXML &) override {
      ++reads;
      qlink::State().ReplyBuffer[5] = 0xEE;
      return readResult;
    }
    bool fromImageSeen = false, copySeen = true, writes = true, readResult = true;
    int reads = 0;
  } view;
  SetExtConfigView(&view);
  network::TDBXML db;
  EXPECT_TRUE(ReadConfigFromStation(0, true, &db));
  EXPECT_TRUE(view.fromImageSeen);
  EXPECT_FALSE(view.copySeen);  // the ports' blocks stay empty until the station sends them
  EXPECT_EQ(view.reads, 1);
  EXPECT_EQ(block(BasicConfigBlock, 120), cfg.basic);
  EXPECT_EQ(StationImage.PortLength[1], 3);
  EXPECT_EQ(qlink::State().ReplyBuffer[5], 0x10);  // the configuration reply stays for the caller

  // Either step failing fails the whole read. With writes false the second step is not reached, so
  // reads stays at 2.
  view.readResult = false;
  EXPECT_FALSE(ReadConfigFromStation(0, true, &db));
  view.writes = false;
  EXPECT_FALSE(ReadConfigFromStation(0, true, &db));
  EXPECT_EQ(view.reads, 2);  // not read when the database could not be prepared
  // Without a database the extended configurations are left out, so the view's failing write no
  // longer matters.
  EXPECT_TRUE(ReadConfigFromStation(0, true, nullptr));
  // The view is a local object known by pointer, so it must be withdrawn before the test returns.
  SetExtConfigView(nullptr);
}

// The station does reply here, only without any block data. That counts as a failure each time,
// and unlike lost replies it ends even a watched read at MaxBcReadFailures.
TEST_P(ConfigRead, StationThatAnswersWithoutBlockDataIsNotAskedForEver) {
  fiveLinePortStation();
  int asked = 0;
  link->sim.setHandler(1, 5, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    // Block pieces are answered with the stamp only.
    if (++asked > 2) return cfg.stamp.isEmpty() ? QByteArray() : QByteArray("\x01\x05", 2) + cfg.stamp;
    return cfg.answer(r.frame.data);
  });
  EXPECT_FALSE(ReadConfigFromStation(0, true, nullptr));
  EXPECT_EQ(asked, 2 + MaxBcReadFailures);
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.back().text, QStringLiteral("Comm. error."));
}

// Runs every ConfigRead test once per transport; the lambda supplies the name suffix, so a failure
// tells whether it came over Udp or Pty.
INSTANTIATE_TEST_SUITE_P(Transports, ConfigRead,
                         ::testing::Values(testsupport::SimTransport::Udp, testsupport::SimTransport::Pty),
                         [](const auto &info) {
                           return info.param == testsupport::SimTransport::Udp ? std::string("Udp")
                                                                               : std::string("Pty");
                         });

}  // namespace
