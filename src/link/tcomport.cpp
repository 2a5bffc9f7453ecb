/*
 * Runs one serial port through QSerialPort, or through a TSerialDevice when SetDevice has put one
 * in its place, and translates COM numbers to device paths. Connect resolves the path, opens it,
 * applies the line settings and then starts the receive path, where a timer or readyRead leads to
 * DeliverReceived and on to OnReceiveData. SendData writes straight to the descriptor, in pieces
 * limited by GetTxFreeSpace. Settings changed while closed are kept in fields until Connect
 * applies them.
 */
#include "link/tcomport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSet>
#include <QTimer>
#include <algorithm>

#include "link/tcomportio.h"

namespace qlink {

namespace {

// "COM3=/dev/ttyUSB0" lines of ComPorts.cfg, by COM number.
QHash<int, QString> ReadComPortMap(const QString &configDir) {
  QHash<int, QString> map;
  const QString dir = configDir.isEmpty() ? QCoreApplication::applicationDirPath() : configDir;
  // Found case-insensitively, as the program's other files are.
  QString path;
  const QStringList names = QDir(dir).entryList(QDir::Files);
  for (const QString &name : names) {
    if (name.compare(QLatin1String("ComPorts.cfg"), Qt::CaseInsensitive) == 0) {
      path = QDir(dir).filePath(name);
      break;
    }
  }
  // A missing or unreadable file is no error: the empty map leaves each COM number to the
  // /dev/ttyS rule.
  if (path.isEmpty()) return map;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return map;
  while (!file.atEnd()) {
    const QString line = QString::fromLocal8Bit(file.readLine(4096)).trimmed();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Skips lines without "=" and lines with nothing before it.
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString device = line.mid(eq + 1).trimmed();
    if (!key.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) || device.isEmpty()) continue;
    bool ok = false;
    const int number = key.mid(3).trimmed().toInt(&ok);
    // The first line for a number wins. "com 3 = /dev/ttyUSB0" is accepted as COM3, since case and
    // blanks do not matter; COM101 is ignored.
    if (ok && number >= 1 && number <= 100 && !map.contains(number)) map.insert(number, device);
  }
  return map;
}

}  // namespace

int BaudRateValue(TBaudRate rate) {
  static constexpr int values[] = {110,   300,   600,   1200,  2400,  4800,  9600,
                                   14400, 19200, 38400, 56000, 57600, 115200};
  const int i = int(rate);
  // A value outside the enumeration falls back to 9600 instead of reading past the table.
  return (i >= 0 && i < int(std::size(values))) ? values[i] : 9600;
}

QString ComPortDevice(int comNumber, const QString &configDir) {
  const QHash<int, QString> map = ReadComPortMap(configDir);
  const auto it = map.constFind(comNumber);
  if (it != map.constEnd()) return it.value();
  // COM numbers start at 1 and ttyS numbers at 0, so COM3 is /dev/ttyS2. Whether the device exists
  // is not checked here.
  return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
}

QList<TComPortEntry> AvailableComPorts(const QString &configDir) {
  const QHash<int, QString> map = ReadComPortMap(configDir);
  // A name may lead to the device through a link (/dev/serial/by-id/...).
  const auto real = [](const QString &path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; the path as written then still
    // serves for comparing.
    return canonical.isEmpty() ? path : canonical;
  };
  QList<TComPortEntry> result;
  QSet<QString> listed;
  const auto ports = QSerialPortInfo::availablePorts();
  for (const QSerialPortInfo &info : ports) {
    TComPortEntry entry;
    entry.device = info.systemLocation();
    entry.description = info.description();
    const QString device = real(entry.device);
    listed.insert(device);
    // The hash has no order, so the whole map is searched and the lowest COM number kept when
    // several names lead to this device.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
      if (real(it.value()) == device && (entry.comNumber == 0 || it.key() < entry.comNumber))
        entry.comNumber = it.key();
    }
    if (entry.comNumber == 0 && entry.device.startsWith(QLatin1String("/dev/ttyS"))) {
      bool ok = false;
      // The prefix "/dev/ttyS" has 9 characters: /dev/ttyS4 gives 4 and so COM5. A name such as
      // /dev/ttySAC0 leaves "AC0", which is no number, and the entry keeps 0.
      const int n = entry.device.mid(9).toInt(&ok);
      // Only when no other device was given that COM name.
      if (ok && n >= 0 && n < 100 && !map.contains(n + 1)) entry.comNumber = n + 1;
    }
    result.append(entry);
  }
  // A device the file names that the system does not list (a pseudo-terminal,
  // a Bluetooth link) is still there to be chosen, as long as it exists.
  QList<int> named = map.keys();
  // In ascending order, a device named twice is added under its lowest number and skipped for the
  // others.
  std::sort(named.begin(), named.end());
  for (int number : named) {
    const QString device = real(map.value(number));
    if (listed.contains(device) || !QFileInfo::exists(device)) continue;
    listed.insert(device);
    // Keeps the path as the file writes it; the resolved one serves only to find duplicates.
    result.append(TComPortEntry{number, map.value(number), QString()});
  }
  // Ports with a COM name come first, by number; those without one follow, by device path.
  std::sort(result.begin(), result.end(), [](const TComPortEntry &a, const TComPortEntry &b) {
    if ((a.comNumber == 0) != (b.comNumber == 0)) return a.comNumber != 0;
    if (a.comNumber != b.comNumber) return a.comNumber < b.comNumber;
    return a.device < b.device;
  });
  return result;
}

// FRxBuffer takes its size from FRxBufSize, which must therefore stay declared before it in the
// class.
TCOMPort::TCOMPort(QObject *parent) : QObject(parent), FRxBuffer(FRxBufSize, '\0') {
  FTimer = new QTimer(this);
  // Qt's default coarse timer may be off by about 5 percent; the precise type keeps closer to the
  // polling delay.
  FTimer->setTimerType(Qt::PreciseTimer);
  connect(FTimer, &QTimer::timeout, this, &TCOMPort::PollTick);
}

// This calls Close on a substituted device that is still open, so such a device must outlive the
// component or be removed with SetDevice(nullptr) first.
TCOMPort::~TCOMPort() { Disconnect(); }

QString TCOMPort::DevicePath() const {
  if (!FDevicePath.isEmpty()) return FDevicePath;
  return ComPortDevice(FPortNumber + 1, FConfigDir);
}

void TCOMPort::SetDevice(TSerialDevice *device) {
  // Disconnect closes whatever FDevice says is in use, so it must run before the pointer changes;
  // otherwise the old device or port would stay open.
  Disconnect();
  FDevice = device;
}

void TCOMPort::DeviceReceived(const quint8 *data, quint32 size) {
  // Bytes that arrive while the device is closed are dropped, not kept for the next Connect.
  if (FDevice && FDeviceOpen && size > 0 && OnReceiveData) OnReceiveData(this, data, size);
}

bool TCOMPort::Connect() {
  if (Connected()) return true;
  if (FDevice) {
    FDeviceOpen = FDevice->Open(DevicePath());
    if (FDeviceOpen) ApplyComSettings();
    return FDeviceOpen;
  }
  // Held locally until the open succeeds, so a failed attempt leaves FHandle empty and Connected
  // false.
  auto port = std::make_unique<QSerialPort>();
  port->setPortName(DevicePath());
  // QSerialPort opens exclusively (lock file and TIOCEXCL).
  if (!port->open(QIODevice::ReadWrite)) return false;
  FHandle = std::move(port);
  FLostByItself = false;
  connect(FHandle.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
    // A vanished device would otherwise keep signalling; close it.
    if (e == QSerialPort::ResourceError)
      QTimer::singleShot(0, this, [this] {
        if (Connected()) FLostByItself = true;
        Disconnect();
      });
  });
  // Applying the settings clears both buffers, so it comes before the receive path starts.
  ApplyComSettings();
  // rmThread starts no thread here: readyRead calls DeliverReceived from the event loop as soon as
  // bytes arrive.
  if (FReadMode == rmTimer) {
    FTimer->start(FPollingDelay);
  } else {
    connect(FHandle.get(), &QSerialPort::readyRead, this, &TCOMPort::DeliverReceived);
  }
  return true;
}

void TCOMPort::Disconnect() {
  if (FDevice) {
    if (FDeviceOpen) FDevice->Close();
    FDeviceOpen = false;
    return;
  }
  if (!FHandle) return;
  FTimer->stop();
  // Cut first, so that signals raised while closing no longer reach this object.
  FHandle->disconnect(this);
  FHandle->close();
  FHandle.reset();
}

bool TCOMPort::Connected() const { return FDevice ? FDeviceOpen : FHandle && FHandle->isOpen(); }

void TCOMPort::ApplyComSettings() {
  if (!Connected()) return;
  if (FDevice) {
    FDevice->SetLineFormat(BaudRateValue(FBaudRate), FDataBits, FParity, FStopBits);
    FDevice->SetDTR(FEnableDTROnOpen);
    // With RTS/CTS handshake the RTS line belongs to flow control and must not be set by hand.
    if (FHWHandshake != hhRTSCTS) FDevice->SetRTS(true);
    return;
  }
  QSerialPort &p = *FHandle;
  // Each step may be refused by a device that has no such line (a
  // pseudo-terminal has no modem lines); the others still apply.
  p.setBaudRate(BaudRateValue(FBaudRate));
  // The enumeration starts at 5 bits, so db8, ordinal 3, gives 8.
  p.setDataBits(QSerialPort::DataBits(5 + int(FDataBits)));
  static constexpr QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                     QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                     QSerialPort::SpaceParity};
  p.setParity(parities[std::clamp(int(FParity), 0, 4)]);
  static constexpr QSerialPort::StopBits stops[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                    QSerialPort::TwoStop};
  p.setStopBits(stops[std::clamp(int(FStopBits), 0, 2)]);
  // Hardware handshake wins when both kinds are set.
  if (FHWHandshake == hhRTSCTS)
    p.setFlowControl(QSerialPort::HardwareControl);
  else if (FSWHandshake == shXonXoff)
    p.setFlowControl(QSerialPort::SoftwareControl);
  else
    p.setFlowControl(QSerialPort::NoFlowControl);
  p.setDataTerminalReady(FEnableDTROnOpen);
  if (FHWHandshake != hhRTSCTS) p.setRequestToSend(true);
  p.clear(QSerialPort::AllDirections);
  p.clearError();
}

void TCOMPort::PurgeBuffers(bool rx, bool tx) {
  if (!Connected() || FDevice) return;
  if (rx) FHandle->clear(QSerialPort::Input);
  if (tx) FHandle->clear(QSerialPort::Output);
  FHandle->clearError();
}

void TCOMPort::Flush() {
  if (!Connected() || FDevice) return;
  // SendData goes past QSerialPort's own write buffer, so the wait has to be on the descriptor.
  serialio::Drain(int(FHandle->handle()));
}

quint16 TCOMPort::GetTxFreeSpace() {
  if (!Connected()) return 0;
  if (FDevice) return FTxBufSize;
  const int queued = serialio::OutputQueued(int(FHandle->handle()));
  // Some devices (pseudo-terminals) cannot tell their queue; the write then
  // simply takes what the driver accepts.
  if (queued < 0) return FTxBufSize;
  if (queued > FTxBufSize) return FTxBufSize;
  // With the default size of 4096 and 1000 bytes queued, 3096 are free.
  return quint16(FTxBufSize - queued);
}

// Blocks until the data is written, an error occurs or no progress is made for FTxTimeout. The
// result is the number of bytes written, which the caller must compare with size to notice a
// partial write.
int TCOMPort::SendData(const void *data, quint32 size) {
  if (!Connected() || !data) return 0;
  if (FDevice) return FDevice->Write(static_cast<const quint8 *>(data), size);
  const int fd = int(FHandle->handle());
  const auto *p = static_cast<const char *>(data);
  quint32 remaining = size;
  int written = 0;
  QElapsedTimer progress;
  progress.start();
  while (remaining > 0) {
    const quint16 free = GetTxFreeSpace();
    int n = 0;
    if (free != 0) n = serialio::WriteSome(fd, p, int(std::min<quint32>(free, remaining)));
    if (n > 0) {
      written += n;
      p += n;
      remaining -= quint32(n);
      // Restarted after each piece, so the time-out limits a standstill and not the whole
      // transfer, which may take longer than FTxTimeout.
      progress.start();
      continue;
    }
    if (n < 0 || progress.elapsed() > FTxTimeout) break;
    serialio::WaitWritable(fd, 1);
  }
  return written;
}

void TCOMPort::ToggleDTR(bool state) {
  if (!Connected()) return;
  if (FDevice) return FDevice->SetDTR(state);
  FHandle->setDataTerminalReady(state);
  // A device without this line refuses the call; the error is dropped so that it does not linger
  // on the port.
  FHandle->clearError();
}

void TCOMPort::ToggleRTS(bool state) {
  if (!Connected()) return;
  if (FDevice) return FDevice->SetRTS(state);
  FHandle->setRequestToSend(state);
  FHandle->clearError();
}

int TCOMPort::GetStatus() {
  if (!Connected()) return 0;
  if (FDevice) return FDevice->ModemStatus();
  const QSerialPort::PinoutSignals s = FHandle->pinoutSignals();
  FHandle->clearError();
  // Builds the same bits that TSerialDevice::ModemStatus returns, so callers need not know which
  // is in use: CTS with DCD gives 0x90.
  int bits = 0;
  if (s & QSerialPort::ClearToSendSignal) bits |= 0x10;
  if (s & QSerialPort::DataSetReadySignal) bits |= 0x20;
  if (s & QSerialPort::RingIndicatorSignal) bits |= 0x40;
  if (s & QSerialPort::DataCarrierDetectSignal) bits |= 0x80;
  return bits;
}

void TCOMPort::PollTick() {
  // Counts each tick, also when nothing was received.
  ++FPollTicks;
  DeliverReceived();
}

void TCOMPort::DeliverReceived() {
  // Read as bytes arrive, what a buffer's worth leaves would wait for the
  // next byte to come: it goes on at once. A poll takes one buffer's worth.
  do {
    // Checked on each pass, because the handler called below may have closed the port.
    if (!Connected() || FDevice) return;
    const qint64 available = FHandle->bytesAvailable();
    if (available <= 0) return;
    // With 10000 bytes waiting and a buffer of 4096, a timer tick delivers 4096 and leaves the
    // rest to later ticks, while rmThread delivers 4096, 4096 and 1808 in one call.
    const qint64 n = FHandle->read(FRxBuffer.data(), std::min<qint64>(available, FRxBuffer.size()));
    if (n <= 0) return;
    // Without a handler the bytes are still read and are lost.
    if (OnReceiveData)
      OnReceiveData(this, reinterpret_cast<const quint8 *>(FRxBuffer.constData()), quint32(n));
  } while (FReadMode == rmThread);
}

void TCOMPort::SetPort(TPortNumber port) {
  // Takes effect at the next Connect.
  FPortNumber = std::clamp(port, pnCOM1, pnCOM100);
}

// Setting the same value again returns early, which spares an open port the clearing of its
// buffers. On a closed port ApplyComSettings does nothing, and the new value waits for Connect.
#define QX_SETTER(Name, Field, Type)     \
  void TCOMPort::Set##Name(Type value) { \
    if (Field == value) return;          \
    Field = value;                       \
    ApplyComSettings();                  \
  }
QX_SETTER(BaudRate, FBaudRate, TBaudRate)
QX_SETTER(DataBits, FDataBits, TDataBits)
QX_SETTER(StopBits, FStopBits, TStopBits)
QX_SETTER(Parity, FParity, TParity)
QX_SETTER(HWHandshake, FHWHandshake, THWHandshake)
QX_SETTER(SWHandshake, FSWHandshake, TSWHandshake)
#undef QX_SETTER

void TCOMPort::SetRxBufSize(quint16 size) {
  // Refused while open, since replacing the buffer would invalidate the data pointer a running
  // handler holds. Size 0 would leave DeliverReceived nothing to read into.
  if (size == FRxBufSize || Connected() || size == 0) return;
  FRxBufSize = size;
  FRxBuffer = QByteArray(size, '\0');
}

void TCOMPort::SetTxBufSize(quint16 size) {
  // Size 0 would leave SendData no free space, so each call would run into its time-out.
  if (size == FTxBufSize || Connected() || size == 0) return;
  FTxBufSize = size;
}

void TCOMPort::SetPollingDelay(quint16 ms) {
  if (ms == FPollingDelay) return;
  FPollingDelay = ms;
  // Starting a running timer again restarts it with the new interval, so the change applies at
  // once.
  if (Connected() && FReadMode == rmTimer) FTimer->start(FPollingDelay);
}

void TCOMPort::SetReadMode(TReadMode mode) {
  // Ignored while open: Connect has already chosen between timer and readyRead by this mode.
  if (!Connected()) FReadMode = mode;
}

}  // namespace qlink
