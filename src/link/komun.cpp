/*
 * Joins the transports, the packet engine and the timers around two byte stores: DataBuffer for
 * the parser and the DataComKomun/FlagCom pair for the capture. Serial, UDP and TCP input all pass
 * through comReceiveData, while packets from Qel98 are encoded, checked and queued directly.
 * Output goes through WriteToTransport, which picks the transport by TypPortu, and NoteSent then
 * records what was really written. The constructor wires the callbacks before it starts the timers
 * and opens ports, and the destructor stops the timers before it closes them. The timers do no
 * work of their own but run the installed duties.
 */
#include "link/komun.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/translate.h"
#include "link/connection.h"
#include "link/linkcrypt.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/linktick.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/sendframe.h"

namespace qlink {

TfKomun *fKomun = nullptr;

// Success clears UdpPortError, so an old failure does not stay in the status text. A failure is
// shown to the user whatever writeLog says. Returns false without a message when there is no
// window.
bool OpenUdpPort(bool writeLog) {
  TfKomun *k = fKomun;
  if (!k) return false;
  if (k->UDPSocket->OpenUDP()) {
    UdpPortError.clear();
    return true;
  }
  // A port in use is the usual case: another copy of the program, or
  // another program, talks to the stations on it. Said short, the text fits
  // the status bar.
  const QString port = core::TranslateText(QStringLiteral("UDP port")) + u' ' +
                       QString::number(k->UDPSocket->LocalPort()) + u' ';
  UdpPortError = k->UDPSocket->LastError() == EADDRINUSE
                     ? port + core::TranslateText(QStringLiteral("is used by another program."))
                     : port + core::TranslateText(QStringLiteral("cannot be opened")) + QStringLiteral(": ") +
                           k->UDPSocket->BindError();
  if (writeLog) WriteLog(UdpPortError);
  core::ShowError(UdpPortError);
  return false;
}

namespace {
TerminalView *g_terminal = nullptr;

// Milliseconds since the first call, not since system start. The cast to 32 bits wraps after about
// 49.7 days, so compare times by unsigned difference.
quint32 tickCount() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return quint32(clock.elapsed());
}
}  // namespace

void SetTerminalView(TerminalView *view) { g_terminal = view; }

// Without a terminal window the base class stands in, whose methods do nothing, so callers need no
// null test.
TerminalView &CurrentTerminalView() {
  static TerminalView none;
  return g_terminal ? *g_terminal : none;
}

TfKomun::TfKomun(QObject *parent) : QObject(parent) {
  setObjectName(QStringLiteral("fKomun"));
  // Set before the ports are opened, because OpenUdpPort and the free routines reach the object
  // only through this pointer.
  fKomun = this;

  com = new TCOMPort(this);
  com->SetPollingDelay(20);
  // Bytes are read as they arrive: a 20 ms poll would add up to 20 ms to
  // every answer, which sets the pace of the firmware upload.
  com->SetReadMode(rmThread);
  com->OnReceiveData = [this](QObject *s, const quint8 *d, quint32 n) { comReceiveData(s, d, n); };

  UDPSocket = new TUDPSock(this);
  UDPSocket->SetLocalPort(30294);
  UDPSocket->SetRemotePort(30294);
  UDPSocket->SetRemoteHost(QStringLiteral("255.255.255.255"));
  UDPSocket->OnReceive = [this](QObject *s, quint32 n, quint32 ip, quint16 port) {
    UDPSocketReceive(s, n, ip, port);
  };

  Qel98 = new TQel98(this);
  Qel98->SetSplitTimeout(600);
  Qel98->OnReceivePacket = [this](TQel98 *s, std::unique_ptr<TPacket> p) {
    Qel98ReceivePacket(s, std::move(p));
  };
  Qel98->OnSendData = [this](TQel98 *s, const quint8 *d, quint32 n) { Qel98SendData(s, d, n); };

  Timer2 = new QTimer(this);
  Timer2->setInterval(10);
  connect(Timer2, &QTimer::timeout, this, &TfKomun::Timer2Timer);
  Timer2->start();

  Timer1 = new QTimer(this);
  connect(Timer1, &QTimer::timeout, this, &TfKomun::Timer1Timer);

  // 1..2
  DataBuffer.Clear();
  DataKestun.Clear();
  TLinkState &st = State();
  st.LinkPresent = false;
  st.CarrierLost = false;
  // 3
  CasKomunStart = tickCount();
  PocMilisekund = 1;
  // 4
  ReplaceTcpClient();
  // 5
  Timer1->setInterval(55);
  Timer1->start();
  // 6: the port the settings name, so that a port another program holds
  // is reported only when it is the one this program is to use.
  UDPSocket->SetLocalPort(LinkPort(core::Settings.ParPrenos.UdpPort));
  // Its failure is logged once this run's log is started (below).
  if (core::Settings.ParPrenos.TypPortu == 1) OpenUdpPort(false);
  // 7
  ApplyPortSettings(false);
  // 8
  DataComKomun.clear();
  FlagCom.clear();
  CasCom.clear();
  // 9
  st.ConnectionState = 1;
  st.ConnectAttempts = 0;
  for (TConnectedStation &s : st.ConnectedStations) s.Valid = false;
  // 10..11
  StartLogFile();
  // From here on the core's log lines go to the program log as well.
  core::SetLogWriter([](const QString &line) { WriteLog(line); });
  // The port's failure came before the log was open.
  if (core::Settings.ParPrenos.TypPortu == 1 && !UDPSocket->Bound() && !UdpPortError.isEmpty())
    WriteLog(UdpPortError);
  PovolitZapisDoLOGView = true;
}

TfKomun::~TfKomun() {
  // Timers stop first, so neither duty can run on ports that are being closed.
  Timer1->stop();
  Timer2->stop();
  if (com->Connected()) com->Disconnect();
  if (UDPSocket->Bound()) UDPSocket->CloseUDP();
  if (TavrimTcpSocket) {
    if (TavrimTcpSocket->State == TssConnected) TavrimTcpSocket->Close();
    delete TavrimTcpSocket;
    // ClientSocketRead and WriteToTransport test this pointer, so it must not keep the address of
    // the deleted client.
    TavrimTcpSocket = nullptr;
  }
  // Switched off before the last log line, so that line no longer goes to the LOG window.
  PovolitZapisDoLOGView = false;
  WriteLog(QStringLiteral("Quit program"));
  DataBuffer.Clear();
  DataKestun.Clear();
  if (fKomun == this) fKomun = nullptr;
}

// The new object has none of the old one's handlers, so its events and OnRead are bound again
// before the signal tells others of it. Pointers to the former client are invalid from the delete
// on.
void TfKomun::ReplaceTcpClient() {
  delete TavrimTcpSocket;
  TavrimTcpSocket = new TTavrimTcpSocket(this);
  BindTcpClientEvents(*TavrimTcpSocket);
  TavrimTcpSocket->OnRead = [this](TTavrimTcpSocket &) { ClientSocketRead(); };
  emit TcpClientReplaced(TavrimTcpSocket);
}

// --- receive side

void TfKomun::comReceiveData(QObject *, const quint8 *dataPtr, quint32 dataSize) {
  TLinkState &st = State();
  std::unique_lock<QRecursiveMutex> loaderLock;
  // Taken only while the loader owns the port and held to the end of the method. The mutex is
  // recursive, so a receive event raised inside Timer1Duty on the same thread can take it again.
  if (st.LoaderOwnsPort) loaderLock = std::unique_lock<QRecursiveMutex>(LoaderLock());
  TerminalView &term = CurrentTerminalView();
  for (quint32 i = 0; i < dataSize; ++i) {
    const quint8 b = dataPtr[i];
    // Looks for the pair 06 00: 06 moves the state to 1, and 00 as the very next byte sets
    // AckState[0]. Any other follower returns to state 0. The state lives in TLinkState, so a pair
    // split over two chunks is still found.
    if (st.LoaderAckWatch) {
      if (st.LoaderAckState == 0) {
        if (b == 0x06) st.LoaderAckState = 1;
      } else {
        st.LoaderAckState = 0;
        if (b == 0x00) st.AckState[0] = 1;
      }
    }
    term.ReceivedByte(b);
    // The main window's capture switch is on from the start and nothing
    // clears it.
    DataComKomun.append(char(b));
    // One flag per captured byte; both arrays must grow and be cleared together, or the directions
    // shift against the data.
    FlagCom.append('\0');
    if (!term.AtCommandMode()) CopyToTerminalAscii(b);
  }
  // While the loader owns the port the parser gets nothing, though the terminal decoders and the
  // capture above still see the bytes.
  if (!st.LoaderOwnsPort) DataBuffer.AddBlock(dataPtr, int(dataSize), 0, dbtGeneral);
  if (st.MonitoringActive && OnMonitoring) OnMonitoring();
}

void TfKomun::CopyToTerminalAscii(quint8 b) {
  if (State().LoaderOwnsPort) return;
  CurrentTerminalView().AsciiByte(b);
}

// comReceiveData queues the chunk with address 0; the sender is then written into the newest
// block, so the order of the two calls matters.
void TfKomun::MoveToDataBuffer(QObject *sender, const quint8 *dataPtr, quint32 ip, quint32 dataSize) {
  comReceiveData(sender, dataPtr, dataSize);
  DataBuffer.SetWrBlockIp(ip);
}

void TfKomun::UDPSocketReceive(QObject *sender, quint32, quint32 fromIp, quint16) {
  QByteArray buffer(UdpReadSize, Qt::Uninitialized);
  int length = UdpReadSize;
  // The datagram is read before the transport is tested, so one that is not wanted is still taken
  // off the socket. length goes in as the capacity and comes back as the size received.
  if (!UDPSocket->ReadBuffer(buffer.data(), length)) return;
  // The socket already drops what this program sent itself; a station or a
  // simulator on the same host is heard.
  if (core::Settings.ParPrenos.TypPortu != 1) return;
  MoveToDataBuffer(sender, reinterpret_cast<const quint8 *>(buffer.constData()), fromIp, quint32(length));
}

void TfKomun::ClientSocketRead() {
  TTavrimTcpSocket *socket = TavrimTcpSocket;
  if (!socket) return;
  for (;;) {
    const QByteArray chunk = socket->ReceiveBuf(TcpReadSize);
    if (chunk.isEmpty()) break;
    // Goes on reading instead of leaving the loop, so bytes that arrive while another transport is
    // selected are drained and dropped.
    if (core::Settings.ParPrenos.TypPortu != 2) continue;
    comReceiveData(socket, reinterpret_cast<const quint8 *>(chunk.constData()), quint32(chunk.size()));
  }
}

bool TfKomun::ClearDataKestun() {
  DataKestun.Clear();
  return true;
}

// --- radio packet engine

void TfKomun::Qel98ReceivePacket(TQel98 *sender, std::unique_ptr<TPacket> packet) {
  if (!packet) return;
  TByteBuffer encoded(2102);
  // Copied out now because the packet is released before the block is queued.
  const quint32 sourceIp = packet->SrcIp;
  const int result = (sender ? sender : Qel98)->EncodePacket(packet.get(), &encoded);
  packet.reset();
  if (result != rrOK) return;
  QByteArray frame(reinterpret_cast<const char *>(encoded.DataPtr()), qsizetype(encoded.Length()));
  if (frame.size() < 6) return;

  const QString key = EncryptionOn() ? core::Settings.AesKey : QString();
  // Pole2048 frames are filled from index 1, so the two-byte answer occupies ack[1] and ack[2] and
  // element 0 is not sent.
  auto answer = [](quint8 status) {
    core::Pole2048 ack{};
    ack[1] = AckByte;
    ack[2] = status;
    quint16 length = 2;
    SendFrame(ack, length, false, 0);
  };
  if (!AcceptLinkFrame(frame, key, QStringLiteral("TfKomun.Qel98ReceivePacket"), answer)) return;
  if (frame.size() > 2048) return;
  DataBuffer.AddBlock(frame.constData(), int(frame.size()), sourceIp, dbtQel98);
}

void TfKomun::Qel98SendData(TQel98 *, const quint8 *dataPtr, quint32 dataSize) {
  if (dataSize > quint32(MaxFrameLength) || State().LoaderOwnsPort) return;
  if (dataSize != 2) return;  // only acknowledgements go out this way
  core::Pole2048 frame{};
  frame[1] = dataPtr[0];
  frame[2] = dataPtr[1];
  quint16 length = 2;
  // The acknowledgement goes to the sender of the block at the front of DataBuffer, or to address
  // 0 when the queue is empty.
  SendFrame(frame, length, false, DataBuffer.GetRdBlockIp());
  if (dataPtr[1] == ackCrcError)
    WriteLog(QStringLiteral("Invalid CRC") + LogContext() + QStringLiteral(" (Qel98SendData)"));
  else if (dataPtr[1] == ackSplit)
    WriteLog(QStringLiteral("Split message") + LogContext() + QStringLiteral(" (Qel98SendData)"));
}

// --- sends

int TfKomun::WriteToTransport(const quint8 *data, int length) {
  // Returns 0 to length, never a negative count, since callers use the result as the size to
  // record. UDP counts as all or nothing; TCP and serial may write a part.
  if (length <= 0) return 0;
  int written = 0;
  QString transport;
  switch (core::Settings.ParPrenos.TypPortu) {
    case 1:
      transport = QStringLiteral("UDP socket");
      if (UDPSocket->SendBuffer(data, length)) written = length;
      break;
    case 2:
      // Between two connections the client writes nothing.
      transport = QStringLiteral("TCP client");
      if (TavrimTcpSocket)
        written = int(qMax<qint64>(
            TavrimTcpSocket->SendBuf(QByteArray(reinterpret_cast<const char *>(data), length)), 0));
      break;
    // Every value other than 1 and 2 means the serial port.
    default:
      transport = QStringLiteral("Serial port");
      written = qMax(com->SendData(data, quint32(length)), 0);
      break;
  }
  if (written != length)
    WriteLog(QStringLiteral("%1 wrote %2 of %3 bytes").arg(transport).arg(written).arg(length));
  return written;
}

void TfKomun::NoteSent(const quint8 *data, int length) {
  if (length <= 0) return;
  const QByteArray bytes(reinterpret_cast<const char *>(data), length);
  CurrentTerminalView().SentBytes(bytes);
  DataComKomun.append(bytes);
  FlagCom.append(QByteArray(length, char(0x80)));
}

void TfKomun::VysliJenBuffer(const core::Pole2048 &p, quint16 delka) {
  const int n = qMin<int>(delka, MaxFrameLength);
  // Sending starts at p[1]. If 10 of 12 bytes are written, the terminal and the capture get 10
  // bytes and 10 flags of 0x80.
  NoteSent(p.data() + 1, WriteToTransport(p.data() + 1, n));
}

// Unlike the other overload, this one sends from index 0.
void TfKomun::VysliJenBuffer(const QByteArray &bytes) {
  const int n = qMin<int>(int(bytes.size()), MaxFrameLength);
  const auto *data = reinterpret_cast<const quint8 *>(bytes.constData());
  NoteSent(data, WriteToTransport(data, n));
}

void TfKomun::Button1Click() {
  DataComKomun.clear();
  FlagCom.clear();
}

void TfKomun::Memo1KeyPress(char key) {
  core::Pole2048 frame{};
  frame[1] = quint8(key);
  quint16 length = 1;
  SendFrame(frame, length, true, 0);
}

// --- timers

void TfKomun::Timer1Timer() {
  TLinkState &st = State();
  if (st.Timer1Busy) {
    WriteLog(QStringLiteral("uKomun.TTimer1Timer ERROR"));
    return;
  }
  st.Timer1Busy = true;
  // Stopped while the duty runs, so an event loop inside it cannot fire the timer again; the next
  // interval counts from the end of the duty. Timer1Busy catches a direct call made meanwhile.
  Timer1->stop();
  {
    std::unique_lock<QRecursiveMutex> loaderLock;
    if (st.LoaderOwnsPort) loaderLock = std::unique_lock<QRecursiveMutex>(LoaderLock());
    if (Timer1Duty) Timer1Duty();
  }
  st.Timer1Busy = false;
  // Restarted only while this object is still the current window.
  if (fKomun == this) Timer1->start();
}

void TfKomun::Timer2Timer() {
  if (Timer2Duty) Timer2Duty();
}

// --- free routines

quint32 ReadUInt32BE(const quint8 *p) {
  // The bytes 12 34 56 78 (hex) give 0x12345678; four bytes must be readable at p.
  return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint8 ReadReceivedByte() { return fKomun ? fKomun->DataBuffer.GetChar() : 0; }

quint8 ReadReceivedByteEx(TDataBlockType &blockType) {
  if (!fKomun) {
    blockType = dbtUnspecfied;
    return 0;
  }
  const quint8 b = fKomun->DataBuffer.GetChar();
  // Asked after GetChar, because a drained block stays at the front until then. If a dbtGeneral
  // block has been read out and a dbtQel98 block follows, asking first would give the byte the
  // wrong type.
  blockType = fKomun->DataBuffer.GetRdBlockType();
  return b;
}

bool HasReceivedData() { return fKomun && fKomun->DataBuffer.NrChar() > 0; }

}  // namespace qlink
