/*
 * Checks how the link notices, reports and recovers from lost connections, over a real loopback
 * TCP server and a pseudo-terminal. In the TCP tests a timer calls StepTcpClient, which drives the
 * client through its states, while the hooks record the status texts and messages it produces. Two
 * further tests cover the 100 ms step counter and the capture file. Settings, hooks and link state
 * are global, so each test that uses them sets them first, and the hooks are cleared before the
 * objects they capture go away.
 */
#include "link/tavrimtcpsocket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "core/fcfg.h"
#include "link/connection.h"
#include "link/linkstate.h"
#include "link/linktick.h"
#include "link/tcomport.h"
#include "support/ptypair.h"
#include "support/testutil.h"

using namespace qlink;
using testsupport::WaitUntil;

namespace {

// Gives -1 when the option cannot be read, a value that none of the expectations below accepts, so
// a failed call shows up as a failed comparison.
int SockOpt(qintptr fd, int level, int name) {
  int v = -1;
  socklen_t len = sizeof v;
  if (getsockopt(int(fd), level, name, &v, &len) != 0) return -1;
  return v;
}

class TcpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    ResetConnectionState();
    auto &s = core::Settings;
    s.ParPrenos.TypPortu = 2;
    s.ParPrenos.TcpIp = 0x7F000001;
    s.ParObec.TimeOutPrijem = QStringLiteral("20000");
    ConnectionHooks = {};
    // The status bar is replaced by a string: the code under test reads back what it last wrote,
    // and history keeps the texts that later ones overwrite.
    ConnectionHooks.StatusText = [this] { return status; };
    ConnectionHooks.SetStatusText = [this](const QString &t) {
      status = t;
      history << t;
    };
    LinkTickHooks = {};
    LinkTickHooks.ShowMessage = [this](const QString &t) { messages << t; };
    BindTcpClientEvents(client);
    // The client advances on these ticks, so nothing connects until a test starts the timer and
    // lets the event loop run.
    QObject::connect(&tick, &QTimer::timeout, [this] { StepTcpClient(client, 55); });
  }
  void TearDown() override {
    // The timer stops before the hooks are emptied, so no further step runs while the fixture is
    // being taken down.
    tick.stop();
    ConnectionHooks = {};
    LinkTickHooks = {};
    core::Settings.ParPrenos.TypPortu = 0;
  }
  TTavrimTcpSocket client;
  QTimer tick;
  QString status;
  QStringList history;
  QStringList messages;
};

}  // namespace

TEST_F(TcpClientTest, ConnectsWithKeepAliveAndReconnectsAfterADrop) {
  QTcpServer server;
  // No port is named, so the system picks a free one and the settings take it from the server
  // afterwards.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  core::Settings.ParPrenos.TcpPort = server.serverPort();
  QElapsedTimer t;
  t.start();
  tick.start(55);
  ASSERT_TRUE(WaitUntil([&] { return client.State == TssConnected; }, 30000));
  EXPECT_GE(t.elapsed(), 250);  // close, 300 ms, open
  EXPECT_EQ(status, QStringLiteral("TCP connection: Connected"));
  EXPECT_TRUE(history.contains(QStringLiteral("TCP connection: Connecting ")));
  EXPECT_TRUE(messages.isEmpty());
  const qintptr fd = client.SocketHandle();
  EXPECT_EQ(SockOpt(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(SockOpt(fd, IPPROTO_TCP, TCP_KEEPIDLE), 5);   // 20000 / 4 ms
  EXPECT_EQ(SockOpt(fd, IPPROTO_TCP, TCP_KEEPINTVL), 3);  // 2500 ms, whole seconds up

  ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
  QTcpSocket *peer = server.nextPendingConnection();
  // Set by hand to a value other than 11, so that the 11 expected below can only come from the
  // handling of the drop.
  State().ConnectionState = 3;
  peer->close();  // the server drops the connection
  ASSERT_TRUE(WaitUntil([&] { return client.State != TssConnected; }));
  EXPECT_TRUE(history.contains(QStringLiteral("TCP connection: Disconnected")));
  EXPECT_EQ(State().ConnectionState, 11);  // identification restarted
  // Again, by close, pause, open as above.
  ASSERT_TRUE(WaitUntil([&] { return client.State == TssConnected; }, 30000));
  // The handle is asked for again because the reconnect went through close and open, and
  // keep-alive has to be set on the new socket as well.
  EXPECT_EQ(SockOpt(client.SocketHandle(), SOL_SOCKET, SO_KEEPALIVE), 1);
}

TEST_F(TcpClientTest, RefusedConnectionShowsTheSystemCode) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  core::Settings.ParPrenos.TcpPort = server.serverPort();
  // Closing the listener leaves a port number that was just in use but now has nobody listening,
  // so the connection is refused; 111 is ECONNREFUSED on Linux.
  server.close();
  tick.start(55);
  ASSERT_TRUE(WaitUntil([&] { return status.contains(QLatin1String("Error")); }));
  EXPECT_EQ(status, QStringLiteral("TCP connection: Error (Connect ,111)"));
}

TEST(LinkTick, HundredMillisecondSteps) {
  ResetState();
  // Counts the next step due: with poc at 1, tick 99 is too early and 110 steps, leaving 2. Tick
  // 165 is then short of 200 and 220 steps. The jump to 500 leaves steps owing, so 500, 555 and
  // 610 each take one. Five steps bring poc to 6 and the idle timer to 5 * 100 = 500.
  quint32 poc = 1;
  struct {
    quint32 at;
    bool step;
  } ticks[] = {{55, false}, {99, false}, {110, true}, {165, false},
               {220, true}, {500, true}, {555, true}, {610, true}};
  for (const auto &k : ticks) {
    SCOPED_TRACE(k.at);
    EXPECT_EQ(TakeHundredMsStep(k.at, poc, false), k.step);
  }
  // A late tick is made up on the following ones, one step each.
  EXPECT_EQ(State().IdleWaitTimer, 500);
  EXPECT_EQ(poc, 6u);
}

TEST(LinkTick, CaptureFileAppendsToAFileWithData) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("cap.bin"));
  testsupport::WriteFile(name, "old");
  {
    // The block ends the writer's life before the file is read back, so the check sees what is on
    // disk after closing.
    TCaptureFile f;
    f.Write(name, "AB");
    f.Write(name, "C");
  }
  QFile r(name);
  ASSERT_TRUE(r.open(QIODevice::ReadOnly));
  EXPECT_EQ(r.readAll(), QByteArray("oldABC"));
  // A file that cannot be created stays closed and is tried again.
  TCaptureFile bad;
  bad.Write(dir.filePath(QStringLiteral("no/such/dir/x")), "A");
  EXPECT_FALSE(bad.IsOpen());
}

// The serial device goes away: the component closes it, the carrier watch
// drops the station and the status bar says "Port error".
TEST(LinkTick, VanishedSerialDeviceIsReported) {
  testsupport::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TCOMPort com;
  com.SetDevicePath(pty.devicePath());
  ASSERT_TRUE(com.Connect());
  ResetState();
  ResetConnectionState();
  core::Settings.ParPrenos.TypPortu = 0;
  core::Settings.ParPrenos.BOX1 = 0;
  QString status;
  ConnectionHooks = {};
  ConnectionHooks.StatusText = [&] { return status; };
  ConnectionHooks.SetStatusText = [&](const QString &t) { status = t; };
  ConnectionHooks.SerialPortOpen = [&] { return com.Connected(); };
  LinkTickHooks = {};
  LinkTickHooks.SerialOpen = [&] { return com.Connected(); };
  LinkTickHooks.ModemStatus = [&] { return com.GetStatus(); };
  LinkTickHooks.SerialLost = [&] { return com.LostByItself(); };
  State().ConnectedStations[1].Valid = true;
  State().ConnectedCount = 1;
  State().ConnectionState = 3;
  // First a step with the port still open: the station must survive it, or its loss further down
  // would prove nothing about the hang-up.
  CarrierWatchStep();
  EXPECT_TRUE(State().ConnectedStations[1].Valid);

  // The master end closes: the device hangs up (the descriptor now points
  // at /dev/null so the pair's own close stays harmless).
  const int nul = ::open("/dev/null", O_RDWR);
  ASSERT_GE(nul, 0);
  ::dup2(nul, pty.masterFd());
  ::close(nul);
  // A pseudo-terminal reports the hang-up to the next write.
  EXPECT_EQ(com.SendData(QByteArray("x")), 0);
  ASSERT_TRUE(WaitUntil([&] { return !com.Connected(); }));
  EXPECT_TRUE(com.LostByItself());
  CarrierWatchStep();
  EXPECT_FALSE(State().ConnectedStations[1].Valid);
  EXPECT_TRUE(State().CarrierLost);
  EXPECT_EQ(status, QStringLiteral("Port error 1"));
  // The state machine runs after the carrier watch and must leave the error text standing while it
  // moves the state from 3 to 1.
  RunConnectionStateMachine();
  EXPECT_EQ(State().ConnectionState, 1);
  EXPECT_EQ(status, QStringLiteral("Port error 1"));
  // These hooks capture local variables by reference, so they must be emptied before the test
  // returns.
  LinkTickHooks = {};
  ConnectionHooks = {};
  ResetConnectionState();
}
