#pragma once
// A simulated station that tests start in-process: an independent peer of
// the program. It speaks link frames through its own codec (simcodec.h,
// sharing no code with the program) over UDP, a TCP server and the master
// end of a pseudo-terminal pair.
//
// Usage:
//   StationSim sim;
//   sim.config.SN = 0x400123;            // identity, key, generation...
//   sim.config.AesKey = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
//   sim.setAnswer(1, 5, QByteArray::fromHex("010500..."));
//   ASSERT_TRUE(sim.startUdp(0, QHostAddress("127.0.0.2")));
//   ... the program talks to sim.udpPort() ...
//   sim.requests[0].frame.data, sim.requests[0].wire (bytes as they came)
//
// Several stations run at once, each its own StationSim with its own
// config and address: 127.0.0.x works on loopback without set-up, and
// stations may share one UDP port. A station started on 0.0.0.0 also hears
// broadcasts; it answers from its config.Ip. The program's own UDP port
// must differ from the stations' (it binds without sharing).
//
// What a station answers by itself (a handler set by the test wins):
//   1/25 identification   1, 25, Port, ModuleId, SN(3), FwVersion(2),
//                         FwBuild, FwFlags, NA(2), IA (2 bytes when NA is
//                         1..0x7FFF, else 1)
//   1/13 alias            1, 13, NA(2), IA(1 or 2, as above), 0, Port for
//                         the network asked for (config.Aliases, else its own)
//   1/16, 1/45 password   1, code, status (config.PasswordStatus, or the
//                         sequence of setStatusReplies); the password bytes
//                         are kept in lastPassword
// Confirmed frames, and requests 1/9 and 1/11 whose answer the
// acknowledgement is, are acknowledged (06 00; 06 01 for a bad CRC). With
// config.AesKey set, encrypted frames are decrypted and every reply on UDP
// and TCP is encrypted; a plain frame with data (or an encrypted one without
// a key) gets 06 0B, a bad check word 06 0C.
//   0x81/0x04 statistics  config.Stats: one day, or four with bit 2 of the
//                         type byte
//   0x01/0x13 port stats  config.PortStats (a series is several replies)
//   0x81/0x02 ping       the echo with the trailer of config.Ping* (path
//                         bytes of the serial number, or with network
//                         addressing their first two and the IA)
// Silence and delays: behaviour applies to every request; a handler that
// returns nullopt keeps one request unanswered.
//
// With config.Radio = OldRadio the station speaks the older generation:
// it acknowledges every frame (06, or 15 for a bad checksum), answers the
// statistic request 'H' with an 'I' frame of config.Statistic and passes
// 'D' data packets to the handlers by their first two bytes, answering with
// a 'D' frame.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "support/simcodec.h"

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

namespace testsupport {

class PtyPair;

enum class SimTransport { Udp, Tcp, Pty };
enum class SimRadio { NewRadio, OldRadio };

// The RF statistics a station keeps (0x81/0x04).
struct SimStatDay {
  std::array<quint32, 31> Counters{};  // counters 1..31 at [0..30]
  quint8 Valid = 1;
};
struct SimStatistics {
  quint8 ModuleByte = 7 << 3;  // bits 7-3: low bits of the module id
  std::array<SimStatDay, 4> Days{};
  std::array<quint32, 5> Times{};  // modem, DC power on, AC on, AC off, last reset
  std::array<quint16, 6> Raw{};    // DC supply, ACC supply, temperature, DSR1..3
  quint8 StatusA = 0, StatusB = 0;
};

// The port statistics a station keeps (0x01/0x13): counter c of port p on
// day d (1-based) is p * 1000 + d * 100 + c; every day's status byte is
// Status. Up to three ports answer at once; more answer as a series of
// groups of three, one frame each, the last flagged; SkipGroups are left
// out of a series (a group asked for alone is always sent).
struct SimPortStatistics {
  int Ports = 0;
  quint8 Status = 0x09;
  QList<int> SkipGroups;
};

// One station's record.
struct StationConfig {
  quint32 SN = 0x400101;
  quint16 NA = 0x8001;  // network; NetExt frames carry it as SrcNet
  quint16 IA = 1;       // address in that network
  quint8 Port = 0;      // port of the station the PC is on (0 = COM1)
  quint8 ModuleId = 7;
  quint16 FwVersion = 0x0213;
  quint8 FwBuild = 0x0A;
  quint8 FwFlags = 0x01;
  QMap<quint16, quint16> Aliases;                           // NA -> IA in other networks
  QHostAddress Ip = QHostAddress(QHostAddress::LocalHost);  // answers come from here
  QByteArray AesKey;                                        // 16 bytes; empty: no encryption
  SimRadio Radio = SimRadio::NewRadio;
  QByteArray Statistic;  // older generation's statistic answer (109 bytes; 0, 1, 2... when empty)
  quint8 PasswordStatus = 0;
  // Ping 0x81/0x02: the payload is echoed and followed by end 1 (this
  // station: its address, level, data quality) and end 2 (the station the
  // reply goes to; this one unless PingFarSn is set). PingTrailer cuts the
  // 10 trailer bytes short.
  quint8 PingLevel = 72, PingQuality = 96;
  quint32 PingFarSn = 0;
  quint16 PingFarIa = 0;
  quint8 PingFarLevel = 81, PingFarQuality = 88;
  int PingTrailer = 10;
  SimStatistics Stats;
  SimPortStatistics PortStats;
};

// One frame the station received.
struct SimRequest {
  simcodec::Frame frame;   // decrypted when it came encrypted; older
                           // generation: only data (a statistic request 'H'
                           // as 1, 4)
  simcodec::OldFrame old;  // older generation: the frame as it came
  bool oldRadio = false;
  QByteArray wire;  // the bytes as they arrived (encrypted ones too)
  bool encrypted = false;
  SimTransport transport = SimTransport::Pty;
  quint32 fromIp = 0;  // UDP sender, TCP peer
  quint16 fromPort = 0;
  int channel = 0;  // internal: which connection it came on

  quint8 cls() const { return frame.data.size() > 0 ? quint8(frame.data[0]) : 0; }
  quint8 code() const { return frame.data.size() > 1 ? quint8(frame.data[1]) : 0; }
};

class StationSim : public QObject {
  Q_OBJECT
 public:
  explicit StationSim(QObject *parent = nullptr);
  ~StationSim() override;

  StationConfig config;

  // Transports. Port 0 lets the system choose. UDP and TCP listen on
  // address; for UDP on 0.0.0.0 the station also binds config.Ip on the same
  // port and answers from there.
  bool startUdp(quint16 port = 0, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
  quint16 udpPort() const;
  bool startTcp(quint16 port = 0, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
  quint16 tcpPort() const;
  bool startPty();
  QString ptyDevice() const;  // what the program opens
  PtyPair *pty() const { return pty_.get(); }
  void stop();
  // Cuts the TCP connections and keeps listening (a dropped link).
  void dropTcpClients();

  // Reply data (class, code, data...) for a request class/code, or a
  // handler that makes it (nullopt: no reply).
  using Handler = std::function<std::optional<QByteArray>(const SimRequest &)>;
  void setAnswer(quint8 cls, quint8 code, const QByteArray &replyData);
  void setHandler(quint8 cls, quint8 code, Handler handler);
  // Replies with a status byte (at byte 5 for 1/5 and 1/17, else byte 3),
  // one status per request in turn; the last one stays.
  void setStatusReplies(quint8 cls, quint8 code, QList<quint8> statuses);
  void clearAnswers();

  // Reply data of the common messages.
  static QByteArray StatusReply(quint8 cls, quint8 code, quint8 status);
  static QByteArray ErrorReply(quint8 kind);              // 1/33 with the error kind
  QByteArray identification() const;                      // 1/25 reply data
  QByteArray pingReply(const SimRequest &request) const;  // 0x81/0x02 reply data
  QByteArray statisticsReply(quint8 type) const;          // 0x81/0x04 reply data
  // 0x01/0x13 reply data: ports First..Last with this flag byte.
  QByteArray portStatisticsReply(quint8 flags, int first, int last) const;
  QByteArray alias(quint16 na) const;  // 1/13 reply data

  // Sees every intact frame first. Returns true when it dealt with the
  // frame; bytes put in `send` go back on the same channel.
  using FrameHook = std::function<bool(const SimRequest &, QByteArray &send)>;
  void setFrameHook(FrameHook hook) { frameHook_ = std::move(hook); }
  // Sees raw received bytes before any parsing; returning true consumes them.
  using RawHook = std::function<bool(SimTransport, const QByteArray &bytes, QByteArray &send)>;
  void setRawHook(RawHook hook) { rawHook_ = std::move(hook); }

  // --- stations behind this one --------------------------------------
  // A station of the network reached over the radio through this one: a
  // frame addressed to its IA (network addressing) or along a path ending
  // at its serial number is answered by it, with its own config, handlers
  // and behaviour, back through this station's link. Both record the
  // frame in their requests. The station behind needs no transport.
  // setStationBehind makes it the only one, addStationBehind one more.
  void setStationBehind(StationSim *behind) { behind_ = {behind}; }
  void addStationBehind(StationSim *behind) { behind_ << behind; }
  // Whether the frame is addressed to this station (its IA, or the last
  // serial number of its path).
  bool addressedBy(const SimRequest &request) const;

  // --- data packets for a peer behind the station --------------------
  // Each data packet (kind 0) the program sends has its data handed to the
  // handler, as a station hands it to the device on its port; what the
  // handler returns goes back as a data packet from this station (nullopt:
  // nothing). Without a handler data packets are answered as before.
  using DataPacketHandler = std::function<std::optional<QByteArray>(const QByteArray &data)>;
  void setDataPacketHandler(DataPacketHandler handler) { dataPacketHandler_ = std::move(handler); }
  // The data packet this station sends back to Request.
  QByteArray buildDataPacket(const SimRequest &request, const QByteArray &data) const;

  // How the station answers; applies until changed.
  struct Behaviour {
    bool silent = false;      // neither acknowledge nor reply
    bool acknowledge = true;  // 06 00 to confirmed frames
    int delayMs = 0;          // replies leave this late
    int splitAt = 0;          // >0: that many bytes first, the rest later
    int splitDelayMs = 50;
    bool corruptCrc = false;     // the reply's CRC is wrong
    int messageNumberDelta = 0;  // the reply carries another message number
  };
  Behaviour behaviour;

  // The reply frame (encrypted when a key is set and the request came over
  // UDP or TCP) the station would send to a request with these data.
  QByteArray buildReply(const SimRequest &request, const QByteArray &replyData) const;
  // A frame from this station in NetExt addressing: SrcNet/SrcLog = NA/IA,
  // DestNet/DestLog 0, no response bit; in a large network (NA 0x0001-0x3FFF,
  // 0x6000-0x7FFE) in NetLarge addressing: SrcLargeLog = IA, DestLargeLog 0.
  // Encrypted as replies are.
  QByteArray buildMessage(const QByteArray &data, SimTransport transport, quint8 kind = simcodec::ServiceKind,
                          quint8 number = 0) const;

  // Unsolicited messages: the service message 1/12 (Port, ModuleId, SN,
  // FwVersion, FwBuild, FwFlags) and the error message 1/33.
  void sendServiceMessage(SimTransport transport);
  void sendErrorMessage(SimTransport transport, quint8 kind);

  // Bytes to the program: on the channel of the last request, or on a
  // given transport (UDP goes to the last sender, or to setUdpPeer).
  void sendRaw(const QByteArray &bytes);
  void sendRaw(SimTransport transport, const QByteArray &bytes);
  void setUdpPeer(const QHostAddress &ip, quint16 port);

  // What arrived.
  QList<SimRequest> requests;
  QList<quint8> acksReceived;  // status bytes of 06 xx / 15 xx from the program (older: 0 / 1)
  QList<QByteArray> rejected;  // frames refused: bad CRC, encryption mismatch, bad check word
  QByteArray lastPassword;     // 8 bytes of the last 1/16 or 1/45
  int crcErrors = 0;
  int splitDrops = 0;  // incomplete frames given up after a pause

 signals:
  void requestReceived(const SimRequest &request);

 private:
  bool bindUdp(quint16 port, const QHostAddress &address);
  struct Channel {
    SimTransport transport;
    QByteArray buffer;
    quint32 ip = 0;
    quint16 port = 0;
    QTcpSocket *socket = nullptr;
  };
  void onDatagrams(QUdpSocket *socket);
  void onBytes(int channel, const QByteArray &bytes);
  void parse(int channel);
  void parseOld(int channel);
  void handleFrame(int channel, const simcodec::Decoded &d, const QByteArray &wire);
  void handleOld(int channel, const simcodec::OldDecoded &d, const QByteArray &wire);
  void answer(int channel, SimRequest &r, bool confirmed);
  void send(int channel, const QByteArray &bytes, int delayMs);
  void sendReply(int channel, QByteArray reply);
  void writeNow(int channel, const QByteArray &bytes);
  void splitTimeout();
  int channelFor(SimTransport t);
  // The station whose link the answers go out on: this one, or the one in
  // front while it relays a frame here.
  StationSim *out() { return carrier_ ? carrier_ : this; }
  bool encrypts(SimTransport t) const { return config.AesKey.size() == 16 && t != SimTransport::Pty; }

  std::unique_ptr<QUdpSocket> udp_;     // where the station listens
  std::unique_ptr<QUdpSocket> udpOwn_;  // its own address, when it listens on 0.0.0.0
  int udpClaim_ = -1;                   // the lock that holds a chosen port number for it
  std::unique_ptr<QTcpServer> tcp_;
  std::unique_ptr<PtyPair> pty_;
  std::unique_ptr<QSocketNotifier> ptyNotifier_;
  QTimer *splitTimer_ = nullptr;
  std::map<int, Channel> channels_;
  int nextChannel_ = 1;
  int lastChannel_ = 0;
  QHash<quint16, Handler> handlers_;
  FrameHook frameHook_;
  RawHook rawHook_;
  DataPacketHandler dataPacketHandler_;
  QList<StationSim *> behind_;
  StationSim *carrier_ = nullptr;
};

}  // namespace testsupport
