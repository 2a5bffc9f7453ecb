#include "support/stationsim.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <functional>

#include "link/linkframe.h"
#include "link/tcomport.h"
#include "link/tudpsock.h"
#include "support/testutil.h"

using testsupport::WaitUntil;
using testsupport::Pump;

using namespace qlink;
using testsupport::SimRequest;
using testsupport::SimTransport;
using testsupport::StationSim;

namespace {

QByteArray Request(quint8 header, quint8 msg, const QByteArray &data, TFrameAddress address = {}) {
  TLinkFrame f;
  f.Header = header;
  f.MessageNumber = msg;
  f.Address = std::move(address);
  f.Data = data;
  return BuildLinkFrame(f);
}

TFrameAddress To(quint16 dest) {
  TFrameAddress a;
  a.Dest = dest;
  a.Src = 0;
  return a;
}

// The program's side over TCP: sends bytes, splits what comes back into
// acknowledgements and frames.
struct TcpProgram {
  QTcpSocket socket;
  QByteArray in;

  bool Open(quint16 port) {
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(3000)) return false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { in += socket.readAll(); });
    return true;
  }
  void Send(const QByteArray &bytes) {
    socket.write(bytes);
    socket.flush();
  }
  // Takes a leading acknowledgement, if any.
  int TakeAck() {
    if (in.size() >= 2 && quint8(in[0]) == AckByte) {
      const int status = quint8(in[1]);
      in.remove(0, 2);
      return status;
    }
    return -1;
  }
  TFrameParse TakeFrame(int ms = 3000) {
    TFrameScan s;
    WaitUntil(
        [&] {
          s = ScanLinkFrame(ByteSpan(in));
          return s.Parse.Status != TFrameStatus::Incomplete;
        },
        ms);
    if (s.Parse.Status != TFrameStatus::Incomplete) in.remove(0, s.Offset + s.Parse.Length);
    return s.Parse;
  }
};

class StationSimTcp : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.setAnswer(1, 5, QByteArray::fromHex("0105 0A0B 00"));
    ASSERT_TRUE(sim.startTcp());
    ASSERT_TRUE(program.Open(sim.tcpPort()));
  }
  StationSim sim;
  TcpProgram program;
};

}  // namespace

TEST_F(StationSimTcp, AcknowledgesAndAnswersFromTheTable) {
  sim.IA = 0x33;
  program.Send(Request(0x19, 5, QByteArray::fromHex("0105"), To(0x33)));
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 2; }));
  EXPECT_EQ(program.TakeAck(), ackAccepted);
  const TFrameParse reply = program.TakeFrame();
  ASSERT_EQ(reply.Status, TFrameStatus::Complete);
  EXPECT_EQ(reply.Frame.Header, 0x29);  // response, CRC, service kind
  EXPECT_EQ(reply.Frame.MessageNumber, 5);
  EXPECT_EQ(reply.Frame.Address.Dest, 0);
  EXPECT_EQ(reply.Frame.Address.Src, 0x33);
  EXPECT_EQ(reply.Frame.Data, QByteArray::fromHex("01050A0B00"));
  ASSERT_EQ(sim.requests.size(), 1);
  EXPECT_EQ(sim.requests[0].code(), 5);

  // Unknown requests are acknowledged but not answered.
  program.Send(Request(0x19, 6, QByteArray::fromHex("0163")));
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 2; }));
  EXPECT_EQ(program.TakeAck(), ackAccepted);
  Pump(100);
  EXPECT_TRUE(program.in.isEmpty());
}

TEST_F(StationSimTcp, BentBehaviours) {
  const QByteArray req = Request(0x09, 2, QByteArray::fromHex("0105"), To(1));

  sim.behaviour.silent = true;
  program.Send(req);
  Pump(200);
  EXPECT_TRUE(program.in.isEmpty());
  EXPECT_EQ(sim.requests.size(), 1);

  sim.behaviour = {};
  sim.behaviour.corruptCrc = true;
  program.Send(req);
  EXPECT_EQ(program.TakeFrame().Error, TFrameError::CrcError);

  sim.behaviour = {};
  sim.behaviour.messageNumberDelta = 1;
  program.Send(req);
  EXPECT_EQ(program.TakeFrame().Frame.MessageNumber, 3);

  sim.behaviour = {};
  sim.behaviour.splitAt = 4;
  sim.behaviour.splitDelayMs = 150;
  program.Send(req);
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 4; }));
  EXPECT_EQ(ParseLinkFrame(ByteSpan(program.in)).Status, TFrameStatus::Incomplete);
  EXPECT_EQ(program.TakeFrame().Status, TFrameStatus::Complete);

  sim.behaviour = {};
  sim.behaviour.delayMs = 300;
  QElapsedTimer t;
  t.start();
  program.Send(req);
  EXPECT_EQ(program.TakeFrame().Status, TFrameStatus::Complete);
  EXPECT_GE(t.elapsed(), 250);
}

TEST_F(StationSimTcp, BadFramesGarbageAndAcknowledgements) {
  QByteArray broken = Request(0x19, 1, QByteArray::fromHex("0105"), To(1));
  broken[broken.size() - 1] = char(broken[broken.size() - 1] ^ 1);
  program.Send(broken);
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 2; }));
  EXPECT_EQ(program.TakeAck(), ackCrcError);
  EXPECT_EQ(sim.crcErrors, 1);
  EXPECT_TRUE(sim.requests.isEmpty());

  // Acknowledgements from the program and noise around a frame.
  program.Send(QByteArray::fromHex("0600 0601 FF6D00") + Request(0x09, 4, QByteArray::fromHex("0105")));
  EXPECT_EQ(program.TakeFrame().Frame.MessageNumber, 4);
  EXPECT_EQ(sim.acksReceived, (QList<quint8>{0, 1}));

  // A frame cut short is given up after a pause; the next one is answered.
  const QByteArray whole = Request(0x09, 6, QByteArray::fromHex("0105"));
  program.Send(whole.left(6));
  ASSERT_TRUE(WaitUntil([&] { return sim.splitDrops > 0; }));
  program.Send(whole);
  EXPECT_EQ(program.TakeFrame().Frame.MessageNumber, 6);
}

TEST_F(StationSimTcp, SerialNumberPathComesBackReversed) {
  TFrameAddress path;
  path.Mode = amUni;
  path.Path = {0x000101, 0x020304, 0x0A0B0C};
  program.Send(Request(0xD9, 7, QByteArray::fromHex("0105"), path));
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 2; }));
  EXPECT_EQ(program.TakeAck(), ackAccepted);
  const TFrameParse reply = program.TakeFrame();
  ASSERT_EQ(reply.Status, TFrameStatus::Complete);
  EXPECT_EQ(reply.Frame.Address.Mode, amUni);
  EXPECT_EQ(reply.Frame.Address.Path, (std::vector<quint32>{0x0A0B0C, 0x020304, 0x000101}));
}

TEST_F(StationSimTcp, HooksTakeFramesAndBytesFirst) {
  sim.setFrameHook([](const SimRequest &r, QByteArray &send) {
    if (HeaderKind(r.frame.Header) != fkData) return false;
    send = QByteArray::fromHex("0600") + QByteArray("packet");
    return true;
  });
  program.Send(Request(0x18, 1, QByteArray("data")));
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 8; }));
  EXPECT_EQ(program.in, QByteArray::fromHex("0600") + QByteArray("packet"));
  program.in.clear();

  sim.setRawHook([](SimTransport t, const QByteArray &bytes, QByteArray &send) {
    EXPECT_EQ(t, SimTransport::Tcp);
    send = bytes.toUpper();
    return true;
  });
  program.Send(QByteArray("abc"));
  ASSERT_TRUE(WaitUntil([&] { return program.in == "ABC"; }));
}

TEST(StationSim, AnswersOverThePseudoTerminal) {
  StationSim sim;
  sim.setAnswer(1, 5, QByteArray::fromHex("010500"));
  ASSERT_TRUE(sim.startPty());

  TCOMPort com;
  com.SetDevicePath(sim.ptyDevice());
  com.SetPollingDelay(20);
  QByteArray in;
  com.OnReceiveData = [&](QObject *, const quint8 *d, quint32 n) {
    in.append(reinterpret_cast<const char *>(d), qsizetype(n));
  };
  ASSERT_TRUE(com.Connect());
  const QByteArray req = QByteArray::fromHex("6DAB19 4002 0500 0105");
  QByteArray frame = req;
  const quint16 crc = FrameCrc16(ByteSpan(frame));
  frame.append(char(crc >> 8)).append(char(crc));
  ASSERT_EQ(com.SendData(frame), frame.size());
  ASSERT_TRUE(WaitUntil([&] { return in.size() >= 2 + 12; }));
  EXPECT_EQ(in.left(2), QByteArray::fromHex("0600"));
  const TFrameParse reply = ParseLinkFrame(ByteSpan(in.mid(2)));
  ASSERT_EQ(reply.Status, TFrameStatus::Complete);
  EXPECT_EQ(reply.Frame.MessageNumber, 2);
  EXPECT_EQ(reply.Frame.Data, QByteArray::fromHex("010500"));
  EXPECT_EQ(sim.requests.at(0).transport, SimTransport::Pty);
}

TEST(StationSim, AnswersOverUdp) {
  StationSim sim;
  sim.setAnswer(1, 5, QByteArray::fromHex("010500"));
  ASSERT_TRUE(sim.startUdp());

  TUDPSock udp;
  ASSERT_TRUE(udp.OpenUDP());
  udp.SetRemoteHost(QStringLiteral("127.0.0.1"));
  udp.SetRemotePort(sim.udpPort());
  QList<QByteArray> got;
  udp.OnReceive = [&](QObject *, quint32 n, quint32 ip, quint16 port) {
    EXPECT_EQ(ip, 0x7F000001u);
    EXPECT_EQ(port, sim.udpPort());
    QByteArray buf(int(n), '\0');
    int len = int(n);
    ASSERT_TRUE(udp.ReadBuffer(buf.data(), len));
    got.append(buf);
  };
  // On UDP requests carry no confirmation bit, so only the reply comes.
  ASSERT_TRUE(udp.SendBuffer(Request(0x09, 1, QByteArray::fromHex("0105"), To(1))));
  ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); }));
  Pump(50);
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(ParseLinkFrame(ByteSpan(got[0])).Frame.Data, QByteArray::fromHex("010500"));
  EXPECT_EQ(sim.requests.at(0).fromPort, udp.BoundPort());

  // Unsolicited bytes go to the last sender.
  sim.sendRaw(SimTransport::Udp, QByteArray::fromHex("0600"));
  ASSERT_TRUE(WaitUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[1], QByteArray::fromHex("0600"));
}
