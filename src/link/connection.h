#pragma once
// The connection state machine: finds the stations the PC reaches directly
// (the modem on the serial cable or TCP connection, every modem answering a
// UDP broadcast) with the identification request 1/25, keeps them in
// ConnectedStations, notices a lost carrier or a dropped TCP connection,
// answers service messages 1/12, runs the address query 1/13 and shows the
// connection in the main window's status bar.
//
// It runs from the receive parser (once per tick and once per byte). What
// it needs of the windows above the link goes through ConnectionHooks.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "link/linkstate.h"

namespace qlink {

// The identification replies the parser queued (DataKestun).
class TIdentQueue {
 public:
  virtual ~TIdentQueue() = default;
  virtual bool HasData() const = 0;
  // Bytes and source address of the oldest reply (class and code first).
  virtual QByteArray FirstBlock() const = 0;
  virtual quint32 FirstIp() const = 0;
  virtual void Clear() = 0;  // ClearDataKestun
};

extern bool CarrierLossHandled;
extern bool ServiceAnnounced;
extern bool RefreshRequest;
extern bool StationInfoChanged;
extern quint8 AddressQueryState;
extern quint16 LastActiveNa;

// TCP client states as the machine sees them.
enum TTcpSocketState : quint8 {
  TssConnecting = 0,
  TssConnected = 1,
  TssDisconnected = 2,
  TssError = 3,
  TssWaitBeforeConnecting = 4
};

struct TConnectionHooks {
  TIdentQueue *DataKestun = nullptr;
  // A link frame to the station (targetIp 0 = the configured address).
  std::function<void(const QByteArray &frame, quint32 targetIp)> SendFrame;
  std::function<void(const QString &line)> WriteLog;
  // Status panel 3 of the main window.
  std::function<QString()> StatusText;
  std::function<void(const QString &text)> SetStatusText;
  std::function<bool()> SerialPortOpen;
  std::function<bool()> TerminalVisible;
  // The TCP client: present, its state and wait, and the restart (close it
  // and wait 500 ms before it connects again).
  std::function<bool()> TcpClientExists;
  std::function<TTcpSocketState()> TcpClientState;
  std::function<quint32()> TcpClientWait;
  std::function<void()> RestartTcpClient;
  // The module table: name and kind of a module id; false when unknown.
  std::function<bool(quint8 id, QString &name, quint8 &kind)> FindModule;
  std::function<int()> ModuleCount;
  // The module's radio name (RADNAME) for the UDP service port list.
  std::function<bool(quint8 id, QString &name)> ModuleRadioName;
  // Main window.
  std::function<void()> RefreshStationIcons;
  std::function<void()> ClearTypedAddress;
  std::function<bool()> AddressingIsIa;  // CDruhAdr on "IA addr."
  std::function<void(const QString &text)> SetTimeGaugeText;
  std::function<bool()> FunctionActive;
  // The map station with this serial number becomes the current one.
  std::function<void(qint32 sn)> SelectStationBySn;
  std::function<bool()> StationComboHasSelection;
  // kTypSite changed: menus and function list are rebuilt.
  std::function<void()> NetworkTypeChanged;
  // "Station enrol" of the main window.
  std::function<void()> StationEnrol;
};
extern TConnectionHooks ConnectionHooks;

// Why the UDP port could not be opened; empty while it is open. The status
// shows it instead of an endless "Connecting modem".
extern QString UdpPortError;

// Steps and requests.
void RunConnectionStateMachine();
void SendIdentificationRequest(bool showText);
void SendGsmAutobaudRequest();
void StoreIdentification(int n);
void UpdateFromServiceMessage();
void AnswerServiceMessage(quint8 status);
// What the parser does on a service message 1/12.
void HandleServiceMessage();
bool AutoConnectEnabled();
void ShowConnectingCount();
void RestartIdentification();
void ShowConnectionStatus(bool warn);
void StepAddressQuery();
void SendAliasRequest();
void ShowSerialAddressingWarning();

// Texts.
QString GetIdentText(int n);
QString ConnectionStatusText(const TConnectedStation &e);
// "???" unless the module table lists the id; returns the table's size.
int GetModuleName(quint8 moduleId, QString &name);
quint8 GetModuleKind(quint8 moduleId);
bool IsQgxModuleType(const QString &name);

// Frames, for the tests and the upload window.
QByteArray IdentificationFrame(quint8 code = 25);
QByteArray AliasFrame(quint16 activeNa);
QByteArray ServiceAnswerFrame(quint8 status);

// The machine back to its start: state 1, every entry invalid.
void ResetConnectionState();

}  // namespace qlink
