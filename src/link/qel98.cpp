/*
 * Runs both directions of the radio link. A send is encoded into one buffer by StartSend and
 * handed out by Transmit; then SendPacket waits in an event loop, or TimerTick supervises the
 * asynchronous case. Received bytes collect in FRecBuffer, where ReceiveData cuts them into items:
 * acknowledgements go to HandleAck, while good packets are queued by PostPacket and reach the
 * owner later through DeliverPosted. The two directions meet in FLastACKTime and FLastACKDesc,
 * where HandleAck leaves an answer for the send side to collect.
 */
#include "link/qel98.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <exception>

#include "core/corelog.h"
#include "core/translate.h"

namespace qlink {

namespace {

// Millisecond tick of a monotonic clock; never 0, which marks "none".
qint64 Tick() {
  // One clock serves all engines and starts at the first call, so only differences between ticks
  // have a meaning.
  static const QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed() + 1;
}

}  // namespace

TQel98::TQel98(QObject *AOwner) : QObject(AOwner) {
  FTimer = new QTimer(this);
  FTimer->setInterval(10);
  connect(FTimer, &QTimer::timeout, this, &TQel98::TimerTick);
  FTimer->start();
}

TQel98::~TQel98() { FTimer->stop(); }

void TQel98::SetPacketNumbering(TPacketNumbering Value) {
  // Automatic numbering starts again at 0 when it is switched on after by-packet numbering;
  // setting pnAuto twice keeps the count.
  if (FPacketNumbering == pnByPacket) FSendPIN = 0;
  FPacketNumbering = Value;
}

// Counts transmissions in total, not repeats: the default of 2 means one send and one resend.
// Values outside 1 to 5 are clamped, so 0 becomes 1.
void TQel98::SetMaxTrRetry(quint32 Value) { FMaxTrRetry = qBound(1u, Value, 5u); }
void TQel98::SetACKTimeout(quint32 Value) { FACKTimeout = qBound(100u, Value, 30000u); }
void TQel98::SetSplitTimeout(quint32 Value) { FSplitTimeout = qBound(10u, Value, 2500u); }

void TQel98::SetProtocol(TProtocol Value) {
  if (Value == FProtocol) return;
  FProtocol = Value;
  // Bytes of an unfinished frame belong to the old generation and must not reach the new parser. A
  // confirmed send still waiting is ended through Cancel for the same reason: its buffer holds an
  // old frame.
  ResetReceiver();
  Cancel();
}

QString TQel98::ResultText(int Code) {
  switch (Code) {
    case rrOK:
      return core::TranslateText(QStringLiteral("OK"));
    case rrCrcError:
      return core::TranslateText(QStringLiteral("CRC error"));
    case rrSplitMessage:
      return core::TranslateText(QStringLiteral("Splited message"));
    case rrTooLong:
      return core::TranslateText(QStringLiteral("Too long message"));
    case rrBadTarget:
      return core::TranslateText(QStringLiteral("no valid target address"));
    case rrBadSource:
      return core::TranslateText(QStringLiteral("no valid source address"));
    case rrBadUniCount:
      return core::TranslateText(QStringLiteral("no valid number of unique address"));
    case rrBadUniIndex:
      return core::TranslateText(QStringLiteral("no valid actual unique address"));
    case rrNoBuffer:
      return core::TranslateText(QStringLiteral("data buffer not allocated"));
    case rrBusy:
      return core::TranslateText(QStringLiteral("insufficient number of packet"));
    case rrInvalidAddressing:
      return core::TranslateText(QStringLiteral("invalid addressing"));
    case rrNoMessage:
      return core::TranslateText(QStringLiteral("no valid message"));
    case rrNoResponse:
      return core::TranslateText(QStringLiteral("station don't responds"));
    case rrCanceled:
      return core::TranslateText(QStringLiteral("message sending was canceled"));
    default:
      // A station's acknowledgement status is passed on as a result code, so unlisted values can
      // arrive here; the number is kept in the text.
      return core::TranslateText(QStringLiteral("undefined error ")) + QString::number(Code);
  }
}

int TQel98::EncodePacket(TPacket *Packet, TByteBuffer *ByteBuffer) {
  if (!Packet) return rrNoMessage;
  if (!ByteBuffer) return rrNoBuffer;
  // Checked before numbering, so a packet with bad addresses does not use up a number.
  if (const int check = CheckPacketAddresses(*Packet)) return check;
  if (FConfirmation == coEnabled) Packet->Confirmation = true;
  if (FConfirmation == coDisabled) Packet->Confirmation = false;
  if (FPacketNumbering == pnAuto) {
    Packet->PIN = FSendPIN;
    // Three bits only: after 7 comes 0.
    FSendPIN = (FSendPIN + 1) & 7;
  }
  return FProtocol == prQel92 ? EncodeQel92Frame(*Packet, *ByteBuffer)
                              : EncodeQel98Frame(*Packet, *ByteBuffer);
}

// The steps both sends share. Negative: nothing more to do, the send ends
// with 0 (no one takes the bytes).
int TQel98::StartSend(TPacket *Packet) {
  // Must precede encoding, because a running send retransmits from FSendBuffer.
  if (FSending) return rrBusy;
  if (const int result = EncodePacket(Packet, &FSendBuffer)) return result;
  // Copied out of the packet, which the caller of an asynchronous send may free at once.
  FSendConfirmed = Packet->Confirmation;
  // The frame is already encoded, so changes this handler makes to the packet do not alter the
  // bytes sent.
  if (OnSendPacket) OnSendPacket(this, *Packet);
  if (!OnSendData) return -1;
  FSending = true;
  FSendCancel = false;
  return rrOK;
}

void TQel98::Transmit() {
  // Cleared before the bytes go out: an answer fed back from inside OnSendData would be lost if
  // this came afterwards.
  FLastACKTime = 0;
  if (OnSendData) OnSendData(this, FSendBuffer.DataPtr(), FSendBuffer.Length());
  // Taken after the handler returns, so time spent handing over the bytes does not count against
  // the acknowledgement timeout.
  FSendTime = Tick();
}

int TQel98::SendPacket(TPacket *Packet) {
  const int start = StartSend(Packet);
  if (start != rrOK) return start < 0 ? rrOK : start;
  // Events processed during the wait may destroy this engine; after that no member may be touched.
  const QPointer<TQel98> alive(this);
  int result = rrNoResponse;
  // A handler that throws takes the exception to our caller, but must not
  // leave the engine busy for good.
  try {
    if (!FSendConfirmed) {
      Transmit();
      FSending = false;
      return rrOK;
    }
    // With the defaults of 2 transmissions and 300 ms, a silent station costs a little over 600 ms
    // before rrNoResponse.
    for (quint32 attempt = 0; attempt < FMaxTrRetry; ++attempt) {
      Transmit();
      while (FLastACKTime == 0 && !FSendCancel && Tick() - FSendTime <= qint64(FACKTimeout)) {
        // The engine's own 10 ms timer wakes this wait up at the latest.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (!alive) return rrCanceled;
      }
      if (FLastACKTime != 0) {
        // A refusal, such as a CRC error at the station, leads to a resend; after the last attempt
        // its status is the final result.
        result = FLastACKDesc;
        FLastACKTime = 0;
        if (result == rrOK) break;
        continue;
      }
      if (FSendCancel) {
        result = rrCanceled;
        break;
      }
      result = rrNoResponse;
    }
  } catch (...) {
    if (alive) FSending = false;
    throw;
  }
  FSending = false;
  return result;
}

int TQel98::AsyncSendPacket(TPacket *Packet) {
  const int start = StartSend(Packet);
  if (start != rrOK) return start < 0 ? rrOK : start;
  try {
    if (!FSendConfirmed) {
      Transmit();
      FSending = false;
      return rrOK;
    }
    FSendAttempt = 1;
    Transmit();
  } catch (...) {
    FSending = false;
    throw;
  }
  // Set only after Transmit. If the answer arrives inside OnSendData, HandleAck just stores it and
  // the next timer tick finishes the send, so OnPacketACK does not run before this call has
  // returned.
  FSendingAsync = true;
  return rrOK;
}

void TQel98::Cancel() {
  // Only a request: the wait loop or the next timer tick ends the send with rrCanceled, unless an
  // answer is already there.
  if (FSending) FSendCancel = true;
}

// The sending marks are cleared before the handler runs, so that it can
// start the next send at once.
void TQel98::FinishAsync(int Result) {
  FSendingAsync = false;
  FSending = false;
  if (OnPacketACK) OnPacketACK(this, quint8(Result));
}

void TQel98::SendAck(quint8 Status) {
  if (!OnSendData) return;
  if (FProtocol == prQel92) {
    // The one-byte answer says only yes (0x06) or no (0x15); the reason in Status is lost. The
    // newer form below carries it in a second byte.
    const quint8 byte = Status == rrOK ? 0x06 : 0x15;
    OnSendData(this, &byte, 1);
  } else {
    const quint8 bytes[2] = {0x06, Status};
    OnSendData(this, bytes, 2);
  }
}

void TQel98::HandleAck(quint8 Status) {
  if (OnReceiveACK) OnReceiveACK(this, Status);
  // Success ends an asynchronous send at once. A refusal is stored instead, and TimerTick decides
  // on the resend, so no retransmission starts from inside the parser.
  if (FSendingAsync && Status == rrOK) {
    FLastACKTime = 0;
    FinishAsync(rrOK);
    return;
  }
  FLastACKDesc = Status;
  FLastACKTime = Tick();
}

void TQel98::SetSrcDstSockets(quint32 SrcIp, quint16 SrcPort, quint32 DstIp, quint16 DstPort) {
  // Stamped on packets as they are parsed, so set these before feeding the bytes they belong to.
  FSrcIp = SrcIp;
  FSrcPort = SrcPort;
  FDstIp = DstIp;
  FDstPort = DstPort;
}

void TQel98::ResetReceiver() {
  QMutexLocker lock(&FRecLock);
  FRecNeed = 0;
  FRecStarted = false;
  // From inside a handler of the running parse only the item in progress is
  // given up; the bytes of the chunk not parsed yet go to the new parser.
  if (FReceiving) return;
  FRxCounters.DroppedBytes += quint64(FRecBuffer.size());
  FRecBuffer.clear();
}

bool TQel98::ReceivePending() const {
  QMutexLocker lock(&FRecLock);
  return !FRecBuffer.isEmpty();
}

void TQel98::ReceiveData(const void *DataPtr, quint32 DataSize) {
  // The mutex is recursive because it stays held while handlers run, and they may feed more bytes
  // or reset the receiver on the same thread.
  QMutexLocker lock(&FRecLock);
  if (DataPtr && DataSize > 0) FRecBuffer.append(static_cast<const char *>(DataPtr), qsizetype(DataSize));
  // Bytes a handler feeds while this loop runs are parsed by the loop.
  if (FReceiving) return;
  FReceiving = true;
  qsizetype pos = 0;
  // A handler that throws takes the exception to our caller; the item it
  // threw in is consumed and the parser goes on with the next chunk.
  struct EndOfParse {
    TQel98 &e;
    qsizetype &pos;
    ~EndOfParse() {
      // Parsed bytes are removed once, at the end, and not after each item; until then pos marks
      // how far the loop has come.
      e.FRecBuffer.remove(0, qMin(pos, e.FRecBuffer.size()));
      e.FReceiving = false;
      e.FLastRecTime = Tick();
    }
  } end{*this, pos};
  // FRecNeed avoids parsing again too early: if the parser asked for 40 bytes and 25 are there, a
  // chunk of 10 is only stored, and 5 more start the loop.
  while (FRecBuffer.size() - pos >= qMax<qsizetype>(FRecNeed, 1)) {
    // Fetched anew in each round, since a handler may have appended bytes and moved the buffer.
    const auto *bytes = reinterpret_cast<const quint8 *>(FRecBuffer.constData());
    TRadioParse item = ParseRadio(FProtocol, bytes + pos, FRecBuffer.size() - pos);
    if (item.State == TRadioParseState::Incomplete) {
      FRecNeed = item.Need;
      FRecStarted = item.Started;
      break;
    }
    FRecNeed = 0;
    FRecStarted = false;
    // Advanced before any handler is called, so an item is never parsed twice even if its handler
    // throws.
    pos += item.Used;
    if (item.State == TRadioParseState::Bad) {
      FRxCounters.DroppedBytes += quint64(item.Used);
      if (item.Ack >= 0) SendAck(quint8(item.Ack));
    } else if (!item.Packet) {
      HandleAck(quint8(item.Ack));
    } else {
      // The answer reports only the frame check; it goes out before the owner has seen the packet.
      if (item.AckDue) SendAck(item.CheckOk ? rrOK : rrCrcError);
      if (!item.CheckOk) {
        ++FRxCounters.BadFrames;
        FRxCounters.DroppedBytes += quint64(item.Used);
      } else {
        ++FRxCounters.Packets;
        item.Packet->SrcIp = FSrcIp;
        item.Packet->SrcPort = FSrcPort;
        item.Packet->DstIp = FDstIp;
        item.Packet->DstPort = FDstPort;
        // Without a handler the packet is still acknowledged and counted, then freed with item.
        if (OnReceivePacket) PostPacket(std::move(item.Packet));
      }
    }
  }
}

void TQel98::PostPacket(std::unique_ptr<TPacket> Packet) {
  {
    QMutexLocker lock(&FPostLock);
    FPosted.push_back(std::move(Packet));
  }
  // Queued so that the owner's handler runs from the event loop, outside the parser and without
  // FRecLock. Each packet gets its own call.
  QMetaObject::invokeMethod(this, &TQel98::DeliverPosted, Qt::QueuedConnection);
}

void TQel98::DeliverPosted() {
  std::unique_ptr<TPacket> packet;
  {
    QMutexLocker lock(&FPostLock);
    if (FPosted.empty()) return;
    // Taken out under the lock, which is released before the handler runs. The handler may process
    // events, and a packet posted meanwhile needs this same lock.
    packet = std::move(FPosted.front());
    FPosted.pop_front();
  }
  if (!OnReceivePacket) return;
  // Exceptions stop here because they must not travel through Qt's event loop.
  try {
    OnReceivePacket(this, std::move(packet));
  } catch (const std::exception &e) {
    core::CoreLog(QStringLiteral("TQel98.OnReceivePacket: ") + QString::fromLocal8Bit(e.what()));
  } catch (...) {
    core::CoreLog(QStringLiteral("TQel98.OnReceivePacket: unknown error"));
  }
}

void TQel98::TimerTick() {
  if (FSendingAsync) {
    const bool answered = FLastACKTime != 0;
    if (answered || FSendCancel || Tick() - FSendTime > qint64(FACKTimeout)) {
      const int result = answered ? int(FLastACKDesc) : FSendCancel ? int(rrCanceled) : int(rrNoResponse);
      FLastACKTime = 0;
      // Timeouts and refusals are retried until the transmissions are used up; success and
      // cancelling end the send at once.
      if (result != rrOK && result != rrCanceled && FSendAttempt < FMaxTrRetry) {
        ++FSendAttempt;
        Transmit();
      } else {
        FinishAsync(result);
      }
    }
  }

  // Split watchdog: a frame that stopped arriving is answered and dropped.
  QMutexLocker lock(&FRecLock);
  // FReceiving matters despite the lock: a handler that processes events lets this timer fire on
  // the same thread in mid-parse. With a timeout of 100, bytes last received at tick 1000 are
  // dropped at the first timer tick after 1100.
  if (FReceiving || FRecBuffer.isEmpty() || Tick() - FLastRecTime <= qint64(FSplitTimeout)) return;
  ++FSplitDrops;
  DropFrameLocked();
}

void TQel98::DropUnfinishedFrame() {
  QMutexLocker lock(&FRecLock);
  // Inside a running parse the buffer belongs to the loop and is left alone. Unlike the watchdog,
  // this path does not raise FSplitDrops.
  if (FReceiving || FRecBuffer.isEmpty()) return;
  DropFrameLocked();
}

void TQel98::DropFrameLocked() {
  // The caller holds FRecLock. The flag is saved first because the answer goes out last, when the
  // receiver is already empty and ready for new bytes. Stray bytes that never began a frame get no
  // answer.
  const bool started = FRecStarted;
  FRxCounters.DroppedBytes += quint64(FRecBuffer.size());
  FRecBuffer.clear();
  FRecNeed = 0;
  FRecStarted = false;
  if (started) SendAck(rrSplitMessage);
}

}  // namespace qlink
