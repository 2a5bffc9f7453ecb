#pragma once
// Serial port component: one port opened exclusively, line settings and flow
// control, received bytes polled by a timer and handed to OnReceiveData,
// writes in chunks with a time-out, and the modem lines.
//
// Ports are named "COM n" as everywhere in the program. COM n becomes a device
// through "ComPorts.cfg" beside the program (lines "COM3=/dev/ttyUSB0"); a
// port without an entry is /dev/ttyS(n-1). SetDevicePath overrides the device
// for one component (a pseudo-terminal in tests, say).
//
// The station link's namespace is `qlink`: a namespace `link` cannot coexist
// with the C library's link(), which the standard headers declare.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QSerialPort;
class QTimer;

namespace qlink {

// pnCOM1 .. pnCOM100 are the ordinals 0 .. 99.
using TPortNumber = int;
constexpr TPortNumber pnCOM1 = 0;
constexpr TPortNumber pnCOM100 = 99;

enum TBaudRate {
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200
};
enum TDataBits { db5, db6, db7, db8 };
enum TStopBits { sb1, sb1p5, sb2 };
enum TParity { ptNone, ptOdd, ptEven, ptMark, ptSpace };
enum THWHandshake { hhNone, hhRTSCTS };
enum TSWHandshake { shNone, shXonXoff };
enum TReadMode { rmTimer, rmThread };

// Bits and baud values of the enumerations.
int BaudRateValue(TBaudRate rate);

// (Sender, DataPtr, DataSize). Data stays valid only during the call.
using TReceiveDataEvent = std::function<void(QObject *sender, const quint8 *data, quint32 size)>;

// Device path of "COM n" (n = 1..100). configDir is the folder holding
// "ComPorts.cfg"; empty means the program folder.
QString ComPortDevice(int comNumber, const QString &configDir = QString());

struct TComPortEntry {
  int comNumber = 0;  // 1..100; 0 when the device has no COM name
  QString device;     // "/dev/ttyUSB0"
  QString description;
};
// The serial devices present, with their COM names where they have one.
QList<TComPortEntry> AvailableComPorts(const QString &configDir = QString());

// The device under the component. Without one the component drives the real
// serial port; tests put a scripted device in its place, since a
// pseudo-terminal has no modem lines. The device hands what it receives to
// TCOMPort::DeviceReceived.
class TSerialDevice {
 public:
  virtual ~TSerialDevice() = default;
  virtual bool Open(const QString &devicePath) = 0;
  virtual void Close() = 0;
  virtual void SetLineFormat(int baud, TDataBits data, TParity parity, TStopBits stop) = 0;
  virtual int Write(const quint8 *data, quint32 size) = 0;
  virtual void SetRTS(bool level) = 0;
  virtual void SetDTR(bool level) = 0;
  virtual int ModemStatus() = 0;  // CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80
};

class TCOMPort : public QObject {
  Q_OBJECT
 public:
  explicit TCOMPort(QObject *parent = nullptr);
  ~TCOMPort() override;

  bool Connect();
  void Disconnect();
  bool Connected() const;

  void PurgeBuffers(bool rx, bool tx);
  void Flush();
  quint16 GetTxFreeSpace();
  int SendData(const void *data, quint32 size);
  int SendData(const QByteArray &data) { return SendData(data.constData(), quint32(data.size())); }

  void ToggleDTR(bool state);
  void ToggleRTS(bool state);
  // CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80; 0 when closed or not available.
  int GetStatus();
  bool GetCTSStatus() { return GetStatus() & 0x10; }
  bool GetDSRStatus() { return GetStatus() & 0x20; }
  bool GetRIStatus() { return GetStatus() & 0x40; }
  bool GetCDStatus() { return GetStatus() & 0x80; }

  // Properties. Setting the current value does nothing; line settings set
  // while open are applied at once (and purge both buffers).
  TPortNumber Port() const { return FPortNumber; }
  void SetPort(TPortNumber port);
  TBaudRate BaudRate() const { return FBaudRate; }
  void SetBaudRate(TBaudRate rate);
  TDataBits DataBits() const { return FDataBits; }
  void SetDataBits(TDataBits bits);
  TStopBits StopBits() const { return FStopBits; }
  void SetStopBits(TStopBits bits);
  TParity Parity() const { return FParity; }
  void SetParity(TParity parity);
  THWHandshake HWHandshake() const { return FHWHandshake; }
  void SetHWHandshake(THWHandshake hs);
  TSWHandshake SWHandshake() const { return FSWHandshake; }
  void SetSWHandshake(TSWHandshake hs);
  quint16 RxBufSize() const { return FRxBufSize; }
  void SetRxBufSize(quint16 size);
  quint16 TxBufSize() const { return FTxBufSize; }
  void SetTxBufSize(quint16 size);
  quint16 PollingDelay() const { return FPollingDelay; }
  void SetPollingDelay(quint16 ms);
  quint16 TxTimeout() const { return FTxTimeout; }
  void SetTxTimeout(quint16 ms) { FTxTimeout = ms; }
  bool EnableDTROnOpen() const { return FEnableDTROnOpen; }
  void SetEnableDTROnOpen(bool on) { FEnableDTROnOpen = on; }
  TReadMode ReadMode() const { return FReadMode; }
  void SetReadMode(TReadMode mode);
  TReceiveDataEvent OnReceiveData;

  // Device opened by Connect: the override when set, else the device of Port.
  QString DevicePath() const;
  void SetDevicePath(const QString &path) { FDevicePath = path; }
  // Folder of "ComPorts.cfg"; empty means the program folder.
  void SetConfigDir(const QString &dir) { FConfigDir = dir; }

  // The device went away and the component closed it; cleared by Connect.
  bool LostByItself() const { return FLostByItself; }

  // Puts a device in place of the serial port (nullptr: the serial port
  // again); the port is closed first. Not owned.
  void SetDevice(TSerialDevice *device);
  // Bytes the device received, delivered as the serial port's are.
  void DeviceReceived(const quint8 *data, quint32 size);

  // Number of polling ticks so far (lets tests watch the polling rate).
  quint64 PollTicks() const { return FPollTicks; }

 private:
  void ApplyComSettings();
  void PollTick();
  void DeliverReceived();

  std::unique_ptr<QSerialPort> FHandle;
  QTimer *FTimer = nullptr;
  TReadMode FReadMode = rmTimer;
  TPortNumber FPortNumber = pnCOM1;
  TBaudRate FBaudRate = br9600;
  TDataBits FDataBits = db8;
  TStopBits FStopBits = sb1;
  TParity FParity = ptNone;
  THWHandshake FHWHandshake = hhNone;
  TSWHandshake FSWHandshake = shNone;
  bool FEnableDTROnOpen = true;
  quint16 FRxBufSize = 4096;
  quint16 FTxBufSize = 4096;
  quint16 FPollingDelay = 50;
  quint16 FTxTimeout = 1000;
  QByteArray FRxBuffer;
  QString FDevicePath;
  QString FConfigDir;
  quint64 FPollTicks = 0;
  bool FLostByItself = false;
  TSerialDevice *FDevice = nullptr;
  bool FDeviceOpen = false;
};

}  // namespace qlink
