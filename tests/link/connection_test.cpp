/*
 * Drives the connection state machine by hand, without a real port or clock. The hooks supply
 * port, TCP and module data and record sent frames, log lines and status text, while time passes
 * through counters that the tests step or set. The usual path goes from idle (1) through 10 to a
 * sent identification, then waits for the answer in state 2, or 20 over UDP. An answer placed in
 * the fake queue becomes an entry in the connected-station table and leads to state 3. Other tests
 * send whole frames through the receive parser, or call the frame, status and address-query
 * functions directly. Hooks and link state are global, so the fixture sets them up for each test
 * and clears them afterwards.
 */
#include "link/connection.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <deque>
#include <utility>

#include "core/fcfg.h"
#include "core/networkview.h"
#include "link/linkframe.h"
#include "link/receiveparser.h"
#include "link/serviceportlist.h"
#include "receivequeuefake.h"
#include "support/scripteddialogs.h"
#include "support/simcodec.h"
#include "support/testutil.h"

using namespace qlink;

namespace {

using testsupport::Hex;

// Holds reply blocks together with the sender's IP address. There is no way to take a single
// block: Clear drops them all, so tests with several answers queue one and run the machine before
// queuing the next. The First functions need a non-empty queue.
struct IdentQueue : TIdentQueue {
  std::deque<std::pair<QByteArray, quint32>> blocks;
  bool HasData() const override { return !blocks.empty(); }
  QByteArray FirstBlock() const override { return blocks.front().first; }
  quint32 FirstIp() const override { return blocks.front().second; }
  void Clear() override { blocks.clear(); }
};

// Identification reply 1/25 as the parser queues it (15 bytes).
QByteArray Ident(quint32 sn, quint16 na = 0x0012, quint16 ia = 5, quint8 port = 0, quint8 flags = 0x81) {
  // Layout: 01 19, port, module, three bytes of serial number, three of firmware version, flags,
  // then two bytes each for network and interface address. That is 2 + 1 + 1 + 3 + 3 + 1 + 2 + 2 =
  // 15 bytes.
  QByteArray b = Hex("0119");
  b.append(char(port));
  b.append(char(7));
  // High byte first, and just 24 bits are sent: 4198512 goes out as 40 10 70.
  b.append(char(sn >> 16)).append(char(sn >> 8)).append(char(sn));
  b.append(Hex("02130A"));
  b.append(char(flags));
  b.append(char(na >> 8)).append(char(na));
  // For networks 1 to 7FFFh the interface address takes two bytes. Otherwise it is one byte,
  // followed by a 99h that must not end up in the address: 42h has to be read as 66, not as 4299h.
  if (na >= 1 && na <= 0x7FFF)
    b.append(char(ia >> 8)).append(char(ia));
  else
    b.append(char(ia)).append(char(0x99));
  return b;
}

// A station's answer on the link, as its own codec builds it: network
// base addressing from IA 9 to 0.
QByteArray StationReply(const QByteArray &data) {
  namespace c = testsupport::simcodec;
  c::Frame f;
  f.header = quint8(c::Response | c::WithCrc | c::ServiceKind);
  f.address.mode = c::NetBase;
  f.address.src = 9;
  f.data = data;
  return c::Encode(f);
}

// Starts each test as a serial link with automatic connection on, an open port and one known
// module.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    ResetReceiveState();
    ResetConnectionState();
    auto &s = core::Settings;
    // 0 is the serial port; the tests set 1 for UDP and 2 for TCP.
    s.ParPrenos.TypPortu = 0;
    s.ParPrenos.BOX1 = 0;
    s.kScanCD = 0;
    s.ParObec.SpojPripojObecne = 1;
    s.ParObec.SpojPripojTerm = 0;
    // Twenty seconds is longer than the tests step in total, so this time-out passes only where a
    // test shortens it.
    s.ParObec.TimeOutInst = QStringLiteral("20000");
    s.ParObec.TimeOutUDP = QStringLiteral("1500");
    s.ParObec.kRestartTCP = 0;
    s.ParObec.kDetekovatCBR = 0;
    s.ParObec.kAutodetSit = 0;
    ConnectionHooks = {};
    auto &h = ConnectionHooks;
    h.DataKestun = &kestun;
    h.SendFrame = [this](const QByteArray &f, quint32 ip) { sent.append({f, ip}); };
    h.WriteLog = [this](const QString &l) { log << l; };
    h.StatusText = [this] { return status; };
    h.SetStatusText = [this](const QString &t) { status = t; };
    h.SerialPortOpen = [this] { return portOpen; };
    // Module 7 alone is known, under the name "M". For another number it returns false, which the
    // status text shows as question marks.
    h.FindModule = [](quint8 id, QString &name, quint8 &kind) {
      if (id != 7) return false;
      name = QStringLiteral("M");
      kind = 1;
      return true;
    };
    h.TcpClientExists = [] { return true; };
    h.TcpClientState = [this] { return tcpState; };
    h.TcpClientWait = [this] { return tcpWait; };
    h.RestartTcpClient = [this] { ++tcpRestarts; };
  }
  void TearDown() override {
    // The hooks capture the fixture and point at its queue, so they must be gone before it is
    // destroyed.
    ConnectionHooks = {};
    ResetConnectionState();
    ResetState();
  }
  // Steps the machine with the counter advancing 100 ms per call.
  void Steps(int n) {
    // The counters move before the pass, so the machine already sees the new 100 ms. Steps(20) is
    // therefore two seconds and twenty passes.
    for (int i = 0; i < n; ++i) {
      StepCounters100ms();
      RunConnectionStateMachine();
    }
  }
  QList<std::pair<QByteArray, quint32>> sent;
  QStringList log;
  QString status;
  bool portOpen = true;
  IdentQueue kestun;
  TTcpSocketState tcpState = TssConnected;
  quint32 tcpWait = 0;
  int tcpRestarts = 0;
};

}  // namespace

TEST_F(ConnectionTest, FramesOfTheMachine) {
  // The message number fills the top three bits of the fourth byte: 5 shifted left by five is A0h.
  State().MessageNumber = 5;
  EXPECT_EQ(IdentificationFrame(),
            Hex("6DAB19A0020000 0119") + Hex("") + QByteArray(IdentificationFrame().right(2)));
  const QByteArray id = IdentificationFrame();
  ASSERT_EQ(id.size(), 11);
  // The CRC covers the nine bytes before it and is stored high byte first. The comparison above
  // takes these two bytes from the frame itself, so this is where they are checked.
  EXPECT_EQ(FrameCrc16(ByteSpan(id.left(9))), quint16((quint8(id[9]) << 8) | quint8(id[10])));
  EXPECT_EQ(id.left(9), Hex("6DAB19A00200000119"));
  core::Settings.ParPrenos.TypPortu = 1;
  // Over UDP the header is 09h, that is 19h without the 10h bit. The argument 43 replaces the
  // default code 25 and appears as 2Bh.
  EXPECT_EQ(IdentificationFrame(43).left(9), Hex("6DAB09A0020000012B"));
  const QByteArray alias = AliasFrame(0x1234);
  // Seven bytes up to the address, six of data (01 0D, the network and FF FF) and two of CRC.
  ASSERT_EQ(alias.size(), 15);
  EXPECT_EQ(alias.left(13), Hex("6DAB09A0060000010D1234FFFF"));

  // The answer to a service message goes back to its sender's network and
  // address, with the sender's address as the source too.
  RxMsgBits = 0x40;
  // The order is destination network and address, then source network and address. The answer must
  // carry 0034h and 7 in both places, and 0012h and 3 must not appear in it.
  RxExtAddress = {0x0012, 3, 0x0034, 7};
  const QByteArray answer = ServiceAnswerFrame(1);
  ASSERT_EQ(answer.size(), 16);
  EXPECT_EQ(answer.left(14), Hex("6DAB4940030034070034 07010C01"));
  // Parsing the answer with the link's own parser shows that its length and CRC agree, which the
  // comparison of the first 14 bytes does not cover.
  const TFrameParse p = ParseLinkFrame(ByteSpan(answer));
  EXPECT_EQ(p.Status, TFrameStatus::Complete);
}

TEST_F(ConnectionTest, SerialLinkIdentifiesItsModem) {
  // The first pass goes from idle to 10 and sends nothing yet.
  RunConnectionStateMachine();
  EXPECT_EQ(State().ConnectionState, 10);
  Steps(1);  // the counter passes 3
  EXPECT_EQ(State().ConnectionState, 2);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].first.left(9), Hex("6DAB19000200000119"));
  // Class 1, code 25 is the 01 19 at the end of the sent frame, kept so that the answer can be
  // matched.
  EXPECT_EQ(State().RequestClass, 1);
  EXPECT_EQ(State().RequestCode, 25);
  EXPECT_TRUE(status.startsWith(QLatin1String("Connecting modem")));

  kestun.blocks.push_back({Ident(4198512), 0});
  Steps(1);
  EXPECT_EQ(State().ConnectionState, 3);
  EXPECT_EQ(State().ConnectedCount, 1);
  // Entries count from 1, so the first station found is in slot 1.
  const TConnectedStation &e = State().ConnectedStations[1];
  EXPECT_TRUE(e.Valid);
  EXPECT_EQ(e.SN, 4198512);
  EXPECT_EQ(e.NA, 0x12);
  EXPECT_EQ(e.IA, 5);
  // The log counts ports from 1, so port byte 0 is COM=1, and it shows all three version bytes
  // followed by the raw flags.
  EXPECT_EQ(
      log.last(),
      QStringLiteral("Identification acknowledge received IA=5,SN=4198512,Net=0012,COM=1,FW=02130A81,TYP=7"));
  ShowConnectionStatus(false);
  // The status leaves out the first version byte. The top bit of the flags is shown as "(u)" and
  // removed from the number, so 81h becomes 01.
  EXPECT_EQ(status, QStringLiteral("M-4198512 COM1 NA:0012 IA:5 FW(u):130A01"));

  // Steady while the entry is valid; a lost carrier drops it.
  Steps(5);
  EXPECT_EQ(State().ConnectionState, 3);
  // Losing the carrier must drop the entry as well as the state, or the status would go on showing
  // a modem that is no longer there.
  State().CarrierLost = true;
  Steps(1);
  EXPECT_EQ(State().ConnectionState, 1);
  EXPECT_FALSE(State().ConnectedStations[1].Valid);
  EXPECT_EQ(State().ConnectedCount, 0);
}

TEST_F(ConnectionTest, IdentificationTable) {
  struct Case {
    quint16 na;
    quint16 ia;
    quint8 flags;
    quint8 module;
    const char *status;
  } cases[] = {{0x0012, 0x0105, 0x81, 7, "M-4198512 COM2 NA:0012 IA:261 FW(u):130A01"},
               {0x8001, 0x42, 0x05, 7, "M-4198512 COM2 NA:8001 IA:66 FW:130A05"},
               {0x0012, 5, 0x00, 9, "??\?-4198512 COM2 NA:0012 IA:5 FW:130A00"}};
  for (const auto &c : cases) {
    kestun.blocks.clear();
    QByteArray b = Ident(4198512, c.na, c.ia, 1, c.flags);
    // Byte 3 is the module number, which Ident sets to 7.
    b[3] = char(c.module);
    kestun.blocks.push_back({b, 0x7F000001});
    // Called directly, without the machine, to store the queued block in entry 1.
    StoreIdentification(1);
    State().ActiveStationIndex = 1;
    EXPECT_EQ(State().ConnectedStations[1].IA, c.ia);
    EXPECT_EQ(State().ConnectedStations[1].IP, 0x7F000001u);
    EXPECT_EQ(ConnectionStatusText(State().ConnectedStations[1]), QString::fromLatin1(c.status));
  }
}

TEST_F(ConnectionTest, WithoutAutoConnectNothingIsSentUntilEnrol) {
  core::Settings.ParObec.SpojPripojObecne = 0;
  Steps(20);
  EXPECT_TRUE(sent.isEmpty());
  // With nothing to send the machine goes back and forth between these two states, so both are
  // accepted.
  EXPECT_TRUE(State().ConnectionState == 1 || State().ConnectionState == 10);
  // An explicit request gets past the switched-off automatic connection: state 11 sends the
  // identification on the next pass.
  RestartIdentification();
  EXPECT_EQ(State().ConnectionState, 11);
  Steps(1);
  EXPECT_EQ(State().ConnectionState, 2);
  EXPECT_EQ(sent.size(), 1);
}

TEST_F(ConnectionTest, NoAnswerRepeatsTheIdentification) {
  core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");  // the time-out is the event
  Steps(2);
  ASSERT_EQ(State().ConnectionState, 2);
  // 25 steps are 2500 ms, which is past the time-out and leaves enough passes to go through idle
  // and send again.
  Steps(25);  // 2000 ms time-out passed: idle, then a new request
  EXPECT_GE(sent.size(), 2);
  EXPECT_FALSE(State().ConnectedStations[1].Valid);
}

// The dots of a long wait never grow into the status bar's next field.
TEST_F(ConnectionTest, WaitingDotsStayWithinTheirField) {
  Steps(2);
  ASSERT_EQ(State().ConnectionState, 2);
  status = QStringLiteral("Connecting modem");
  QStringList seen;
  for (int i = 0; i < 40; ++i) {
    // The timer is set by hand so that a pass adds a dot, while the other counters stand still and
    // the wait cannot time out.
    State().LinkStateTimer = 300;
    RunConnectionStateMachine();
    ASSERT_EQ(State().ConnectionState, 2);
    seen << status;
  }
  EXPECT_EQ(seen[0], QStringLiteral("Connecting modem."));
  // "Connecting modem" has 16 characters, so eight dots fill the 24 allowed. The ninth pass starts
  // again with one dot.
  EXPECT_EQ(seen[7], QStringLiteral("Connecting modem........"));
  EXPECT_EQ(seen[8], QStringLiteral("Connecting modem.")) << "starts again";
  for (const QString &t : seen) EXPECT_LE(t.size(), 24) << t.toStdString();
}

TEST_F(ConnectionTest, ServiceMessageEndsTheWaitWithoutANewEntry) {
  Steps(2);
  ASSERT_EQ(State().ConnectionState, 2);
  // The service message is handled elsewhere, so the machine has just this flag to go by. It moves
  // to 3 without adding to the count of identified stations.
  ServiceAnnounced = true;
  Steps(1);
  EXPECT_EQ(State().ConnectionState, 3);
  EXPECT_EQ(State().ConnectedCount, 0);
}

TEST_F(ConnectionTest, CarrierWatchOnSerial) {
  core::Settings.kScanCD = 1;
  // With carrier watching on and no link present, the machine must stay idle and send nothing.
  State().LinkPresent = false;
  Steps(5);
  EXPECT_EQ(State().ConnectionState, 1);
  EXPECT_TRUE(sent.isEmpty());
  State().ConnectedStations[1].Valid = true;
  State().CarrierLost = true;
  RunConnectionStateMachine();
  EXPECT_TRUE(CarrierLossHandled);
  EXPECT_TRUE(RefreshRequest);
  EXPECT_FALSE(State().ConnectedStations[1].Valid);
  // CarrierLost is still set. A second pass must leave this entry alone because CarrierLossHandled
  // records that the loss has been dealt with; otherwise a station found afterwards would be
  // dropped on every pass.
  State().ConnectedStations[1].Valid = true;
  RunConnectionStateMachine();  // only once
  EXPECT_TRUE(State().ConnectedStations[1].Valid);
}

TEST_F(ConnectionTest, StatusWithoutAStation) {
  portOpen = false;
  core::Settings.ParPrenos.BOX1 = 2;
  ShowConnectionStatus(false);
  // The port setting counts from 0, so 2 is shown as port 3.
  EXPECT_EQ(status, QStringLiteral("Port error 3"));
  portOpen = true;
  core::Settings.ParObec.kDetekovatCBR = 1;
  ShowConnectionStatus(false);
  EXPECT_EQ(status, QStringLiteral("Connecting modem"));
  // With the port open and detection switched on, showing the status also starts the session, so
  // the call does more than display.
  EXPECT_EQ(RslpSessionState, 1);
  // This is a global, so the test puts it back for those that follow.
  RslpSessionState = 0;
}

TEST_F(ConnectionTest, QgxModuleWarnsAboutSerialAddressing) {
  testsupport::ScriptedDialogs dialogs;
  ConnectionHooks.FindModule = [](quint8, QString &name, quint8 &kind) {
    name = QStringLiteral("qgx-30");
    kind = 1;
    return true;
  };
  ConnectionHooks.AddressingIsIa = [] { return false; };
  State().ConnectedStations[1].Valid = true;
  // The argument decides whether a warning may appear. With false the status is updated silently,
  // although module and addressing already meet the condition.
  ShowConnectionStatus(false);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  ShowConnectionStatus(true);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral(
      "Communication over the serial numbers outside their own devices is not supported.  For")));
}

TEST_F(ConnectionTest, UdpCollectsEveryModemOnce) {
  core::Settings.ParPrenos.TypPortu = 1;
  // Over UDP the wait is state 20, which goes on collecting answers instead of ending at the first
  // one.
  Steps(2);
  ASSERT_EQ(State().ConnectionState, 20);
  EXPECT_EQ(sent[0].first.left(3), Hex("6DAB09"));
  kestun.blocks.push_back({Ident(0x400001), 0x7F000002});
  RunConnectionStateMachine();
  kestun.blocks.push_back({Ident(0x123456), 0x7F000003});
  RunConnectionStateMachine();
  // The serial number is already in the table, so the count stays at 2.
  kestun.blocks.push_back({Ident(0x400001), 0x7F000002});  // answers twice
  RunConnectionStateMachine();
  EXPECT_EQ(State().ConnectedCount, 2);
  EXPECT_EQ(status, QStringLiteral("Connecting modem (  2) "));
  EXPECT_EQ(State().ConnectedStations[2].IP, 0x7F000003u);
  // Two seconds are more than the 1500 ms UDP time-out. Here its passing is the normal end of
  // collecting, not a failure, because stations were found.
  Steps(20);
  EXPECT_EQ(State().ConnectionState, 3);
  EXPECT_TRUE(RefreshRequest);
  ShowConnectionStatus(false);
  EXPECT_TRUE(status.contains(QLatin1String(" UDP NA:")));
}

namespace {
// Stands in for the station selection window: it records the rows shown and hands back the
// selection and result that a test sets.
struct FakeList : TServicePortList {
  QList<int> rows;
  int invalid = 0;
  int selected = -1;
  int result = mrNone;
  bool enrol = false;
  bool ShowStationRow(int row, const TConnectedStation &) override {
    rows << row;
    return true;
  }
  void ShowInvalidSerialCount() override { ++invalid; }
  void ClearStationRows() override { rows.clear(); }
  int SelectedRow() const override { return selected; }
  // Reports the request once and clears it, so one press cannot start two enrolments.
  bool TakeEnrol() override { return std::exchange(enrol, false); }
  int ModalResult() const override { return result; }
  void ShowModal() override {}
};
}  // namespace

TEST_F(ConnectionTest, ServicePortListTakesOnlyServiceSerials) {
  core::Settings.ParPrenos.TypPortu = 1;
  // The window code owns the list; this pointer just looks at it and is valid while that window
  // exists.
  FakeList *list = nullptr;
  SetServicePortListFactory([&] {
    auto l = std::make_unique<FakeList>();
    list = l.get();
    return l;
  });
  CreateServicePortWindow();
  ASSERT_TRUE(list);
  Steps(2);
  ASSERT_EQ(State().ConnectionState, 20);
  kestun.blocks.push_back({Ident(0x400001), 0x7F000002});
  RunConnectionStateMachine();
  kestun.blocks.push_back({Ident(0x123456), 0x7F000003});
  RunConnectionStateMachine();
  // 400001h is accepted, while 123456h is counted as invalid and takes no row. Without the list
  // open, the UDP test above keeps both.
  EXPECT_EQ(State().ConnectedCount, 1);
  EXPECT_EQ(list->rows, QList<int>{1});
  EXPECT_EQ(list->invalid, 1);
  // Four seconds, well past the 1500 ms that would otherwise end the collecting.
  Steps(40);  // no time-out while the list is open
  EXPECT_EQ(State().ConnectionState, 20);
  int enrols = 0;
  ConnectionHooks.StationEnrol = [&] { ++enrols; };
  list->enrol = true;
  RunConnectionStateMachine();
  EXPECT_EQ(enrols, 1);

  // Ok on row 1 makes it the active entry; Cancel leaves it.
  State().ActiveStationIndex = 3;
  list->result = mrCancel;
  TakeServicePortResult();
  EXPECT_EQ(State().ActiveStationIndex, 3u);
  EXPECT_FALSE(ServicePortWindowOpen());
  CreateServicePortWindow();
  // Cancel closed the first window, so the factory has run again and list now points at the new
  // one.
  list->selected = 1;
  list->result = mrOk;
  TakeServicePortResult();
  EXPECT_EQ(State().ActiveStationIndex, 1u);
  // The factory captures a local variable by reference and must be removed before the test
  // returns.
  SetServicePortListFactory({});
}

TEST_F(ConnectionTest, TcpIdentifiesOnEveryFourthPassAndCanRestart) {
  core::Settings.ParPrenos.TypPortu = 2;
  Steps(10);
  EXPECT_EQ(sent.size(), 1);  // only after the fourth connect pass
  EXPECT_EQ(State().ConnectionState, 2);
  kestun.blocks.push_back({Ident(4198512), 0});
  Steps(1);
  EXPECT_EQ(State().ConnectionState, 3);
  tcpState = TssDisconnected;  // the connection went away
  Steps(1);
  EXPECT_EQ(State().ConnectionState, 1);

  core::Settings.ParObec.kRestartTCP = 1;
  sent.clear();
  tcpWait = 500;
  // The connection is still down here. The machine asks for a restart once and then waits in state
  // 53, neither repeating it nor sending into a closed connection.
  Steps(30);
  EXPECT_EQ(tcpRestarts, 1);
  EXPECT_EQ(State().ConnectionState, 53);
  EXPECT_TRUE(sent.isEmpty());
  tcpState = TssConnected;
  tcpWait = 0;
  // After the restart a single pass sends the identification, without the four connect passes of a
  // first connection.
  Steps(1);
  EXPECT_EQ(State().ConnectionState, 2);
  EXPECT_EQ(sent.size(), 1);
}

// A restarted connection that comes back after longer than the connection
// time-out still gets its whole time-out to answer the identification.
TEST_F(ConnectionTest, SlowTcpRestartStillWaitsForTheIdentification) {
  core::Settings.ParPrenos.TypPortu = 2;
  core::Settings.ParObec.kRestartTCP = 1;
  // Shorter than the five seconds the restart takes, so a time-out counted from the start of the
  // restart would already have passed.
  core::Settings.ParObec.TimeOutInst = QStringLiteral("3000");
  tcpState = TssDisconnected;
  Steps(10);
  ASSERT_EQ(State().ConnectionState, 53);
  Steps(50);  // the station is back after five seconds
  tcpState = TssConnected;
  Steps(1);
  ASSERT_EQ(sent.size(), 1);
  // Half a second after the request the machine must still be waiting. The wait counts from the
  // sending of the identification.
  Steps(5);
  EXPECT_EQ(State().ConnectionState, 2);
  kestun.blocks.push_back({Ident(4198512), 0});
  Steps(1);
  EXPECT_EQ(State().ConnectionState, 3);
  EXPECT_EQ(tcpRestarts, 1);
  EXPECT_EQ(sent.size(), 1);
}

TEST_F(ConnectionTest, ServiceMessageUpdatesTheActiveEntryAndIsAnswered) {
  // A NetExt 1/12 through the parser: sender network 0x34, address 7.
  ReceiveParserHooks = {};
  ReceiveParserHooks.ServiceMessage = HandleServiceMessage;
  TLinkFrame f;
  f.Header = 0x49;
  f.MessageNumber = 2;
  f.Address.Mode = amNetExt;
  f.Address.DestNet = 0x12;
  f.Address.SrcNet = 0x34;
  f.Address.Src = 7;
  // After 01 0C come port 1, module 7, serial number 401270h (4199024), the version and the flags.
  // Network and interface address are not in the data; they are taken from the sender's address in
  // the frame.
  f.Data = Hex("010C 01 07 401270 0213 0A 81");
  testsupport::FakeReceiveQueue q;
  q.Add(BuildLinkFrame(f), true);
  ParseReceiveQueue(q);
  // Cleared before the checks, so that a failing ASSERT cannot leave the handler installed.
  ReceiveParserHooks = {};
  const TConnectedStation &e = State().ConnectedStations[1];
  EXPECT_TRUE(e.Valid);
  EXPECT_EQ(e.NA, 0x34);
  EXPECT_EQ(e.IA, 7);
  EXPECT_EQ(e.Port, 1);
  EXPECT_EQ(e.SN, 0x401270);
  EXPECT_TRUE(ServiceAnnounced);
  ASSERT_EQ(sent.size(), 1);
  // Message number 2 returns as 40h, and the answer ends with the port byte 01.
  EXPECT_EQ(sent[0].first.left(14), Hex("6DAB4940030034070034 07010C01"));
  EXPECT_EQ(log.last().toStdString(),
            "Service message received,IA=7,SN=4199024,Net=0034,COM=2,FW=02130A81,TYP=7");
}

TEST_F(ConnectionTest, AddressQuery) {
  testsupport::ScriptedDialogs dialogs;
  struct Net : core::NetworkView {
    quint16 na = 0x0012;
    int StationComboCount() const override { return 0; }
    QString StationComboItem(int) const override { return {}; }
    void SetStationComboItem(int, const QString &) override {}
    int StationComboItemIndex() const override { return -1; }
    quint16 DbStationCount() const override { return 0; }
    quint16 MapStationCount() const override { return 0; }
    qint32 StationSerial(int) const override { return 0; }
    quint8 StationSelected(int) const override { return 0; }
    int NaIaCount() const override { return 0; }
    quint16 ActiveNaIa(int) const override { return 0; }
    quint16 ActiveNa() const override { return na; }
    std::optional<qint32> ModifikovanyObjekt() const override { return {}; }
    qint32 LogAdrBuf() const override { return 0; }
    bool TypedAddressActive() const override { return false; }
  } net;
  core::SetNetworkView(&net);
  State().ConnectionState = 3;
  // The entry is in network 0040h while the active network is 0012h, and this difference is what
  // calls for the query.
  State().ConnectedStations[1] = {true, 0x0040, 9, 0, 7, 4198512, 0x0213, 0x0A, 0x81, 0x7F000005};
  StepAddressQuery();  // the network differs from the one seen last
  StepAddressQuery();
  ASSERT_EQ(sent.size(), 1);
  // The first step notices the change and the second sends 01 0D with the wanted network to the IP
  // address stored in the entry.
  EXPECT_EQ(sent[0].first.left(13), Hex("6DAB19000600 00010D0012FFFF"));
  EXPECT_EQ(sent[0].second, 0x7F000005u);
  EXPECT_EQ(AddressQueryState, 3);
  // The 1/13 answer (NA 0x0012 with a two-byte IA, port byte 1) comes
  // through the receive parser, and before the next step the station's
  // identification answer as well: the addresses are the 1/13 answer's.
  testsupport::FakeReceiveQueue q;
  q.Add(StationReply(Hex("010D 0012 0021 00 01")), true);
  // This block still carries network 0040h and address 9. Were it applied after the 1/13 answer,
  // it would undo the new addresses.
  q.Add(StationReply(Ident(4198512, 0x0040, 9)), true);
  // The limit of 20 rounds makes a parser that stops consuming fail the test instead of hanging
  // it.
  for (int i = 0; i < 20 && q.NrChar() > 0; ++i) ParseReceiveQueue(q);
  StepAddressQuery();
  EXPECT_EQ(AddressQueryState, 0);
  EXPECT_EQ(State().ConnectedStations[1].NA, 0x12);
  EXPECT_EQ(State().ConnectedStations[1].IA, 0x21);
  EXPECT_EQ(State().ConnectedStations[1].Port, 1);

  // An answer too short to hold its port byte leaves the addresses alone.
  net.na = 0x0066;
  StepAddressQuery();
  StepAddressQuery();
  ASSERT_EQ(AddressQueryState, 3);
  // Seven bytes of data where the answer above had eight. The query still ends, but 0066h and
  // 0044h must not be stored.
  q.Add(StationReply(Hex("010D 0066 0044 00")), true);
  for (int i = 0; i < 20 && q.NrChar() > 0; ++i) ParseReceiveQueue(q);
  StepAddressQuery();
  EXPECT_EQ(AddressQueryState, 0);
  EXPECT_EQ(State().ConnectedStations[1].NA, 0x12);
  EXPECT_EQ(State().ConnectedStations[1].IA, 0x21);

  // No answer within 1000 ms.
  net.na = 0x0077;
  StepAddressQuery();
  StepAddressQuery();
  EXPECT_EQ(AddressQueryState, 3);
  // Sets the timer past the limit directly instead of stepping through it. The time-out ends the
  // query with a message and leaves the entry as it was.
  State().AddressQueryTimer = 1100;
  StepAddressQuery();
  EXPECT_EQ(AddressQueryState, 0);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("No acknowledge to ALIAS request."));
  EXPECT_EQ(State().ConnectedStations[1].NA, 0x12);
  // The view is a local object of this test, so the global pointer must be cleared before it goes.
  core::SetNetworkView(nullptr);
}

TEST_F(ConnectionTest, GsmAutobaudRequestLeavesThePendingRequestAlone) {
  testsupport::ScriptedDialogs dialogs;
  // Stands for a request that is waiting for its answer. The identification records its own class
  // and code here, but the autobaud request, 01 2B, must be sent without doing so.
  State().RequestClass = 1;
  State().RequestCode = 5;
  SendGsmAutobaudRequest();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].first.left(9), Hex("6DAB190002000001 2B"));
  EXPECT_EQ(State().RequestCode, 5);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Autobaud detection of GSM module sent."));
}
