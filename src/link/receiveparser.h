#pragma once
// The receive side's parser: every 10 ms it takes up to 1000 bytes from the
// receive queue and recognises acknowledgements (06 xx, 15 xx), FT1.2 frames
// (68 L L 68 ... 16 and E5) and link frames. A raw link frame is parsed up
// to its address part and then handed to the radio packet engine, which
// checks it and queues the plain frame again; that copy is parsed to the end
// and delivered into the link's shared state (linkstate.h) after the reply
// checks against the pending request.
//
// The parser's state is program-wide, like the rest of the link's state;
// what it calls outside the link's state goes through ReceiveParserHooks.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>

namespace qlink {

// The receive queue as the parser reads it: bytes in order, with the origin
// and source address of the chunk the last byte came from.
class TReceiveSource {
 public:
  virtual ~TReceiveSource() = default;
  virtual int NrChar() const = 0;
  virtual quint8 GetChar() = 0;
  // The chunk of the byte just read was queued again by the radio packet
  // engine (a checked, decrypted link frame).
  virtual bool GetRdBlockFromEngine() const = 0;
  virtual quint32 GetRdBlockIp() const = 0;
};

// Raw readers own the queue while these are set; the parser leaves it alone.
extern quint8 RslpSessionState;  // the serial link protocol session

// --- parser state
extern quint8 ParserState;
extern quint8 SplitTicks;
constexpr int MaxKeptFrameBytes = 2100;
extern std::array<quint8, 3001> FrameBytes;  // [1..FrameByteCount]
extern quint16 FrameByteCount;
extern quint16 RxCrc;
extern quint8 RxAddrMode;  // 0 NetBase, 1 serial-number path, 2 NetExt, 3 NetLarge
extern bool RxGenerated;
extern quint16 RxInfoWord;
extern quint8 RxMsgBits;
extern quint16 RxDataLength;
extern quint16 RxDestAddr;
extern quint16 RxSrcAddr;
struct TRxExtAddress {
  quint16 DestNet = 0;
  quint8 DestLog = 0;
  quint16 SrcNet = 0;
  quint8 SrcLog = 0;
};
extern TRxExtAddress RxExtAddress;
extern quint16 RxDataCount;
extern bool ServiceMessageSeen;

// What the parser calls beyond the link's state. Unset hooks do nothing.
struct TReceiveParserHooks {
  std::function<void()> RunConnectionStateMachine;
  // Raw bytes to the station (acknowledgements), through the send routine.
  std::function<void(const QByteArray &bytes)> SendFrame;
  std::function<void(const QString &line)> WriteLog;
  std::function<QString()> GetLogContext;
  // The radio packet engine: source address of the chunk, then the bytes.
  std::function<void(quint32 ip)> SetSrcDstSockets;
  std::function<void(const quint8 *data, int size)> EngineReceiveData;
  // The parser gave up a frame it was passing to the engine.
  std::function<void()> EngineDropFrame;
  // Frames the engine's own split watchdog has given up so far.
  std::function<quint32()> EngineSplitDrops;
  // Identification replies (DataKestun): 15 bytes from the class on.
  std::function<void(const QByteArray &bytes, quint32 ip)> QueueIdentification;
  // A NetExt service message 1/12 arrived (FrameBytes holds it).
  std::function<void()> ServiceMessage;
  std::function<void()> PlaySoundAck;
  std::function<void(quint8 b)> CopyToTerminalAscii;
  std::function<int()> TerminalMessageType;  // 3 = "AT command"
  std::function<void()> StepRfCalibration;
  std::function<void()> HandleCalibrationSamples;
  std::function<void()> ObsluhaMonitoring;
  std::function<bool()> MonitoringOverLink;  // FLinkou of the monitoring window
};
extern TReceiveParserHooks ReceiveParserHooks;

void ResetReceiveState();
// 180 ticks on TCP, else 5.
int GetSplitLimit();
void CollectFrameByte(quint8 b);
// One tick of the parser over the queue.
void ParseReceiveQueue(TReceiveSource &queue);
// Bytes 15..17 of ReceivedMessage as a 24-bit number.
qint32 GetReplySerial();

}  // namespace qlink
