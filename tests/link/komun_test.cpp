// The communication window's machinery against the station simulator over
// real UDP, TCP and a pseudo-terminal. Encrypted frames are checked with the
// openssl command-line tool, which shares no code with the program.
#include "link/komun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include "core/fcfg.h"
#include "core/linkview.h"
#include "core/obecunit.h"
#include "link/linkcrypt.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/sendframe.h"
#include "support/fakeviews.h"
#include "support/ptypair.h"
#include "support/scripteddialogs.h"
#include "support/simcodec.h"
#include "support/stationsim.h"
#include "support/testutil.h"

using namespace qlink;
using testsupport::SimTransport;
using testsupport::StationSim;
using testsupport::WaitUntil;

namespace {

const char kKeyHex[] = "2B7E151628AED2A6ABF7158809CF4F3C";
constexpr quint32 kLoopback = 0x7F000001;

QByteArray openssl(bool encrypt, const QByteArray &data, const char *key = kKeyHex) {
  QProcess p;
  p.start(QStringLiteral("openssl"),
          {QStringLiteral("enc"), encrypt ? QStringLiteral("-e") : QStringLiteral("-d"),
           QStringLiteral("-aes-128-ecb"), QStringLiteral("-nopad"), QStringLiteral("-K"),
           QString::fromLatin1(key)});
  EXPECT_TRUE(p.waitForStarted());
  p.write(data);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished());
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  return p.readAllStandardOutput();
}

quint32 be32(const QByteArray &b, int at) {
  return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8 |
         quint8(b[at + 3]);
}

QByteArray request(const QByteArray &data, quint8 msg = 3) {
  TLinkFrame f;
  f.Header = HdrCrc | CtrlServiceRequest;
  f.MessageNumber = msg;
  f.Address.Dest = 1;
  f.Data = data;
  return BuildLinkFrame(f);
}

QByteArray takeQueue(TDataBuffer &q, TDataBlockType &type, quint32 &ip) {
  QByteArray bytes;
  while (q.NrChar() > 0) {
    bytes += char(q.GetChar());
    type = q.GetRdBlockType();
    ip = q.GetRdBlockIp();
  }
  return bytes;
}

class KomunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
    ResetState();
    core::Settings = core::FCFG{};
  }
  void TearDown() override {
    komun.reset();
    SetPortStatusView(nullptr);
    SetLogWindowView(nullptr);
    core::Settings = core::FCFG{};
    ResetState();
    // A port a test held is not the next test's: the error would keep its
    // link from sending.
    UdpPortError.clear();
  }
  QByteArray log() {
    QFile f(LogFileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // UDP to the simulator on loopback; the program's own end on a free port.
  void startUdp() {
    ASSERT_TRUE(sim.startUdp());
    core::Settings.ParPrenos.TypPortu = 1;
    core::Settings.ParPrenos.UdpIP = kLoopback;
    core::Settings.ParPrenos.UdpPort = 0;
    komun = std::make_unique<TfKomun>();
    komun->UDPSocket->SetLocalPort(0);
    if (!komun->UDPSocket->Bound()) {
      ASSERT_TRUE(komun->UDPSocket->OpenUDP());
    }
    komun->UDPSocket->SetRemotePort(sim.udpPort());
  }
  void send(QByteArray bytes, quint32 targetIp = 0, bool configured = false) {
    core::Pole2048 frame{};
    std::copy(bytes.begin(), bytes.end(), frame.begin() + 1);
    quint16 length = quint16(bytes.size());
    SendFrame(frame, length, configured, targetIp);
  }

  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
  StationSim sim;
  std::unique_ptr<TfKomun> komun;
};

}  // namespace

TEST_F(KomunTest, EncryptedFrameOverUdpDecryptsWithOpenssl) {
  core::Settings.AesKey = QString::fromLatin1(kKeyHex);
  sim.config.AesKey = QByteArray::fromHex(kKeyHex);
  startUdp();
  const QByteArray data = QByteArray::fromHex("0105") + QByteArray("data of the request, 35 bytes long");
  // The station decrypts it with its own codec; the connection machine's
  // requests may come in between.
  send(request(data));
  const int p = int(data.size());
  const int region = 16 + p + (16 - p % 16);
  QByteArray wire;
  ASSERT_TRUE(WaitUntil([&] {
    for (const testsupport::SimRequest &r : sim.requests)
      if (r.encrypted && r.frame.data == data) wire = r.wire;
    return !wire.isEmpty();
  }));
  ASSERT_EQ(wire.size(), 7 + 2 + region + 2);
  EXPECT_EQ(quint8(wire[3]) & 0xF0, 0x70);  // message number 3, Ext
  EXPECT_EQ(be32(wire, 7) >> 16, quint32(0x1000 | p));
  const QByteArray plain = openssl(false, wire.mid(9, region));
  ASSERT_EQ(plain.size(), region);
  EXPECT_EQ(be32(plain, 12), 0x414E5331u ^ be32(plain, 0) ^ be32(plain, 4) ^ be32(plain, 8));
  QByteArray unmasked = plain.mid(16);
  for (int i = 0; i < unmasked.size(); ++i) unmasked[i] = char(unmasked[i] ^ plain[i % 16]);
  EXPECT_EQ(unmasked.left(p), data);

  // The raw send leaves the bytes as they are, key or not.
  QByteArray raw;
  sim.setRawHook([&](SimTransport, const QByteArray &bytes, QByteArray &) {
    raw += bytes;
    return true;
  });
  komun->VysliJenBuffer(request(data));
  ASSERT_TRUE(WaitUntil([&] { return raw.contains(request(data)); }));
}

TEST_F(KomunTest, UdpTargetAddressOrTheConfiguredOne) {
  startUdp();
  core::Settings.ParPrenos.UdpIP = 0x7F000009;  // nobody there
  send(request("a"), kLoopback);
  ASSERT_TRUE(WaitUntil([&] { return sim.requests.size() == 1; }));
  core::Settings.ParPrenos.UdpIP = kLoopback;
  send(request("b"));
  ASSERT_TRUE(WaitUntil([&] { return sim.requests.size() == 2; }));
  EXPECT_EQ(sim.requests[1].frame.data, QByteArray("b"));
}

TEST_F(KomunTest, EncryptedFrameFromTheStationArrivesDecrypted) {
  core::Settings.AesKey = QString::fromLatin1(kKeyHex);
  startUdp();
  komun->VysliJenBuffer(QByteArray("\x06\x00", 2));  // lets the simulator know where the program is
  ASSERT_TRUE(WaitUntil([&] { return sim.acksReceived.size() == 1; }));

  // The station's frame, encrypted by hand: reply 01 05 with 20 data bytes.
  const QByteArray data = QByteArray::fromHex("8105") + QByteArray("station reply 18 b.");
  const int p = int(data.size());
  auto encrypted = [&](const char *key) {
    QByteArray block0 = QByteArray::fromHex("11223344556677889900AABB");
    const quint32 k = 0x414E5331u ^ 0x11223344u ^ 0x55667788u ^ 0x9900AABBu;
    block0 += char(k >> 24);
    block0 += char(k >> 16);
    block0 += char(k >> 8);
    block0 += char(k);
    QByteArray body = data + QByteArray(16 - p % 16, '\x5A');
    for (int i = 0; i < body.size(); ++i) body[i] = char(body[i] ^ block0[i % 16]);
    const QByteArray region = openssl(true, block0 + body, key);
    QByteArray f = QByteArray::fromHex("6DAB28");  // reply, CRC, network addressing
    const int outer = 2 + int(region.size());
    f += char(0x50 | outer >> 8);  // message number 2, Ext
    f += char(outer);
    f += QByteArray::fromHex("0001");
    f += char(0x10 | p >> 8);
    f += char(p);
    f += region;
    const quint16 crc = FrameCrc16(ByteSpan(f));
    f += char(crc >> 8);
    f += char(crc);
    return f;
  };
  auto feedEngine = [&] {
    TDataBlockType type = dbtUnspecfied;
    quint32 ip = 0;
    if (!WaitUntil([&] { return komun->DataBuffer.NrChar() > 0; })) return QByteArray();
    const QByteArray bytes = takeQueue(komun->DataBuffer, type, ip);
    EXPECT_EQ(type, dbtGeneral);
    EXPECT_EQ(ip, kLoopback);
    komun->Qel98->SetSrcDstSockets(ip, 0, 0, 0);
    komun->Qel98->ReceiveData(bytes);
    return bytes;
  };

  sim.sendRaw(SimTransport::Udp, encrypted(kKeyHex));
  feedEngine();
  ASSERT_TRUE(WaitUntil([&] { return komun->DataBuffer.NrChar() > 0; }));
  TDataBlockType type = dbtUnspecfied;
  quint32 ip = 0;
  const QByteArray frame = takeQueue(komun->DataBuffer, type, ip);
  EXPECT_EQ(type, dbtQel98);
  EXPECT_EQ(ip, kLoopback);
  QByteArray expected = QByteArray::fromHex("6DAB28");
  expected += char(0x40 | p >> 8);
  expected += char(p);
  expected += QByteArray::fromHex("0001") + data;
  const quint16 crc = FrameCrc16(ByteSpan(expected));
  expected += char(crc >> 8);
  expected += char(crc);
  EXPECT_EQ(frame.toHex(), expected.toHex());

  // The wrong key: answered 06 0C, nothing queued, no message box.
  sim.acksReceived.clear();
  sim.sendRaw(SimTransport::Udp, encrypted("000102030405060708090A0B0C0D0E0F"));
  feedEngine();
  ASSERT_TRUE(WaitUntil([&] { return sim.acksReceived.contains(0x0C); }));
  testsupport::Pump(50);
  EXPECT_EQ(komun->DataBuffer.NrChar(), 0);

  // A plain frame with data while encryption is on: 06 0B.
  sim.acksReceived.clear();
  sim.sendRaw(SimTransport::Udp, request("plain"));
  feedEngine();
  ASSERT_TRUE(WaitUntil([&] { return sim.acksReceived.contains(0x0B); }));
  EXPECT_EQ(komun->DataBuffer.NrChar(), 0);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Both directions against the simulator's own encryption.
TEST_F(KomunTest, SimulatorWithTheSameKey) {
  core::Settings.AesKey = QString::fromLatin1(kKeyHex);
  sim.config.AesKey = QByteArray::fromHex(kKeyHex);
  sim.setAnswer(1, 5, QByteArray::fromHex("8105") + QByteArray("answer"));
  startUdp();
  const QByteArray data = QByteArray::fromHex("0105") + QByteArray(40, 'q');
  send(request(data, 6));
  ASSERT_TRUE(WaitUntil([&] { return sim.requests.size() == 1; }));
  EXPECT_TRUE(sim.requests[0].encrypted);
  EXPECT_EQ(sim.requests[0].frame.data, data);
  EXPECT_TRUE(sim.rejected.isEmpty());

  // Its reply (after its acknowledgement) comes out of the engine decrypted.
  ASSERT_TRUE(WaitUntil([&] { return komun->DataBuffer.NrChar() > 2; }));
  testsupport::Pump(50);
  TDataBlockType type = dbtUnspecfied;
  quint32 ip = 0;
  const QByteArray bytes = takeQueue(komun->DataBuffer, type, ip);
  komun->Qel98->SetSrcDstSockets(ip, 0, 0, 0);
  komun->Qel98->ReceiveData(bytes);
  ASSERT_TRUE(WaitUntil([&] { return komun->DataBuffer.NrChar() > 0; }));
  const QByteArray frame = takeQueue(komun->DataBuffer, type, ip);
  EXPECT_EQ(type, dbtQel98);
  EXPECT_EQ(ip, kLoopback);
  const TFrameParse parsed = ParseLinkFrame(ByteSpan(frame));
  ASSERT_EQ(parsed.Status, TFrameStatus::Complete) << frame.toHex().constData();
  EXPECT_FALSE(parsed.Frame.Ext);
  EXPECT_EQ(parsed.Frame.MessageNumber, 6);
  EXPECT_EQ(parsed.Frame.Data, QByteArray::fromHex("8105") + QByteArray("answer"));
}

TEST_F(KomunTest, SerialPortFormatAndStatus) {
  testsupport::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  core::TParPrenos &pp = core::Settings.ParPrenos;
  pp.TypPortu = 0;
  pp.BOX0 = 5;  // 9600
  pp.BOX1 = 2;
  pp.BOX2 = 2;  // 7 bits
  pp.BOX3 = 1;  // 2 stop bits
  pp.BOX4 = 1;  // even
  core::Settings.AesKey = QString::fromLatin1(kKeyHex);
  komun = std::make_unique<TfKomun>();
  komun->com->SetDevicePath(pty.devicePath());
  ApplyPortSettings(false);
  ASSERT_TRUE(komun->com->Connected());
  EXPECT_EQ(PortStatusText(), QStringLiteral("Com3:38400,8,N,1"));
  EXPECT_EQ(PortStatusStyle(), TPortButtonStyle::Normal);

  core::Settings.RychlostPortuVolitelna = true;
  ApplyPortSettings(false);
  EXPECT_EQ(PortStatusText(), QStringLiteral("Com3:9600,7,E,2"));
  EXPECT_EQ(PortStatusStyle(), TPortButtonStyle::Accepted);
  pp.BOX0 = 12;
  ApplyPortSettings(false);
  EXPECT_EQ(PortStatusText(), QStringLiteral("Com3:38400,7,E,2"));

  // A frame in the standard format puts 38400 8N1 back and is never encrypted.
  core::Settings.RychlostPortuVolitelna = false;
  pp.BOX0 = 5;
  ApplyPortSettings(true);
  EXPECT_EQ(komun->com->BaudRate(), br9600);
  const QByteArray frame = request("serial");
  send(frame);
  EXPECT_EQ(komun->com->BaudRate(), br38400);
  EXPECT_EQ(komun->com->DataBits(), db8);
  EXPECT_EQ(pty.readExactly(int(frame.size())), frame);

  // The stored format that the port already has: the port is not touched.
  struct Counter : PortStatusView {
    int calls = 0;
    void ShowPortStatus(const QString &, TPortButtonStyle, int) override { ++calls; }
  } counter;
  SetPortStatusView(&counter);
  pp.BOX0 = 6;  // 19200, even parity, 1 stop bit
  pp.BOX3 = 0;
  send(frame, 0, true);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(komun->com->BaudRate(), br19200);
  send(frame, 0, true);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(pty.readExactly(2 * int(frame.size())), frame + frame);

  // Port number 101: the limit message and COM1.
  pp.BOX1 = 100;
  ApplyPortSettings(false);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, QStringLiteral("The maximum port number is 100."));
  EXPECT_EQ(komun->com->Port(), 0);

  // A key typed into the window goes out as one raw byte.
  komun->Memo1KeyPress('k');
  EXPECT_EQ(pty.readExactly(1), QByteArray("k"));
}

TEST_F(KomunTest, SerialPortThatCannotOpen) {
  core::Settings.ParPrenos.BOX1 = 98;
  komun = std::make_unique<TfKomun>();
  komun->com->SetDevicePath(dir.filePath(QStringLiteral("no-such-device")));
  dialogs.messages.clear();
  ApplyPortSettings(false);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Serial port inicialization failed."));
  EXPECT_EQ(PortStatusText(), QStringLiteral("Com99:38400,8,N,1"));
}

// "Always accept" at a rate other than 38400 sets the port up again for every
// frame. When the device has gone, the failure box's own loop lets a cyclic
// function send its next frame, which fails again: one box, not a box
// inside a box until the stack runs out.
TEST_F(KomunTest, PortGoneWhileFramesRepeatShowsOneBoxAtATime) {
  testsupport::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  core::Settings.ParPrenos.TypPortu = 0;
  core::Settings.ParPrenos.BOX0 = 9;  // 115200
  core::Settings.RychlostPortuVolitelna = true;
  komun = std::make_unique<TfKomun>();
  komun->com->SetDevicePath(pty.devicePath());
  ApplyPortSettings(false);
  ASSERT_TRUE(komun->com->Connected());

  // The device goes away: the master end closes (its descriptor now points
  // at /dev/null so the pair's own close stays harmless).
  const int nul = ::open("/dev/null", O_RDWR);
  ASSERT_GE(nul, 0);
  ::dup2(nul, pty.masterFd());
  ::close(nul);

  struct RepeatingWhileOpen : core::DialogHost {
    std::function<void()> nextFrame;
    int boxes = 0, depth = 0, deepest = 0;
    int messageBox(const core::MessageRequest &) override {
      ++boxes;
      deepest = std::max(deepest, ++depth);
      if (boxes < 20) nextFrame();  // the ping's timer fires in the box's loop
      --depth;
      return core::mbOk;
    }
    QString fileDialog(const core::FileRequest &, QString *) override { return {}; }
  } host;
  const QByteArray frame = request("again");
  host.nextFrame = [&] { send(frame); };
  core::DialogHost *previous = core::SetDialogHost(&host);
  send(frame);
  send(frame);  // the next cycle after the box was closed
  core::SetDialogHost(previous);
  EXPECT_EQ(host.deepest, 1);
  EXPECT_EQ(host.boxes, 2);
  EXPECT_FALSE(komun->com->Connected());
}

TEST_F(KomunTest, TcpClientIsReplacedOnEveryTcpSetUp) {
  ASSERT_TRUE(sim.startTcp());
  core::Settings.ParPrenos.TypPortu = 2;
  core::Settings.ParPrenos.TcpIp = kLoopback;
  core::Settings.AesKey = QString::fromLatin1(kKeyHex);
  sim.config.AesKey = QByteArray::fromHex(kKeyHex);
  komun = std::make_unique<TfKomun>();
  EXPECT_FALSE(komun->UDPSocket->Bound());  // UDP opens at start only when it is the transport
  EXPECT_EQ(PortStatusText(), QStringLiteral("TCP:127.0.0.1"));
  QPointer<TTavrimTcpSocket> first = komun->TavrimTcpSocket;
  ApplyPortSettings(false);
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(komun->TavrimTcpSocket, nullptr);
  EXPECT_FALSE(komun->TavrimTcpSocket->Active());

  komun->TavrimTcpSocket->Address = QStringLiteral("127.0.0.1");
  komun->TavrimTcpSocket->Port = sim.tcpPort();
  komun->TavrimTcpSocket->Open();
  ASSERT_TRUE(WaitUntil([&] { return komun->TavrimTcpSocket->State == TssConnected; }));
  send(request("over tcp"));
  ASSERT_TRUE(WaitUntil([&] { return sim.requests.size() == 1; }));
  EXPECT_TRUE(sim.requests[0].encrypted);  // encrypted on TCP too
  EXPECT_EQ(sim.requests[0].frame.data, QByteArray("over tcp"));
  // What the station sends lands in the queue with no address.
  sim.sendRaw(SimTransport::Tcp, QByteArray("\x06\x00xyz", 5));
  ASSERT_TRUE(WaitUntil([&] { return komun->DataBuffer.NrChar() >= 5; }));
  TDataBlockType type;
  quint32 ip = 1;
  EXPECT_EQ(takeQueue(komun->DataBuffer, type, ip).right(5), QByteArray("\x06\x00xyz", 5));
  EXPECT_EQ(ip, 0u);

  // COM or UDP leave the client object in place.
  TTavrimTcpSocket *client = komun->TavrimTcpSocket;
  core::Settings.ParPrenos.TypPortu = 1;
  ApplyPortSettings(false);
  EXPECT_EQ(komun->TavrimTcpSocket, client);
  EXPECT_FALSE(client->Active());
}

TEST_F(KomunTest, ReceiveEventRules) {
  startUdp();  // the acknowledgement goes to a station, not to whatever serial port the machine has
  QByteArray raw;
  sim.setRawHook([&](SimTransport, const QByteArray &bytes, QByteArray &) {
    raw += bytes;
    return true;
  });
  int monitoring = 0;
  komun->OnMonitoring = [&] { ++monitoring; };
  TLinkState &st = State();

  st.MonitoringActive = true;
  komun->comReceiveData(nullptr, nullptr, 0);
  EXPECT_EQ(monitoring, 1);
  EXPECT_EQ(komun->DataBuffer.BlockCount(), 0);

  // While the upload owns the port the capture and the acknowledge watch see
  // the bytes, the queue does not.
  st.LoaderOwnsPort = true;
  st.LoaderAckWatch = true;
  const quint8 bytes[] = {0x06, 0x00, 0x41};
  komun->DataComKomun.clear();
  komun->comReceiveData(nullptr, bytes, 3);
  EXPECT_EQ(komun->DataBuffer.NrChar(), 0);
  EXPECT_EQ(komun->DataComKomun, QByteArray("\x06\x00\x41", 3));
  EXPECT_EQ(komun->FlagCom.right(3), QByteArray(3, '\0'));
  EXPECT_EQ(st.AckState[0], 1);
  st.LoaderOwnsPort = false;
  komun->comReceiveData(nullptr, bytes, 3);
  EXPECT_EQ(komun->DataBuffer.NrChar(), 3);

  // Only a 2-byte acknowledgement leaves through the engine's send event.
  komun->DataComKomun.clear();
  komun->FlagCom.clear();
  const quint8 three[] = {0x06, 0x01, 0x00};
  komun->Qel98SendData(nullptr, three, 3);
  EXPECT_TRUE(komun->FlagCom.isEmpty());
  komun->Qel98SendData(nullptr, three, 2);
  EXPECT_EQ(komun->FlagCom, QByteArray(2, char(0x80)));
  ASSERT_TRUE(WaitUntil([&] { return raw.size() >= 2; }, 30000));
  EXPECT_EQ(raw, QByteArray("\x06\x01", 2));
  EXPECT_TRUE(log().contains("Invalid CRC Fce=inactive (Qel98SendData)")) << log().constData();
}

TEST_F(KomunTest, TimerReentryIsLogged) {
  komun = std::make_unique<TfKomun>();
  int runs = 0;
  komun->Timer1Duty = [&] {
    if (++runs == 1) komun->Timer1Timer();
  };
  komun->Timer1Timer();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(log().contains("uKomun.TTimer1Timer ERROR"));
  EXPECT_TRUE(komun->Timer1->isActive());
  ASSERT_TRUE(WaitUntil([&] { return runs > 1; }));  // the 55 ms tick goes on
}

TEST_F(KomunTest, LogHeaderLogWindowAndQuitProgram) {
  struct Window : LogWindowView {
    QStringList lines;
    bool Visible() const override { return true; }
    void PridejRadek(const QString &l) override { lines << l; }
  } window;
  SetLogWindowView(&window);
  WriteLog(QStringLiteral("before"));  // no communication window yet
  komun = std::make_unique<TfKomun>();
  EXPECT_TRUE(komun->PovolitZapisDoLOGView);
  WriteLog(QStringLiteral("during"));
  komun.reset();
  ASSERT_EQ(window.lines.size(), 1);
  EXPECT_TRUE(window.lines[0].endsWith(QStringLiteral(" during")));
  const QList<QByteArray> lines = log().trimmed().split('\n');
  EXPECT_TRUE(lines.last().trimmed().endsWith(" Quit program")) << log().constData();
  EXPECT_TRUE(log().contains("Execute program : "));
}

// A UDP port that another program holds at start-up is logged once, in
// this run's part of the log: the last run still ends with "Quit program".
TEST_F(KomunTest, UdpPortInUseAtStartIsLoggedInThisRun) {
  // The earlier run, on whatever port the defaults name: what it says (a
  // serial port another program holds) is not this run's.
  komun = std::make_unique<TfKomun>();
  komun.reset();
  const qsizetype before = dialogs.messages.size();
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
  core::Settings.ParPrenos.TypPortu = 1;
  core::Settings.ParPrenos.UdpPort = holder.localPort();
  komun = std::make_unique<TfKomun>();
  EXPECT_FALSE(komun->UDPSocket->Bound());
  ASSERT_EQ(dialogs.messages.size(), before + 1);
  const QByteArray text = dialogs.messages[before].text.toLatin1();
  EXPECT_TRUE(text.contains(QByteArray::number(holder.localPort()))) << text.constData();

  const QList<QByteArray> runs = log().split('\n');
  QList<int> headers, quits, errors;
  for (int i = 0; i < runs.size(); ++i) {
    if (runs[i].startsWith("Execute program : ")) headers << i;
    if (runs[i].trimmed().endsWith(" Quit program")) quits << i;
    if (runs[i].trimmed().endsWith(text)) errors << i;
  }
  ASSERT_EQ(headers.size(), 2) << log().constData();
  ASSERT_EQ(quits.size(), 1);
  EXPECT_LT(quits[0], headers[1]);
  EXPECT_EQ(runs[quits[0] + 1].trimmed(), QByteArray()) << "the last run ends with Quit program";
  ASSERT_EQ(errors.size(), 1) << log().constData();
  EXPECT_GT(errors[0], headers[1]);
}

TEST_F(KomunTest, CoreSendsReachTheTransport) {
  testsupport::ViewsRemovedAtEnd views;
  startUdp();
  InstallLinkView();
  QByteArray raw;
  sim.setRawHook([&](SimTransport, const QByteArray &bytes, QByteArray &) {
    raw += bytes;
    return true;
  });
  core::SendTestStreamStart();
  ASSERT_TRUE(WaitUntil([&] { return raw.size() == 2; }));
  EXPECT_EQ(raw, QByteArray("\x10\x35", 2));
  State().KeepAliveTimer = 60001;
  core::SendKeepAliveIfDue();
  ASSERT_TRUE(WaitUntil([&] { return raw.size() == 3; }));
  EXPECT_EQ(raw.right(1), QByteArray(1, '\0'));
  EXPECT_EQ(State().KeepAliveTimer, 0);
  core::SetLinkView(nullptr);
}

// Each datagram keeps its sender; nothing is queued while UDP is not the
// transport.
TEST_F(KomunTest, DatagramsOfTwoStationsStayApart) {
  ASSERT_TRUE(sim.startUdp(0, QHostAddress(QStringLiteral("127.0.0.2"))));
  StationSim second;
  ASSERT_TRUE(second.startUdp(0, QHostAddress(QStringLiteral("127.0.0.3"))));
  core::Settings.ParPrenos.TypPortu = 1;
  core::Settings.ParPrenos.UdpPort = 0;
  komun = std::make_unique<TfKomun>();
  komun->UDPSocket->SetLocalPort(0);
  if (!komun->UDPSocket->Bound()) {
    ASSERT_TRUE(komun->UDPSocket->OpenUDP());
  }
  for (StationSim *s : {&sim, &second}) {
    komun->UDPSocket->SetRemotePort(s->udpPort());
    send(request("hello"), s == &sim ? 0x7F000002 : 0x7F000003);
  }
  ASSERT_TRUE(WaitUntil([&] { return sim.requests.size() == 1 && second.requests.size() == 1; }));
  testsupport::Pump(50);
  komun->DataBuffer.Clear();  // their acknowledgements
  sim.sendRaw(SimTransport::Udp, "AB");
  ASSERT_TRUE(WaitUntil([&] { return komun->DataBuffer.NrChar() == 2; }));
  second.sendRaw(SimTransport::Udp, "C");
  ASSERT_TRUE(WaitUntil([&] { return komun->DataBuffer.NrChar() == 3; }));
  TDataBuffer &q = komun->DataBuffer;
  q.GetChar();
  EXPECT_EQ(q.GetRdBlockIp(), 0x7F000002u);
  q.GetChar();
  EXPECT_EQ(q.GetRdBlockIp(), 0x7F000002u);
  EXPECT_EQ(q.GetChar(), 'C');
  EXPECT_EQ(q.GetRdBlockIp(), 0x7F000003u);

  core::Settings.ParPrenos.TypPortu = 2;
  sim.sendRaw(SimTransport::Udp, "late");
  testsupport::Pump(100);
  EXPECT_EQ(q.NrChar(), 0);
}

// Confirmed frames of two stations that arrive close together: each is
// acknowledged to the station that sent it, a damaged one with 06 01 and
// its log line.
TEST(ReceiveAcknowledgement, GoesBackToTheSenderOfTheFrame) {
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  StationSim other;
  other.config.IA = 2;
  // Stations of a network listen on one port, each on its own address.
  ASSERT_TRUE(other.startUdp(link.sim.udpPort(), QHostAddress(QStringLiteral("127.0.0.3"))));
  other.setUdpPeer(QHostAddress(QHostAddress::LocalHost), link.komun->UDPSocket->BoundPort());
  const auto confirmed = [](quint16 src, quint8 number) {
    namespace sc = testsupport::simcodec;
    sc::Frame f;
    f.header = quint8(sc::WithCrc | sc::Confirm | sc::ServiceKind);
    f.number = number;
    f.address.src = src;
    f.data = QByteArray("\x01\x0C\x00\x07", 4);
    return sc::Encode(f);
  };
  QByteArray damaged = confirmed(2, 5);
  damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x5A);
  link.sim.sendRaw(SimTransport::Udp, confirmed(1, 4));
  other.sendRaw(SimTransport::Udp, damaged);
  ASSERT_TRUE(WaitUntil([&] { return !link.sim.acksReceived.isEmpty() && !other.acksReceived.isEmpty(); }))
      << link.log().constData();
  EXPECT_EQ(link.sim.acksReceived, QList<quint8>{0});
  EXPECT_EQ(other.acksReceived, QList<quint8>{1});
  EXPECT_TRUE(link.log().contains("Invalid CRC")) << link.log().constData();
  EXPECT_TRUE(link.log().contains("(Qel98SendData)")) << link.log().constData();
}

// A data packet goes out through the terminal's engine, also without data.
TEST_F(KomunTest, DataPacketThroughTheTerminalEngine) {
  struct Terminal : TerminalView {
    TQel98 engine;
    QByteArray sent;
    Terminal() {
      engine.OnSendData = [this](TQel98 *, const quint8 *d, quint32 n) {
        sent.append(reinterpret_cast<const char *>(d), n);
      };
    }
    TQel98 *DataPacketEngine() override { return &engine; }
  } terminal;
  EXPECT_FALSE(SendDataPacket(5, QStringLiteral("x")));  // no terminal window
  EXPECT_TRUE(log().contains("Data packet not sent"));
  SetTerminalView(&terminal);
  EXPECT_TRUE(SendDataPacket(0x105, QString()));
  terminal.engine.Cancel();
  SetTerminalView(nullptr);
  const TFrameParse p = ParseLinkFrame(ByteSpan(terminal.sent));
  ASSERT_EQ(p.Status, TFrameStatus::Complete) << terminal.sent.toHex().constData();
  EXPECT_EQ(HeaderKind(p.Frame.Header), fkData);
  EXPECT_EQ(p.Frame.Address.Mode, amNetBase);
  EXPECT_EQ(p.Frame.Address.Dest, 0x05);
  EXPECT_TRUE(p.Frame.Data.isEmpty());
}

TEST(ComPortList, SerialDevicesOrAllHundredTwentySeven) {
  const QStringList list = ComPortList(QStringLiteral("/nonexistent"));
  ASSERT_FALSE(list.isEmpty());
  for (const QString &p : list) EXPECT_TRUE(p.startsWith(QStringLiteral("COM"))) << p.toStdString();
  if (list.size() == 127 && list.last() == QStringLiteral("COM127")) {
    EXPECT_EQ(list[9], QStringLiteral("COM10"));  // no device: numeric order
  } else {
    QStringList sorted = list;
    sorted.sort();
    EXPECT_EQ(list, sorted);  // devices: as text, "COM10" before "COM2"
  }
}

// A device named in ComPorts.cfg that the system does not enumerate (a
// pseudo-terminal here) is offered under its COM name, once; a name whose
// device is missing is not.
TEST(ComPortList, OffersTheDevicesComPortsCfgNames) {
  testsupport::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString link = dir.filePath(QStringLiteral("by-id-modem"));
  ASSERT_TRUE(QFile::link(pty.devicePath(), link));
  QFile cfg(dir.filePath(QStringLiteral("ComPorts.cfg")));
  ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
  cfg.write("COM5=" + pty.devicePath().toLocal8Bit() + "\nCOM8=" + link.toLocal8Bit() +
            "\nCOM7=/dev/qx-no-such-port\n");
  cfg.close();

  const QStringList list = ComPortList(dir.path());
  EXPECT_TRUE(list.contains(QStringLiteral("COM5"))) << list.join(u' ').toStdString();
  EXPECT_FALSE(list.contains(QStringLiteral("COM8")));  // the same device as COM5
  EXPECT_FALSE(list.contains(QStringLiteral("COM7")));
  EXPECT_LT(list.size(), 127);  // not the list for a machine without ports
}
