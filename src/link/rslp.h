#pragma once
// Serial link protocol: a point-to-point link over the serial port with a
// directly attached device. The two sides negotiate rate, block size,
// attempts and processing time at 1200 Bd, then carry messages both ways
// with acknowledgement and repetition. No thread or timer of its own: the
// owner calls Tick cyclically.
//
// Frame: 0xFF, descriptor (2 bytes: type in bits 15-14, length in 11-0),
// packet number, data, CRC-16/XMODEM over descriptor..data; every byte after
// the start byte is stuffed (0xFE/0xFF go out as 0xFE, value AND 0x7F).

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <deque>
#include <functional>
#include <memory>

namespace qlink {

class TCOMPort;
class TfKomun;

enum tOBR { obr1200, obr2400, obr4800, obr9600, obr19200, obr38400, obr57600, obr115200 };
enum tMDL { mdl16, mdl32, mdl64, mdl128, mdl256, mdl512, mdl1024, mdl2048 };
enum tRSLPSt { stConnAbort, stConnEst, stDataTr };
enum tMode { mdMaster, mdSlave };

int RslpBaudRate(tOBR obr);
int RslpBlockSize(tMDL mdl);

// CRC-16/XMODEM step (polynomial 0x1021, no reflection).
quint16 RslpCrcStep(quint16 crc, quint8 b);
quint16 RslpCrc(const QByteArray &bytes);

// Frame types in descriptor bits 15-14.
constexpr int RslpLR = 0;
constexpr int RslpLA = 1;
constexpr int RslpLT = 2;

// The stuffed frame of a descriptor, packet number and data.
QByteArray BuildRslpFrame(quint16 descriptor, int pn, const QByteArray &data);

// Program-wide copy of the link state; the owner polls it.
extern quint8 RslpLinkState;

// Milliseconds of the system tick counter; tests may replace it.
using TRslpClock = std::function<quint32()>;
void SetRslpClock(TRslpClock clock);
quint32 RslpNow();

// Stopwatch over RslpNow.
class tTimerW {
 public:
  tTimerW() { SaveTime(); }
  void SaveTime() { vTime = RslpNow(); }
  bool TstTime(quint32 ms) const { return RslpNow() - vTime >= ms; }
  quint32 ReadTime() const { return RslpNow() - vTime; }
  void SetCount(quint32 ms) {
    aTime = RslpNow();
    cTime = ms;
  }
  bool TstCount() const { return RslpNow() - aTime >= cTime; }
  quint32 ReadCount() const { return aTime + cTime - RslpNow(); }

 private:
  quint32 vTime = 0;
  quint32 aTime = 0;
  quint32 cTime = 0;
};

// Send queue: each item owns a copy of its bytes.
class tSQue {
 public:
  void WriteItem(const void *buf, int length);
  bool GetItem(QByteArray &data) const;
  void DeleteItem();
  void Clear() { items_.clear(); }
  int Count() const { return int(items_.size()); }

 private:
  std::deque<QByteArray> items_;
};

// What the link needs of the serial port and the receive queue.
class TRslpPort {
 public:
  virtual ~TRslpPort() = default;
  virtual void SelectPort(int comIndex) = 0;  // 0 = COM1
  virtual void SetBaudRate(int baud) = 0;
  virtual bool Connect() = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;
  virtual int SendData(const QByteArray &bytes) = 0;
  virtual bool HasReceivedData() = 0;
  virtual quint8 ReadReceivedByte() = 0;
};

// The serial port component with a byte source (the receive queue).
class TRslpComPort : public TRslpPort {
 public:
  TRslpComPort(TCOMPort &com, std::function<bool()> hasData, std::function<quint8()> readByte);
  void SelectPort(int comIndex) override;
  void SetBaudRate(int baud) override;
  bool Connect() override;
  void Disconnect() override;
  bool Connected() const override;
  int SendData(const QByteArray &bytes) override;
  bool HasReceivedData() override { return hasData_(); }
  quint8 ReadReceivedByte() override { return readByte_(); }

 private:
  TCOMPort &com_;
  std::function<bool()> hasData_;
  std::function<quint8()> readByte_;
};

class tRSLP {
 public:
  using tNotifyRecMess = std::function<void(const quint8 *data, int length)>;
  using tNotifyDebug = std::function<void(const QString &text)>;

  explicit tRSLP(TRslpPort *port);

  QString ComName() const { return FComName; }
  void SetComName(const QString &name);
  tNotifyRecMess NotifyRecMess;
  tNotifyDebug NotifyDebug;
  bool DebugDataMess = false;

  tOBR MyOBR() const { return FMyOBR; }
  void SetMyOBR(tOBR v);
  tMDL MyMDL() const { return FMyMDL; }
  void SetMyMDL(tMDL v);
  int MyAttempts() const { return 8 - FMyATT; }
  void SetMyAttempts(int v);
  int MyTimeProcData() const { return 255 - FMyTPD; }
  void SetMyTimeProcData(int v);
  tMode MyMode() const { return FMyMode; }
  void SetMyMode(tMode v);

  QString StateText() const { return FStateText; }
  tRSLPSt State() const { return RSLPSt; }
  int PacketNumber() const { return PN; }
  int MyOpBaudRate() const { return RslpBaudRate(FMyOBR); }
  int MyMaxDataLen() const { return RslpBlockSize(FMyMDL); }
  tOBR OBR() const { return FOBR; }
  tMDL MDL() const { return FMDL; }
  int OpBaudRate() const { return RslpBaudRate(FOBR); }
  int MaxDataLen() const { return RslpBlockSize(FMDL); }
  int Attempts() const { return 8 - FATT; }
  int TimeProcData() const { return 255 - FTPD; }
  int TimePckTrans() const { return (MaxDataLen() * 20000 + 110000) / OpBaudRate(); }
  int TimeOutTrans() const { return 2 * TimePckTrans() + 2 * TimeProcData(); }
  int TimeOutAbort() const { return TimeOutTrans() * Attempts(); }

  void Tick();
  void SendMess(const void *buf, int length) { SQue.WriteItem(buf, length); }
  void SendMess(const QByteArray &m) { SendMess(m.constData(), int(m.size())); }
  void ClearSBuf() { SQue.Clear(); }
  int QueuedMessages() const { return SQue.Count(); }

 private:
  void SetState(tRSLPSt st);
  void SendFrame(int type, const QByteArray &data);
  void SendLR();
  bool ReceiveFrame();
  void ResetReceiver();
  bool ReceivedValuesEqual() const;
  void LowerToReceived();
  QString FrameText(const char *dir, int type, int len, int pn, const quint8 *data) const;
  int RecType() const { return (RecPDSC >> 14) & 3; }
  void TickConnEst();
  void TickDataTr();

  TRslpPort *port_;
  QString FComName;
  tRSLPSt RSLPSt = stConnAbort;
  int StL0 = 0;
  int PN = 0;
  bool portErrorShown_ = false;
  tTimerW TOP;
  int TrATT = 0;
  bool LastLT = false;
  tSQue SQue;
  QString FStateText;
  tOBR FMyOBR = obr9600;
  tMDL FMyMDL = mdl256;
  int FMyATT = 8 - 3;
  int FMyTPD = 255 - 100;
  tMode FMyMode = mdMaster;
  tOBR FOBR = obr9600;
  tMDL FMDL = mdl256;
  int FATT = 8 - 3;
  int FTPD = 255 - 100;
  int RecPDSC = 0;
  std::array<quint8, 2048> RecData{};
  int RecSt = 0;
  bool RecFl = false;
  quint16 RecCrc = 0;
  int RecLen = 0;
  int RecPN = 0;
};

// The communication window's serial port and receive queue. While the link
// runs, the owner keeps the receive parser off the queue (RslpSessionState).
std::unique_ptr<TRslpPort> KomunRslpPort(TfKomun &komun);

// Returning a device from the serial link protocol at program close: the
// fixed 32-byte sequence at 38400 Bd, flushed. Nothing unless the protocol
// was used. The sequence is a link setting (hex text) with this default.
extern bool RslpModeUsed;
extern QString RslpReturnSequenceHex;
constexpr const char *DefaultRslpReturnSequence =
    "5a1e9c07b3f2846d0e7ac15b29f8364e71d0a9c5e2b6f4038d17a6e95c2b0f41";
// True when the sequence was sent.
bool NavratCBR(TCOMPort &com);

}  // namespace qlink
