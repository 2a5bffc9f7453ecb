/*
 * Feeds byte sequences to ParseReceiveQueue through a fake queue and checks what the parser
 * stores, sends, logs and hands to the engine. Input falls into short acknowledgements, FT1.2
 * frames, raw link frames that are passed to the engine, and generated frames, the engine's own
 * copies, that are matched against the pending request. Parser position, link state, settings and
 * hooks are globals shared by the tests, so the fixture resets them around each test. A typical
 * test declares a pending request, queues bytes, runs ticks and then reads State() and the
 * recorded hook calls.
 */
#include "link/receiveparser.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "receivequeuefake.h"
#include "support/testutil.h"

using namespace qlink;
using testsupport::FakeReceiveQueue;

namespace {

using testsupport::Hex;

// Replaces the parser's outputs with recording members, so a test can tell a frame that was
// answered, logged or forwarded from one that was merely consumed.
class ReceiveParserTest : public ::testing::Test {
 protected:
  // Two separate resets are needed: ResetState covers the link state, ResetReceiveState the
  // parser's position inside a frame. Port type 0 is the default here; tests of port-dependent
  // behaviour overwrite it.
  void SetUp() override {
    ResetState();
    ResetReceiveState();
    SplitTicks = 0;
    State().SplitTimeoutFlag = false;
    ServiceMessageSeen = false;
    State().Ft12Frame = {};
    core::Settings.kAutoOdp = 1;
    core::Settings.ParPrenos.TypPortu = 0;
    core::ProgramSwitches.PlneniObecPrijPovoleno = true;
    ReceiveParserHooks = {};
    auto &h = ReceiveParserHooks;
    h.SendFrame = [this](const QByteArray &b) { sent << b; };
    h.WriteLog = [this](const QString &l) { log << l; };
    h.GetLogContext = [] { return QStringLiteral("|ctx"); };
    // Appends, so the comparison with a whole frame holds no matter how many pieces the parser
    // delivers it in.
    h.EngineReceiveData = [this](const quint8 *d, int n) {
      engine.append(reinterpret_cast<const char *>(d), n);
    };
    h.QueueIdentification = [this](const QByteArray &b, quint32 ip) {
      ident = b;
      identIp = ip;
    };
    h.ServiceMessage = [this] { ++serviceMessages; };
  }
  // The hooks capture this fixture, and some tests install ones that capture local variables, so
  // they must be emptied before a later parser call could reach destroyed objects.
  void TearDown() override {
    ReceiveParserHooks = {};
    core::Settings.kAutoOdp = 0;
    ResetState();
    ResetReceiveState();
  }
  // Runs ticks until the queue is empty (at most n).
  void Run(int n = 20) {
    // Stops as soon as the queue is empty, even in the middle of a frame. Behaviour that depends
    // on ticks without input, such as the split watchdog, needs direct calls to ParseReceiveQueue.
    // The limit keeps a parser that stops consuming from hanging the test.
    for (int i = 0; i < n && q.NrChar() > 0; ++i) ParseReceiveQueue(q);
  }
  // The default number 3 equals the default in Reply, so the message number check passes unless a
  // test picks another number on one side.
  void Pending(quint8 cls, quint8 code, quint8 number = 3) {
    State().RequestClass = cls;
    State().RequestCode = code;
    State().MessageNumber = number;
  }

  FakeReceiveQueue q;
  QList<QByteArray> sent;
  QStringList log;
  QByteArray engine;
  QByteArray ident;
  quint32 identIp = 0;
  int serviceMessages = 0;
};

// A reply frame as the engine queues it again.
QByteArray Reply(const QByteArray &data, quint8 number = 3, quint8 header = 0x29) {
  // The header selects the address form, and the fields filled in below must agree with it.
  // BuildLinkFrame produces the finished bytes, so tests that need a damaged frame alter its
  // result afterwards.
  TLinkFrame f;
  f.Header = header;
  f.MessageNumber = number;
  f.Address.Mode = HeaderAddrMode(header);
  f.Address.Dest = 0;
  f.Address.Src = 5;
  // The first station, 0x400001, is the one that the path case in ReplyChecks sets as its request
  // target.
  if (f.Address.Mode == amUni) f.Address.Path = {0x400001, 0x123456};
  if (f.Address.Mode == amNetExt) {
    f.Address.DestNet = 0x12;
    f.Address.SrcNet = 0x34;
    f.Address.Src = 7;
  }
  f.Data = data;
  return BuildLinkFrame(f);
}

}  // namespace

// The same bytes 06 00 complete request 1/9, which needs no data, but for request 1/5 they only
// record the acknowledgement, because a data reply is still expected.
TEST_F(ReceiveParserTest, Acknowledgements) {
  Pending(1, 9);
  q.Add(Hex("0600"));
  Run();
  EXPECT_EQ(State().AckState[0], 1);
  EXPECT_TRUE(State().ReplyComplete);
  EXPECT_EQ(State().MatchFlags[0], 1);
  EXPECT_EQ(ParserState, 0);  // the next frame starts clean

  // Without both resets the AckState[0] set by the first half would satisfy the next check by
  // itself.
  ResetReceiveState();
  ResetState();
  Pending(1, 5);
  q.Add(Hex("0600"));
  Run();
  EXPECT_EQ(State().AckState[0], 1);
  EXPECT_FALSE(State().ReplyComplete);
  EXPECT_EQ(ParserState, 0);

  // After 0x15 the second byte decides: 01 leaves AckState[1] at 0, while 00 sets it. Both bytes
  // are consumed either way, so the parser is back in state 0.
  q.Add(Hex("1501"));
  Run();
  EXPECT_EQ(State().AckState[1], 0);
  q.Add(Hex("1500"));
  Run();
  EXPECT_EQ(State().AckState[1], 1);
  EXPECT_EQ(ParserState, 0);
}

// The good long frame carries L = 4, and its checksum is the byte sum of the four user bytes: 53 +
// 01 + 7F + 10 = E3. Its length of 10 counts the whole frame, from the first 68 to the stop byte
// 16. Each bad case changes one element and must leave Flag at 0.
TEST_F(ReceiveParserTest, Ft12Frames) {
  struct Case {
    const char *bytes;
    int flag;
    int length;
    const char *kept;
  } cases[] = {
      {"E5", 1, 1, "E5"},
      {"680404685301 7F10E316", 1, 10, "680404685301 7F10"},
      {"680303685301 7FD316", 0, 0, ""},    // L 3: the checksum is taken as data
      {"680405685301 7F10E316", 0, 0, ""},  // unequal lengths
      {"680404685301 7F10E416", 0, 0, ""},  // wrong checksum
      {"680404685301 7F10E317", 0, 0, ""},  // wrong stop byte
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    State().Ft12Frame = {};
    ResetReceiveState();
    q.Add(Hex(c.bytes));
    Run();
    EXPECT_EQ(State().Ft12Frame.Flag, c.flag);
    if (c.flag) {
      EXPECT_EQ(State().Ft12Frame.Length, c.length);
      const QByteArray kept = Hex(c.kept);
      EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(State().Ft12Frame.Bytes.data()), kept.size()),
                kept);
    }
  }
}

// A frame queued with the flag false is forwarded byte for byte with its sender's IP, and is not
// matched, even though its class and code 1/5 fit the pending request.
TEST_F(ReceiveParserTest, RawFrameGoesToTheEngineOnly) {
  Pending(1, 5);
  const QByteArray f = Reply(Hex("0105AABB"));
  quint32 engineIp = 0;
  ReceiveParserHooks.SetSrcDstSockets = [&](quint32 ip) { engineIp = ip; };
  q.Add(f + Hex("E5"), false, 0x7F000002);
  Run();
  EXPECT_EQ(engine, f);
  EXPECT_EQ(engineIp, 0x7F000002u);
  EXPECT_EQ(State().ReceivedMessage[1], 0);
  EXPECT_FALSE(State().ReplyComplete);
  EXPECT_EQ(State().Ft12Frame.Flag, 1);  // parsing went on after the frame
  EXPECT_EQ(ParserState, 0);
}

// Matching happens in two steps: MatchFlags[0] is set once class and code fit, but ReplyComplete
// has to wait for the rest of the frame. Both buffers are filled from index 1, so index 0 is not
// part of the message.
TEST_F(ReceiveParserTest, ReplyAcceptedWhenItAnswersThePendingRequest) {
  Pending(1, 5);
  q.Add(Reply(Hex("0105AABBCC")), true);
  ParseReceiveQueue(q);  // ends after class and code of a matching answer
  EXPECT_EQ(State().MatchFlags[0], 1);
  EXPECT_FALSE(State().ReplyComplete);
  Run();
  EXPECT_TRUE(State().ReplyComplete);
  EXPECT_TRUE(State().MessageReceived);
  EXPECT_EQ(State().ReplyLength, 5);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&State().ReplyBuffer[1]), 5), Hex("0105AABBCC"));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&State().ReceivedMessage[1]), 5), Hex("0105AABBCC"));
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ReceiveParserTest, EngineCopyAmidARawFrame) {
  // The start of a raw frame (cut in its header, its address or its data),
  // then the engine's copy of the answer before it: the copy is read as a
  // frame of its own, and the raw frame goes on with its rest when that
  // comes, or is given up by the split watchdog when it does not.
  const QByteArray raw = Reply(Hex("0121050607"));
  for (bool restComes : {true, false})
    for (int cut : {2, 4, 6, 9}) {
      SCOPED_TRACE(testing::Message() << cut << ' ' << restComes);
      ResetState();
      ResetReceiveState();
      engine.clear();
      int drops = 0;
      // Reinstalled in each round because it refers to that round's own counter.
      ReceiveParserHooks.EngineDropFrame = [&] { ++drops; };
      Pending(1, 5);
      q.Add(raw.left(cut), false);
      Run();
      q.Add(Reply(Hex("0105AABB")), true);
      if (restComes) q.Add(raw.mid(cut), false);
      Run();
      EXPECT_TRUE(State().ReplyComplete);
      EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&State().ReplyBuffer[1]), 4), Hex("0105AABB"));
      // Run has already stopped at the empty queue, so these extra ticks let the split watchdog
      // expire. On port type 0 it needs 7, well within the 20 allowed.
      for (int tick = 0; ParserState != 0 && tick < 20; ++tick) ParseReceiveQueue(q);
      // With cut 9 and no rest, the engine has received 9 bytes and must be told once to drop
      // them. With cuts 2, 4 and 6 it has received nothing, so no drop is due.
      EXPECT_EQ(engine, restComes ? raw : raw.left(cut < 7 ? 0 : cut));
      EXPECT_EQ(drops, !restComes && cut >= 7 ? 1 : 0);  // only what the engine was given is dropped there
    }
}

// Each case alters one property of an otherwise acceptable reply. A wrong code is rejected under
// header 0x29 but stored under 0x28, whereas a wrong class is rejected under 0x28 too. A rejected
// reply still counts as a received message; it just doesn't reach the reply buffer and leaves one
// log line.
TEST_F(ReceiveParserTest, ReplyChecks) {
  struct Case {
    const char *name;
    QByteArray frame;
    quint8 addressing;
    bool checkNumber;
    bool stored;
    const char *logLine;
  } cases[] = {
      {"wrong code, service request", Reply(Hex("0106AA"), 3, 0x29), 0, true, false,
       "Invalid identification,"},
      {"wrong code, data request", Reply(Hex("0106AA"), 3, 0x28), 0, true, true, nullptr},
      {"wrong class", Reply(Hex("0205AA"), 3, 0x28), 0, true, false, "Invalid identification,"},
      {"wrong number", Reply(Hex("0105AA"), 4), 0, true, false, "Invalid mess. number"},
      {"number not checked", Reply(Hex("0105AA"), 6), 0, false, true, nullptr},
      {"no answer flag", Reply(Hex("0105AA"), 3, 0x09), 0, true, false, "No answer flag"},
      {"path reply", Reply(Hex("0105AA"), 3, 0xE9), 1, true, true, nullptr},
      {"path request, network reply", Reply(Hex("0105AA"), 3, 0x29), 1, true, false, "Invalid addressing"},
      {"unknown addressing", Reply(Hex("0105AA"), 3, 0x29), 2, true, false, "Invalid addressing"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    ResetReceiveState();
    log.clear();
    // Identification mismatches are logged only once a service message has been seen, so the cases
    // that expect that line depend on this.
    ServiceMessageSeen = true;
    Pending(1, 5);
    State().RequestAddressing = c.addressing;
    State().RequestTargetSn = {0x20, 0x00, 0x01};  // path bytes of 0x400001
    State().CheckMessageNumber = c.checkNumber;
    q.Add(c.frame, true);
    Run();
    EXPECT_EQ(State().MatchFlags[0], c.stored ? 1 : 0);
    // Index 3 is the third data byte, the first one after class and code.
    EXPECT_EQ(State().ReplyBuffer[3], c.stored ? 0xAA : 0);
    EXPECT_TRUE(State().MessageReceived);  // the frame itself was good
    if (c.logLine) {
      ASSERT_EQ(log.size(), 1);
      EXPECT_TRUE(log[0].startsWith(QLatin1String(c.logLine))) << log[0].toStdString();
      EXPECT_TRUE(log[0].endsWith(QLatin1String("|ctx")));
    } else {
      EXPECT_TRUE(log.isEmpty());
    }
    if (!c.checkNumber) {
      EXPECT_EQ(State().AckState[2], 3);
    }
  }
}

// The log prints class and code in hexadecimal, so the pending code 25 appears as 19.
TEST_F(ReceiveParserTest, IdentificationLogLineNamesBothSides) {
  ServiceMessageSeen = true;
  Pending(1, 25);
  q.Add(Reply(Hex("0105AA"), 3, 0x29), true);
  Run();
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0], QStringLiteral("Invalid identification,Expected:01,19,Received:01,05 |ctx"));
  // Before any service message the mismatch is not logged.
  ServiceMessageSeen = false;
  log.clear();
  q.Add(Reply(Hex("0105AA"), 3, 0x29), true);
  Run();
  EXPECT_TRUE(log.isEmpty());
}

// Flipping one bit in the last byte spoils the CRC but keeps the frame length. Port types 0 and 2
// answer 06 01, type 1 sends nothing, and all three log the error. RxCrc must return to 0xFFFF, or
// the next frame would be checked from a wrong starting value.
TEST_F(ReceiveParserTest, CrcErrorAnsweredExceptOnUdp) {
  for (int typ : {0, 2, 1}) {
    SCOPED_TRACE(typ);
    core::Settings.ParPrenos.TypPortu = quint16(typ);
    sent.clear();
    log.clear();
    QByteArray f = Reply(Hex("0105AA"));
    f[f.size() - 1] = char(f[f.size() - 1] ^ 1);
    q.Add(f, true);
    Run();
    EXPECT_EQ(sent, typ == 1 ? QList<QByteArray>{} : QList<QByteArray>{Hex("0601")});
    EXPECT_EQ(log, QStringList{QStringLiteral("Invalid CRC|ctx")});
    EXPECT_FALSE(State().ReplyComplete);
    EXPECT_EQ(ParserState, 0);
    EXPECT_EQ(RxCrc, 0xFFFF);
  }
}

// Five bytes of a frame arrive and nothing follows. The first call consumes them and is not
// counted, then empty ticks are counted until the parser gives up: 7 on types 0 and 1, 182 on type
// 2. The answer is 06 02, distinct from the 06 01 of a CRC error, and again type 1 stays silent.
TEST_F(ReceiveParserTest, SplitFrameDroppedByTheWatchdog) {
  struct Case {
    quint16 typ;
    int dropTick;
    QList<QByteArray> acks;
  } cases[] = {{0, 7, {Hex("0602")}}, {2, 182, {Hex("0602")}}, {1, 7, {}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typ);
    core::Settings.ParPrenos.TypPortu = c.typ;
    sent.clear();
    log.clear();
    ResetReceiveState();
    q.Add(Reply(Hex("0105AA")).left(5), true);
    ParseReceiveQueue(q);
    int tick = 0;
    while (ParserState != 0 && tick < 400) {
      ++tick;
      ParseReceiveQueue(q);
    }
    EXPECT_EQ(tick, c.dropTick);
    EXPECT_EQ(sent, c.acks);
    EXPECT_EQ(log, QStringList{QStringLiteral("Split message|ctx")});
  }
}

// Header 0x49 selects the network address form, so Reply fills in source network 0x34 and station
// 7, which the parser must expose in RxExtAddress.
TEST_F(ReceiveParserTest, ServiceMessageAnsweredEvenWithABadCrc) {
  QByteArray f = Reply(Hex("010C0001400001020D0A81"), 2, 0x49);
  f[f.size() - 1] = char(f[f.size() - 1] ^ 0x55);
  q.Add(f, true);
  Run();
  EXPECT_EQ(serviceMessages, 1);
  EXPECT_TRUE(ServiceMessageSeen);
  EXPECT_EQ(State().ConnectEvent[0], 1);
  EXPECT_TRUE(log.isEmpty());  // no "Invalid CRC"
  EXPECT_EQ(RxExtAddress.SrcNet, 0x34);
  EXPECT_EQ(RxExtAddress.SrcLog, 7);
}

// Code 25 is 0x19, the second data byte here. The queued block has a fixed 15 bytes, so a 13-byte
// reply is followed by ReceivedMessage[14] and [15], whatever they held before.
TEST_F(ReceiveParserTest, IdentificationReplyQueuedWithFifteenBytes) {
  State().ReceivedMessage[14] = 0x77;  // left over from an earlier message
  State().ReceivedMessage[15] = 0x88;
  Pending(1, 25);
  // 13 data bytes: the last two queued are left over.
  q.Add(Reply(Hex("0119 0007 401270 0213 0A81 0012"), 3), true, 0x7F000003);
  Run();
  EXPECT_EQ(ident, Hex("0119 0007 401270 0213 0A81 0012 7788"));
  EXPECT_EQ(identIp, 0x7F000003u);
  EXPECT_TRUE(State().ReplyComplete);
}

// No request is pending, so these flags follow from class and code alone. The table stores
// addresses inside State(), which works because ResetState clears the same object between cases.
TEST_F(ReceiveParserTest, FlagsOfReceivedMessages) {
  struct Case {
    const char *data;
    bool *flag;
  } cases[] = {{"0127", &State().JournalAnswerFlag},
               {"0121", &State().ErrorReplyFlag},
               {"011C", &State().RadioSlaveAnswerFlag},
               {"0126", &State().SpectrumAnswerFlag},
               {"010D", &State().LocalReplyFlags[1]}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.data);
    ResetState();
    q.Add(Reply(Hex(c.data) + Hex("00")), true);
    Run();
    EXPECT_TRUE(*c.flag);
  }
  // A reply 1/5 from the active connected station.
  ResetState();
  // The serial number must equal bytes 15 to 17 of the message: two for class and code, twelve
  // zeros, then 401270.
  State().ConnectedStations[1].SN = 0x401270;
  q.Add(Reply(Hex("0105 000000000000000000000000 401270")), true);
  Run();
  EXPECT_TRUE(State().LocalReplyFlags[0]);
  // A generated frame of another class is delivered but completes nothing.
  ResetState();
  q.Add(Reply(Hex("0305AA"), 3, 0x2A), true);
  Run();
  EXPECT_TRUE(State().MessageReceived);
  EXPECT_FALSE(State().ReplyComplete);
}

TEST_F(ReceiveParserTest, OverlongFrameAbandonedAtItsCap) {
  // A 16-station path and 2047 data bytes make a frame of 2103 bytes.
  TLinkFrame f;
  f.Header = 0xE8;
  f.Address.Mode = amUni;
  for (int i = 0; i < 16; ++i) f.Address.Path.push_back(quint32(0x400000 + i));
  f.Data = QByteArray(2047, '\x01');
  const QByteArray big = BuildLinkFrame(f);
  ASSERT_EQ(big.size(), 2103);
  QByteArray tail = Hex("E5");
  // The 0x06 must be swallowed together with the abandoned frame. Parsed from state 0 it would
  // begin an acknowledgement and take E5 as its second byte, leaving the FT1.2 flag unset.
  q.Add(big.left(2100) + Hex("06") + tail, true);  // byte 2101 is 0x06
  Run();
  EXPECT_EQ(ParserState, 0);
  EXPECT_EQ(State().Ft12Frame.Flag, 1);  // E5 parsed from state 0
  EXPECT_FALSE(State().MessageReceived);
}

// The cap bounds the work of one call; the remainder stays queued for later ticks, so 2500 bytes
// shrink to 1500 and then 500.
TEST_F(ReceiveParserTest, AtMostAThousandBytesPerTick) {
  q.Add(QByteArray(2500, '\x55'));
  ParseReceiveQueue(q);
  EXPECT_EQ(q.NrChar(), 1500);
  ParseReceiveQueue(q);
  EXPECT_EQ(q.NrChar(), 500);
}

// Any one of the three owners is enough to keep the parser away. Each round sets exactly one, and
// the two queued bytes must still be there afterwards.
TEST_F(ReceiveParserTest, QueueLeftAloneWhileARawReaderOwnsIt) {
  q.Add(Hex("0600"));
  for (int owner = 0; owner < 3; ++owner) {
    RslpSessionState = owner == 0;
    State().LoaderOwnsPort = owner == 1;
    State().TestModeLink = owner == 2;
    ParseReceiveQueue(q);
    EXPECT_EQ(q.NrChar(), 2);
  }
  // The last round leaves TestModeLink set, and these globals outlive the test, so a leftover
  // owner would keep later tests from parsing.
  RslpSessionState = 0;
  State().LoaderOwnsPort = false;
  State().TestModeLink = false;
}
