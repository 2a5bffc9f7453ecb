#pragma once
// The radio packet engine. It encodes packets into frames of the selected
// generation and hands the bytes to its owner (OnSendData), waits for the
// receiver's acknowledgement and retransmits, and turns the bytes its owner
// feeds it (ReceiveData) back into packets (OnReceivePacket). It knows no
// port. Everything runs on the thread that created it; its own 10 ms timer
// drives the asynchronous wait and the split watchdog.

#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <memory>

#include "link/bytebuffer.h"
#include "link/packet.h"
#include "link/qel98codec.h"

class QTimer;

namespace qlink {

enum TConfirmation : quint8 { coEnabled, coDisabled, coByPacket };
enum TPacketNumbering : quint8 { pnAuto, pnByPacket };

class TQel98;

// The handler owns the packet it receives.
using TReceivePacketEvent = std::function<void(TQel98 *Sender, std::unique_ptr<TPacket> Packet)>;
using TReceiveACKEvent = std::function<void(TQel98 *Sender, quint8 Desc)>;
using TSendDataEvent = std::function<void(TQel98 *Sender, const quint8 *DataPtr, quint32 DataSize)>;
using TSendPacketEvent = std::function<void(TQel98 *Sender, TPacket &Packet)>;
using TPacketACKEvent = std::function<void(TQel98 *Sender, quint8 Desc)>;

// What the receive side has taken and thrown away, for diagnostics.
struct TRadioRxCounters {
  quint64 Packets = 0;       // frames that passed their check
  quint64 BadFrames = 0;     // frames that failed their CRC or checksum
  quint64 DroppedBytes = 0;  // stray, malformed, oversized and split bytes
};

class TQel98 : public QObject {
  Q_OBJECT
 public:
  explicit TQel98(QObject *AOwner = nullptr);
  ~TQel98() override;

  TConfirmation Confirmation() const { return FConfirmation; }
  void SetConfirmation(TConfirmation Value) { FConfirmation = Value; }
  TPacketNumbering PacketNumbering() const { return FPacketNumbering; }
  void SetPacketNumbering(TPacketNumbering Value);
  quint32 MaxTrRetry() const { return FMaxTrRetry; }
  void SetMaxTrRetry(quint32 Value);
  quint32 ACKTimeout() const { return FACKTimeout; }
  void SetACKTimeout(quint32 Value);
  quint32 SplitTimeout() const { return FSplitTimeout; }
  void SetSplitTimeout(quint32 Value);
  TProtocol Protocol() const { return FProtocol; }
  void SetProtocol(TProtocol Value);

  // Clears the buffer and encodes the packet into it; 0 or a result code.
  // Sets the packet's Confirmation and PIN by the engine's policy.
  int EncodePacket(TPacket *Packet, TByteBuffer *ByteBuffer);
  // Sends and, for a confirmed packet, waits for the acknowledgement while
  // processing events; the final result code.
  int SendPacket(TPacket *Packet);
  // Sends without waiting; a confirmed packet's outcome comes through
  // OnPacketACK. The caller may free the packet at once.
  int AsyncSendPacket(TPacket *Packet);
  bool Sending() const { return FSending; }
  void Cancel();

  void ReceiveData(const void *DataPtr, quint32 DataSize);
  void ReceiveData(const QByteArray &Data) { ReceiveData(Data.constData(), quint32(Data.size())); }
  void SetSrcDstSockets(quint32 SrcIp, quint16 SrcPort, quint32 DstIp, quint16 DstPort);

  static QString ResultText(int Code);

  const TRadioRxCounters &RxCounters() const { return FRxCounters; }
  // Whether bytes of an unfinished item wait in the receiver; the split
  // watchdog drops them once the line has been quiet for SplitTimeout.
  bool ReceivePending() const;
  // The feeder gave up the frame it was passing on: answered and dropped as
  // the split watchdog does, so that the next frame starts afresh.
  void DropUnfinishedFrame();
  // Frames the split watchdog has given up so far.
  quint32 SplitDrops() const { return FSplitDrops; }

  TReceivePacketEvent OnReceivePacket;
  TReceiveACKEvent OnReceiveACK;
  TSendDataEvent OnSendData;
  TSendPacketEvent OnSendPacket;
  TPacketACKEvent OnPacketACK;

 private:
  int StartSend(TPacket *Packet);
  void Transmit();
  void SendAck(quint8 Status);
  void HandleAck(quint8 Status);
  void FinishAsync(int Result);
  void ResetReceiver();
  void TimerTick();
  void DropFrameLocked();
  void PostPacket(std::unique_ptr<TPacket> Packet);
  void DeliverPosted();

  TConfirmation FConfirmation = coByPacket;
  TPacketNumbering FPacketNumbering = pnByPacket;
  quint32 FMaxTrRetry = 2;
  quint32 FACKTimeout = 300;
  quint32 FSplitTimeout = 100;
  quint32 FSplitDrops = 0;
  TProtocol FProtocol = prQel98;

  qint64 FLastRecTime = 0;
  // An acknowledgement waiting to be taken by the send side: its tick (0 when
  // none) and status. Cleared at every transmission, so only an answer to the
  // frame just sent counts, however fast it comes.
  qint64 FLastACKTime = 0;
  quint8 FLastACKDesc = 0;

  // Bytes of the item being received, and how many must be there before the
  // parser can decide anything new.
  mutable QRecursiveMutex FRecLock;
  QByteArray FRecBuffer;
  qsizetype FRecNeed = 0;
  bool FRecStarted = false;
  bool FReceiving = false;  // the parse loop runs (handlers may feed bytes or reset)
  TRadioRxCounters FRxCounters;

  TByteBuffer FSendBuffer{4096};
  bool FSending = false;
  bool FSendingAsync = false;
  bool FSendCancel = false;
  bool FSendConfirmed = false;
  quint8 FSendPIN = 0;
  qint64 FSendTime = 0;
  quint32 FSendAttempt = 0;

  QTimer *FTimer = nullptr;
  QMutex FPostLock;
  std::deque<std::unique_ptr<TPacket>> FPosted;

  quint32 FSrcIp = 0;
  quint16 FSrcPort = 0;
  quint32 FDstIp = 0;
  quint16 FDstPort = 0;
};

}  // namespace qlink
