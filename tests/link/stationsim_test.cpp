// The station simulator itself: what it answers, how it can be bent, and
// that several stations run side by side. The program's side here is a
// plain socket speaking through the simulator's codec (checked against
// literal bytes in goldenvectors_test.cpp) or the program's transports.
#include "support/stationsim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <functional>

#include "link/linkframe.h"
#include "link/qel98.h"
#include "link/tcomport.h"
#include "link/tudpsock.h"
#include "support/simcodec.h"
#include "support/testutil.h"

using testsupport::Pump;
using testsupport::SimRequest;
using testsupport::SimTransport;
using testsupport::StationSim;
using testsupport::WaitUntil;
namespace sim = testsupport::simcodec;

namespace {

using testsupport::Hex;

// Header and address are given separately, so the caller must keep them in step: the top two
// header bits are the address mode, as in 0xD9 for a path. Bit 0x10 asks for an acknowledgement,
// 0x08 announces a CRC and the low bits are the frame kind, 1 for service.
QByteArray Request(quint8 header, quint8 msg, const QByteArray &data, sim::Address address = {}) {
  sim::Frame f;
  f.header = header;
  f.number = msg;
  f.address = std::move(address);
  f.data = data;
  return sim::Encode(f);
}

sim::Address To(quint8 dest) { return {sim::NetBase, dest, 0}; }

// Splits a stream into acknowledgements and frames.
struct Stream {
  // Received bytes not yet taken. The owner appends at the end and the Take methods remove from
  // the front, so a partial frame stays here until its rest arrives.
  QByteArray in;
  // Does not wait: the caller first waits for two bytes. Bytes 06 0B give 11 and are removed; with
  // fewer than two bytes, or another first byte, the result is -1 and the buffer is untouched.
  int TakeAck() {
    if (in.size() >= 2 && quint8(in[0]) == 0x06) {
      const int status = quint8(in[1]);
      in.remove(0, 2);
      return status;
    }
    return -1;
  }
  // Acknowledgements in front of the frame are skipped.
  sim::Decoded TakeFrame(int ms = 3000) {
    // Declared outside the wait so that the last decoding survives a time-out. The caller then
    // gets a status other than Complete, and the unfinished bytes stay in the buffer.
    sim::Decoded d;
    // Each poll strips acknowledgements and decodes again from the front, so a test that wants an
    // acknowledgement's status has to call TakeAck before this.
    WaitUntil(
        [&] {
          while (in.size() >= 2 && quint8(in[0]) == 0x06) in.remove(0, 2);
          d = sim::Decode(in);
          return d.status == sim::Status::Complete;
        },
        ms);
    // Only the decoded length goes; a second frame or an acknowledgement behind it is kept for the
    // next call.
    if (d.status == sim::Status::Complete) in.remove(0, d.length);
    return d;
  }
};

// The program's side over TCP.
struct TcpProgram : Stream {
  QTcpSocket socket;
  // Blocks for up to three seconds until connected. The lambda keeps a pointer to this object,
  // which therefore must not be moved; the buffer it fills is in the base and so outlives the
  // socket.
  bool Open(quint16 port, const QString &host = QStringLiteral("127.0.0.1")) {
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(3000)) return false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { in += socket.readAll(); });
    return true;
  }
  // The flush hands the bytes to the system at once instead of leaving them until the event loop
  // next runs.
  void Send(const QByteArray &bytes) {
    socket.write(bytes);
    socket.flush();
  }
};

// The program's side over UDP: datagrams with their sender.
struct UdpProgram {
  QUdpSocket socket;
  struct Got {
    QByteArray data;
    QHostAddress from;
    quint16 port;
  };
  QList<Got> got;
  // Port 0 lets the system pick a free port. The loop has to empty the socket, because Qt does not
  // signal readyRead again while a datagram is left unread.
  UdpProgram() {
    socket.bind(QHostAddress::AnyIPv4, 0);
    QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
      while (socket.hasPendingDatagrams()) {
        QHostAddress a;
        quint16 p = 0;
        // The buffer is sized from the waiting datagram, since a shorter one would lose the rest
        // of it.
        QByteArray d(int(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(d.data(), d.size(), &a, &p);
        got.append({d, a, p});
      }
    });
  }
  void Send(const QByteArray &bytes, const QHostAddress &to, quint16 port) {
    socket.writeDatagram(bytes, to, port);
  }
};

class StationSimTcp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is keyed by the first two data bytes, here 1 and 5, and the stored answer has to
    // repeat them itself. The port is known only after startTcp, so the program connects last.
    sim.setAnswer(1, 5, Hex("0105 0A0B 00"));
    ASSERT_TRUE(sim.startTcp());
    ASSERT_TRUE(program.Open(sim.tcpPort()));
  }
  StationSim sim;
  TcpProgram program;
};

}  // namespace

TEST_F(StationSimTcp, AcknowledgesAndAnswersFromTheTable) {
  sim.config.IA = 0x33;
  program.Send(Request(0x19, 5, Hex("0105"), To(0x33)));
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 2; }));
  EXPECT_EQ(program.TakeAck(), 0);
  const sim::Decoded reply = program.TakeFrame();
  // The reply swaps the addresses: the request went from 0 to 0x33, so this one goes from 0x33 to
  // 0.
  ASSERT_EQ(reply.status, sim::Status::Complete);
  EXPECT_TRUE(reply.crcOk);
  EXPECT_EQ(reply.frame.header, 0x29);  // response, CRC, service kind
  EXPECT_EQ(reply.frame.number, 5);
  EXPECT_EQ(reply.frame.address.dest, 0);
  EXPECT_EQ(reply.frame.address.src, 0x33);
  EXPECT_EQ(reply.frame.data, Hex("01050A0B00"));
  ASSERT_EQ(sim.requests.size(), 1);
  EXPECT_EQ(sim.requests[0].code(), 5);

  // Unknown requests are acknowledged but not answered.
  program.Send(Request(0x19, 6, Hex("0163")));
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 2; }));
  EXPECT_EQ(program.TakeAck(), 0);
  // Gives a wrong reply time to turn up; checking right after the acknowledgement would prove
  // nothing.
  Pump(100);
  EXPECT_TRUE(program.in.isEmpty());
}

TEST_F(StationSimTcp, BentBehaviours) {
  // Header 0x09 has no confirmation bit, so the reply is the only thing the station sends back.
  const QByteArray req = Request(0x09, 2, Hex("0105"), To(1));

  sim.behaviour.silent = true;
  program.Send(req);
  Pump(200);
  EXPECT_TRUE(program.in.isEmpty());
  // A silent station still records the request, so tests can tell silence from a frame that never
  // arrived.
  EXPECT_EQ(sim.requests.size(), 1);

  // Resetting the whole structure before each step keeps the bends from adding up.
  sim.behaviour = {};
  sim.behaviour.corruptCrc = true;
  program.Send(req);
  EXPECT_FALSE(program.TakeFrame().crcOk);

  sim.behaviour = {};
  sim.behaviour.messageNumberDelta = 1;
  program.Send(req);
  // Request number 2 plus the delta of 1 gives 3.
  EXPECT_EQ(program.TakeFrame().frame.number, 3);

  sim.behaviour = {};
  sim.behaviour.splitAt = 4;
  sim.behaviour.splitDelayMs = 150;
  program.Send(req);
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 4; }));
  // The first four bytes are the start mark, the header and the number. The length byte comes
  // fifth, so the frame's end is still unknown.
  EXPECT_EQ(sim::Decode(program.in).status, sim::Status::Incomplete);
  EXPECT_EQ(program.TakeFrame().status, sim::Status::Complete);

  sim.behaviour = {};
  sim.behaviour.delayMs = 300;
  QElapsedTimer t;
  t.start();
  program.Send(req);
  EXPECT_EQ(program.TakeFrame().status, sim::Status::Complete);
  // The limit is 50 ms below the delay because a timer may fire a little early.
  EXPECT_GE(t.elapsed(), 250);
}

TEST_F(StationSimTcp, BadFramesGarbageAndAcknowledgements) {
  QByteArray broken = Request(0x19, 1, Hex("0105"), To(1));
  // Flipping the lowest bit of the last byte spoils the CRC alone; the header, length and data
  // stay valid, so the frame is still recognised as one.
  broken[broken.size() - 1] = char(broken[broken.size() - 1] ^ 1);
  program.Send(broken);
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 2; }));
  // Status 1 reports the CRC error. The frame is counted in crcErrors but never reaches requests.
  EXPECT_EQ(program.TakeAck(), 1);
  EXPECT_EQ(sim.crcErrors, 1);
  EXPECT_TRUE(sim.requests.isEmpty());

  // Acknowledgements from the program and noise around a frame.
  program.Send(Hex("0600 0601 FF6D00") + Request(0x09, 4, Hex("0105")));
  // The noise ended in 6D 00, half of the start mark 6D AB. The station must drop that false start
  // and find the real one right behind it. The two acknowledgements in front are logged with their
  // statuses, in order.
  EXPECT_EQ(program.TakeFrame().frame.number, 4);
  EXPECT_EQ(sim.acksReceived, (QList<quint8>{0, 1}));

  // A frame cut short is given up after a pause; the next one is answered.
  const QByteArray whole = Request(0x09, 6, Hex("0105"));
  // The whole frame has 11 bytes, and these six already include the length byte, so the station
  // knows that more should follow.
  program.Send(whole.left(6));
  // The next frame must wait until the piece is dropped; otherwise its first bytes would be taken
  // as the missing end of the old one.
  ASSERT_TRUE(WaitUntil([&] { return sim.splitDrops > 0; }));
  program.Send(whole);
  EXPECT_EQ(program.TakeFrame().frame.number, 6);
}

TEST_F(StationSimTcp, SerialNumberPathComesBackReversed) {
  const sim::Address path{sim::SnPath, 0, 0, 0, 0, 1, {0x200101, 0x220304, 0x2A0B0C}};
  // 0xD9 is 0x19 with both top bits set, the mode for a path of serial numbers.
  program.Send(Request(0xD9, 7, Hex("0105"), path));
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 2; }));
  EXPECT_EQ(program.TakeAck(), 0);
  const sim::Decoded reply = program.TakeFrame();
  ASSERT_EQ(reply.status, sim::Status::Complete);
  EXPECT_EQ(reply.frame.address.mode, sim::SnPath);
  EXPECT_EQ(reply.frame.address.path, (QList<quint32>{0x2A0B0C, 0x220304, 0x200101}));
}

TEST_F(StationSimTcp, HooksTakeFramesAndBytesFirst) {
  // Returning false leaves the frame to the normal handling. Returning true sends just what the
  // hook put in send, so the hook has to write its own acknowledgement, 06 00 here.
  sim.setFrameHook([](const SimRequest &r, QByteArray &send) {
    if (r.frame.kind() != sim::DataKind) return false;
    send = Hex("0600") + QByteArray("packet");
    return true;
  });
  program.Send(Request(0x18, 1, QByteArray("data")));
  // Two acknowledgement bytes and the six of "packet".
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 8; }));
  EXPECT_EQ(program.in, Hex("0600") + QByteArray("packet"));
  program.in.clear();

  // The raw hook sees bytes before any framing, so even "abc", which is no frame, gets an answer.
  sim.setRawHook([](SimTransport t, const QByteArray &bytes, QByteArray &send) {
    EXPECT_EQ(t, SimTransport::Tcp);
    send = bytes.toUpper();
    return true;
  });
  program.Send(QByteArray("abc"));
  ASSERT_TRUE(WaitUntil([&] { return program.in == "ABC"; }));
}

// Identification, alias, password and status replies as configured.
TEST_F(StationSimTcp, AnswersTheCommonRequestsFromItsRecord) {
  sim.config.SN = 0x401234;
  sim.config.NA = 0x0012;  // a large network: IA in two bytes
  sim.config.IA = 0x0105;
  sim.config.Port = 2;
  sim.config.ModuleId = 9;
  sim.config.FwVersion = 0x0213;
  sim.config.FwBuild = 0x0A;
  sim.config.FwFlags = 0x81;
  // Requests for network 0x8003 are answered with 0x44. A network without an entry, such as
  // 0x8009, gets the station's own NA and IA instead, 0012 0105.
  sim.config.Aliases.insert(0x8003, 0x44);
  struct Case {
    const char *name;
    QByteArray request;
    QByteArray reply;
  };
  const QByteArray password = Hex("1122334455667788");
  // The identification reply lists Port, ModuleId, SN in three bytes, FwVersion, FwBuild, FwFlags,
  // NA and IA, with each multi-byte value high byte first. In the network password request eight
  // other bytes come before the password.
  const std::vector<Case> cases = {
      {"identification", Hex("0119"), Hex("0119 02 09 401234 0213 0A 81 0012 0105")},
      {"alias in a known network", Hex("010D 8003 FFFF"), Hex("010D 8003 44 00 02")},
      {"alias in another network", Hex("010D 8009 FFFF"), Hex("010D 0012 0105 00 02")},
      {"password over the serial line", Hex("0110") + password, Hex("011000")},
      {"password over the network", Hex("012D AAAAAAAAAAAAAAAA") + password, Hex("012D00")},
  };
  quint8 n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The message number has three bits, hence the mask.
    program.Send(Request(0x19, n & 7, c.request));
    EXPECT_EQ(program.TakeFrame().frame.data, c.reply);
    program.in.clear();
    ++n;
  }
  // The last case was the network request, so this also shows that its second block of eight bytes
  // is stored, not the AA bytes in front.
  EXPECT_EQ(sim.lastPassword, password);

  // Statuses chosen by the test, one per request; the last one stays.
  sim.config.PasswordStatus = 9;
  program.Send(Request(0x19, 1, Hex("0110") + password));
  EXPECT_EQ(program.TakeFrame().frame.data, Hex("011009"));
  sim.setStatusReplies(1, 17, {15, 15, 0});
  sim.setStatusReplies(1, 18, {8});
  // Four requests against three queued statuses: 15, 15, 0, and then 0 again because the last one
  // stays. Request 17 is 0x11, and its reply has two zero bytes before the status; request 18,
  // 0x12, has the status directly after the code.
  for (const char *expected : {"01110000 0F", "01110000 0F", "01110000 00", "01110000 00"}) {
    program.Send(Request(0x19, 2, Hex("0111 0102030405060708")));
    EXPECT_EQ(program.TakeFrame().frame.data, Hex(expected));
  }
  program.Send(Request(0x19, 3, Hex("0112")));
  EXPECT_EQ(program.TakeFrame().frame.data, Hex("011208"));
  // Replaces the fixture's answer for 1/5. An error reply carries code 0x21 in place of the
  // request's own code.
  sim.setAnswer(1, 5, StationSim::ErrorReply(0x44));
  program.Send(Request(0x19, 4, Hex("0105")));
  EXPECT_EQ(program.TakeFrame().frame.data, Hex("012144"));
}

TEST_F(StationSimTcp, DroppedConnectionAndReconnect) {
  program.Send(Request(0x19, 1, Hex("0105")));
  ASSERT_EQ(program.TakeFrame().status, sim::Status::Complete);
  sim.dropTcpClients();
  ASSERT_TRUE(WaitUntil([&] { return program.socket.state() == QAbstractSocket::UnconnectedState; }));
  // A new program side starts with an empty buffer. The station kept listening on the same port,
  // and its answer table outlives the dropped connection.
  TcpProgram again;
  ASSERT_TRUE(again.Open(sim.tcpPort()));
  again.Send(Request(0x19, 1, Hex("0105")));
  EXPECT_EQ(again.TakeFrame().frame.data, Hex("01050A0B00"));
}

TEST_F(StationSimTcp, UnsolicitedServiceAndErrorMessages) {
  sim.config.SN = 0x401070;
  program.Send(Request(0x09, 0, Hex("0163")));  // the station learns its peer
  // The request is unknown and asks for no acknowledgement, so nothing comes back; the station's
  // own record is the only sign that it has arrived.
  ASSERT_TRUE(WaitUntil([&] { return sim.requests.size() == 1; }));
  sim.sendServiceMessage(SimTransport::Tcp);
  const sim::Decoded m = program.TakeFrame();
  ASSERT_TRUE(m.crcOk);
  EXPECT_EQ(m.frame.header, 0x49);  // extended network, CRC, service
  EXPECT_EQ(m.frame.address.srcNet, sim.config.NA);
  EXPECT_EQ(m.frame.address.src, sim.config.IA);
  EXPECT_EQ(m.frame.data, Hex("010C 00 07 401070 0213 0A 01"));
  sim.sendErrorMessage(SimTransport::Tcp, 0x84);
  EXPECT_EQ(program.TakeFrame().frame.data, Hex("012184"));
}

// With a key the station reads encrypted frames, encrypts its replies and
// refuses plain ones; the raw bytes stay available to the test.
TEST_F(StationSimTcp, EncryptedExchange) {
  const QByteArray key = Hex("00CF3BA3E3CC6CC2887CA4115725F521");
  sim.config.AesKey = key;
  const QByteArray plain = Request(0x19, 3, Hex("0105"), To(1));
  program.Send(sim::EncryptFrame(plain, key));
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 2; }));
  EXPECT_EQ(program.TakeAck(), 0);
  const sim::Decoded reply = program.TakeFrame();
  // The CRC is checked on the encrypted bytes, so it can be right before anything is decrypted.
  ASSERT_TRUE(reply.crcOk);
  EXPECT_TRUE(reply.frame.ext);
  // TakeFrame has already removed the received bytes from the buffer, so the encrypted frame is
  // rebuilt from its decoded form before decrypting.
  QByteArray wire = sim::Encode(reply.frame);
  QByteArray clear;
  ASSERT_EQ(sim::DecryptFrame(wire, key, clear), sim::Crypt::Decrypted);
  EXPECT_EQ(sim::Decode(clear).frame.data, Hex("01050A0B00"));
  ASSERT_EQ(sim.requests.size(), 1);
  EXPECT_TRUE(sim.requests[0].encrypted);
  // The record holds the decrypted data in frame, while wire keeps the bytes as they arrived.
  EXPECT_EQ(sim.requests[0].frame.data, Hex("0105"));
  EXPECT_TRUE(sim::IsEncrypted(sim.requests[0].wire));

  // A plain frame with data: encryption mismatch, not answered.
  program.Send(plain);
  // Four bytes are two acknowledgements: 0 for a frame received with a good CRC, then a second one
  // with the reason for refusing it.
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 4; }));
  EXPECT_EQ(program.TakeAck(), 0);
  EXPECT_EQ(program.TakeAck(), 0x0B);
  // Another key: bad check word.
  QByteArray otherKey = key;
  // One differing key byte is enough: 0x78 in place of 0x0F.
  otherKey[15] = 'x';
  program.Send(sim::EncryptFrame(plain, otherKey));
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 4; }));
  EXPECT_EQ(program.TakeAck(), 0);
  EXPECT_EQ(program.TakeAck(), 0x0C);
  // Still only the first exchange; the plain frame and the one with the other key went to rejected
  // instead.
  EXPECT_EQ(sim.requests.size(), 1);
  EXPECT_EQ(sim.rejected.size(), 2);

  // Without a key an encrypted frame is a mismatch too.
  sim.config.AesKey.clear();
  program.Send(sim::EncryptFrame(plain, key));
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 4; }));
  EXPECT_EQ(program.TakeAck(), 0);
  EXPECT_EQ(program.TakeAck(), 0x0B);
}

TEST(StationSim, AnswersOverThePseudoTerminal) {
  StationSim sim;
  sim.setAnswer(1, 5, Hex("010500"));
  sim.config.AesKey = Hex("00CF3BA3E3CC6CC2887CA4115725F521");  // never on the serial line
  ASSERT_TRUE(sim.startPty());

  qlink::TCOMPort com;
  com.SetDevicePath(sim.ptyDevice());
  com.SetPollingDelay(20);
  QByteArray in;
  com.OnReceiveData = [&](QObject *, const quint8 *d, quint32 n) {
    in.append(reinterpret_cast<const char *>(d), qsizetype(n));
  };
  ASSERT_TRUE(com.Connect());
  // Literal bytes keep the simulator's encoder out of the request: 40 is message number 2 in the
  // top three bits, 02 the data length, 05 the destination and 00 the source.
  const QByteArray frame = Hex("6DAB19400205000105CFAA");
  ASSERT_EQ(com.SendData(frame), frame.size());
  // Two acknowledgement bytes, then a reply of 12: start mark 2, header, number, length,
  // destination and source 1 each, data 3 and CRC 2.
  ASSERT_TRUE(WaitUntil([&] { return in.size() >= 2 + 12; }));
  EXPECT_EQ(in.left(2), Hex("0600"));
  const sim::Decoded reply = sim::Decode(in.mid(2));
  ASSERT_EQ(reply.status, sim::Status::Complete);
  EXPECT_EQ(reply.frame.number, 2);
  EXPECT_EQ(reply.frame.data, Hex("010500"));
  EXPECT_EQ(sim.requests.at(0).transport, SimTransport::Pty);
}

// A station announces itself in the addressing of its network: extended
// addressing carries NA and IA, while a large network's address
// (0x0001-0x3FFF, 0x6000-0x7FFE) cannot stand in it and goes in large
// addressing with the IA in two bytes. The program's radio engine takes
// either frame.
TEST(StationSim, ServiceMessageInTheAddressingOfItsNetwork) {
  struct Case {
    quint16 na, ia;
    QByteArray wire;
    qlink::TAddressMode mode;
  };
  const Case cases[] = {
      {0x8001, 0x01, Hex("6DAB 49 000B 0000 00 8001 01 010C 00 07 401070 0213 0A 01 A13F"),
       qlink::TAddressMode::amNetExt},
      {0x2345, 0x0123, Hex("6DAB 89 000B 0000 0123 010C 00 07 401070 0213 0A 01 A151"),
       qlink::TAddressMode::amNetLarge},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.na);
    StationSim sim;
    sim.config.SN = 0x401070;
    sim.config.NA = c.na;
    sim.config.IA = c.ia;
    ASSERT_TRUE(sim.startUdp());
    QUdpSocket program;
    ASSERT_TRUE(program.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QByteArray got;
    QObject::connect(&program, &QUdpSocket::readyRead, [&] {
      while (program.hasPendingDatagrams()) got += program.receiveDatagram().data();
    });
    // The station has heard no request yet, so it has to be told where to send.
    sim.setUdpPeer(QHostAddress(QHostAddress::LocalHost), program.localPort());
    sim.sendServiceMessage(SimTransport::Udp);
    ASSERT_TRUE(WaitUntil([&] { return got.size() >= c.wire.size(); }));
    // Compared as hex text so that a mismatch can be read byte by byte in the failure message.
    EXPECT_EQ(got.toHex(' '), c.wire.toHex(' '));

    qlink::TQel98 engine;
    std::vector<std::unique_ptr<qlink::TPacket>> received;
    engine.OnReceivePacket = [&](qlink::TQel98 *, std::unique_ptr<qlink::TPacket> p) {
      received.push_back(std::move(p));
    };
    engine.ReceiveData(got);
    ASSERT_TRUE(WaitUntil([&] { return !received.empty(); }));
    const qlink::TPacket &p = *received[0];
    ASSERT_TRUE(dynamic_cast<const qlink::TServicePacket *>(&p));
    EXPECT_EQ(p.AddressMode, c.mode);
    if (c.mode == qlink::TAddressMode::amNetExt) {
      EXPECT_EQ(p.SrcNet, c.na);
      EXPECT_EQ(p.SrcLog, c.ia);
    } else {
      // Large addressing has no network field, so NA 0x2345 is not in the frame and only the IA
      // can be checked.
      EXPECT_EQ(p.SrcLargeLog, c.ia);
    }
    // The same 11 as the length byte 0B in both literal frames.
    EXPECT_EQ(p.DataLen(), 11);
  }
}

TEST(StationSim, AnswersOverUdp) {
  StationSim sim;
  sim.setAnswer(1, 5, Hex("010500"));
  ASSERT_TRUE(sim.startUdp());

  qlink::TUDPSock udp;
  ASSERT_TRUE(udp.OpenUDP());
  udp.SetRemoteHost(QStringLiteral("127.0.0.1"));
  udp.SetRemotePort(sim.udpPort());
  QList<QByteArray> got;
  // The callback only announces n waiting bytes; ReadBuffer fetches them and takes the length by
  // reference. A failed ASSERT in here leaves the lambda, not the test.
  udp.OnReceive = [&](QObject *, quint32 n, quint32 ip, quint16 port) {
    EXPECT_EQ(ip, 0x7F000001u);
    EXPECT_EQ(port, sim.udpPort());
    QByteArray buf(int(n), '\0');
    int len = int(n);
    ASSERT_TRUE(udp.ReadBuffer(buf.data(), len));
    got.append(buf);
  };
  // A station announces itself before anyone asked.
  sim.setUdpPeer(QHostAddress(QHostAddress::LocalHost), udp.BoundPort());
  sim.sendServiceMessage(SimTransport::Udp);
  ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); }));
  // Taking the message out empties the list, so the counts below start again from zero.
  EXPECT_EQ(sim::Decode(got.takeFirst()).frame.data.left(2), Hex("010C"));

  // On UDP requests carry no confirmation bit, so only the reply comes.
  ASSERT_TRUE(udp.SendBuffer(Request(0x09, 1, Hex("0105"), To(1))));
  ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); }));
  // Leaves time for a stray acknowledgement, which would raise the count to 2.
  Pump(50);
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(sim::Decode(got[0]).frame.data, Hex("010500"));
  EXPECT_EQ(sim.requests.at(0).fromPort, udp.BoundPort());

  // Unsolicited bytes go to the last sender.
  sim.sendRaw(SimTransport::Udp, Hex("0600"));
  ASSERT_TRUE(WaitUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[1], Hex("0600"));

  // 1/9 is answered by the acknowledgement, confirmation bit or not.
  ASSERT_TRUE(udp.SendBuffer(Request(0x09, 2, Hex("0109"), To(1))));
  ASSERT_TRUE(WaitUntil([&] { return got.size() == 3; }));
  EXPECT_EQ(got[2], Hex("0600"));

  // Encrypted both ways on UDP as well.
  const QByteArray key = Hex("0F0E0D0C0B0A09080706050403020100");
  sim.config.AesKey = key;
  ASSERT_TRUE(udp.SendBuffer(sim::EncryptFrame(Request(0x09, 3, Hex("0105"), To(1)), key)));
  // The list is no longer emptied, so each step waits for one more entry and reads it by its
  // index.
  ASSERT_TRUE(WaitUntil([&] { return got.size() == 4; }));
  QByteArray clear;
  ASSERT_EQ(sim::DecryptFrame(got[3], key, clear), sim::Crypt::Decrypted);
  EXPECT_EQ(sim::Decode(clear).frame.data, Hex("010500"));
  EXPECT_EQ(sim::Decode(clear).frame.number, 3);
}

// A port number chosen by a station is claimed across the test processes,
// each of which has a temporary folder of its own: the number after the
// last one claimed, held by another process, is passed over.
TEST(StationSim, APortNumberAnotherProcessHoldsIsPassedOver) {
  StationSim first, second;
  ASSERT_TRUE(first.startUdp());
  // The numbers run from 20000 to 29999 and wrap: after 20431 comes 20432, after 29999 comes
  // 20000.
  const int next = first.udpPort() == 29999 ? 20000 : first.udpPort() + 1;
  const QString shared = qEnvironmentVariable("QX_TEST_SHARED_TMP");
  ASSERT_FALSE(shared.isEmpty());
  // Another process's claim: the same file, locked through another opening.
  const QByteArray claim =
      QDir(shared).filePath(QStringLiteral("qx-sim-udp-%1.lock").arg(next)).toLocal8Bit();
  // A flock belongs to the opening of the file, not to the process, so this one conflicts with the
  // station's attempt even though both happen in the same process. It lasts until the descriptor
  // is closed, which must come after second has started.
  const int fd = ::open(claim.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  ::flock(fd, LOCK_EX | LOCK_NB);  // or another process has it already
  EXPECT_TRUE(second.startUdp());
  EXPECT_NE(second.udpPort(), next);
  ::close(fd);
}

// Three stations on one port: two on addresses of their own, one on
// 0.0.0.0 that also hears broadcasts. Each answers with its own record and
// from its own address.
TEST(StationSim, SeveralStationsAndBroadcast) {
  StationSim a, b, c;
  a.config.SN = 0x400001;
  b.config.SN = 0x400002;
  c.config.SN = 0x400003;
  c.config.Ip = QHostAddress(QStringLiteral("127.0.0.4"));
  // The first station picks the port and the other two are started on that same number.
  ASSERT_TRUE(a.startUdp(0, QHostAddress(QStringLiteral("127.0.0.2"))));
  const quint16 port = a.udpPort();
  ASSERT_TRUE(b.startUdp(port, QHostAddress(QStringLiteral("127.0.0.3"))));
  ASSERT_TRUE(c.startUdp(port, QHostAddress(QHostAddress::AnyIPv4)));

  UdpProgram program;
  const QByteArray ident = Request(0x09, 0, Hex("0119"));
  program.Send(ident, QHostAddress(QStringLiteral("127.0.0.3")), port);
  ASSERT_TRUE(WaitUntil([&] { return program.got.size() == 1; }));
  EXPECT_EQ(program.got[0].from, QHostAddress(QStringLiteral("127.0.0.3")));
  // The serial number is three bytes at offset 4, behind the two code bytes, Port and ModuleId.
  EXPECT_EQ(sim::Decode(program.got[0].data).frame.data.mid(4, 3), Hex("400002"));
  EXPECT_TRUE(a.requests.isEmpty());

  // Unicast to the station on 0.0.0.0 by its own address.
  program.Send(ident, QHostAddress(QStringLiteral("127.0.0.4")), port);
  ASSERT_TRUE(WaitUntil([&] { return program.got.size() == 2; }));
  EXPECT_EQ(program.got[1].from, QHostAddress(QStringLiteral("127.0.0.4")));
  EXPECT_EQ(sim::Decode(program.got[1].data).frame.data.mid(4, 3), Hex("400003"));

  program.socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
  program.Send(ident, QHostAddress::Broadcast, port);
  // Needs a host that routes broadcasts, so the test is skipped rather than failed when nothing
  // comes back.
  const bool heard = WaitUntil([&] { return program.got.size() == 3; }, 2000);
  if (!heard) GTEST_SKIP() << "no broadcast route on this host";
  EXPECT_EQ(program.got[2].from, QHostAddress(QStringLiteral("127.0.0.4")));
  // One unicast and one broadcast. Stations a and b are bound to single addresses and do not hear
  // the broadcast, so they stay at 0 and 1.
  EXPECT_EQ(c.requests.size(), 2);
  EXPECT_EQ(a.requests.size(), 0);
  EXPECT_EQ(b.requests.size(), 1);
}

// The older generation: every frame acknowledged with one byte, the
// statistic request answered with an 'I' frame along the reversed path.
TEST(StationSim, OlderGeneration) {
  StationSim sim;
  sim.config.Radio = testsupport::SimRadio::OldRadio;
  // Matches the first two data bytes of a packet, AA BB, as for the newer stations.
  sim.setAnswer(0xAA, 0xBB, Hex("CCDD"));
  ASSERT_TRUE(sim.startTcp());
  TcpProgram program;
  ASSERT_TRUE(program.Open(sim.tcpPort()));

  program.Send(Hex("4B0C00020140010151234548512345AA"));
  // 128 bytes in all: one for the acknowledgement and 127 for the 'I' frame, 109 of them data.
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 1 + 5 + 6 + 1 + 3 + 2 + 109 + 1; }));
  EXPECT_EQ(program.in.left(1), Hex("06"));
  sim::OldFrame expected{'I', 0, {0x512345, 0x400101}, {}};
  // The statistic data counts up from 0 to 108.
  for (int i = 0; i < 109; ++i) expected.data.append(char(i));
  EXPECT_EQ(program.in.mid(1), sim::EncodeOld(expected, true));
  program.in.clear();
  ASSERT_EQ(sim.requests.size(), 1);
  EXPECT_EQ(sim.requests[0].old.letter, 'H');
  EXPECT_EQ(sim.requests[0].code(), 4);

  // A data packet with a bad checksum: 0x15 and nothing more; then a good one.
  program.Send(Hex("44070200AABB4F"));
  ASSERT_TRUE(WaitUntil([&] { return !program.in.isEmpty(); }));
  // The bytes of the packet ending in 4E add up to 0x200, low byte zero. With 4F the sum is 0x201,
  // so the packet is refused.
  EXPECT_EQ(program.in, Hex("15"));
  program.in.clear();
  program.Send(Hex("44070200AABB4E") + Hex("06"));
  // One acknowledgement byte and a seven-byte 'D' frame, as long as the request.
  ASSERT_TRUE(WaitUntil([&] { return program.in.size() >= 8; }));
  EXPECT_EQ(program.in, Hex("06") + sim::EncodeOld({'D', 1, {}, Hex("CCDD")}, true));
  // The single byte 06 carries no status of its own and is recorded as 0.
  EXPECT_EQ(sim.acksReceived, QList<quint8>{0});
}

// The program's frames over its own UDP socket, read by the station's codec
// in every addressing mode; the replies read back by the program's parser.
TEST(StationSim, ProgramFramesInEveryAddressingMode) {
  StationSim sim;
  sim.config.NA = 0x8002;
  sim.config.IA = 0x21;
  sim.setAnswer(1, 5, Hex("0105 00"));
  ASSERT_TRUE(sim.startUdp());
  qlink::TUDPSock udp;
  ASSERT_TRUE(udp.OpenUDP());
  udp.SetRemoteHost(QStringLiteral("127.0.0.1"));
  udp.SetRemotePort(sim.udpPort());
  QList<QByteArray> got;
  udp.OnReceive = [&](QObject *, quint32 n, quint32, quint16) {
    QByteArray buf(int(n), '\0');
    int len = int(n);
    if (udp.ReadBuffer(buf.data(), len)) got.append(buf);
  };

  std::vector<quint32> sixteen;
  QList<quint32> sixteenWire;
  for (quint32 i = 0; i < 16; ++i) {
    // The program's link frame keeps the low 21 bits of a serial number and sets bit 21, so
    // 0x400100 goes out as 0x200100. The path case below shows the same with 0x5ABCDE, which
    // becomes 0x3ABCDE.
    sixteen.push_back(0x400100 + i);
    sixteenWire.append(0x200100 + i);
  }
  struct Case {
    const char *name;
    qlink::TFrameAddress program;
    sim::Address station;
  };
  const std::vector<Case> cases = {
      {"network base", {qlink::amNetBase, 0x21, 0x05}, {sim::NetBase, 0x21, 0x05}},
      {"extended network",
       {qlink::amNetExt, 0x21, 0x05, 0x8002, 0x8001},
       {sim::NetExt, 0x21, 0x05, 0x8002, 0x8001}},
      {"large network", {qlink::amNetLarge, 0x0321, 0x0105}, {sim::NetLarge, 0x0321, 0x0105}},
      {"path",
       {qlink::amUni, 0, 0, 0, 0, 1, {0x400101, 0x5ABCDE}},
       {sim::SnPath, 0, 0, 0, 0, 1, {0x200101, 0x3ABCDE}}},
      {"path of sixteen", {qlink::amUni, 0, 0, 0, 0, 1, sixteen}, {sim::SnPath, 0, 0, 0, 0, 1, sixteenWire}},
  };
  quint8 number = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    qlink::TLinkFrame request;
    // The mode fills the top two bits, so the extended network gives 0x49 and the large one 0x89.
    request.Header = 0x09 | quint8(c.program.Mode << 6);
    request.MessageNumber = ++number & 7;
    request.Address = c.program;
    request.Data = Hex("0105");
    // Drops the previous case's reply, which would otherwise end the wait below at once.
    got.clear();
    ASSERT_TRUE(udp.SendBuffer(qlink::BuildLinkFrame(request)));
    ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); }));
    // The simulator's own CRC check has accepted each frame the program built so far.
    EXPECT_EQ(sim.crcErrors, 0);
    ASSERT_FALSE(sim.requests.isEmpty());
    EXPECT_EQ(sim.requests.last().frame.address, c.station);
    EXPECT_EQ(sim.requests.last().frame.number, number & 7);

    const qlink::TFrameParse reply = qlink::ParseLinkFrame(qlink::ByteSpan(got[0]));
    ASSERT_EQ(reply.Status, qlink::TFrameStatus::Complete);
    EXPECT_EQ(reply.Frame.Data, Hex("010500"));
    EXPECT_EQ(reply.Frame.MessageNumber, number & 7);
    if (c.program.Mode == qlink::amUni) {
      // The reply comes back along the reversed path, and the program's parser returns only the
      // low 21 bits: 0x400101 is expected as 0x000101.
      std::vector<quint32> back(c.program.Path.rbegin(), c.program.Path.rend());
      for (quint32 &sn : back) sn &= 0x1FFFFF;
      EXPECT_EQ(reply.Frame.Address.Path, back);
    } else {
      EXPECT_EQ(reply.Frame.Address.Dest, c.program.Src);
    }
  }
}

// The radio engine's path-addressed service packet over a pseudo-terminal:
// the station reads the path with its own codec and answers back along it.
TEST(StationSim, EnginePathPacketOverThePseudoTerminal) {
  StationSim sim;
  sim.setAnswer(1, 5, Hex("0105 00"));
  ASSERT_TRUE(sim.startPty());
  qlink::TCOMPort com;
  com.SetDevicePath(sim.ptyDevice());
  com.SetPollingDelay(20);
  ASSERT_TRUE(com.Connect());
  qlink::TQel98 engine;
  std::vector<std::unique_ptr<qlink::TPacket>> received;
  // The two callbacks join port and engine. Both have to be in place before SendPacket, which
  // needs the port to send the request and to bring in the acknowledgement.
  com.OnReceiveData = [&](QObject *, const quint8 *p, quint32 n) { engine.ReceiveData(p, n); };
  engine.OnSendData = [&](qlink::TQel98 *, const quint8 *p, quint32 n) { com.SendData(p, n); };
  engine.OnReceivePacket = [&](qlink::TQel98 *, std::unique_ptr<qlink::TPacket> p) {
    received.push_back(std::move(p));
  };
  engine.SetACKTimeout(3000);

  qlink::TServicePacket request;
  // PIN is the message number on the wire, as the station's record confirms below.
  request.PIN = 6;
  for (quint32 sn : {0x400101u, 0x410202u, 0x5ABCDEu}) request.UniPath.Add(sn);
  // Stored high byte first, so the station finds 01 05 in its table.
  request.PutWord(0x0105);
  EXPECT_EQ(engine.SendPacket(&request), qlink::rrOK);  // acknowledged by the station
  ASSERT_TRUE(WaitUntil([&] { return !received.empty(); }));
  // Unlike a link frame, the engine's packet carries the serial numbers whole: 0x400101 arrives as
  // 0x400101.
  EXPECT_EQ(sim.requests.at(0).frame.address.path, (QList<quint32>{0x400101, 0x410202, 0x5ABCDE}));
  EXPECT_EQ(sim.requests.at(0).frame.number, 6);
  auto *reply = dynamic_cast<qlink::TServicePacket *>(received[0].get());
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->Reply);
  EXPECT_EQ(reply->PIN, 6);
  ASSERT_EQ(reply->UniPath.Count(), 3);
  // Item counts from 1, so in the reversed path Item(1) is the request's last station and Item(3)
  // its first.
  EXPECT_EQ(reply->UniPath.Item(1), 0x5ABCDEu);
  EXPECT_EQ(reply->UniPath.Item(3), 0x400101u);
  EXPECT_EQ(reply->DataLen(), 3);
}
