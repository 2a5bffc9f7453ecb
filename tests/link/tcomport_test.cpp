#include "link/tcomport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "support/ptypair.h"
#include "support/testutil.h"

using testsupport::Pump;
using testsupport::WaitUntil;

using namespace qlink;
using testsupport::PtyPair;

namespace {

struct Received {
  QByteArray bytes;
  int events = 0;
  void Attach(TCOMPort &port) {
    port.OnReceiveData = [this, &port](QObject *sender, const quint8 *data, quint32 size) {
      EXPECT_EQ(sender, &port);
      EXPECT_GT(size, 0u);
      bytes.append(reinterpret_cast<const char *>(data), qsizetype(size));
      ++events;
    };
  }
};

class TCOMPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    port.SetDevicePath(pty.devicePath());
    port.SetPollingDelay(20);
    in.Attach(port);
  }
  PtyPair pty;
  TCOMPort port;
  Received in;
};

}  // namespace

TEST(TCOMPortNames, ComPortsFileMapsNames) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_EQ(ComPortDevice(1, dir.path()), QStringLiteral("/dev/ttyS0"));
  EXPECT_EQ(ComPortDevice(12, dir.path()), QStringLiteral("/dev/ttyS11"));

  QFile cfg(dir.filePath(QStringLiteral("comports.CFG")));  // found whatever its case
  ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
  cfg.write("COM3=/dev/ttyUSB0\r\n# note\ncom4 = /dev/ttyACM1\nCOM0=/dev/x\nCOMX=/dev/y\nCOM3=/dev/later\n");
  cfg.close();
  EXPECT_EQ(ComPortDevice(3, dir.path()), QStringLiteral("/dev/ttyUSB0"));
  EXPECT_EQ(ComPortDevice(4, dir.path()), QStringLiteral("/dev/ttyACM1"));
  EXPECT_EQ(ComPortDevice(5, dir.path()), QStringLiteral("/dev/ttyS4"));

  // The present devices are listed without trouble, named ones first.
  const QList<TComPortEntry> ports = AvailableComPorts(dir.path());
  for (int i = 1; i < ports.size(); ++i) EXPECT_FALSE(ports[i - 1].comNumber == 0 && ports[i].comNumber != 0);
}

TEST_F(TCOMPortTest, ConnectsOnceAndExclusively) {
  EXPECT_FALSE(port.Connected());
  ASSERT_TRUE(port.Connect());
  EXPECT_TRUE(port.Connect());  // already open: no second open
  EXPECT_TRUE(port.Connected());

  TCOMPort second;
  second.SetDevicePath(pty.devicePath());
  EXPECT_FALSE(second.Connect());
  EXPECT_FALSE(second.Connected());

  TCOMPort missing;
  missing.SetDevicePath(QStringLiteral("/dev/qx-no-such-port"));
  EXPECT_FALSE(missing.Connect());

  port.Disconnect();
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(second.Connect());
}

TEST_F(TCOMPortTest, PortTakesEffectAtTheNextConnect) {
  QTemporaryDir dir;
  QFile cfg(dir.filePath(QStringLiteral("ComPorts.cfg")));
  ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
  cfg.write("COM3=" + pty.devicePath().toLocal8Bit() + "\nCOM5=/dev/qx-no-such-port\n");
  cfg.close();

  TCOMPort com;
  com.SetConfigDir(dir.path());
  com.SetPort(2);  // COM3
  ASSERT_TRUE(com.Connect());
  com.SetPort(4);  // COM5: the open port stays
  EXPECT_TRUE(com.Connected());
  EXPECT_EQ(com.SendData(QByteArray("ab")), 2);
  EXPECT_EQ(pty.readExactly(2), QByteArray("ab"));
  com.Disconnect();
  EXPECT_FALSE(com.Connect());
}

TEST_F(TCOMPortTest, PollsAndDeliversReceivedBytes) {
  ASSERT_TRUE(port.Connect());
  const quint64 ticks0 = port.PollTicks();
  QElapsedTimer idle;
  idle.start();
  // Idle ticks raise no event. A busy machine makes the ticks late, never
  // early: 20 ms polling gives at most one tick per 19 ms (a coarse timer
  // may come 5 % early).
  ASSERT_TRUE(WaitUntil([&] { return port.PollTicks() - ticks0 >= 5; }));
  const quint64 ticks = port.PollTicks() - ticks0;
  EXPECT_EQ(in.events, 0);
  EXPECT_LE(ticks, quint64(idle.elapsed()) / 19 + 1);

  const QByteArray frame = QByteArray::fromHex("6DAB18A00102 01AA B622");
  ASSERT_TRUE(pty.write(frame));
  ASSERT_TRUE(WaitUntil([&] { return in.bytes.size() >= frame.size(); }));
  EXPECT_EQ(in.bytes, frame);

  // More than one receive buffer's worth comes in buffer-sized events.
  in = {};
  in.Attach(port);
  QByteArray big(10000, '\0');
  for (int i = 0; i < big.size(); ++i) big[i] = char(i % 251);
  ASSERT_TRUE(pty.write(big));
  ASSERT_TRUE(WaitUntil([&] { return in.bytes.size() >= big.size(); }));
  EXPECT_EQ(in.bytes, big);
  EXPECT_GE(in.events, 3);
}

TEST_F(TCOMPortTest, SendsInChunksAndGivesUpWhenStuck) {
  ASSERT_TRUE(port.Connect());
  QByteArray data(9000, '\0');
  for (int i = 0; i < data.size(); ++i) data[i] = char(i * 13);
  EXPECT_EQ(port.SendData(data), 9000);
  EXPECT_EQ(pty.readExactly(9000), data);

  // Nobody reads the other end: the call ends after TxTimeout with what the
  // driver took, and exactly that arrives.
  port.SetTxTimeout(200);
  const QByteArray flood(4 * 1024 * 1024, 'f');
  QElapsedTimer t;
  t.start();
  const int written = port.SendData(flood);
  EXPECT_GT(written, 0);
  EXPECT_LT(written, flood.size());
  EXPECT_GE(t.elapsed(), 150);
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(pty.readExactly(written + 1, 300).size(), written);
}

TEST_F(TCOMPortTest, ChangingLineSettingsWhileOpenPurges) {
  ASSERT_TRUE(port.Connect());
  port.SetPollingDelay(60000);  // restarts the timer: nothing is read for now
  ASSERT_TRUE(pty.write(QByteArray("stale")));
  Pump(100);
  port.SetBaudRate(br38400);
  EXPECT_EQ(port.BaudRate(), br38400);
  port.SetPollingDelay(20);
  Pump(150);
  EXPECT_TRUE(in.bytes.isEmpty());

  // Purge on request, and setting the same value does not purge.
  ASSERT_TRUE(pty.write(QByteArray("x")));
  port.SetBaudRate(br38400);
  ASSERT_TRUE(WaitUntil([&] { return in.bytes == "x"; }));
  port.SetPollingDelay(60000);
  ASSERT_TRUE(pty.write(QByteArray("y")));
  Pump(100);
  port.PurgeBuffers(true, true);
  port.SetPollingDelay(20);
  Pump(150);
  EXPECT_EQ(in.bytes, QByteArray("x"));

  // Every line setting goes through on a pseudo-terminal or is passed over.
  port.SetDataBits(db7);
  port.SetParity(ptEven);
  port.SetStopBits(sb2);
  port.SetHWHandshake(hhRTSCTS);
  port.SetSWHandshake(shXonXoff);
  port.SetBaudRate(br56000);
  port.ToggleDTR(false);
  port.ToggleRTS(true);
  port.Flush();
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.GetStatus() & ~0xF0, 0);
}

TEST(TCOMPortClosed, OperationsDoNothing) {
  TCOMPort port;
  EXPECT_EQ(port.SendData(QByteArray("abc")), 0);
  EXPECT_EQ(port.GetTxFreeSpace(), 0);
  EXPECT_EQ(port.GetStatus(), 0);
  EXPECT_FALSE(port.GetCTSStatus());
  port.PurgeBuffers(true, true);
  port.Flush();
  port.ToggleDTR(true);
  port.SetBaudRate(br115200);  // only stored
  EXPECT_EQ(port.BaudRate(), br115200);
  port.SetRxBufSize(100);
  EXPECT_EQ(port.RxBufSize(), 100);
  EXPECT_EQ(port.PollingDelay(), 50);  // default
  EXPECT_EQ(port.TxTimeout(), 1000);
}

TEST_F(TCOMPortTest, ReadAsBytesArriveDeliversAWholeBurst) {
  // The communication window reads as bytes arrive: a burst larger than the
  // receive buffer comes in buffer-sized events, none of it left behind
  // until the next byte happens to come.
  port.SetReadMode(rmThread);
  port.SetRxBufSize(64);
  ASSERT_TRUE(port.Connect());
  QByteArray burst(1000, '\0');
  for (int i = 0; i < burst.size(); ++i) burst[i] = char(i % 253);
  ASSERT_TRUE(pty.write(burst));
  ASSERT_TRUE(WaitUntil([&] { return in.bytes.size() >= burst.size(); }));
  EXPECT_EQ(in.bytes, burst);
  EXPECT_GE(in.events, burst.size() / 64);
}
