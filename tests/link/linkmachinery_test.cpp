// The running link against simulated stations: the communication window's
// timers parse the queue, identify the station and keep the TCP client up.
#include "link/linkmachinery.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

#include "core/fcfg.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "support/scripteddialogs.h"
#include "support/stationsim.h"
#include "support/testutil.h"

using namespace qlink;
using testsupport::StationSim;
using testsupport::WaitUntil;

namespace {

// SetUp leaves komun empty, so that a test can put its port type, address and time-outs into the
// settings before it makes the window.
class LinkMachineryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The log goes into the temporary folder, which is removed together with the fixture.
    SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
    ResetState();
    ResetReceiveState();
    auto &s = core::Settings;
    s = core::FCFG{};
    s.kScanCD = 0;
    s.kAutoOdp = 1;
    s.ParObec.SpojPripojObecne = 1;
    // The time-outs are texts in milliseconds. Twenty seconds keep a slow machine from turning a
    // late answer into a time-out.
    s.ParObec.TimeOutInst = QStringLiteral("20000");
    s.ParObec.TimeOutUDP = QStringLiteral("1000");
    s.ParObec.TimeOutPrijem = QStringLiteral("20000");
    ConnectionHooks = {};
    // The lookup knows just id 7, the ModuleId that Identity gives the station, and its name "M"
    // is what the expected status text "M-4198512 ..." begins with.
    ConnectionHooks.FindModule = [](quint8 id, QString &name, quint8 &kind) {
      if (id != 7) return false;
      name = QStringLiteral("M");
      kind = 1;
      return true;
    };
  }
  // The machinery was installed on *komun, so it has to go before the window is destroyed. The
  // hooks, settings and state are cleared after both.
  void TearDown() override {
    RemoveConnectionMachinery();
    komun.reset();
    ConnectionHooks = {};
    core::Settings = core::FCFG{};
    ResetState();
  }
  // These values come back in the status text: the serial number in decimal, NA as four hex
  // digits, and the low version byte 0x13 followed by build 0x0A as "130A".
  static void Identity(StationSim &sim, quint32 sn) {
    sim.config.SN = sn;
    sim.config.NA = 0x0012;
    sim.config.IA = 5;
    sim.config.Port = 0;
    sim.config.ModuleId = 7;
    sim.config.FwVersion = 0x0213;
    sim.config.FwBuild = 0x0A;
    sim.config.FwFlags = 0x81;
  }

  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
  std::unique_ptr<TfKomun> komun;
};

// A failed call gives -1, which equals none of the expected option values, so a closed or invalid
// descriptor fails the comparison as well.
int SockOpt(qintptr fd, int level, int name) {
  int v = -1;
  // getsockopt reads this length as the room it may fill, so it must hold the size of v before the
  // call.
  socklen_t len = sizeof v;
  return getsockopt(int(fd), level, name, &v, &len) == 0 ? v : -1;
}

}  // namespace

TEST_F(LinkMachineryTest, SerialStationIsIdentified) {
  StationSim sim;
  Identity(sim, 4198512);
  ASSERT_TRUE(sim.startPty());
  komun = std::make_unique<TfKomun>();
  // The path is replaced by the simulator's pseudo-terminal before the settings are applied, so
  // that the port found open below leads to the station.
  komun->com->SetDevicePath(sim.ptyDevice());
  ApplyPortSettings(false);
  ASSERT_TRUE(komun->com->Connected());
  InstallConnectionMachinery(*komun);
  // The status text alone may be an earlier connection's: the state too.
  ASSERT_TRUE(WaitUntil(
      [] {
        return State().ConnectionState == 3 && State().ConnectedCount == 1 &&
               StatusPanel3() == QStringLiteral("M-4198512 COM1 NA:0012 IA:5 FW(u):130A01");
      },
      testsupport::kLinkUpMs))
      << StatusPanel3().toStdString();
  // An ASSERT, because the next lines index the first request.
  ASSERT_FALSE(sim.requests.isEmpty());
  EXPECT_EQ(sim.requests[0].cls(), 1);
  EXPECT_EQ(sim.requests[0].code(), 25);
}

// The 55 ms tick shows the time of day in the main window's status panel 5:
// hours without a leading zero, minutes and seconds with two digits.
TEST_F(LinkMachineryTest, TickShowsTheTimeOfDay) {
  QStringList shown;
  // The callback is global and writes into a local list through a reference.
  OnStatusPanel5 = [&shown](const QString &text) { shown << text; };
  komun = std::make_unique<TfKomun>();
  InstallConnectionMachinery(*komun);
  const bool ticked = WaitUntil([&] { return shown.size() >= 3; });
  // Detached before the assertion below can leave the test, since a later tick would write into a
  // list that is gone.
  OnStatusPanel5 = nullptr;
  ASSERT_TRUE(ticked);
  // An hour of one digit or 10 to 23: "7:05:09" matches, "07:05:09" does not.
  const QRegularExpression form(QStringLiteral("^(\\d|1\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"));
  for (const QString &text : shown) EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
  const QTime last = QTime::fromString(shown.last(), QStringLiteral("H:mm:ss"));
  ASSERT_TRUE(last.isValid());
  const int apart = qAbs(last.secsTo(QTime::currentTime()));
  // Taken around midnight: 23:59:59 against 0:00:01 is 86398 seconds apart, and 86400 - 86398
  // gives the true 2.
  EXPECT_LE(qMin(apart, 86400 - apart), 2);
}

TEST_F(LinkMachineryTest, TwoUdpModemsGiveTwoEntries) {
  StationSim a, b;
  Identity(a, 0x400001);
  Identity(b, 0x400002);
  // Separate loopback addresses let the two entries be told apart by IP.
  a.config.Ip = QHostAddress(QStringLiteral("127.0.0.2"));
  b.config.Ip = QHostAddress(QStringLiteral("127.0.0.3"));
  ASSERT_TRUE(a.startUdp(0, QHostAddress(QHostAddress::AnyIPv4)));
  // The system picks the port for the first station and the second takes the same one, because a
  // broadcast goes to a single remote port.
  const quint16 port = a.udpPort();
  ASSERT_TRUE(b.startUdp(port, QHostAddress(QHostAddress::AnyIPv4)));
  auto &pp = core::Settings.ParPrenos;
  pp.TypPortu = 1;
  pp.UdpIP = 0xFFFFFFFF;
  pp.UdpPort = 0;  // the program's own end on a free port
  komun = std::make_unique<TfKomun>();
  komun->UDPSocket->SetLocalPort(0);
  if (!komun->UDPSocket->Bound()) {
    ASSERT_TRUE(komun->UDPSocket->OpenUDP());
  }
  komun->UDPSocket->SetRemoteHostIP(0xFFFFFFFF);
  komun->UDPSocket->SetRemotePort(port);
  InstallConnectionMachinery(*komun);
  const bool both = WaitUntil([] { return State().ConnectionState == 3 && State().ConnectedCount == 2; },
                              testsupport::kLinkUpMs);
  // Skipped just when neither station heard anything. If one did, broadcasts do get through and a
  // missing entry is a failure.
  if (!both && a.requests.isEmpty() && b.requests.isEmpty())
    GTEST_SKIP() << "no broadcast route on this host";
  ASSERT_TRUE(both) << int(State().ConnectedCount);
  // Entries count from 1. They are sorted because either station may answer first.
  QList<quint32> ips{State().ConnectedStations[1].IP, State().ConnectedStations[2].IP};
  std::sort(ips.begin(), ips.end());
  EXPECT_EQ(ips, (QList<quint32>{0x7F000002, 0x7F000003}));
  EXPECT_EQ(a.requests[0].frame.header & 0x10, 0);  // no confirmation on UDP
}

TEST_F(LinkMachineryTest, DroppedTcpConnectionIsReconnected) {
  // An identification sent while the client is not connected is lost: its
  // time-out is the event; a late answer only makes the link ask again.
  core::Settings.ParObec.TimeOutInst = QStringLiteral("3000");
  StationSim sim;
  Identity(sim, 4198512);
  ASSERT_TRUE(sim.startTcp());
  auto &pp = core::Settings.ParPrenos;
  pp.TypPortu = 2;
  pp.TcpIp = 0x7F000001;
  pp.TcpPort = sim.tcpPort();
  komun = std::make_unique<TfKomun>();
  InstallConnectionMachinery(*komun);
  ASSERT_TRUE(WaitUntil([] { return State().ConnectionState == 3 && State().ConnectedCount == 1; },
                        testsupport::kLinkUpMs))
      << StatusPanel3().toStdString();
  EXPECT_EQ(SockOpt(komun->TavrimTcpSocket->SocketHandle(), SOL_SOCKET, SO_KEEPALIVE), 1);

  sim.dropTcpClients();
  // The loss must be seen first, otherwise the next wait could be satisfied by the old connection.
  ASSERT_TRUE(WaitUntil([&] { return komun->TavrimTcpSocket->State != TssConnected; }));
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(WaitUntil([&] { return komun->TavrimTcpSocket->State == TssConnected; }));
  EXPECT_GE(t.elapsed(), 250);  // close, pause, open
  // Socket options belong to one socket, so both are read from the one opened by the reconnection.
  EXPECT_EQ(SockOpt(komun->TavrimTcpSocket->SocketHandle(), SOL_SOCKET, SO_KEEPALIVE), 1);
  // Seconds of silence before the first keep-alive probe.
  EXPECT_EQ(SockOpt(komun->TavrimTcpSocket->SocketHandle(), IPPROTO_TCP, TCP_KEEPIDLE), 5);
  // The station is identified again over the new connection.
  const int before = int(sim.requests.size());
  // State 3 may still be left from the first connection, so a request newer than the drop is
  // needed too.
  ASSERT_TRUE(WaitUntil([&] { return State().ConnectionState == 3 && int(sim.requests.size()) > before; },
                        testsupport::kLinkUpMs));
}
