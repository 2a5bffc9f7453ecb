#include "link/requestengine.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/accesscode.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "link/receiveparser.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"

using namespace qlink;
using testsupport::SimTransport;
using testsupport::StationSim;

namespace {

class FakeGauge : public TimeGaugeView {
 public:
  FakeGauge() { SetTimeGaugeView(this); }
  ~FakeGauge() override { SetTimeGaugeView(nullptr); }
  void SetProgress(int p) override { progress << p; }
  void SetCaption(const QString &t) override {
    captions << t;
    if (onCaption) onCaption(t);
  }
  std::function<void(const QString &)> onCaption;
  QList<int> progress;
  QStringList captions;
};

core::Pole2048 request(std::initializer_list<quint8> bytes) {
  core::Pole2048 d{};
  int i = 1;
  for (quint8 b : bytes) d[size_t(i++)] = b;
  return d;
}

// --- what the engine decides without a station

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    core::Settings = core::FCFG{};
  }
  void TearDown() override {
    SetModuleTimeoutLookup(nullptr);
    core::Settings = core::FCFG{};
    ResetState();
  }
};

TEST_F(EngineTest, StationErrorTexts) {
  const struct {
    quint8 code;
    const char *text;
  } cases[] = {{7, "Invalid code."},
               {8, "Invalid password."},
               {15, "Invalid password."},
               {76, "Invalid relay table identification or no space."},
               {107, "Invalid "},
               {123, "Invalid length of extended parameters"},
               {254, ""},
               {255, "Comm. error."},
               {0x63, ""},
               {0, ""}};
  for (const auto &c : cases) {
    QString t = QStringLiteral("stale");
    GetStationErrorText(c.code, t);
    EXPECT_EQ(t, QString::fromLatin1(c.text)) << int(c.code);
  }
  EXPECT_TRUE(IsKnownStationError(254));
  EXPECT_FALSE(IsKnownStationError(0x63));
}

TEST_F(EngineTest, EvaluateReadsTheStatusWhereEachReplyHasIt) {
  const struct {
    std::vector<quint8> reply;
    bool evaluate;
    bool known, success;
    const char *text;
    quint16 code;
  } cases[] = {
      {{1, 5, 0, 0, 0}, true, false, true, "OK", 0},
      {{1, 5, 0, 0, 8}, true, true, false, "Invalid password.", 8},
      {{1, 5, 0, 0, 0x63}, true, false, true, "stale", 0},  // unknown: text untouched when evaluating
      {{1, 5, 0, 0, 0x63}, false, false, false, "Unknown error 63.", 0},
      {{1, 17, 0, 0, 15}, true, true, false, "Invalid password.", 15},
      // Writes answer in byte 3: a refusal is not a success.
      {{1, 6, 43}, true, true, false, "Port configuration invalid length.", 43},
      {{1, 6, 0}, true, false, true, "OK", 0},
      {{1, 18, 15, 0, 0}, true, true, false, "Invalid password.", 15},
      {{1, 16, 9}, false, true, false, "Empty password.", 9},
      // Replies without a status.
      {{1, 25, 7, 7, 7}, true, false, true, "", 0},
      {{3, 5, 0, 0, 8}, false, false, true, "OK", 0},
  };
  for (const auto &c : cases) {
    State().ReplyBuffer = {};
    std::copy(c.reply.begin(), c.reply.end(), State().ReplyBuffer.begin() + 1);
    bool known = !c.known, success = !c.success;
    QString text = QStringLiteral("stale");
    quint16 code = 999;
    EvaluateReply(c.evaluate, known, success, text, code, false);
    SCOPED_TRACE(testing::Message() << int(c.reply[0]) << '/' << int(c.reply[1]) << " eval " << c.evaluate);
    EXPECT_EQ(known, c.known);
    EXPECT_EQ(success, c.success);
    EXPECT_EQ(text, QString::fromLatin1(c.text));
    EXPECT_EQ(code, c.code);
  }
}

TEST_F(EngineTest, ReplyTimeoutRules) {
  testsupport::FakeNetwork network;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  core::Settings.ParObec.TimeOutInst = QStringLiteral(" 4000");
  SetModuleTimeoutLookup([](quint32 id) -> std::optional<qint32> {
    if (id == 7) return 7000;
    return std::nullopt;
  });
  TLinkState &st = State();
  st.ConnectedCount = 2;
  st.ConnectedStations[1] = {true, 0x8001, 5, 0, 7, 0x400101, 0, 0, 0, 0};
  st.ConnectedStations[2] = {true, 0x8001, 6, 0, 9, 0x400202, 0, 0, 0, 0};
  network.modifikovany = 3;
  network.serial[3] = 0x400202;

  EXPECT_EQ(GetReplyTimeout(0, 5), 7000);    // module 7 has its own
  EXPECT_EQ(GetReplyTimeout(0, 6), 4000);    // module 9 is not listed
  EXPECT_EQ(GetReplyTimeout(0, 99), 20000);  // not connected
  EXPECT_EQ(GetReplyTimeout(1, 0), 4000);    // the selected station is entry 2
  EXPECT_EQ(GetReplyTimeout(0, 0), 4000);
  network.serial[3] = 0x400101;
  EXPECT_EQ(GetReplyTimeout(1, 0), 7000);
  network.serial[3] = 0x000101;  // the record keeps it as the station sends it
  EXPECT_EQ(GetReplyTimeout(1, 0), 7000);
  network.serial[3] = 0x123456;
  EXPECT_EQ(GetReplyTimeout(1, 0), 20000);
  EXPECT_EQ(GetReplyTimeout(0, 0), 4000);  // the station on the cable
  st.BerMeasurementActive = true;
  EXPECT_EQ(GetReplyTimeout(0, 5), 400000);
  st.CioCalibrationActive = true;
  EXPECT_EQ(GetReplyTimeout(0, 5), 10000);
}

TEST_F(EngineTest, ZeroTimeoutEndsAfterTheFirstStep) {
  FakeGauge gauge;
  bool abort = false;
  QTimer step;  // the 100 ms step of the counters
  QObject::connect(&step, &QTimer::timeout, [] { StepCounters100ms(); });
  step.start(100);
  State().RequestClass = 1;
  State().RequestCode = 5;
  EXPECT_FALSE(WaitForReply(0, abort));
  ASSERT_FALSE(gauge.progress.isEmpty());
  EXPECT_EQ(gauge.progress.first(), 0);
  EXPECT_EQ(gauge.captions.last(), QStringLiteral("Comm. error"));
  EXPECT_EQ(State().RequestClass, 0);
  EXPECT_EQ(State().WaitingForReply[0], 0);
}

// --- against the simulator

class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override { link = std::make_unique<testsupport::LiveLink>(); }
  void TearDown() override { link.reset(); }
  StationSim &sim() { return link->sim; }
  quint8 send(std::initializer_list<quint8> data, bool evaluate = true, quint16 ia = 1) {
    const core::Pole2048 d = request(data);
    return SendRequest(evaluate, 0, ia, d, quint16(data.size()), CtrlServiceRequest);
  }

  std::unique_ptr<testsupport::LiveLink> link;
  FakeGauge gauge;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(RequestTest, StatusOfTheStationOverUdp) {
  ASSERT_TRUE(link->startUdp());
  const struct {
    quint8 status;
    bool evaluate;
    quint8 result;
  } cases[] = {{0, true, 0}, {7, true, 7}, {0x63, true, 0}, {0x63, false, 0x63}, {0x2A, false, 0x2A}};
  for (const auto &c : cases) {
    sim().setStatusReplies(1, 5, {c.status});
    EXPECT_EQ(send({1, 5, 0x10}, c.evaluate), c.result) << int(c.status) << ' ' << c.evaluate;
  }
  const auto sent = link->requestsOf(5);
  ASSERT_EQ(sent.size(), 5);
  EXPECT_EQ(quint8(sent[0].wire[2]), 0x09);  // no confirmation on UDP
  EXPECT_EQ(sent[0].frame.data, QByteArray("\x01\x05\x10", 3));
  EXPECT_EQ(gauge.captions.last(), QStringLiteral("Data OK"));
  EXPECT_TRUE(link->log().contains("Unknown error 63."));
  EXPECT_TRUE(State().PasswordRequestDone);
}

TEST_F(RequestTest, StatusOverThePseudoTerminal) {
  ASSERT_TRUE(link->startPty());
  sim().setStatusReplies(1, 5, {0x2A});
  EXPECT_EQ(send({1, 5}, false), 0x2A);
  ASSERT_EQ(link->requestsOf(5).size(), 1);
  EXPECT_EQ(quint8(link->requestsOf(5)[0].wire[2]), 0x19);
}

TEST_F(RequestTest, RequestsAnsweredByTheAcknowledgementAloneSucceed) {
  // 1/9 and 1/11 are answered by 06 00 only; that is the station's yes.
  ASSERT_TRUE(link->startUdp());
  EXPECT_EQ(send({1, 9, 0x01}, true), 0);
  EXPECT_EQ(send({1, 11, 0x01}, true), 0);
  EXPECT_EQ(link->requestsOf(9).size(), 1);
  EXPECT_EQ(link->requestsOf(11).size(), 1);
}

TEST_F(RequestTest, RefusedWriteIsReportedAsRefused) {
  ASSERT_TRUE(link->startUdp());
  sim().setStatusReplies(1, 6, {43});
  EXPECT_EQ(send({1, 6, 1, 2, 3}), 43);
  sim().setStatusReplies(1, 6, {0});
  EXPECT_EQ(send({1, 6, 1, 2, 3}), 0);
}

TEST_F(RequestTest, InvalidPasswordIsRepeatedWithFreshCodes) {
  ASSERT_TRUE(link->startUdp());
  State().NetworkPassword = ScrambledPasswordFromEntry("abc");

  sim().setStatusReplies(1, 17, {15});
  EXPECT_EQ(send({1, 17, 0xAA}), 15);
  ASSERT_EQ(link->requestsOf(17).size(), 6);
  QSet<QByteArray> codes;
  QSet<quint8> numbers;
  for (const auto &r : link->requestsOf(17)) {
    ASSERT_EQ(r.frame.data.size(), 11);  // class, code, 8 code bytes, the data byte
    EXPECT_EQ(quint8(r.frame.data[10]), 0xAA);
    codes.insert(r.frame.data.mid(2, 8));
    numbers.insert(r.frame.number);
  }
  // A fresh code each time, drawn from 97 round counts: six draws repeat one
  // now and then (about one run in a hundred gives fewer than five codes),
  // but fewer than three only about once in three million runs.
  EXPECT_GE(codes.size(), 3);
  EXPECT_GT(numbers.size(), 1);

  sim().requests.clear();
  sim().setStatusReplies(1, 17, {15, 0});
  EXPECT_EQ(send({1, 17}), 0);
  EXPECT_EQ(link->requestsOf(17).size(), 2);

  // 1/18 carries its status in byte 3 and is repeated the same way.
  sim().requests.clear();
  sim().setStatusReplies(1, 18, {15});
  EXPECT_EQ(send({1, 18}), 15);
  EXPECT_EQ(link->requestsOf(18).size(), 6);

  // Other requests are not repeated.
  sim().requests.clear();
  sim().setStatusReplies(1, 5, {15});
  EXPECT_EQ(send({1, 5}), 15);
  EXPECT_EQ(link->requestsOf(5).size(), 1);
}

TEST_F(RequestTest, NoAnswerGivesCommErrorAndTheLogLine) {
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("300");
  ASSERT_TRUE(link->startUdp());
  sim().behaviour.silent = true;
  EXPECT_EQ(send({1, 5}, true, 77), NoReply);
  EXPECT_EQ(gauge.captions.last(), QStringLiteral("Comm. error"));
  EXPECT_TRUE(gauge.captions.contains(QStringLiteral("TimeOut:0")));
  EXPECT_TRUE(link->log().contains("Message not received, TimeOut=300")) << link->log().constData();
  EXPECT_EQ(State().RequestClass, 0);
}

TEST_F(RequestTest, ErrorReplyEndsTheWaitWithItsKind) {
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  ASSERT_TRUE(link->startUdp());
  sim().setHandler(1, 5, [this](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    QTimer::singleShot(20, &sim(), [this] { sim().sendErrorMessage(SimTransport::Udp, 0x44); });
    return std::nullopt;
  });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(send({1, 5}), NoReply);
  EXPECT_LT(t.elapsed(), 10000);  // ended by the error, not by the time-out
  EXPECT_EQ(gauge.captions.last(), QStringLiteral("Error(44) unknown IP addr."));
}

TEST_F(RequestTest, StopEndsTheWait) {
  ASSERT_TRUE(link->startUdp());
  sim().behaviour.silent = true;
  QTimer::singleShot(150, [] { core::StopRequest = true; });
  EXPECT_EQ(send({1, 5}), NoReply);
  EXPECT_EQ(gauge.captions.last(), QStringLiteral(" "));
  EXPECT_EQ(gauge.progress.last(), 0);
  // The user's stop is not the station's silence.
  EXPECT_FALSE(link->log().contains("Message not received"));
}

TEST_F(RequestTest, StopBetweenPasswordRepeatsSendsNoMore) {
  ASSERT_TRUE(link->startUdp());
  State().NetworkPassword = ScrambledPasswordFromEntry("abc");
  sim().setStatusReplies(1, 17, {15});
  // Stop pressed just as the first refusal is shown: the event reaches the
  // program between two sends.
  gauge.onCaption = [](const QString &t) {
    if (t == QStringLiteral("Data OK")) QTimer::singleShot(0, [] { core::StopRequest = true; });
  };
  EXPECT_EQ(send({1, 17, 0xAA}), NoReply);
  EXPECT_EQ(link->requestsOf(17).size(), 1);
  EXPECT_FALSE(link->log().contains("Message not received"));
}

TEST_F(RequestTest, AnotherStationsReplyIsNotTakenForOurs) {
  // the time-out is the event: the station is connected, so its module time-out counts
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("600");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");
  ASSERT_TRUE(link->startUdp());
  sim().setAnswer(1, 5, StationSim::StatusReply(1, 6, 0));  // the wrong code
  EXPECT_EQ(send({1, 5}), NoReply);
}

TEST_F(RequestTest, LateAndRepeatedRepliesAreNotTakenForTheNextRequest) {
  ASSERT_TRUE(link->startUdp());
  std::optional<testsupport::SimRequest> first;
  sim().setHandler(1, 5, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    if (!first) {
      first = r;  // not answered in time
      return std::nullopt;
    }
    // The late answer to the first request comes while the second waits,
    // then the second's own, twice.
    sim().sendRaw(sim().buildReply(*first, StationSim::StatusReply(1, 5, 7)));
    const QByteArray own = sim().buildReply(r, StationSim::StatusReply(1, 5, 0));
    sim().sendRaw(own + own);
    return std::nullopt;
  });
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("300");
  EXPECT_EQ(send({1, 5}, true, 77), NoReply);
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  EXPECT_EQ(send({1, 5}, true, 77), 0);
  // The copy left over does not answer a third request either.
  sim().setHandler(1, 5, [](const testsupport::SimRequest &) { return std::nullopt; });
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("300");
  EXPECT_EQ(send({1, 5}, true, 77), NoReply);
  EXPECT_EQ(link->requestsOf(5).size(), 3);
}

TEST_F(RequestTest, ReplyAfterACutFrameIsTaken) {
  // A frame cut off on the radio, then the station's answer as soon as the
  // link has given the cut one up: the answer is taken, and the station is
  // told once that the first was split.
  ASSERT_TRUE(link->startUdp());
  QTimer poll;
  bool seen = false;
  sim().setHandler(1, 5, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    const QByteArray reply = sim().buildReply(r, StationSim::StatusReply(1, 5, 0x55));
    sim().sendRaw(reply.left(9));
    QObject::connect(&poll, &QTimer::timeout, &sim(), [&, reply] {
      if (qlink::ParserState == 100) seen = true;
      if (seen && qlink::ParserState == 0) {
        poll.stop();
        sim().sendRaw(reply);
      }
    });
    poll.start(2);
    return std::nullopt;
  });
  EXPECT_EQ(send({1, 5}, false), 0x55);
  EXPECT_EQ(sim().acksReceived, QList<quint8>{2});
}

TEST_F(RequestTest, ReplyAfterACutFrameIsTakenOverTcp) {
  // Over TCP the link waits longer for a frame's rest than the radio packet
  // engine does: the answer comes once the engine has given the cut one up.
  ASSERT_TRUE(link->startTcp());
  std::optional<QByteArray> reply;
  sim().setHandler(1, 5, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    reply = sim().buildReply(r, StationSim::StatusReply(1, 5, 0x56));
    sim().sendRaw(reply->left(9));
    return std::nullopt;
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &sim(), [&] {
    if (reply && sim().acksReceived.contains(quint8(2))) {
      poll.stop();
      sim().sendRaw(*reply);
    }
  });
  poll.start(2);
  EXPECT_EQ(send({1, 5}, false), 0x56);
}

TEST_F(RequestTest, ReplyTakenWhenACutFrameFollowsIt) {
  // The answer, then at once another frame cut off on the radio: the
  // answer is taken, not fed to the cut frame as its rest.
  ASSERT_TRUE(link->startUdp());
  sim().setHandler(1, 5, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    const QByteArray reply = sim().buildReply(r, StationSim::StatusReply(1, 5, 0x57));
    const QByteArray other = sim().buildMessage(QByteArray("\x01\x21\x05\x06\x07", 5), SimTransport::Udp);
    sim().sendRaw(reply);
    sim().sendRaw(other.left(9));
    return std::nullopt;
  });
  EXPECT_EQ(send({1, 5}, false), 0x57);
  EXPECT_EQ(link->requestsOf(5).size(), 1);
}

TEST_F(RequestTest, ReplyInPiecesBehindAnotherFrameOverThePseudoTerminal) {
  // A slow serial link: another frame (a journal answer), then the answer
  // cut in its data; the rest comes once the link has read the first frame,
  // whose checked copy then stands in the receive queue between the pieces.
  ASSERT_TRUE(link->startPty());
  std::optional<QByteArray> rest;
  sim().setHandler(1, 5, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    const QByteArray reply = sim().buildReply(r, StationSim::StatusReply(1, 5, 0x58));
    sim().sendRaw(sim().buildMessage(QByteArray("\x01\x27\x00", 3), SimTransport::Pty) + reply.left(10));
    rest = reply.mid(10);
    return std::nullopt;
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &sim(), [&] {
    if (rest && State().JournalAnswerFlag) {
      poll.stop();
      sim().sendRaw(*rest);
    }
  });
  poll.start(2);
  EXPECT_EQ(send({1, 5}, false), 0x58);
  EXPECT_EQ(link->requestsOf(5).size(), 1);
}

TEST_F(RequestTest, ReplyFoundAcrossDatagramsAndAmongJunk) {
  // Line noise, another station's message and the reply, in one datagram or
  // cut in two (counted from the reply's first byte): in the other message,
  // in the noise, in the reply's header, in its data, before its last byte.
  ASSERT_TRUE(link->startUdp());
  const QByteArray noise("\x00\x11\x6D\x22\xAB\x68\x01\x02\x15\x07", 10);
  std::optional<int> cut;
  quint8 status = 0x40;
  sim().setHandler(1, 5, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    const QByteArray reply = sim().buildReply(r, StationSim::StatusReply(1, 5, status));
    const QByteArray other = sim().buildMessage(QByteArray("\x01\x21\x05", 3), SimTransport::Udp);
    const QByteArray stream = noise + other + noise + reply;
    EXPECT_EQ(reply.size(), 14);  // 7 header, 5 data and 2 CRC bytes
    const int at = cut ? int(stream.size() - reply.size()) + *cut : 0;
    if (at > 0) sim().sendRaw(stream.left(at));
    sim().sendRaw(stream.mid(at));
    return std::nullopt;
  });
  for (std::optional<int> c : {std::optional<int>(), std::optional<int>(-15), std::optional<int>(-4),
                               std::optional<int>(3), std::optional<int>(8), std::optional<int>(13)}) {
    cut = c;
    ++status;
    EXPECT_EQ(send({1, 5}, false), status) << c.value_or(999);
  }
}

TEST_F(RequestTest, NoWaitSendsWithTheSettingsAddressing) {
  ASSERT_TRUE(link->startUdp());
  State().MessageNumber = 4;
  const core::Pole2048 d = request({1, 5, 0x33});
  SendRequestNoWait(d, 3, 1);
  ASSERT_TRUE(testsupport::WaitUntil([this] { return !link->requestsOf(5).isEmpty(); }));
  EXPECT_EQ(link->requestsOf(5)[0].frame.number, 4);  // not advanced
  EXPECT_EQ(link->requestsOf(5)[0].frame.data, QByteArray("\x01\x05\x33", 3));
  EXPECT_EQ(State().RequestClass, 1);
  EXPECT_EQ(State().RequestCode, 5);
}

}  // namespace

namespace {

// Packets as the terminal's receive decoder stores them in the link's ring.
TBufPevix Packet(quint8 pin, quint8 cls, quint8 code, quint8 srcLog, quint8 extra = 0) {
  TBufPevix p;
  p.PIN = pin;
  p.SrcLog = srcLog;
  p.Data[0] = cls;
  p.Data[1] = code;
  p.Data[2] = extra;
  p.Delka = 3;
  return p;
}

TEST_F(RequestTest, AnswerByARadioPacketFromTheTarget) {
  ASSERT_TRUE(link->startUdp());
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  ASSERT_TRUE(testsupport::ChooseAlpha(net));
  State().LastQel98Packet.NewPacket = 1;
  State().MessageNumber = 2;  // the request goes out as 3
  const core::Pole2048 d = request({1, 20, 0x44});
  QTimer::singleShot(50, [] {
    PushReceivedPacket(Packet(2, 1, 20, 1, 0xA1));  // an older packet number
    PushReceivedPacket(Packet(3, 1, 21, 1, 0xA2));  // another request's answer
    PushReceivedPacket(Packet(3, 1, 20, 9, 0xA3));  // another station
    PushReceivedPacket(Packet(3, 1, 20, 1, 0xA4));  // ours
  });
  TBufPevix got;
  EXPECT_TRUE(SendRequestAndWaitPacket(d, 3, got));
  EXPECT_EQ(got.Data[2], 0xA4);
  EXPECT_EQ(State().LastQel98Packet.NewPacket, 0);
  const auto sent = link->requestsOf(20);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].frame.number, 3);
  EXPECT_EQ(sent[0].frame.data, QByteArray("\x01\x14\x44", 3));
  EXPECT_EQ(State().WaitingForReply[0], 0);

  // Nothing that answers: the time-out of the station's module type ends it.
  core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");  // the time-out is the event now
  QElapsedTimer t;
  t.start();
  PushReceivedPacket(Packet(0, 1, 20, 1));
  EXPECT_FALSE(SendRequestAndWaitPacket(d, 3, got));
  EXPECT_GE(t.elapsed(), 400);
  EXPECT_EQ(gauge.captions.last(), QStringLiteral("TimeOut:0"));
}

}  // namespace
