#pragma once
// A simulated station that tests start in-process. It speaks link frames
// over a UDP socket, a TCP server and the master end of a pseudo-terminal
// pair, all on loopback: it acknowledges confirmed frames (06 00, and 06 01
// for a frame with a bad CRC) and answers requests from a table the test
// fills. Its behaviour can be bent to show the program's failure paths:
// silent, late, split replies, a broken CRC, a wrong message number.
//
// Hooks let other tests take frames first (radio packets) or raw bytes.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "link/linkframe.h"

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

namespace testsupport {

class PtyPair;

enum class SimTransport { Udp, Tcp, Pty };

// One frame the station received.
struct SimRequest {
  qlink::TLinkFrame frame;
  QByteArray wire;
  SimTransport transport = SimTransport::Pty;
  quint32 fromIp = 0;  // UDP sender
  quint16 fromPort = 0;
  int channel = 0;  // internal: which connection it came on

  quint8 cls() const { return frame.Data.size() > 0 ? quint8(frame.Data[0]) : 0; }
  quint8 code() const { return frame.Data.size() > 1 ? quint8(frame.Data[1]) : 0; }
};

class StationSim : public QObject {
  Q_OBJECT
 public:
  explicit StationSim(QObject *parent = nullptr);
  ~StationSim() override;

  // Identity used in the address part of replies.
  quint16 NA = 0x8001;
  quint16 IA = 1;
  quint32 SN = 0x010203;

  // Transports, loopback only. Port 0 lets the system choose.
  bool startUdp(quint16 port = 0);
  quint16 udpPort() const;
  bool startTcp(quint16 port = 0);
  quint16 tcpPort() const;
  bool startPty();
  QString ptyDevice() const;  // what the program opens
  PtyPair *pty() const { return pty_.get(); }
  void stop();

  // Reply data (class, code, data...) for a request class/code, or a
  // handler that makes it (nullopt: no reply).
  using Handler = std::function<std::optional<QByteArray>(const SimRequest &)>;
  void setAnswer(quint8 cls, quint8 code, const QByteArray &replyData);
  void setHandler(quint8 cls, quint8 code, Handler handler);
  void clearAnswers();

  // Sees every intact frame first. Returns true when it dealt with the
  // frame; bytes put in `send` go back on the same channel.
  using FrameHook = std::function<bool(const SimRequest &, QByteArray &send)>;
  void setFrameHook(FrameHook hook) { frameHook_ = std::move(hook); }
  // Sees raw received bytes before any parsing; returning true consumes them.
  using RawHook = std::function<bool(SimTransport, const QByteArray &bytes, QByteArray &send)>;
  void setRawHook(RawHook hook) { rawHook_ = std::move(hook); }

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

  // The reply frame the station would send to a request with these data.
  QByteArray buildReply(const SimRequest &request, const QByteArray &replyData) const;

  // Bytes to the program: on the channel of the last request, or on a
  // given transport (UDP needs a request first to know where to).
  void sendRaw(const QByteArray &bytes);
  void sendRaw(SimTransport transport, const QByteArray &bytes);

  // What arrived.
  QList<SimRequest> requests;
  QList<quint8> acksReceived;  // status bytes of 06 xx / 15 xx from the program
  int crcErrors = 0;
  int splitDrops = 0;  // incomplete frames given up after a pause

 signals:
  void requestReceived(const SimRequest &request);

 private:
  struct Channel {
    SimTransport transport;
    QByteArray buffer;
    quint32 ip = 0;
    quint16 port = 0;
    QTcpSocket *socket = nullptr;
  };
  void onBytes(int channel, const QByteArray &bytes);
  void parse(int channel);
  void handleFrame(int channel, const qlink::TFrameParse &parse, const QByteArray &wire);
  void send(int channel, const QByteArray &bytes, int delayMs);
  void writeNow(int channel, const QByteArray &bytes);
  void splitTimeout();
  int channelFor(SimTransport t) const;

  std::unique_ptr<QUdpSocket> udp_;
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
};

}  // namespace testsupport
