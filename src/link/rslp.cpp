/*
 * Drives both ends of the serial link as a state machine that moves only when Tick is called. The
 * abort state copies the own settings into the working ones and opens the port at 1200 Bd.
 * Establishment then trades LR frames until both sides hold equal values and one confirms with LA.
 * Data transfer reopens the port at the agreed rate, and the sides take turns, each frame
 * acknowledging the one before. PN ties it together: it advances modulo 16 after each frame sent
 * or accepted, so both sides count in step.
 */
#include "link/rslp.h"

#include <QElapsedTimer>

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "link/komun.h"
#include "link/tcomport.h"

namespace qlink {

quint8 RslpLinkState = 0;
bool RslpModeUsed = false;
QString RslpReturnSequenceHex = QString::fromLatin1(DefaultRslpReturnSequence);

namespace {

// A function-local static is built on first use, so a tTimerW constructed during static
// initialisation can already read the clock.
TRslpClock &ClockFn() {
  static TRslpClock clock;
  return clock;
}

constexpr quint8 StartByte = 0xFF;
constexpr quint8 EscapeByte = 0xFE;

// 0xFF goes out as FE 7F and 0xFE as FE 7E. A raw 0xFF on the line therefore marks a frame start
// and nothing else.
void PutStuffed(QByteArray &out, quint8 b) {
  if (b == 0xFE || b == 0xFF) {
    out.append(char(EscapeByte));
    out.append(char(b & 0x7F));
  } else {
    out.append(char(b));
  }
}

const char *TypeName(int type) {
  switch (type) {
    case RslpLR:
      return "LR";
    case RslpLA:
      return "LA";
    case RslpLT:
      return "LT";
    default:
      return "??";
  }
}

TBaudRate ComRate(int baud) {
  switch (baud) {
    case 1200:
      return br1200;
    case 2400:
      return br2400;
    case 4800:
      return br4800;
    case 19200:
      return br19200;
    case 38400:
      return br38400;
    case 57600:
      return br57600;
    case 115200:
      return br115200;
    default:
      return br9600;
  }
}

}  // namespace

void SetRslpClock(TRslpClock clock) { ClockFn() = std::move(clock); }

quint32 RslpNow() {
  // An empty function passed to SetRslpClock brings back the elapsed timer below.
  if (ClockFn()) return ClockFn()();
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  // The 32-bit count wraps after about 49.7 days; tTimerW subtracts unsigned values, so intervals
  // stay right across the wrap.
  return quint32(t.elapsed());
}

int RslpBaudRate(tOBR obr) {
  static constexpr int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  return rates[qBound(0, int(obr), 7)];
}

// Gives 16 to 2048 bytes, for example 16 << 4 = 256 for mdl256. The upper bound equals the size of
// RecData, so the two must change together.
int RslpBlockSize(tMDL mdl) { return 16 << qBound(0, int(mdl), 7); }

quint16 RslpCrcStep(quint16 crc, quint8 b) {
  crc ^= quint16(b) << 8;
  for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
  return crc;
}

quint16 RslpCrc(const QByteArray &bytes) {
  quint16 crc = 0;
  for (char c : bytes) crc = RslpCrcStep(crc, quint8(c));
  return crc;
}

// The CRC is taken before stuffing, as ReceiveFrame checks it after unstuffing. An LA with packet
// number 0 has the plain bytes 40 00 00 and CRC 0x1DAD, so FF 40 00 00 1D AD goes out.
QByteArray BuildRslpFrame(quint16 descriptor, int pn, const QByteArray &data) {
  QByteArray plain;
  plain.append(char(descriptor >> 8));
  plain.append(char(descriptor & 0xFF));
  plain.append(char(pn & 0x0F));
  plain.append(data);
  const quint16 crc = RslpCrc(plain);
  plain.append(char(crc >> 8));
  plain.append(char(crc & 0xFF));
  QByteArray out;
  out.reserve(plain.size() * 2 + 1);
  out.append(char(StartByte));
  for (char c : plain) PutStuffed(out, quint8(c));
  return out;
}

// --- send queue

void tSQue::WriteItem(const void *buf, int length) {
  // A length of zero or less queues an empty item, which still counts and is sent as an LT frame
  // with LEN=0.
  items_.emplace_back(length > 0 ? QByteArray(static_cast<const char *>(buf), length) : QByteArray());
}

// Copies the front item and leaves it queued, so TickDataTr can send it again until an answer lets
// it call DeleteItem.
bool tSQue::GetItem(QByteArray &data) const {
  if (items_.empty()) return false;
  data = items_.front();
  return true;
}

void tSQue::DeleteItem() {
  if (!items_.empty()) items_.pop_front();
}

// --- the serial port component as the link's port

TRslpComPort::TRslpComPort(TCOMPort &com, std::function<bool()> hasData, std::function<quint8()> readByte)
    : com_(com), hasData_(std::move(hasData)), readByte_(std::move(readByte)) {}

void TRslpComPort::SelectPort(int comIndex) { com_.SetPort(comIndex); }
void TRslpComPort::SetBaudRate(int baud) { com_.SetBaudRate(ComRate(baud)); }
bool TRslpComPort::Connect() { return com_.Connect(); }
void TRslpComPort::Disconnect() { com_.Disconnect(); }
bool TRslpComPort::Connected() const { return com_.Connected(); }
int TRslpComPort::SendData(const QByteArray &bytes) { return com_.SendData(bytes); }

// --- the link

tRSLP::tRSLP(TRslpPort *port) : port_(port) {
  FStateText = QStringLiteral("Created");
  RslpLinkState = stConnAbort;
}

void tRSLP::SetComName(const QString &name) {
  const QString up = name.toUpper();
  // A name without the COM prefix becomes empty, which keeps Tick from opening the port. The name
  // is only this gate; the port index comes from ParPrenos.BOX1.
  FComName = up.startsWith(QLatin1String("COM")) ? up : QString();
  SetState(stConnAbort);
}

void tRSLP::SetMyOBR(tOBR v) {
  v = tOBR(qBound(0, int(v), 7));
  // An unchanged value leaves a running link alone. A changed one must abort it, because the
  // working copy is loaded only in the abort state.
  if (v == FMyOBR) return;
  FMyOBR = v;
  SetState(stConnAbort);
}

void tRSLP::SetMyMDL(tMDL v) {
  v = tMDL(qBound(0, int(v), 7));
  if (v == FMyMDL) return;
  FMyMDL = v;
  SetState(stConnAbort);
}

void tRSLP::SetMyAttempts(int v) {
  // Stored inverted, so 3 attempts become 5 and 8 become 0. The smaller field then means more
  // attempts, which lets LowerToReceived take the minimum for all four values.
  const int field = 8 - qBound(1, v, 8);
  if (field == FMyATT) return;
  FMyATT = field;
  SetState(stConnAbort);
}

void tRSLP::SetMyTimeProcData(int v) {
  const int field = 255 - qBound(0, v, 255);
  if (field == FMyTPD) return;
  FMyTPD = field;
  SetState(stConnAbort);
}

void tRSLP::SetMyMode(tMode v) {
  if (v == FMyMode) return;
  FMyMode = v;
  SetState(stConnAbort);
}

// Each state starts at step 0, so a caller must not expect StL0 to survive this call. FOBR must be
// final before stDataTr, as the text shows the agreed rate.
void tRSLP::SetState(tRSLPSt st) {
  RSLPSt = st;
  RslpLinkState = quint8(st);
  StL0 = 0;
  switch (st) {
    case stConnAbort:
      FStateText = QStringLiteral("Connection Aborted");
      break;
    case stConnEst:
      FStateText = QStringLiteral("Connection Estabilishment");
      break;
    case stDataTr:
      FStateText = QStringLiteral("Data Transfer ") + QString::number(OpBaudRate()) + QStringLiteral(" Bd");
      break;
  }
}

QString tRSLP::FrameText(const char *dir, int type, int len, int pn, const quint8 *data) const {
  QString s = QLatin1String(dir) + QLatin1String(TypeName(type)) + QStringLiteral(" LEN=") +
              QString::number(len) + QStringLiteral(" PN=") + QString::number(pn);
  if (DebugDataMess && len > 0)
    s += QStringLiteral(" MESS=") +
         QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(data), len).toHex().toUpper());
  return s;
}

void tRSLP::SendFrame(int type, const QByteArray &data) {
  // An LT with 256 bytes gives 0x8000 | 0x0100 = 0x8100. PN is sent as it stands; the caller
  // advances it afterwards.
  const quint16 pdsc = quint16((type << 14) | (data.size() & 0x0FFF));
  if (NotifyDebug)
    NotifyDebug(
        FrameText("T-> ", type, int(data.size()), PN, reinterpret_cast<const quint8 *>(data.constData())));
  port_->SendData(BuildRslpFrame(pdsc, PN, data));
}

// The defaults 9600 Bd, 256 bytes, 3 attempts and 100 ms go out as 03 45 9B.
void tRSLP::SendLR() {
  QByteArray d;
  d.append(char(FOBR));
  d.append(char((int(FMDL) << 4) | (FATT & 0x0F)));
  d.append(char(FTPD));
  SendFrame(RslpLR, d);
}

void tRSLP::ResetReceiver() {
  RecSt = 0;
  RecFl = false;
  RecCrc = 0;
  RecLen = 0;
}

// Parser state lives in members, so a frame may arrive spread over several ticks. It returns at
// the first complete frame and leaves later bytes queued for the next call.
bool tRSLP::ReceiveFrame() {
  while (port_->HasReceivedData()) {
    quint8 b = port_->ReadReceivedByte();
    if (b == StartByte) {
      RecSt = 1;
      RecCrc = 0;
      RecLen = 0;
      RecFl = false;
      continue;
    }
    if (b == EscapeByte) {
      RecFl = true;
      continue;
    }
    if (RecFl) {
      // Undoes the stuffing: 7E | FE = FE and 7F | FE = FF.
      b |= 0xFE;
      RecFl = false;
    }
    switch (RecSt) {
      case 1:
        RecPDSC = b << 8;
        RecCrc = RslpCrcStep(RecCrc, b);
        RecSt = 2;
        break;
      case 2:
        RecPDSC |= b;
        RecCrc = RslpCrcStep(RecCrc, b);
        RecSt = 3;
        break;
      case 3: {
        RecPN = b & 0x0F;
        RecCrc = RslpCrcStep(RecCrc, b);
        const int len = RecPDSC & 0x0FFF;
        if (len == 0)
          RecSt = 5;
        else if (len > MaxDataLen())
          RecSt = 0;
        else
          RecSt = 4;
        break;
      }
      case 4:
        RecData[size_t(RecLen++)] = b;
        RecCrc = RslpCrcStep(RecCrc, b);
        if (RecLen >= (RecPDSC & 0x0FFF)) RecSt = 5;
        break;
      case 5:
        RecSt = b == (RecCrc >> 8) ? 6 : 0;
        break;
      case 6:
        RecSt = 0;
        if (b == (RecCrc & 0xFF)) {
          if (NotifyDebug) NotifyDebug(FrameText("R<- ", RecType(), RecLen, RecPN, RecData.data()));
          return true;
        }
        break;
      default:
        break;  // outside a frame
    }
  }
  return false;
}

bool tRSLP::ReceivedValuesEqual() const {
  return RecData[0] < 16 && RecData[0] == FOBR && (RecData[1] >> 4) == FMDL && (RecData[1] & 0x0F) == FATT &&
         RecData[2] == FTPD;
}

// Fields can only go down, so repeated exchanges settle. With an own block field of 4, a received
// second byte of 0x35 lowers it to 3, that is 128 bytes.
void tRSLP::LowerToReceived() {
  // Smaller fields win: slower rate, smaller block, more attempts, longer time.
  if (int(FOBR) > RecData[0]) FOBR = tOBR(RecData[0]);
  if (int(FMDL) > (RecData[1] >> 4)) FMDL = tMDL(RecData[1] >> 4);
  if (FATT > (RecData[1] & 0x0F)) FATT = RecData[1] & 0x0F;
  if (FTPD > RecData[2]) FTPD = RecData[2];
}

void tRSLP::Tick() {
  switch (RSLPSt) {
    case stConnAbort: {
      // Start again from the own settings, since the last negotiation may have lowered the working
      // ones. Abort is no resting state: with a COM name set, the next tick tries to connect.
      FOBR = FMyOBR;
      FMDL = FMyMDL;
      FATT = FMyATT;
      FTPD = FMyTPD;
      PN = 0;
      if (port_->Connected()) port_->Disconnect();
      if (FComName.isEmpty()) return;
      int idx = int(core::Settings.ParPrenos.BOX1);
      if (idx < 0 || idx > 11) idx = 0;
      port_->SelectPort(idx);
      port_->SetBaudRate(1200);
      if (!port_->Connect()) {
        // Retried at every tick: one box while the port keeps failing.
        if (!portErrorShown_) {
          portErrorShown_ = true;
          core::ShowError(QStringLiteral("Chyba portu"));
        }
        return;
      }
      portErrorShown_ = false;
      ResetReceiver();
      SetState(stConnEst);
      break;
    }
    case stConnEst:
      TickConnEst();
      break;
    case stDataTr:
      TickDataTr();
      break;
  }
}

// The master opens with LR number 0 and waits for number 1. If the values match, the slave answers
// LA 1 and both reach data transfer with PN 2; otherwise it lowers its values and answers with its
// own LR.
void tRSLP::TickConnEst() {
  const bool master = FMyMode == mdMaster;
  switch (StL0) {
    case 0:
      if (master) {
        SendLR();
        PN = (PN + 1) & 15;
      }
      TOP.SaveTime();
      StL0 = 1;
      break;
    case 1: {
      bool handled = false;
      if (ReceiveFrame() && RecPN == PN) {
        if (RecPDSC == 0x0003) {
          handled = true;
          PN = (PN + 1) & 15;
          if (ReceivedValuesEqual()) {
            SendFrame(RslpLA, {});
            PN = (PN + 1) & 15;
            TOP.SaveTime();
            // Step 2 holds the port at 1200 Bd for 100 ms so that the LA can leave before
            // TickDataTr closes it.
            StL0 = 2;
          } else {
            LowerToReceived();
            if (master) {
              StL0 = 0;
            } else {
              SendLR();
              PN = (PN + 1) & 15;
              TOP.SaveTime();
            }
          }
        } else if (RecPDSC == 0x4000) {
          PN = (PN + 1) & 15;
          SetState(stDataTr);
          return;
        }
      }
      // Only the master times out here; the abort restarts the negotiation from PN 0.
      if (!handled && master && StL0 == 1 && TOP.TstTime(1228)) SetState(stConnAbort);
      break;
    }
    case 2:
      if (TOP.TstTime(100)) SetState(stDataTr);
      break;
    default:
      break;
  }
}

void tRSLP::TickDataTr() {
  const bool master = FMyMode == mdMaster;
  switch (StL0) {
    case 0: {
      port_->Disconnect();
      port_->SetBaudRate(OpBaudRate());
      if (!port_->Connect()) {
        // Said at the next start, which opens the port again.
        SetState(stConnAbort);
        return;
      }
      TOP.SaveTime();
      TrATT = 0;
      LastLT = false;
      const bool odd = PN & 1;
      // Even numbers are the master's to send and odd ones the slave's. With PN 2 the master goes
      // to step 3 and sends after the processing time, while the slave listens in step 1.
      StL0 = (master == odd) ? 1 : 3;
      break;
    }
    case 3:
      if (TOP.TstTime(quint32(TimeProcData()))) StL0 = 2;
      break;
    case 2: {
      // Chosen on the first try only. A message queued between tries must not turn a repeated LA
      // into an LT, as the peer may already have taken the first one and would not deliver the
      // repeat.
      if (TrATT == 0) LastLT = SQue.Count() > 0;
      QByteArray m;
      if (LastLT && SQue.GetItem(m))
        SendFrame(RslpLT, m.left(MaxDataLen()));
      else
        SendFrame(RslpLA, {});
      PN = (PN + 1) & 15;
      ++TrATT;
      TOP.SaveTime();
      StL0 = 1;
      break;
    }
    case 1: {
      const bool good = ReceiveFrame();
      const int type = RecType();
      const bool carrier = good && (type == RslpLT || type == RslpLA);
      if (carrier && RecPN == PN) {
        if (type == RslpLT && NotifyRecMess) NotifyRecMess(RecData.data(), RecLen);
        // A frame with the expected number proves that the last one arrived, so its message may
        // go. Until then it stays at the front for repetition.
        if (LastLT) SQue.DeleteItem();
        PN = (PN + 1) & 15;
        TrATT = 0;
        StL0 = 2;
        return;
      }
      if (master) {
        if (TOP.TstTime(quint32(TimeOutTrans()))) {
          // Adding 15 modulo 16 steps back by one, so the repeat carries the same number: sent as
          // 4, PN became 5 and returns to 4.
          PN = (PN + 15) & 15;
          if (TrATT >= Attempts())
            SetState(stConnAbort);
          else
            StL0 = 2;
        }
      } else {
        // PN + 14 is two back. After taking 4 and answering 5 the slave has PN 6, so another 4 is
        // a repeat; it resends 5 without notifying the message twice.
        if (carrier && RecPN == ((PN + 14) & 15)) {
          // The master repeats a frame already answered: answer again.
          if (TrATT >= Attempts()) {
            SetState(stConnAbort);
          } else {
            PN = (PN + 15) & 15;
            StL0 = 2;
          }
          return;
        }
        // The slave waits as long as all the master's tries take. With the defaults a try times
        // out after 2 * 544 + 2 * 100 = 1288 ms, and three give 3864 ms.
        if (TOP.TstTime(quint32(TimeOutAbort()))) SetState(stConnAbort);
      }
      break;
    }
    default:
      break;
  }
}

// The returned port refers to komun's serial component, so it must not be used after that is gone.
std::unique_ptr<TRslpPort> KomunRslpPort(TfKomun &komun) {
  return std::make_unique<TRslpComPort>(
      *komun.com, [] { return HasReceivedData(); }, [] { return ReadReceivedByte(); });
}

bool NavratCBR(TCOMPort &com) {
  if (!RslpModeUsed) return false;
  QByteArray seq = QByteArray::fromHex(RslpReturnSequenceHex.toLatin1());
  // Text that yields no hex bytes falls back to the default sequence.
  if (seq.isEmpty()) seq = QByteArray::fromHex(DefaultRslpReturnSequence);
  com.SetBaudRate(br38400);
  com.SendData(seq);
  com.Flush();
  return true;
}

}  // namespace qlink
