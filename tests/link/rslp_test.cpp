#include "link/rslp.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>

#include "core/fcfg.h"
#include "link/komun.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "link/tcomport.h"
#include "support/ptypair.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace qlink;

namespace {

using testsupport::Hex;

// A clock the test moves by hand.
struct FakeClock {
  quint32 now = 1000;
  FakeClock() {
    SetRslpClock([this] { return now; });
  }
  ~FakeClock() { SetRslpClock({}); }
};

// One end of an in-memory serial cable.
struct Wire : TRslpPort {
  Wire *peer = nullptr;
  std::deque<quint8> in;
  bool open = false;
  int baud = 0;
  int comIndex = -1;
  bool failConnect = false;
  bool dropNext = false;  // the next frame sent is lost on the way
  QByteArray sent;
  void SelectPort(int i) override { comIndex = i; }
  void SetBaudRate(int b) override { baud = b; }
  bool Connect() override { return open = !failConnect; }
  void Disconnect() override { open = false; }
  bool Connected() const override { return open; }
  int SendData(const QByteArray &b) override {
    sent += b;
    if (dropNext) {
      dropNext = false;
      return int(b.size());
    }
    if (peer)
      for (char c : b) peer->in.push_back(quint8(c));
    return int(b.size());
  }
  bool HasReceivedData() override { return !in.empty(); }
  quint8 ReadReceivedByte() override {
    const quint8 b = in.front();
    in.pop_front();
    return b;
  }
  void Feed(const QByteArray &b) {
    for (char c : b) in.push_back(quint8(c));
  }
};

QByteArray LrData(int obr, int mdl, int attempts, int ms) {
  QByteArray d;
  d.append(char(obr));
  d.append(char((mdl << 4) | (8 - attempts)));
  d.append(char(255 - ms));
  return d;
}

}  // namespace

TEST(RslpFrame, BytesOnTheWire) {
  EXPECT_EQ(RslpCrc("123456789"), 0x31C3);
  EXPECT_EQ(BuildRslpFrame(0x4000, 2, {}), Hex("FF4000023DEF"));
  // Message bytes 0xFF and 0xFE are stuffed; the CRC is over the plain values.
  const QByteArray f = BuildRslpFrame(0x8002, 0, Hex("FFFE"));
  const quint16 crc = RslpCrc(Hex("800200FFFE"));
  QByteArray want = Hex("FF800200FE7FFE7E");
  for (quint8 b : {quint8(crc >> 8), quint8(crc)})
    want += (b >= 0xFE) ? QByteArray(1, char(0xFE)) + char(b & 0x7F) : QByteArray(1, char(b));
  EXPECT_EQ(f, want);
  // A CRC byte 0xFF goes out stuffed too.
  bool found = false;
  for (int v = 0; v < 65536 && !found; ++v) {
    const QByteArray d = QByteArray(1, char(v >> 8)) + char(v & 0xFF);
    const quint16 c = RslpCrc(Hex("800200") + d);
    if ((c >> 8) != 0xFF || (v >> 8) >= 0xFE || (v & 0xFF) >= 0xFE) continue;
    found = true;
    EXPECT_EQ(BuildRslpFrame(0x8002, 0, d).mid(6, 2), Hex("FE7F"));
  }
  EXPECT_TRUE(found);
}

TEST(RslpProperties, DerivedTimesSettersAndName) {
  Wire w;
  tRSLP r(&w);
  EXPECT_EQ(r.StateText(), QStringLiteral("Created"));
  EXPECT_EQ(r.TimePckTrans(), 544);
  EXPECT_EQ(r.TimeOutTrans(), 1288);
  EXPECT_EQ(r.TimeOutAbort(), 3864);
  r.SetMyOBR(obr115200);
  r.SetMyMDL(mdl1024);
  // The negotiated values follow the own ones at the next link start.
  r.Tick();
  EXPECT_EQ(r.TimePckTrans(), 178);
  EXPECT_EQ(r.TimeOutTrans(), 556);
  EXPECT_EQ(r.TimeOutAbort(), 1668);

  r.SetMyAttempts(0);
  EXPECT_EQ(r.MyAttempts(), 1);
  r.SetMyAttempts(9);
  EXPECT_EQ(r.MyAttempts(), 8);
  r.SetMyTimeProcData(300);
  EXPECT_EQ(r.MyTimeProcData(), 255);
  r.SetMyTimeProcData(-4);
  EXPECT_EQ(r.MyTimeProcData(), 0);

  r.SetComName(QStringLiteral("com3"));
  EXPECT_EQ(r.ComName(), QStringLiteral("COM3"));
  r.SetComName(QStringLiteral("ttyS0"));
  EXPECT_EQ(r.ComName(), QString());
  for (int i = 0; i < 3; ++i) r.Tick();
  EXPECT_EQ(r.State(), stConnAbort);
  EXPECT_FALSE(w.open);
  EXPECT_TRUE(w.sent.isEmpty());
}

TEST(RslpLink, PortErrorKeepsTheLinkDown) {
  Wire w;
  w.failConnect = true;
  tRSLP r(&w);
  testsupport::ScriptedDialogs dialogs;
  const quint16 box = core::Settings.ParPrenos.BOX1;
  core::Settings.ParPrenos.BOX1 = 40;  // out of range: COM1
  r.SetComName(QStringLiteral("COM1"));
  r.Tick();
  core::Settings.ParPrenos.BOX1 = box;
  EXPECT_EQ(r.State(), stConnAbort);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Chyba portu"));
  EXPECT_EQ(w.comIndex, 0);
  EXPECT_EQ(w.baud, 1200);
  // Retried at each tick, said once; said again after the port came and went.
  r.Tick();
  r.Tick();
  EXPECT_EQ(dialogs.messages.size(), 1);
  w.failConnect = false;
  r.Tick();
  EXPECT_EQ(r.State(), stConnEst);
  w.failConnect = true;
  r.SetComName(QStringLiteral("COM2"));
  r.Tick();
  EXPECT_EQ(dialogs.messages.size(), 2);
}

TEST(RslpLink, SlaveLowersAndAnswersWithItsOwnLr) {
  FakeClock clock;
  Wire w;
  tRSLP r(&w);
  r.SetMyMode(mdSlave);
  r.SetMyOBR(obr115200);
  r.SetMyMDL(mdl1024);
  r.SetComName(QStringLiteral("COM1"));
  r.Tick();  // port opened at 1200 Bd
  r.Tick();  // step 0
  EXPECT_EQ(r.State(), stConnEst);
  w.Feed(BuildRslpFrame(0x0003, 0, LrData(obr38400, mdl512, 5, 50)));
  r.Tick();
  EXPECT_EQ(w.sent, BuildRslpFrame(0x0003, 1, LrData(obr38400, mdl512, 5, 100)));
  EXPECT_EQ(r.OBR(), obr38400);
  EXPECT_EQ(r.MaxDataLen(), 512);
  EXPECT_EQ(r.Attempts(), 5);
  EXPECT_EQ(r.TimeProcData(), 100);
}

TEST(RslpLink, FrameCutByAStartByteIsDropped) {
  FakeClock clock;
  Wire w;
  tRSLP r(&w);
  r.SetMyMode(mdSlave);
  r.SetComName(QStringLiteral("COM2"));
  r.Tick();
  r.Tick();
  const QByteArray la = BuildRslpFrame(0x4000, 0, {});
  w.Feed(la.left(3) + BuildRslpFrame(0x0003, 0, LrData(obr9600, mdl256, 3, 100)).left(4));
  w.Feed(la);  // the partial LR is discarded, the LA is taken
  r.Tick();
  EXPECT_EQ(r.State(), stDataTr);
}

// Master and slave over the in-memory cable: set-up, data both ways, and a
// lost frame repeated with the same number and delivered once.
TEST(RslpLink, MasterAndSlaveExchangeMessages) {
  FakeClock clock;
  Wire a, b;
  a.peer = &b;
  b.peer = &a;
  tRSLP master(&a), slave(&b);
  slave.SetMyMode(mdSlave);
  master.SetMyOBR(obr115200);
  master.SetMyMDL(mdl1024);
  slave.SetMyOBR(obr57600);
  slave.SetMyMDL(mdl2048);
  slave.SetMyAttempts(4);
  QList<QByteArray> atMaster, atSlave;
  master.NotifyRecMess = [&](const quint8 *d, int n) { atMaster << QByteArray((const char *)d, n); };
  slave.NotifyRecMess = [&](const quint8 *d, int n) { atSlave << QByteArray((const char *)d, n); };
  QStringList trace;
  master.DebugDataMess = true;
  master.NotifyDebug = [&](const QString &t) { trace << t; };
  master.SetComName(QStringLiteral("COM1"));
  slave.SetComName(QStringLiteral("COM1"));

  auto run = [&](int ms) {
    for (int t = 0; t < ms; t += 10) {
      master.Tick();
      slave.Tick();
      clock.now += 10;
    }
  };
  run(400);
  ASSERT_EQ(master.State(), stDataTr);
  ASSERT_EQ(slave.State(), stDataTr);
  EXPECT_EQ(master.OpBaudRate(), 57600);
  EXPECT_EQ(slave.MaxDataLen(), 1024);
  EXPECT_EQ(master.Attempts(), 4);
  EXPECT_EQ(master.StateText(), QStringLiteral("Data Transfer 57600 Bd"));
  EXPECT_EQ(a.baud, 57600);
  EXPECT_TRUE(trace.contains(QStringLiteral("T-> LR LEN=3 PN=0 MESS=07659B")));

  master.SendMess(Hex("0102FF"));
  slave.SendMess(Hex("AA"));
  run(1000);
  EXPECT_EQ(atSlave, QList<QByteArray>{Hex("0102FF")});
  EXPECT_EQ(atMaster, QList<QByteArray>{Hex("AA")});
  EXPECT_EQ(master.QueuedMessages(), 0);
  EXPECT_EQ(slave.QueuedMessages(), 0);

  // The master's next frame is lost: it repeats it with the same number
  // after TimeOutTrans; the slave takes it once.
  run(200);
  master.SendMess(Hex("55"));
  a.dropNext = true;
  run(3000);
  EXPECT_EQ(atSlave, (QList<QByteArray>{Hex("0102FF"), Hex("55")}));
  EXPECT_EQ(master.State(), stDataTr);

  // The slave's answer is lost: the master repeats, the slave answers again
  // and nothing is delivered twice.
  slave.SendMess(Hex("66"));
  b.dropNext = true;
  run(3000);
  EXPECT_EQ(atMaster, (QList<QByteArray>{Hex("AA"), Hex("66")}));
  EXPECT_EQ(atSlave.size(), 2);
  EXPECT_EQ(slave.State(), stDataTr);

  // The slave goes away: the master gives up after its attempts.
  b.peer = nullptr;
  a.peer = nullptr;
  run(master.TimeOutTrans() * (master.Attempts() + 1) + 500);
  EXPECT_NE(master.State(), stDataTr);
}

// The program's side (slave, 115200 Bd, 1024 bytes, 3 attempts, 100 ms) on a
// pseudo-terminal against a scripted master.
TEST(RslpPty, NegotiatesAndExchangesAQueuedMessage) {
  testsupport::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TCOMPort com;
  com.SetDevicePath(pty.devicePath());
  com.SetPollingDelay(20);
  std::deque<quint8> queue;
  com.OnReceiveData = [&](QObject *, const quint8 *d, quint32 n) { queue.insert(queue.end(), d, d + n); };
  TRslpComPort port(
      com, [&] { return !queue.empty(); },
      [&] {
        const quint8 b = queue.front();
        queue.pop_front();
        return b;
      });
  tRSLP r(&port);
  r.SetMyMode(mdSlave);
  r.SetMyOBR(obr115200);
  r.SetMyMDL(mdl1024);
  r.SetMyAttempts(3);
  r.SetMyTimeProcData(100);
  r.SetComName(QStringLiteral("COM1"));
  QList<QByteArray> got;
  r.NotifyRecMess = [&](const quint8 *d, int n) { got << QByteArray((const char *)d, n); };
  // Reads from the master end while the program's timers run.
  QByteArray pending;
  auto readFrame = [&](int count) {
    testsupport::WaitUntil(
        [&] {
          pending += pty.read(0);
          return pending.size() >= count;
        },
        30000);
    const QByteArray f = pending.left(count);
    pending.remove(0, count);
    return f.toHex();
  };
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { r.Tick(); });
  ticker.start(10);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return r.State() == stConnEst; }));
  r.SendMess(Hex("0A0B"));

  // The master offers 2400 Bd, 512 bytes, 3 attempts, 100 ms: the slave
  // lowers its values and answers with an LR; the master's repeated LR now
  // matches and is acknowledged. At 2400 Bd the slave gives the master 26 s
  // before it aborts, which the slowest machine here keeps.
  pty.write(BuildRslpFrame(0x0003, 0, LrData(obr2400, mdl512, 3, 100)));
  EXPECT_EQ(readFrame(9), BuildRslpFrame(0x0003, 1, LrData(obr2400, mdl512, 3, 100)).toHex());
  pty.write(BuildRslpFrame(0x0003, 2, LrData(obr2400, mdl512, 3, 100)));
  EXPECT_EQ(readFrame(6), BuildRslpFrame(0x4000, 3, {}).toHex());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return r.State() == stDataTr; }));
  EXPECT_EQ(r.TimeOutAbort(), ((512 * 20000 + 110000) / 2400 * 2 + 2 * 100) * 3);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return com.BaudRate() == br2400; }));

  // Data transfer: the master sends first (number 4), the slave answers
  // with its queued message (number 5).
  pty.write(BuildRslpFrame(0x8003, 4, Hex("C0FFEE")));
  const QByteArray lt = BuildRslpFrame(0x8002, 5, Hex("0A0B"));
  EXPECT_EQ(readFrame(int(lt.size())), lt.toHex());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !got.isEmpty(); }));
  EXPECT_EQ(got.front(), Hex("C0FFEE"));
  pty.write(BuildRslpFrame(0x4000, 6, {}));
  EXPECT_EQ(readFrame(6), BuildRslpFrame(0x4000, 7, {}).toHex());
  EXPECT_EQ(r.QueuedMessages(), 0);
  ticker.stop();
}

// Noise, a frame with a wrong CRC and a frame split over two writes reach the
// program's side on the pseudo-terminal; then the cable is pulled.
TEST(RslpPty, NoiseBadCrcSplitFrameAndPulledCable) {
  auto pty = std::make_unique<testsupport::PtyPair>();
  ASSERT_TRUE(pty->ok());
  TCOMPort com;
  com.SetDevicePath(pty->devicePath());
  com.SetPollingDelay(20);
  std::deque<quint8> queue;
  int arrived = 0;
  com.OnReceiveData = [&](QObject *, const quint8 *d, quint32 n) {
    queue.insert(queue.end(), d, d + n);
    arrived += int(n);
  };
  TRslpComPort port(
      com, [&] { return !queue.empty(); },
      [&] {
        const quint8 b = queue.front();
        queue.pop_front();
        return b;
      });
  tRSLP r(&port);
  r.SetMyMode(mdSlave);
  r.SetComName(QStringLiteral("COM1"));
  testsupport::ScriptedDialogs dialogs;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { r.Tick(); });
  ticker.start(10);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return r.State() == stConnEst; }));

  // An LR with number 0 and the default values (9600 Bd, 256 bytes, 3
  // attempts, 100 ms), CRC-16/XMODEM 0x7769 over 00 03 00 03 45 9B.
  const QByteArray lr = Hex("FF00030003459B7769");
  QByteArray bad = lr;
  bad[8] = char(0x68);
  // Noise and the bad copy first: neither is taken (a taken LR would have
  // moved the number on and the good one would go unanswered).
  ASSERT_TRUE(pty->write(Hex("0012FE3355") + bad));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return arrived == 14 && queue.empty(); }));
  ASSERT_TRUE(pty->write(lr.left(4)));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return arrived == 18 && queue.empty(); }));
  ASSERT_TRUE(pty->write(lr.mid(4)));
  // Equal values: an LA with number 1.
  QByteArray answer;
  testsupport::WaitUntil([&] {
    answer += pty->read(0);
    return answer.size() >= 6;
  });
  EXPECT_EQ(answer.toHex(), QByteArray("ff4000010d8c"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return r.State() == stDataTr; }));

  // The cable is pulled: the link aborts, the port cannot be opened again,
  // and the user is told once while the ticks go on.
  pty.reset();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.messages.size() == 1; }));
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Chyba portu"));
  EXPECT_EQ(r.State(), stConnAbort);
  int ticks = 0;
  QObject::connect(&ticker, &QTimer::timeout, &ticker, [&ticks] { ++ticks; });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ticks >= 10; }));
  EXPECT_EQ(dialogs.messages.size(), 1);
  ticker.stop();
}

TEST(RslpPty, DeviceReturnedOnlyWhenTheProtocolWasUsed) {
  testsupport::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TCOMPort com;
  com.SetDevicePath(pty.devicePath());
  ASSERT_TRUE(com.Connect());
  RslpModeUsed = false;
  EXPECT_FALSE(NavratCBR(com));
  EXPECT_TRUE(pty.read(100).isEmpty());
  RslpModeUsed = true;
  EXPECT_TRUE(NavratCBR(com));
  EXPECT_EQ(pty.readExactly(32, 2000), QByteArray::fromHex(DefaultRslpReturnSequence));
  EXPECT_EQ(com.BaudRate(), br38400);
  RslpModeUsed = false;
}

// Through the communication window: its serial port and receive queue, the
// parser kept off while the session runs.
TEST(RslpPty, RunsOverTheCommunicationWindow) {
  QTemporaryDir dir;
  SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
  testsupport::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  core::Settings = core::FCFG{};
  TfKomun komun;
  komun.com->SetDevicePath(pty.devicePath());
  RslpSessionState = 1;
  auto port = KomunRslpPort(komun);
  tRSLP r(port.get());
  r.SetMyMode(mdSlave);
  r.SetComName(QStringLiteral("COM1"));
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { r.Tick(); });
  ticker.start(20);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return r.State() == stConnEst; }));
  pty.write(BuildRslpFrame(0x0003, 0, LrData(obr9600, mdl256, 3, 100)));
  QByteArray got;
  testsupport::WaitUntil([&] {
    got += pty.read(0);
    return got.size() >= 6;
  });
  EXPECT_EQ(got.toHex(), BuildRslpFrame(0x4000, 1, {}).toHex());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return r.State() == stDataTr; }));
  ticker.stop();
  RslpSessionState = 0;
}
