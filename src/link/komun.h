#pragma once
// The communication window's machinery: it owns every transport (serial
// port `com`, UDP socket `UDPSocket`, TCP client `TavrimTcpSocket`), the
// radio packet engine `Qel98`, the receive queues and the two timers, and
// lives from start-up to exit. `fKomun` is how the rest of the program
// reaches it. The never-shown window around it is ui/tfkomunform.h.

#include <QByteArray>
#include <QObject>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "core/arrayofbyte.h"
#include "link/databuffer.h"
#include "link/packet.h"
#include "link/qel98.h"
#include "link/tavrimtcpsocket.h"
#include "link/tcomport.h"
#include "link/tudpsock.h"

class QTimer;

namespace qlink {

// What the link hands to the terminal window (installed by it): copies of
// the bytes sent and received for its decoders, its ASCII view and its
// data-packet engine.
class TerminalView {
 public:
  virtual ~TerminalView() = default;
  virtual void SentBytes(const QByteArray &) {}         // the sent-traffic decoder
  virtual void ReceivedByte(quint8) {}                  // both received-traffic decoders
  virtual bool AtCommandMode() const { return false; }  // message type 3: the parser copies AT answers
  virtual void AsciiByte(quint8) {}                     // the ASCII view
  virtual TQel98 *DataPacketEngine() { return nullptr; }
  virtual bool Visible() const { return false; }
};
void SetTerminalView(TerminalView *view);  // nullptr: no terminal window
TerminalView &CurrentTerminalView();

// Receive queue capacity per chunk of each transport.
constexpr int UdpReadSize = 4192;
constexpr int TcpReadSize = 4001;

class TfKomun : public QObject {
  Q_OBJECT
 public:
  // FormCreate: queues, TCP client, timers, UDP when UDP is the transport,
  // the port settings, the connection state and the program log.
  explicit TfKomun(QObject *parent = nullptr);
  // FormDestroy: closes the ports, logs "Quit program".
  ~TfKomun() override;

  // --- components
  TCOMPort *com = nullptr;
  TUDPSock *UDPSocket = nullptr;
  TQel98 *Qel98 = nullptr;
  QTimer *Timer1 = nullptr;  // 55 ms housekeeping
  QTimer *Timer2 = nullptr;  // 10 ms receive parser
  // The TCP client; ApplyPortSettings replaces it on every TCP set-up.
  TTavrimTcpSocket *TavrimTcpSocket = nullptr;

  // --- fields
  bool PovolitZapisDoLOGView = false;  // log lines also go to the LOG window
  quint32 CasKomunStart = 0;           // tick count at creation
  quint32 PocMilisekund = 0;           // next 100 ms step
  TDataBuffer DataKestun;              // identification replies
  QByteArray DataComKomun;             // captured traffic not yet shown
  QByteArray FlagCom;                  // per captured byte: 0x00 received, 0x80 sent
  QByteArray CasCom;                   // capture time stamps (stays empty)
  TDataBuffer DataBuffer;              // the receive queue

  // Duties of the timers, set by the receive parser and the connection
  // machinery: Timer2 (10 ms) runs the parser over DataBuffer, Timer1
  // (55 ms) advances the counters and runs the TCP client and the capture.
  std::function<void()> Timer2Duty;
  std::function<void()> Timer1Duty;
  // The monitoring decoder (TfMon.ObsluhaMonitoring), run once per received
  // chunk while monitoring is on.
  std::function<void()> OnMonitoring;

  // --- receive events
  void comReceiveData(QObject *sender, const quint8 *dataPtr, quint32 dataSize);
  void MoveToDataBuffer(QObject *sender, const quint8 *dataPtr, quint32 ip, quint32 dataSize);
  void UDPSocketReceive(QObject *sender, quint32 numberBytes, quint32 fromIp, quint16 port);
  void ClientSocketRead();
  bool ClearDataKestun();
  void CopyToTerminalAscii(quint8 b);

  // --- radio packet engine
  void Qel98ReceivePacket(TQel98 *sender, std::unique_ptr<TPacket> packet);
  void Qel98SendData(TQel98 *sender, const quint8 *dataPtr, quint32 dataSize);

  // --- sends
  // P[1..Delka] as it is on the active transport: no format check, no
  // encryption.
  void VysliJenBuffer(const core::Pole2048 &p, quint16 delka);
  void VysliJenBuffer(const QByteArray &bytes);
  // Writes bytes on the active transport (UDP to the socket's remote
  // address); gives how many were written, a short write logged. Only
  // those are shown to the terminal and the capture (NoteSent).
  int WriteToTransport(const quint8 *data, int length);
  void NoteSent(const quint8 *data, int length);

  // Puts a fresh, disconnected TCP client in place of the old one.
  void ReplaceTcpClient();

  // The form's small handlers.
  void Button1Click();
  void Memo1KeyPress(char key);

  void Timer1Timer();
  void Timer2Timer();

 signals:
  // A new TCP client object took the place of the old one.
  void TcpClientReplaced(TTavrimTcpSocket *client);
};

// The communication window while it exists.
extern TfKomun *fKomun;

// Opens the communication window's UDP port; a failure names the port and
// the reason in a message and, with writeLog, in the program log.
bool OpenUdpPort(bool writeLog = true);

// The four bytes at P as a big-endian number.
quint32 ReadUInt32BE(const quint8 *p);

// Raw readers of the receive queue (0 / false without the window).
quint8 ReadReceivedByte();
quint8 ReadReceivedByteEx(TDataBlockType &blockType);
bool HasReceivedData();

}  // namespace qlink
