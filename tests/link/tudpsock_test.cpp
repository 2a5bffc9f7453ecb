/*
 * Exercises TUDPSock over real loopback sockets, from address parsing and look-ups to sending,
 * receiving, size limits and port sharing. Received datagrams are announced through OnReceive, and
 * the handler must fetch the bytes itself with ReadBuffer; errors arrive through OnError. Both
 * need a running event loop, so the tests send first and then wait with WaitUntil. Ports are
 * chosen by the system and read back with BoundPort, which keeps the tests free of fixed port
 * numbers.
 */
#include "link/tudpsock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>
#include <cerrno>
#include <functional>
#include <string>

#include "link/linkframe.h"
#include "support/testutil.h"

using testsupport::WaitUntil;

using namespace qlink;

namespace {

// Collects what a socket announces, taking each datagram.
struct Inbox {
  struct Item {
    QByteArray data;
    quint32 ip;
    quint16 port;
  };
  std::vector<Item> items;
  std::vector<int> errors;

  // The handlers keep pointers to this inbox and the socket, so both must stay in place while
  // events can still be delivered.
  void Attach(TUDPSock &s) {
    s.OnReceive = [this, &s](QObject *sender, quint32 n, quint32 ip, quint16 port) {
      EXPECT_EQ(sender, &s);
      QByteArray buf(4192, '\0');
      // Goes in as the room in the buffer and comes back as the datagram's length, which must
      // equal the size announced in n. A failed read adds no item.
      int len = int(buf.size());
      if (s.ReadBuffer(buf.data(), len)) {
        EXPECT_EQ(quint32(len), n);
        items.push_back({buf.left(len), ip, port});
      }
    };
    s.OnError = [this](QObject *, int e) { errors.push_back(e); };
  }
};

// Port 0 asks the system for a free port; BoundPort then tells which one it gave.
void OpenLoopback(TUDPSock &s) {
  s.SetLocalPort(0);
  ASSERT_TRUE(s.OpenUDP());
  ASSERT_NE(s.BoundPort(), 0);
}

}  // namespace

TEST(DottedIp, ParseAndPrint) {
  struct Case {
    const char *text;
    bool ok;
    quint32 ip;
  } cases[] = {
      {"1.2.3.4", true, 0x01020304},
      {"1.2.3.300", true, 0x0102032C},
      {"255.255.255.255", true, 0xFFFFFFFF},
      {"127.0.0.1", true, 0x7F000001},
      {"", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4.5", false, 0},
      {"1.2.3.4.", false, 0},
      {"1..3.4", false, 0},
      {"a.b.c.d", false, 0},
      {"1.2.3.4x", false, 0},
      {"-1.2.3.4", false, 0},
      {"99999999999.1.1.1", false, 0},
  };
  for (const Case &c : cases) {
    quint32 ip = 0xDEADBEEF;
    EXPECT_EQ(ParseDottedIp(QString::fromLatin1(c.text), ip), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ip, c.ip) << c.text;
    }
  }
  EXPECT_EQ(IpToStr(0x01020304), QStringLiteral("1.2.3.4"));
  EXPECT_EQ(IpToStr(0xFFFFFFFF), QStringLiteral("255.255.255.255"));
  EXPECT_EQ(IpToStr(0), QStringLiteral("0.0.0.0"));
}

TEST(TUDPSock, LookUps) {
  TUDPSock s;
  quint32 ip = 0;
  // A dotted address goes through the same lenient reading as in ParseDottedIp, so 300 again
  // becomes 0x2C.
  EXPECT_TRUE(s.DNSLookUp(QStringLiteral("1.2.3.300"), ip));
  EXPECT_EQ(ip, 0x0102032Cu);
  EXPECT_TRUE(s.DNSLookUp(QStringLiteral("localhost"), ip));
  EXPECT_EQ(ip, 0x7F000001u);
  QString name;
  EXPECT_TRUE(s.ReverseDNSLookUp(0x7F000001, name));
  EXPECT_FALSE(name.isEmpty());

  s.SetRemoteHostIP(0x7F000001);
  EXPECT_EQ(s.RemoteHost(), QStringLiteral("127.0.0.1"));
  // Setting a host by name drops the numeric address set before; it reads as 0 although
  // "localhost" could be resolved.
  s.SetRemoteHost(QStringLiteral("localhost"));
  EXPECT_EQ(s.RemoteHostIP(), 0u);
}

TEST(TUDPSock, UnboundSocketDoesNothing) {
  TUDPSock s;
  int errors = 0;
  s.OnError = [&](QObject *, int) { ++errors; };
  s.SetRemoteHostIP(0x7F000001);
  EXPECT_FALSE(s.SendBuffer(QByteArray("x")));
  char buf[8];
  int len = 8;
  EXPECT_FALSE(s.ReadBuffer(buf, len));
  // The length is set to 0 even though the read fails, so a caller that uses len without looking
  // at the result handles no bytes.
  EXPECT_EQ(len, 0);
  EXPECT_EQ(errors, 0);
}

TEST(TUDPSock, TwoSocketsExchangeFrames) {
  TUDPSock a, b;
  OpenLoopback(a);
  OpenLoopback(b);
  Inbox ina, inb;
  ina.Attach(a);
  inb.Attach(b);

  TLinkFrame request;
  request.Header = 0x09;
  request.MessageNumber = 3;
  request.Address.Dest = 5;
  request.Data = QByteArray::fromHex("0105");
  const QByteArray wire = BuildLinkFrame(request);
  a.SetRemoteHost(QStringLiteral("127.0.0.1"));
  a.SetRemotePort(b.BoundPort());
  ASSERT_TRUE(a.SendBuffer(wire));
  ASSERT_TRUE(WaitUntil([&] { return !inb.items.empty(); }));
  EXPECT_EQ(inb.items[0].data, wire);
  EXPECT_EQ(inb.items[0].ip, 0x7F000001u);
  // Datagrams leave from the bound port, so the receiver can answer to the port it was told.
  EXPECT_EQ(inb.items[0].port, a.BoundPort());
  const TFrameParse p = ParseLinkFrame(ByteSpan(inb.items[0].data));
  ASSERT_EQ(p.Status, TFrameStatus::Complete);
  EXPECT_EQ(p.Frame, request);

  // The answer goes back to the sender's address and port.
  TLinkFrame reply = request;
  reply.Header = 0x29;
  reply.Data = QByteArray::fromHex("010500");
  b.SetRemoteHostIP(inb.items[0].ip);
  b.SetRemotePort(inb.items[0].port);
  ASSERT_TRUE(b.SendBuffer(BuildLinkFrame(reply)));
  ASSERT_TRUE(WaitUntil([&] { return !ina.items.empty(); }));
  EXPECT_EQ(ParseLinkFrame(ByteSpan(ina.items[0].data)).Frame, reply);
}

TEST(TUDPSock, OwnDatagramsAreDropped) {
  TUDPSock a, b;
  OpenLoopback(a);
  OpenLoopback(b);
  Inbox ina;
  ina.Attach(a);

  // To itself: sender is its own address and port.
  a.SetRemoteHostIP(0x7F000001);
  a.SetRemotePort(a.BoundPort());
  // The socket's own datagram goes out before the peer's. Once the peer's has arrived the own one
  // has had its turn, so a single item shows that it was dropped and not merely late.
  ASSERT_TRUE(a.SendBuffer(QByteArray("own")));
  b.SetRemoteHostIP(0x7F000001);
  b.SetRemotePort(a.BoundPort());
  ASSERT_TRUE(b.SendBuffer(QByteArray("peer")));
  ASSERT_TRUE(WaitUntil([&] { return !ina.items.empty(); }));
  // One more round of events gives a wrongly delivered datagram the chance to show up before the
  // count is checked.
  QCoreApplication::processEvents();
  ASSERT_EQ(ina.items.size(), 1u);
  EXPECT_EQ(ina.items[0].data, QByteArray("peer"));

  // Over the loopback broadcast address, where this host routes it.
  ina.items.clear();
  a.SetRemoteHost(QStringLiteral("127.255.255.255"));
  b.SetRemoteHost(QStringLiteral("127.255.255.255"));
  if (!a.SendBuffer(QByteArray("own broadcast")))
    GTEST_SKIP() << "no loopback broadcast here (error " << a.LastError() << ")";
  ASSERT_TRUE(b.SendBuffer(QByteArray("peer broadcast")));
  ASSERT_TRUE(WaitUntil([&] { return !ina.items.empty(); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(ina.items.size(), 1u);
  EXPECT_EQ(ina.items[0].data, QByteArray("peer broadcast"));
}

TEST(TUDPSock, OversizedDatagramsAndShortBuffers) {
  TUDPSock a, b;
  OpenLoopback(a);
  OpenLoopback(b);
  std::vector<int> errors;
  std::vector<quint32> sizes;
  // Switches the handler from a buffer that holds any announced datagram to one of 10 bytes,
  // without attaching a new handler.
  bool readSmall = false;
  b.OnError = [&](QObject *, int e) { errors.push_back(e); };
  b.OnReceive = [&](QObject *, quint32 n, quint32, quint16) {
    sizes.push_back(n);
    QByteArray buf(readSmall ? 10 : 9000, '\0');
    int len = int(buf.size());
    const bool ok = b.ReadBuffer(buf.data(), len);
    EXPECT_EQ(ok, !readSmall);
    EXPECT_EQ(len, readSmall ? 0 : int(n));
  };
  a.SetRemoteHostIP(0x7F000001);
  a.SetRemotePort(b.BoundPort());

  // 9000 bytes are over the limit and raise EMSGSIZE without an announcement, while 8192 bytes
  // still pass. Sending the large one first means its error is already recorded when the other is
  // announced.
  ASSERT_TRUE(a.SendBuffer(QByteArray(9000, 'x')));  // discarded, reported
  ASSERT_TRUE(a.SendBuffer(QByteArray(8192, 'y')));  // announced with its length
  ASSERT_TRUE(WaitUntil([&] { return !sizes.empty(); }));
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], 8192u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], EMSGSIZE);

  // A buffer too small loses the datagram with an error, not a cut frame.
  readSmall = true;
  // 20 bytes are announced as usual, but the read into 10 bytes returns false with len 0, so the
  // size list grows to two while the error list gains EMSGSIZE.
  ASSERT_TRUE(a.SendBuffer(QByteArray(20, 'z')));
  ASSERT_TRUE(WaitUntil([&] { return sizes.size() == 2; }));
  EXPECT_EQ(errors.back(), EMSGSIZE);
  EXPECT_EQ(b.LastError(), EMSGSIZE);
}

TEST(TUDPSock, ReopenAndPortChanges) {
  TUDPSock probe;
  OpenLoopback(probe);
  // Borrowed from the system and released at once, to get a port number that can be bound by name
  // below.
  const quint16 freePort = probe.BoundPort();
  probe.CloseUDP();
  EXPECT_FALSE(probe.Bound());

  TUDPSock a;
  a.SetLocalPort(freePort);
  ASSERT_TRUE(a.OpenUDP());
  // The second open asks for the same port, so it succeeds only if the first binding is given up
  // before the new one is made.
  ASSERT_TRUE(a.OpenUDP());  // closes and binds again
  EXPECT_EQ(a.BoundPort(), freePort);

  a.SetLocalPort(freePort);  // same value: nothing happens
  EXPECT_EQ(a.BoundPort(), freePort);
  a.SetLocalPort(0);  // changed while bound: reopened on the new port
  EXPECT_TRUE(a.Bound());
  EXPECT_NE(a.BoundPort(), freePort);
}

// The port is this program's alone. A second copy that opens the port
// another socket holds for this computer's addresses is refused with
// "address in use", whether the holder shares its port or not, and the
// first copy goes on getting every answer sent to it; once the port is free
// again it opens. A station on a loopback alias of its own, which gets none
// of our answers, shares the port.
TEST(TUDPSock, SecondCopyOnAHeldPortIsRefusedAndTheFirstKeepsItsAnswers) {
  const auto shared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
  const auto alone = QAbstractSocket::BindMode(QAbstractSocket::DontShareAddress);
  const QHostAddress any(QHostAddress::AnyIPv4), local(QHostAddress::LocalHost),
      alias(QStringLiteral("127.0.0.2"));
  struct Case {
    const char *holder;
    QHostAddress address;  // null: the program itself holds the port
    QAbstractSocket::BindMode mode;
    bool refused;
  };
  const Case cases[] = {
      {"the program", QHostAddress(), alone, true},
      {"a program sharing the port", any, shared, true},
      {"a program holding it alone", any, alone, true},
      {"a program on this computer's address", local, shared, true},
      {"a station on a loopback alias", alias, shared, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.holder);
    TUDPSock first;
    QUdpSocket foreign;
    Inbox inFirst;
    quint16 port = 0;
    // The port is held either by a TUDPSock or by a plain QUdpSocket with the case's address and
    // mode; the other one stays unopened.
    if (c.address.isNull()) {
      OpenLoopback(first);
      inFirst.Attach(first);
      port = first.BoundPort();
    } else {
      ASSERT_TRUE(foreign.bind(c.address, 0, c.mode));
      port = foreign.localPort();
    }
    TUDPSock second;
    Inbox inSecond;
    // Attached before the port is opened, since a refused bind is reported through OnError during
    // OpenUDP.
    inSecond.Attach(second);
    second.SetLocalPort(port);
    EXPECT_EQ(second.OpenUDP(), !c.refused);
    if (c.refused) {
      EXPECT_EQ(inSecond.errors, std::vector<int>{EADDRINUSE});
      EXPECT_EQ(second.LastError(), EADDRINUSE);
      EXPECT_FALSE(second.BindError().isEmpty());
      EXPECT_FALSE(second.Bound());
    }

    // A station answers by unicast to this computer's address, five times.
    QUdpSocket station;
    // The station has a loopback address of its own, so its datagrams cannot be taken for ones the
    // receiving socket sent itself.
    ASSERT_TRUE(station.bind(QHostAddress(QStringLiteral("127.0.0.5")), 0));
    for (int n = 0; n < 5; ++n)
      ASSERT_EQ(station.writeDatagram(QByteArray(1, char('0' + n)), local, port), 1);
    Inbox &answered = c.refused ? inFirst : inSecond;
    // Arrivals are counted where a TUDPSock holds the port. In the other refused cases the holder
    // is a plain socket with no inbox, and the check is that the second copy received nothing.
    if (c.refused && c.address.isNull()) {
      ASSERT_TRUE(WaitUntil([&] { return answered.items.size() == 5; })) << answered.items.size() << " of 5";
    } else if (!c.refused) {
      ASSERT_TRUE(WaitUntil([&] { return answered.items.size() == 5; })) << answered.items.size() << " of 5";
      // What is sent to the alias stays the station's.
      ASSERT_EQ(station.writeDatagram(QByteArray("x"), alias, port), 1);
      ASSERT_TRUE(WaitUntil([&] { return foreign.hasPendingDatagrams(); }));
    }
    if (c.refused) {
      EXPECT_TRUE(inSecond.items.empty());
      // Closing both frees the port whichever of them held it. The second socket still remembers
      // its local port, so it can open without being set up again, and success clears the earlier
      // bind error text.
      first.CloseUDP();
      foreign.close();
      EXPECT_TRUE(second.OpenUDP());
      EXPECT_TRUE(second.BindError().isEmpty());
    }
  }
}
