// The radio packet engine: settings, sending with acknowledgements and
// repeats, receiving, the split watchdog, and a real pseudo-terminal link.
#include "link/qel98.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

#include "link/tcomport.h"
#include "support/simcodec.h"
#include "support/stationsim.h"
#include "support/testutil.h"

using testsupport::Pump;
using testsupport::WaitUntil;

using namespace qlink;

namespace {

using Bytes = std::vector<quint8>;

// An engine whose output is recorded, and whose received packets and
// acknowledgement results are collected.
struct Probe {
  TQel98 engine;
  std::vector<Bytes> sent;
  std::vector<std::unique_ptr<TPacket>> received;
  std::vector<int> packetAcks;
  std::vector<int> seenAcks;

  Probe() {
    engine.OnSendData = [this](TQel98 *, const quint8 *p, quint32 n) { sent.emplace_back(p, p + n); };
    engine.OnReceivePacket = [this](TQel98 *, std::unique_ptr<TPacket> packet) {
      received.push_back(std::move(packet));
    };
    engine.OnPacketACK = [this](TQel98 *, quint8 desc) { packetAcks.push_back(desc); };
    engine.OnReceiveACK = [this](TQel98 *, quint8 desc) { seenAcks.push_back(desc); };
  }
  void Feed(const Bytes &b) { engine.ReceiveData(b.data(), quint32(b.size())); }
};

Bytes Frame(TPacket &p, TProtocol protocol = prQel98) {
  TQel98 encoder;
  encoder.SetProtocol(protocol);
  TByteBuffer buffer(4096);
  EXPECT_EQ(encoder.EncodePacket(&p, &buffer), rrOK);
  return Bytes(buffer.DataPtr(), buffer.DataPtr() + buffer.Length());
}

TDataPacket SmallPacket(bool confirmed, quint8 value = 0xAA) {
  TDataPacket p;
  p.Confirmation = confirmed;
  p.DestLog = 2;
  p.SrcLog = 1;
  p.PutByte(value);
  return p;
}

}  // namespace

TEST(Qel98Engine, SettingsAreClamped) {
  TQel98 e;
  EXPECT_EQ(e.Confirmation(), coByPacket);
  EXPECT_EQ(e.PacketNumbering(), pnByPacket);
  EXPECT_EQ(e.Protocol(), prQel98);
  EXPECT_EQ(e.MaxTrRetry(), 2u);
  EXPECT_EQ(e.ACKTimeout(), 300u);
  EXPECT_EQ(e.SplitTimeout(), 100u);
  struct Case {
    quint32 in, retry, ack, split;
  } cases[] = {
      {0, 1, 100, 10}, {50, 5, 100, 50}, {3000, 5, 3000, 2500}, {40000, 5, 30000, 2500}, {3, 3, 100, 10}};
  for (const Case &c : cases) {
    e.SetMaxTrRetry(c.in);
    e.SetACKTimeout(c.in);
    e.SetSplitTimeout(c.in);
    EXPECT_EQ(e.MaxTrRetry(), c.retry) << c.in;
    EXPECT_EQ(e.ACKTimeout(), c.ack) << c.in;
    EXPECT_EQ(e.SplitTimeout(), c.split) << c.in;
  }
}

TEST(Qel98Engine, NumberingAndConfirmationPolicy) {
  TQel98 e;
  TByteBuffer buffer(4096);
  TDataPacket p;
  e.SetPacketNumbering(pnAuto);
  std::vector<int> pins;
  for (int i = 0; i < 9; ++i) {
    p.PIN = 6;
    ASSERT_EQ(e.EncodePacket(&p, &buffer), rrOK);
    pins.push_back(p.PIN);
  }
  EXPECT_EQ(pins, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
  e.SetPacketNumbering(pnByPacket);  // from pnAuto: the counter goes on
  p.PIN = 6;
  e.EncodePacket(&p, &buffer);
  EXPECT_EQ(p.PIN, 6);
  EXPECT_EQ(buffer.DataPtr()[3] >> 5, 6);
  e.SetPacketNumbering(pnAuto);  // from pnByPacket: the counter restarts
  e.EncodePacket(&p, &buffer);
  EXPECT_EQ(p.PIN, 0);

  // A packet that fails its checks does not use up a number.
  TDataPacket bad;
  bad.DestLargeLog = 0xFFFF;
  EXPECT_EQ(e.EncodePacket(&bad, &buffer), rrBadTarget);
  e.EncodePacket(&p, &buffer);
  EXPECT_EQ(p.PIN, 1);

  e.SetConfirmation(coDisabled);
  p.Confirmation = true;
  e.EncodePacket(&p, &buffer);
  EXPECT_FALSE(p.Confirmation);
  EXPECT_EQ(buffer.DataPtr()[2] & 0x10, 0);
  e.SetConfirmation(coEnabled);
  e.EncodePacket(&p, &buffer);
  EXPECT_TRUE(p.Confirmation);
  e.SetConfirmation(coByPacket);
  p.Confirmation = false;
  e.EncodePacket(&p, &buffer);
  EXPECT_FALSE(p.Confirmation);

  EXPECT_EQ(e.EncodePacket(nullptr, &buffer), rrNoMessage);
  EXPECT_EQ(e.EncodePacket(&p, nullptr), rrNoBuffer);
  e.SetProtocol(prQel92);
  TControlPacket control;
  EXPECT_EQ(e.EncodePacket(&control, &buffer), rrNoMessage);
}

TEST(Qel98Engine, ResultTexts) {
  EXPECT_EQ(TQel98::ResultText(0), QStringLiteral("OK"));
  EXPECT_EQ(TQel98::ResultText(7), QStringLiteral("no valid actual unique address"));
  EXPECT_EQ(TQel98::ResultText(129), QStringLiteral("station don't responds"));
  EXPECT_EQ(TQel98::ResultText(130), QStringLiteral("message sending was canceled"));
  EXPECT_EQ(TQel98::ResultText(11), QStringLiteral("undefined error 11"));
  EXPECT_EQ(TQel98::ResultText(200), QStringLiteral("undefined error 200"));
}

// Two engines wired back to back, in both generations: a confirmed send is
// acknowledged and the packet arrives whole.
TEST(Qel98Engine, TwoEnginesExchangeAConfirmedPacket) {
  for (TProtocol protocol : {prQel98, prQel92}) {
    SCOPED_TRACE(int(protocol));
    Probe a, b;
    a.engine.SetProtocol(protocol);
    b.engine.SetProtocol(protocol);
    a.engine.OnSendData = [&](TQel98 *, const quint8 *p, quint32 n) { b.engine.ReceiveData(p, n); };
    b.engine.OnSendData = [&](TQel98 *, const quint8 *p, quint32 n) { a.engine.ReceiveData(p, n); };
    int sendPacketEvents = 0;
    a.engine.OnSendPacket = [&](TQel98 *, TPacket &) { ++sendPacketEvents; };

    TDataPacket p = SmallPacket(true);
    for (int i = 0; i < 40; ++i) p.PutByte(quint8(i));
    EXPECT_EQ(a.engine.SendPacket(&p), rrOK);
    EXPECT_EQ(sendPacketEvents, 1);
    EXPECT_EQ(a.seenAcks, (std::vector<int>{0}));
    EXPECT_FALSE(a.engine.Sending());
    // Delivery goes through the event loop, never from inside ReceiveData.
    EXPECT_TRUE(b.received.empty());
    ASSERT_TRUE(WaitUntil([&] { return !b.received.empty(); }));
    ASSERT_EQ(b.received.size(), 1u);
    const TPacket &got = *b.received[0];
    ASSERT_EQ(got.DataLen(), 41);
    EXPECT_TRUE(std::equal(p.Data.begin(), p.Data.begin() + 41, got.Data.begin()));
    EXPECT_EQ(got.SrcLog, protocol == prQel98 ? 1 : 2);
  }
}

TEST(Qel98Engine, AsynchronousSendEndsOnTheAcknowledgement) {
  Probe a;
  a.engine.SetMaxTrRetry(2);
  a.engine.SetACKTimeout(5000);
  TDataPacket p = SmallPacket(true);
  EXPECT_EQ(a.engine.AsyncSendPacket(&p), rrOK);
  EXPECT_TRUE(a.engine.Sending());
  ASSERT_EQ(a.sent.size(), 1u);

  // 06 00 ends the wait at once, inside ReceiveData.
  a.Feed({0x06, 0x00});
  EXPECT_EQ(a.packetAcks, (std::vector<int>{0}));
  EXPECT_FALSE(a.engine.Sending());

  // 06 01 leads to one repeat on the next tick, then to the result 1.
  a.packetAcks.clear();
  EXPECT_EQ(a.engine.AsyncSendPacket(&p), rrOK);
  a.Feed({0x06, 0x01});
  EXPECT_TRUE(a.packetAcks.empty());
  ASSERT_TRUE(WaitUntil([&] { return a.sent.size() == 3; }));
  EXPECT_EQ(a.sent[2], a.sent[1]);
  a.Feed({0x06, 0x01});
  ASSERT_TRUE(WaitUntil([&] { return !a.packetAcks.empty(); }));
  EXPECT_EQ(a.packetAcks, (std::vector<int>{1}));
  EXPECT_EQ(a.sent.size(), 3u);
  EXPECT_EQ(a.seenAcks, (std::vector<int>{0, 1, 1}));
}

TEST(Qel98Engine, AsynchronousSendToASilentPeerAndCancel) {
  Probe a;
  a.engine.SetMaxTrRetry(3);
  a.engine.SetACKTimeout(100);
  TDataPacket p = SmallPacket(true);
  ASSERT_EQ(a.engine.AsyncSendPacket(&p), rrOK);
  EXPECT_EQ(a.engine.SendPacket(&p), rrBusy);
  EXPECT_EQ(a.engine.AsyncSendPacket(&p), rrBusy);
  ASSERT_TRUE(WaitUntil([&] { return !a.packetAcks.empty(); }));
  EXPECT_EQ(a.packetAcks, (std::vector<int>{rrNoResponse}));
  EXPECT_EQ(a.sent.size(), 3u);

  a.engine.SetACKTimeout(30000);
  for (int how = 0; how < 2; ++how) {
    a.packetAcks.clear();
    ASSERT_EQ(a.engine.AsyncSendPacket(&p), rrOK);
    if (how == 0)
      a.engine.Cancel();
    else
      a.engine.SetProtocol(a.engine.Protocol() == prQel98 ? prQel92 : prQel98);
    ASSERT_TRUE(WaitUntil([&] { return !a.packetAcks.empty(); })) << how;
    EXPECT_EQ(a.packetAcks, (std::vector<int>{rrCanceled})) << how;
  }
}

TEST(Qel98Engine, UnconfirmedSendsWriteOnceAndDoNotWait) {
  Probe a;
  TDataPacket p = SmallPacket(false);
  EXPECT_EQ(a.engine.SendPacket(&p), rrOK);
  EXPECT_EQ(a.engine.AsyncSendPacket(&p), rrOK);
  EXPECT_FALSE(a.engine.Sending());
  EXPECT_EQ(a.sent.size(), 2u);
  Pump(50);
  EXPECT_TRUE(a.packetAcks.empty());

  // With no one to take the bytes, a send ends with 0 at once.
  TQel98 mute;
  int events = 0;
  mute.OnSendPacket = [&](TQel98 *, TPacket &) { ++events; };
  TDataPacket confirmed = SmallPacket(true);
  EXPECT_EQ(mute.SendPacket(&confirmed), rrOK);
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(mute.Sending());
}

TEST(Qel98Engine, PacketAckHandlerCanStartTheNextSend) {
  Probe a;
  TDataPacket p = SmallPacket(true);
  int second = -1;
  a.engine.OnPacketACK = [&](TQel98 *e, quint8 desc) {
    a.packetAcks.push_back(desc);
    if (a.packetAcks.size() == 1) second = e->AsyncSendPacket(&p);
  };
  ASSERT_EQ(a.engine.AsyncSendPacket(&p), rrOK);
  a.Feed({0x06, 0x00});
  EXPECT_EQ(second, rrOK);
  EXPECT_EQ(a.sent.size(), 2u);
}

TEST(Qel98Engine, ReceivedFramesAreAcknowledgedAndDelivered) {
  Probe b;
  b.engine.SetSrcDstSockets(0x7F000001, 30294, 0x7F000002, 30295);
  TDataPacket p = SmallPacket(true, 0x55);
  Bytes frame = Frame(p);

  // Byte by byte: the chunking does not matter.
  for (quint8 byte : frame) b.Feed({byte});
  EXPECT_EQ(b.sent, (std::vector<Bytes>{{0x06, 0x00}}));
  ASSERT_TRUE(WaitUntil([&] { return b.received.size() == 1; }));
  EXPECT_EQ(b.received[0]->SrcIp, 0x7F000001u);
  EXPECT_EQ(b.received[0]->SrcPort, 30294);
  EXPECT_EQ(b.received[0]->DstIp, 0x7F000002u);
  EXPECT_EQ(b.received[0]->DstPort, 30295);
  EXPECT_EQ(b.received[0]->Data[0], 0x55);

  // A bad CRC is answered with status 1 and never delivered; a path index
  // beyond the count with status 7; stray bytes with nothing.
  b.sent.clear();
  Bytes bad = frame;
  bad.back() ^= 0xFF;
  b.Feed(bad);
  b.Feed({0x6D, 0xAB, 0xC8, 0x00, 0x00, 0x23});
  b.Feed({0x00, 0x11, 0xAB});
  EXPECT_EQ(b.sent, (std::vector<Bytes>{{0x06, 0x01}, {0x06, 0x07}}));
  Pump(30);
  EXPECT_EQ(b.received.size(), 1u);
  EXPECT_EQ(b.engine.RxCounters().BadFrames, 1u);
  EXPECT_EQ(b.engine.RxCounters().Packets, 1u);
  EXPECT_EQ(b.engine.RxCounters().DroppedBytes, quint64(bad.size() + 6 + 3));

  // Several frames in one chunk all arrive, in order.
  Bytes many;
  for (quint8 v = 1; v <= 5; ++v) {
    TDataPacket q = SmallPacket(false, v);
    const Bytes f = Frame(q);
    many.insert(many.end(), f.begin(), f.end());
  }
  b.Feed(many);
  ASSERT_TRUE(WaitUntil([&] { return b.received.size() == 6; }));
  for (quint8 v = 1; v <= 5; ++v) EXPECT_EQ(b.received[v]->Data[0], v);
}

TEST(Qel98Engine, OlderGenerationAcknowledgesEveryFrame) {
  Probe b;
  b.engine.SetProtocol(prQel92);
  Bytes frame = {'D', 0x03, 0x01, 0x00, 0x42};
  frame.push_back(Checksum8(frame.data(), qsizetype(frame.size())));
  b.Feed(frame);
  frame.back() ^= 1;
  b.Feed(frame);
  EXPECT_EQ(b.sent, (std::vector<Bytes>{{0x06}, {0x15}}));
  ASSERT_TRUE(WaitUntil([&] { return !b.received.empty(); }));
  Pump(30);
  ASSERT_EQ(b.received.size(), 1u);
  EXPECT_EQ(b.received[0]->SrcLog, 3);
  b.Feed({0x15, 0x06});
  EXPECT_EQ(b.seenAcks, (std::vector<int>{1, 0}));
}

TEST(Qel98Engine, SplitWatchdogAnswersAndDropsAStalledFrame) {
  for (TProtocol protocol : {prQel98, prQel92}) {
    SCOPED_TRACE(int(protocol));
    Probe b;
    b.engine.SetProtocol(protocol);
    b.engine.SetSplitTimeout(20);
    TDataPacket p = SmallPacket(false);
    const Bytes frame = Frame(p, protocol);

    // Only the start: nothing is owed, but the bytes go (once they have,
    // the next bytes start a frame of their own).
    const quint64 dropped = b.engine.RxCounters().DroppedBytes;
    b.Feed(Bytes(frame.begin(), frame.begin() + (protocol == prQel98 ? 2 : 0)));
    if (protocol == prQel92) b.Feed({'K', 0x05});
    ASSERT_TRUE(WaitUntil([&] { return b.engine.RxCounters().DroppedBytes > dropped; }, 30000));
    EXPECT_TRUE(b.sent.empty());

    // Past the header: the peer hears "split message".
    b.Feed(Bytes(frame.begin(), frame.begin() + 4));
    ASSERT_TRUE(WaitUntil([&] { return !b.sent.empty(); }, 30000));
    EXPECT_EQ(b.sent[0], protocol == prQel98 ? Bytes({0x06, 0x02}) : Bytes({0x15}));

    // The receiver starts clean afterwards.
    b.Feed(frame);
    ASSERT_TRUE(WaitUntil([&] { return b.received.size() == 1; }));
  }
}

// Random bytes in random chunks: nothing breaks, and once the line is quiet a
// good frame gets through again.
TEST(Qel98Engine, RandomBytesThenAGoodFrame) {
  std::mt19937 rng(7);
  for (TProtocol protocol : {prQel98, prQel92}) {
    Probe b;
    b.engine.SetProtocol(protocol);
    b.engine.SetSplitTimeout(10);
    const quint8 hot[] = {0x6D, 0xAB, 0x06, 0x15, 'K', 'D', 'I', 'E', 0x18, 0xC8};
    for (int chunk = 0; chunk < 400; ++chunk) {
      Bytes c(rng() % 200);
      for (quint8 &x : c) x = rng() % 2 ? hot[rng() % 10] : quint8(rng());
      b.Feed(c);
    }
    // The line is quiet once the split watchdog has dropped what the noise
    // left unfinished and every frame it held has been handed on.
    ASSERT_TRUE(WaitUntil(
        [&] { return !b.engine.ReceivePending() && b.received.size() == b.engine.RxCounters().Packets; }));
    const size_t before = b.received.size();
    TDataPacket p = SmallPacket(false, 0x77);
    b.Feed(Frame(p, protocol));
    ASSERT_TRUE(WaitUntil([&] { return b.received.size() == before + 1; })) << int(protocol);
    EXPECT_EQ(b.received.back()->Data[0], 0x77);
  }
}

// Handlers that throw or that reset the receiver in the middle of a chunk
// leave the engine working.
TEST(Qel98Engine, HandlersThatThrowOrSwitchTheProtocol) {
  Probe b;
  int calls = 0;
  b.engine.OnReceivePacket = [&](TQel98 *, std::unique_ptr<TPacket> packet) {
    ++calls;
    if (packet->Data[0] == 1) throw std::runtime_error("handler failed");
    b.received.push_back(std::move(packet));
  };
  TDataPacket first = SmallPacket(false, 1), second = SmallPacket(false, 2);
  Bytes both = Frame(first);
  const Bytes f2 = Frame(second);
  both.insert(both.end(), f2.begin(), f2.end());
  b.Feed(both);
  ASSERT_TRUE(WaitUntil([&] { return b.received.size() == 1; }));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(b.received[0]->Data[0], 2);

  // An acknowledgement handler switches the generation: the rest of the same
  // chunk is read by the new parser.
  b.engine.OnReceiveACK = [](TQel98 *e, quint8) { e->SetProtocol(prQel92); };
  Bytes old = {'D', 0x04, 0x01, 0x00, 0x09};
  old.push_back(Checksum8(old.data(), qsizetype(old.size())));
  Bytes mixed = {0x06, 0x00};
  mixed.insert(mixed.end(), old.begin(), old.end());
  b.Feed(mixed);
  EXPECT_EQ(b.engine.Protocol(), prQel92);
  ASSERT_TRUE(WaitUntil([&] { return b.received.size() == 2; }));
  EXPECT_EQ(b.received[1]->SrcLog, 4);

  // Switching outside a parse drops a half-received frame.
  b.engine.OnReceiveACK = nullptr;
  b.Feed(Bytes(old.begin(), old.begin() + 3));
  b.engine.SetProtocol(prQel98);
  b.engine.SetProtocol(prQel92);
  b.Feed(old);
  ASSERT_TRUE(WaitUntil([&] { return b.received.size() == 3; }));
  EXPECT_EQ(b.received[2]->Data[0], 0x09);
}

// A handler that throws out of the engine's own calls takes the exception to
// the caller; the engine still parses and sends afterwards.
TEST(Qel98Engine, ExceptionsThroughReceiveAndSendLeaveItWorking) {
  Probe b;
  b.engine.OnReceiveACK = [](TQel98 *, quint8) { throw std::runtime_error("ack handler failed"); };
  EXPECT_THROW(b.Feed({0x06, 0x00}), std::runtime_error);
  b.engine.OnReceiveACK = nullptr;
  TDataPacket p = SmallPacket(false, 7);
  b.Feed(Frame(p));
  ASSERT_TRUE(WaitUntil([&] { return b.received.size() == 1; }));
  EXPECT_EQ(b.received[0]->Data[0], 7);

  // The acknowledgement owed for a confirmed frame cannot be written.
  b.engine.OnSendData = [](TQel98 *, const quint8 *, quint32) { throw std::runtime_error("port gone"); };
  TDataPacket confirmed = SmallPacket(true, 8);
  EXPECT_THROW(b.Feed(Frame(confirmed)), std::runtime_error);
  for (bool async : {false, true}) {
    for (bool withConfirmation : {false, true}) {
      SCOPED_TRACE(testing::Message() << "async " << async << " confirmed " << withConfirmation);
      TDataPacket q = SmallPacket(withConfirmation);
      if (async)
        EXPECT_THROW(b.engine.AsyncSendPacket(&q), std::runtime_error);
      else
        EXPECT_THROW(b.engine.SendPacket(&q), std::runtime_error);
      EXPECT_FALSE(b.engine.Sending());
    }
  }
  b.engine.OnSendData = [&b](TQel98 *, const quint8 *d, quint32 n) { b.sent.emplace_back(d, d + n); };
  TDataPacket last = SmallPacket(false, 9);
  EXPECT_EQ(b.engine.SendPacket(&last), rrOK);
  ASSERT_FALSE(b.sent.empty());
  EXPECT_EQ(b.sent.back(), Frame(last));
  TDataPacket again = SmallPacket(false, 10);
  b.Feed(Frame(again));
  ASSERT_TRUE(WaitUntil([&] { return b.received.size() == 2; }));
  EXPECT_EQ(b.received[1]->Data[0], 10);
}

TEST(Qel98Engine, DestroyedWithPacketsWaitingForDelivery) {
  auto b = std::make_unique<Probe>();
  TDataPacket p = SmallPacket(false);
  b->Feed(Frame(p));
  b.reset();  // the posted packet is freed with the engine
  Pump(20);
}

// Over a real pseudo-terminal: the engine writes through the serial port
// component, the station simulator answers on the other end.
namespace {

struct PtyLink {
  testsupport::StationSim station;
  TCOMPort port;
  TQel98 engine;
  std::vector<std::unique_ptr<TPacket>> received;

  bool Open() {
    if (!station.startPty()) return false;
    port.SetDevicePath(station.ptyDevice());
    port.SetBaudRate(br115200);
    port.SetPollingDelay(20);
    if (!port.Connect()) return false;
    port.OnReceiveData = [this](QObject *, const quint8 *p, quint32 n) { engine.ReceiveData(p, n); };
    engine.OnSendData = [this](TQel98 *, const quint8 *p, quint32 n) { port.SendData(p, n); };
    engine.OnReceivePacket = [this](TQel98 *, std::unique_ptr<TPacket> packet) {
      received.push_back(std::move(packet));
    };
    return true;
  }
};

}  // namespace

TEST(Qel98OverPty, SilentStationGivesNoResponseAfterTwoTimeouts) {
  PtyLink link;
  ASSERT_TRUE(link.Open());
  link.station.behaviour.silent = true;
  link.engine.SetMaxTrRetry(2);
  link.engine.SetACKTimeout(300);
  TDataPacket p = SmallPacket(true);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(link.engine.SendPacket(&p), rrNoResponse);
  const qint64 elapsed = t.elapsed();
  EXPECT_GE(elapsed, 2 * 300);
  EXPECT_LT(elapsed, 10000);
  ASSERT_TRUE(WaitUntil([&] { return link.station.requests.size() == 2; }));
  EXPECT_EQ(link.station.requests[0].wire, link.station.requests[1].wire);
}

TEST(Qel98OverPty, CancelEndsTheWaitEarly) {
  PtyLink link;
  ASSERT_TRUE(link.Open());
  link.station.behaviour.silent = true;
  link.engine.SetACKTimeout(30000);
  TDataPacket p = SmallPacket(true);
  QTimer::singleShot(100, &link.engine, [&] { link.engine.Cancel(); });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(link.engine.SendPacket(&p), rrCanceled);
  EXPECT_LT(t.elapsed(), 20000);
  EXPECT_FALSE(link.engine.Sending());
}

TEST(Qel98OverPty, AnsweringStationAcknowledgesAndReplies) {
  PtyLink link;
  ASSERT_TRUE(link.Open());
  link.engine.SetACKTimeout(5000);
  link.engine.SetMaxTrRetry(1);
  // The station acknowledges the packet and answers with a confirmed
  // service reply of its own.
  link.station.setFrameHook([](const testsupport::SimRequest &request, QByteArray &send) {
    namespace sim = testsupport::simcodec;
    const sim::Decoded d = sim::Decode(request.wire);
    if (!d.crcOk || d.frame.kind() != sim::DataKind) return false;
    sim::Frame reply;
    reply.header = sim::Response | sim::Confirm | sim::WithCrc | sim::ServiceKind;
    reply.address.dest = d.frame.address.src;
    reply.address.src = d.frame.address.dest;
    reply.data = QByteArray::fromHex("8102") + d.frame.data.left(1);
    send = sim::Ack(0) + sim::Encode(reply);
    return true;
  });

  TDataPacket p = SmallPacket(true, 0x3C);
  EXPECT_EQ(link.engine.SendPacket(&p), rrOK);
  ASSERT_TRUE(WaitUntil([&] { return !link.received.empty(); }));
  auto *reply = dynamic_cast<TServicePacket *>(link.received[0].get());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetType(), 0x8102);
  EXPECT_EQ(reply->Data[2], 0x3C);
  EXPECT_EQ(reply->DestLog, 1);
  // The engine acknowledged the station's confirmed reply.
  ASSERT_TRUE(WaitUntil([&] { return !link.station.acksReceived.isEmpty(); }));
  EXPECT_EQ(link.station.acksReceived, QList<quint8>{0});
}

// The older generation over the same line: the statistic request goes out
// as "H", the station acknowledges and answers with an "I" frame, which
// arrives in the newer layout.
TEST(Qel98OverPty, OlderGenerationStatisticExchange) {
  PtyLink link;
  ASSERT_TRUE(link.Open());
  link.engine.SetProtocol(prQel92);
  link.engine.SetACKTimeout(5000);
  // The station speaks the older generation by itself: it acknowledges
  // and answers as the target it was asked as.
  link.station.config.Radio = testsupport::SimRadio::OldRadio;
  link.station.config.IA = 7;

  TServicePacket request;
  request.DestLog = 7;
  request.PutWord(0x0104);
  EXPECT_EQ(link.engine.SendPacket(&request), rrOK);
  ASSERT_TRUE(WaitUntil([&] { return !link.station.requests.isEmpty(); }));
  EXPECT_EQ(link.station.requests[0].wire, QByteArray::fromHex("4807B1"));
  ASSERT_TRUE(WaitUntil([&] { return !link.received.empty(); }));
  auto *answer = dynamic_cast<TServicePacket *>(link.received[0].get());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->DataLen(), 172);
  EXPECT_EQ(answer->GetType(), 0x8104);
  EXPECT_EQ(answer->SrcLog, 7);
}
