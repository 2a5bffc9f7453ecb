// Configuration write against the station simulator: the request bytes,
// the station's verdicts, block configurations over several requests and
// the database record written afterwards.
#include "params/configwrite.h"

#include <QFile>
#include <QTimer>

#include "core/globprom.h"
#include "link/connection.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "link/requestengine.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/bcstorage.h"
#include "params/configread.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/modulecheck.h"
#include "params/paramwindowfill.h"
#include "params/samplestation_test.h"
#include "sampleconfig_test.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/simconfig.h"
#include "support/testutil.h"

using namespace params;
using namespace paramstest;

namespace {

using testsupport::H;

// Module 70: two serial ports; write positions differ from read positions.
const char *WriteModulePar = R"(
PARAMETR MODUL;
  TEXT_E=Module type; POZICE=48; ULOZENI=1; FORMAT=DEC;
END
PARAMETR KMITOCET;
  TEXT_E=Radio frequency; POZICE=52; DELKA=3; ULOZENI=2; FORMAT=HEX;
END
PARAMETR SOFTFUNKCECOM1;
  TEXT_E=Port 1 protocol; POZICE=99; DELKA=2; ULOZENI=5; FORMAT=HEX;
END
PARAMETR BITRATECOM1;
  TEXT_E=Port 1 rate; POZICE=101; DELKA=2; ULOZENI=7; FORMAT=HEX;
END
PARAMETR SOFTFUNKCECOM3;
  TEXT_E=Port 3 protocol; POZICE=117; DELKA=2; ULOZENI=9; FORMAT=HEX;
END
PARAMETR EXTPAR;
  TEXT_E=Extended value; ZDROJ=N; POZICE=1; DELKA=2; ULOZENI=1; FORMAT=HEX;
END
)";

class ConfigWrite : public SampleConfig {
 public:
  void SetUp() override {
    SampleConfig::SetUp();
    QFile f(dir_.filePath(QStringLiteral("QXW.PAR")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WriteModulePar);
    f.close();
    TModuleEntry e = ModuleTable[size_t(FindModuleEntry(24) - 1)];
    e.RfFile = QStringLiteral("QXW");
    e.idmod.PoleId = {70};
    e.idmod.PocetModulu = 1;
    e.com = 2;
    e.eth = 0;
    ASSERT_TRUE(AddModuleEntry(e));
    link = std::make_unique<testsupport::LiveLink>();
    core::Settings.Adresare.KONFIG = dir_.path();
    ASSERT_TRUE(link->startUdp());
    ASSERT_TRUE(testsupport::ChooseOnlyStation(net, link->sim.config.IA, qint32(link->sim.config.SN)));
    DbStoreState() = {};
    dialogs_.messages.clear();
  }
  void TearDown() override {
    link.reset();
    paramstest::ClearFillRecords();
    SampleConfig::TearDown();
  }

  // An edited two-port station of module 70.
  static void station() {
    ReadModuleId = 70;
    setModule(70);
    for (int i = 52; i <= 54; ++i) BasicConfigBlock[size_t(i - 1)] = quint8(i);
    BasicConfigBlock[99] = 0x45;   // port 1 protocol 0x0045 at 99
    BasicConfigBlock[108] = 0x09;  // port 2 protocol 0x0009 at 108
    BasicConfigBlock[100] = 0x12;  // port 1 rate
    BasicConfigBlock[101] = 0x34;
    ExtendedConfigBlock[0] = 0xE1;
    ExtendedConfigBlock[1] = 0xE2;
    StationImage.ReadStamp = {0x5A, 0xA5};
    StationImage.BasicLength = 200;
    StationImage.ExtendedLength = 2;
    StationImage.PortPresent[1] = StationImage.PortPresent[2] = true;
    StationImage.PortLength[1] = 3;
    StationImage.PortLength[2] = 2;
    PortConfigBlocks[0][0] = 0xAA, PortConfigBlocks[0][1] = 0xBB, PortConfigBlocks[0][2] = 0xCC;
    PortConfigBlocks[1][0] = 0x11, PortConfigBlocks[1][1] = 0x22;
    TRelayRec &relay = StationImage.RelayTables[1];
    relay.NetAddr = 0x8001;
    relay.Count = 2;  // too short: goes as the default automatic table
    relay.Data[1] = 1, relay.Data[2] = 2;
    StationImage.RouteTables[1].Delka = 2;
    StationImage.FeatureLength = 32;
    for (int i = 0; i < 32; ++i) FeatureBlock[size_t(i)] = quint8(0xF0 + i);
  }

  static void addBlock(int size) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) data[i] = char(i * 7);
    AddBcBlock(BcInfo);
    TStanConfData &d = BcInfo.DataBC.back();
    d.SetBcType(5);
    d.SetBcMainId(1);
    d.SetBcSubsId(0);
    d.AssignFromMem(data.constData(), quint32(data.size()));
  }

  QList<QByteArray> writes() const {
    QList<QByteArray> out;
    for (const auto &r : link->sim.requests)
      if (r.cls() == 1 && r.code() == 6) out << r.frame.data;
    return out;
  }
  // Status 0 with a result item for block 5/1/0 of the given status.
  // Status 0, and a result item (90 len 01 status type main sub) for
  // block 5/1/0 when BlockStatus is given.
  void answerWithBlockResult(std::optional<quint8> blockStatus) {
    link->sim.setHandler(1, 6, [blockStatus](const testsupport::SimRequest &) -> std::optional<QByteArray> {
      QByteArray r = H("010600");
      if (blockStatus) r += H("90000601") + char(*blockStatus) + H("00050100");
      return r;
    });
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  std::unique_ptr<testsupport::LiveLink> link;
};

TEST_F(ConfigWrite, FirstRequestIsByteExact) {
  station();
  link->sim.setStatusReplies(1, 6, {0});
  quint16 result = 1;
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), WriteOk);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
  const QList<QByteArray> sent = writes();
  ASSERT_EQ(sent.size(), 1);
  const QByteArray expected = H("01065aa5")
                              // basic: module, frequency, port 1 protocol, its rate forced, port 3 absent
                              + H("100a") + H("46343536") + H("0045") + H("03c0") +
                              H("0009")
                              // serial ports with their protocol ids
                              + H("210500 45aabbcc") +
                              H("22040009 1122")
                              // relay table: the default, marked automatic
                              + H("4009 8001 10 8001 ff86ff80")
                              // routing table of port 1: the default
                              + H("3104 01ff9001")
                              // half the feature block
                              + H("8010") +
                              H("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff")
                              // extended
                              + H("7002e1e2");
  EXPECT_EQ(sent[0].toHex().toStdString(), expected.toHex().toStdString());
  EXPECT_EQ(LastWrittenBasicBlock, BasicConfigBlock);
}

TEST_F(ConfigWrite, BlockConfigurationsGoOverSeveralRequests) {
  station();
  addBlock(2492);
  answerWithBlockResult(0);
  quint16 result = 0;
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), WriteOk);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
  const QList<QByteArray> sent = writes();
  ASSERT_EQ(sent.size(), 3);
  // Each request: header, one chunk (90 LL LL 01 00 type main sub offset
  // count data), the end marker and the last flag.
  QByteArray joined;
  for (int i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const QByteArray &r = sent[i];
    EXPECT_EQ(r.left(4).toHex(), "01065aa5");
    EXPECT_EQ(r.right(6).toHex(), i == 2 ? "a00003010101" : "a00003010100");
    const int p = r.lastIndexOf(H("010000050100"));
    ASSERT_GT(p, 0);
    const int offset = quint8(r[p + 6]) << 8 | quint8(r[p + 7]);
    const int count = quint8(r[p + 8]) << 8 | quint8(r[p + 9]);
    EXPECT_EQ(offset, joined.size());
    EXPECT_EQ(p + 10 + count, r.size() - 6);
    joined += r.mid(p + 10, count);
  }
  ASSERT_EQ(joined.size(), 2500);
  for (int i = 0; i < 2492; ++i) ASSERT_EQ(quint8(joined[4 + i]), quint8(i * 7)) << i;
}

// Two blocks, the first over three requests: each reply holds the results
// of the chunks its request carried, so the first two name only the first
// block. The write goes through and every block is sent whole.
TEST_F(ConfigWrite, EachReplyIsJudgedByTheBlocksItsRequestCarried) {
  station();
  addBlock(2492);
  addBlock(3);
  BcInfo.DataBC.back().SetBcType(6);
  testsupport::SimConfig cfg;
  cfg.attachWrites(link->sim);
  quint16 result = 0;
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), WriteOk);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
  QList<int> types;
  for (const QByteArray &r : writes()) {
    const QByteArray echo = cfg.writeAnswer(r);
    for (int p = 3; p + 13 <= echo.size(); p += 13) types << (quint8(echo[p + 5]) << 8 | quint8(echo[p + 6]));
  }
  EXPECT_EQ(types, (QList<int>{5, 5, 5, 6}));
}

// What the write answers for each verdict of the station.
TEST_F(ConfigWrite, VerdictsOfTheStation) {
  struct Case {
    const char *name;
    std::function<void(ConfigWrite &)> answer;
    bool withBlock;
    int returned;
    quint16 result;
    const char *message;  // part of the one message shown; empty for none
  } cases[] = {
      {"accepted", [](ConfigWrite &t) { t.link->sim.setStatusReplies(1, 6, {0}); }, false, WriteOk, 0, ""},
      {"refused", [](ConfigWrite &t) { t.link->sim.setStatusReplies(1, 6, {0x0A}); }, false, 0x0A, 0x0A, ""},
      // Codes 1 to 4 would read as the write's own verdicts (a refused module
      // type, a port's extended configuration not sent).
      {"refused with code 2", [](ConfigWrite &t) { t.link->sim.setStatusReplies(1, 6, {0x02}); }, false,
       WriteFailed, 0x02, "02"},
      {"refused with code 3", [](ConfigWrite &t) { t.link->sim.setStatusReplies(1, 6, {0x03}); }, false,
       WriteFailed, 0x03, "03"},
      {"silent",
       [](ConfigWrite &t) {
         t.link->sim.setHandler(1, 6,
                                [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
         // the time-out is the event now
         core::Settings.ParObec.TimeOutPrijem = QStringLiteral("2000");
         core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");
       },
       false, 0xFF, 0xFF, "Comm. error."},
      {"block result missing", [](ConfigWrite &t) { t.answerWithBlockResult(std::nullopt); }, true,
       WriteFailed, 0, "Block configuration save error."},
      {"block refused", [](ConfigWrite &t) { t.answerWithBlockResult(2); }, true, WriteFailed, 0,
       "(0005 Port 0)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ResetImageState();
    station();
    if (c.withBlock) addBlock(100);
    link->sim.requests.clear();
    link->sim.clearAnswers();
    dialogs_.messages.clear();
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    c.answer(*this);
    quint16 result = 0;
    EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), c.returned);
    EXPECT_EQ(result, c.result);
    if (c.returned == WriteOk) {
      EXPECT_TRUE(dialogs_.messages.isEmpty());
    } else {
      ASSERT_EQ(dialogs_.messages.size(), 1);
      EXPECT_TRUE(dialogs_.messages[0].text.contains(QString::fromUtf8(c.message)))
          << dialogs_.messages[0].text.toStdString();
    }
  }
}

// Two block configurations in one write: a station acknowledges the write
// with a result for each block and the write is done; an acknowledgement
// that holds the status alone says nothing of the blocks, so the write is
// not taken as saved.
TEST_F(ConfigWrite, EveryBlockWrittenNeedsItsResultInTheAcknowledgement) {
  testsupport::SimConfig acknowledging;
  struct Case {
    const char *name;
    bool results;
    int returned;
    const char *message;  // the one message shown; empty for none
  } cases[] = {
      {"a result for each block", true, WriteOk, ""},
      {"the status alone", false, WriteFailed, "Block configuration save error."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ResetImageState();
    station();
    addBlock(100);
    addBlock(60);
    BcInfo.DataBC.back().SetBcType(7);
    link->sim.requests.clear();
    link->sim.clearAnswers();
    dialogs_.messages.clear();
    if (c.results)
      acknowledging.attachWrites(link->sim);
    else
      link->sim.setStatusReplies(1, 6, {0});
    quint16 result = 0;
    EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), c.returned);
    EXPECT_EQ(result, 0);
    const QList<QByteArray> sent = writes();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(H("010000050100")) && sent[0].contains(H("010000070100")));
    QStringList shown;
    for (const auto &m : dialogs_.messages) shown << m.text;
    EXPECT_EQ(shown, *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
  }
}

TEST_F(ConfigWrite, SectionTooLongIsRefusedAndNothingSent) {
  station();
  StationImage.PortLength[1] = 254;  // 256 with the protocol id
  link->sim.setStatusReplies(1, 6, {0});
  quint16 result = 0;
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), WriteFailed);
  EXPECT_TRUE(writes().isEmpty());
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(dialogs_.messages[0].text.contains(u"too long"_qs));
}

TEST_F(ConfigWrite, ModuleOfAnotherTypeIsRefusedWithoutConversion) {
  station();
  ReadModuleId = 24;
  link->sim.setStatusReplies(1, 6, {0});
  quint16 result = 0;
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), WriteModuleChangeNotAllowed);
  EXPECT_EQ(result, 0xFE);
  EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ConfigWrite, SavedRecordLoadsBackAsTheImage) {
  station();
  link->sim.setStatusReplies(1, 6, {0});
  network::TDBXML &db = network::Dbf1;
  db.Clear();
  db.SetTableName(dir_.filePath(QStringLiteral("net.xml")));
  db.ZipFileEn(false);
  db.SetActive(true);
  db.Add();
  db.SetPol("VF", "MODUL", "70");
  db.SetPol("P1", "EXTCONF", "kept");
  quint16 result = 0;
  ASSERT_EQ(WriteConfigToStation(1, false, true, result, false, nullptr), WriteOk)
      << dialogs_.messages.value(0).text.toStdString();
  EXPECT_TRUE(QFile::exists(db.TableName()));
  const TConfigBlockBytes basic = BasicConfigBlock, extended = ExtendedConfigBlock;

  db.First();
  EXPECT_EQ(db.GetPol("P1", "EXTCONF"), u"kept"_qs);
  ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
  for (int p : {48, 52, 53, 54, 99, 100, 101, 102})
    EXPECT_EQ(BasicConfigBlock[size_t(p - 1)], basic[size_t(p - 1)]) << p;
  EXPECT_EQ(ExtendedConfigBlock[0], extended[0]);
  EXPECT_EQ(ExtendedConfigBlock[1], extended[1]);
  db.Clear();
}

// The factory page: the clock put into the basic block, the factory bytes
// at their storage offsets, and the basic block stored in the matched record.
TEST_F(ConfigWrite, FactoryPageWrite) {
  station();
  TFillRecords &f = FillRecords();
  f.ClockParamPos = 150;
  f.FactoryParamList = {{52, 3, 2}, {150, 7, 5}};
  StationImage.StationClock = {26, 12, 31, 0, 23, 59, 58};
  link->sim.setStatusReplies(1, 6, {0});
  EXPECT_TRUE(WriteFactoryWindow());
  const QList<QByteArray> sent = writes();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].toHex().toStdString(),
            (H("01065aa5") + H("100a") + H("46343536") + H("0045") + H("1234") + H("0000") + H("600b") +
             H("00343536261231ff235958") + H("7002e1e2"))
                .toHex()
                .toStdString());
  EXPECT_TRUE(dialogs_.messages.isEmpty());  // the basic bytes go as they are: no fix-ups here
  EXPECT_EQ(LastWrittenBasicBlock, BasicConfigBlock);

  f.FactoryParamList = {{52, 3, 0}};
  dialogs_.messages.clear();
  link->sim.requests.clear();
  EXPECT_TRUE(WriteFactoryWindow());
  EXPECT_TRUE(writes().value(0).contains(H("6000")));  // an empty factory section
  EXPECT_EQ(dialogs_.messages.value(0).text, u"Parameter has zero position."_qs);
}

// Over UDP the written station resets: the write waits until the link
// has identified it again, and a station that never comes back fails the
// write instead of reporting it stored.
TEST_F(ConfigWrite, UdpWriteWaitsForTheStationAfterItsReset) {
  testsupport::FakeNetwork network;
  testsupport::ViewsRemovedAtEnd views;
  qlink::InstallLinkView();
  network.modifikovany = 1;
  network.serial[1] = qint32(link->sim.config.SN);
  station();
  QStringList waits;
  SetWriteWaitHooks({[&](const QString &text, quint32) { waits << text; },
                     [&](const QString &text, quint32) { waits << text; }, nullptr, nullptr});
  link->sim.setStatusReplies(1, 6, {0});
  QList<qint32> selected;
  const auto oldSelect = qlink::ConnectionHooks.SelectStationBySn;
  qlink::ConnectionHooks.SelectStationBySn = [&](qint32 sn) { selected << sn; };
  quint16 result = 0;
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), WriteOk);
  qlink::ConnectionHooks.SelectStationBySn = oldSelect;
  // The station list ends on the station that came back.
  ASSERT_FALSE(selected.isEmpty());
  EXPECT_EQ(selected.back(), qint32(link->sim.config.SN));
  EXPECT_EQ(qlink::State().ConnectionState, 3);
  EXPECT_EQ(qlink::ActiveConnectedStation().SN, qint32(link->sim.config.SN));
  ASSERT_EQ(waits.size(), 2);
  EXPECT_TRUE(
      waits[0].startsWith(u"Waiting for station reset finish before reconnection via UDP service port."_qs));
  EXPECT_EQ(waits[1], u"Waiting for station connection."_qs);
  EXPECT_GE(link->requestsOf(25).size(), 1);  // identified again

  // The station goes silent after accepting the write.
  link->sim.setHandler(1, 6, [this](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    QTimer::singleShot(0, [this] { link->sim.behaviour.silent = true; });
    return H("010600");
  });
  LastWrittenBasicBlock.fill(0);
  dialogs_.messages.clear();
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), WriteFailed);
  EXPECT_EQ(qlink::State().ActiveStationIndex, 1u);
  EXPECT_NE(LastWrittenBasicBlock, BasicConfigBlock);
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.back().text, u"The station has not connected again after its reset."_qs);
  SetWriteWaitHooks({});
}

// A station still restarting misses the link's first identification request
// and answers the next: the link has it back before the wait's time is out,
// though its gathering of answers ends after it.
TEST_F(ConfigWrite, UdpStationAnsweringTheSecondIdentificationIsConnectedAgain) {
  testsupport::FakeNetwork network;
  testsupport::ViewsRemovedAtEnd views;
  qlink::InstallLinkView();
  network.modifikovany = 1;
  network.serial[1] = qint32(link->sim.config.SN);
  station();
  SetWriteWaitHooks({[](const QString &, quint32) {}, [](const QString &, quint32) {}, nullptr, nullptr});
  bool restarting = false;
  int missed = 0;
  link->sim.setHandler(1, 6, [&](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    restarting = true;
    return H("010600");
  });
  link->sim.setFrameHook([&](const testsupport::SimRequest &r, QByteArray &) {
    if (!restarting || r.cls() != 1 || r.code() != 25) return false;
    restarting = false;
    ++missed;
    return true;
  });
  // Counted in the link's 100 ms steps, its second round of asking then
  // gathers answers until past twice this time-out.
  core::Settings.ParObec.TimeOutUDP = QStringLiteral("910");
  quint16 result = 0;
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), WriteOk);
  link->sim.setFrameHook({});
  EXPECT_EQ(missed, 1);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
  EXPECT_EQ(qlink::State().ConnectionState, 3);
  EXPECT_EQ(qlink::ActiveConnectedStation().SN, qint32(link->sim.config.SN));
  EXPECT_EQ(LastWrittenBasicBlock, BasicConfigBlock);
  EXPECT_FALSE(link->log().contains("has not connected again"));
  SetWriteWaitHooks({});
}

// The ports' external configurations follow a successful write, each to
// the IA its port answers at in the link's network.
TEST_F(ConfigWrite, ExternalConfigurationsFollowTheWrite) {
  station();
  StationImage.AddrCount = 2;
  StationImage.AddrNa[1] = 0x8001, StationImage.AddrIa[1] = 7, StationImage.AddrRoute[1] = 1;  // port 2
  StationImage.AddrNa[2] = 0x9000, StationImage.AddrIa[2] = 8,
  StationImage.AddrRoute[2] = 0;  // port 1, other NA
  struct View : ExtConfigView {
    bool HasExtConfig(quint16 id) const override { return id == 61; }
  } view;
  SetExtConfigView(&view);
  struct Sent {
    int port;
    quint16 ia, id;
    QString text;
  };
  QList<Sent> sent;
  bool accept = true;
  SetExtConfigSender([&](int port, quint16 ia, quint16 id, const QString &text) {
    sent.append({port, ia, id, text});
    return accept;
  });
  network::TDBXML ext;
  ext.SetActive(true);
  ext.Add();
  ext.SetPol("VF", "SOFTFUNKCECOM2", "61");
  ext.SetPol("P2", "EXTCONF", "010000FF");
  ext.SetPol("VF", "SOFTFUNKCECOM1", "9");
  ext.SetPol("P1", "EXTCONF", "0102FD");  // its protocol has none
  link->sim.setStatusReplies(1, 6, {0});
  quint16 result = 0;
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, &ext), WriteOk);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].port, 2);
  EXPECT_EQ(sent[0].ia, 7);
  EXPECT_EQ(sent[0].id, 61);
  EXPECT_EQ(sent[0].text, u"010000"_qs);

  accept = false;
  dialogs_.messages.clear();
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, &ext), WriteExtConfigFailed);
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.back().text,
            u"Error while saving data of external configuration. The operation can not be finished"_qs);

  // Port 2 answering only in another network: not sent, and said so (the
  // basic configuration went in, the save must not look done).
  StationImage.AddrNa[1] = 0x9000;
  sent.clear();
  dialogs_.messages.clear();
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, &ext), WriteExtConfigFailed);
  EXPECT_TRUE(sent.isEmpty());
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text,
            u"Error while saving data of external configuration. The operation can not be finished"_qs);

  core::Settings.DruhAdresovani = core::Uni;
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, &ext), WriteExtConfigSna);
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
  SetExtConfigSender(nullptr);
  SetExtConfigView(nullptr);
}

}  // namespace
