/*
 * Advances the connection side of the communication window in small steps driven by elapsed time.
 * The carrier watch turns modem lines into LinkPresent and, on a loss, invalidates the active
 * station. The TCP step takes a client from disconnected or error through a wait to a new open,
 * while the socket events set the state that the next step acts on. Window and port actions go
 * through hooks, each tested before the call because it may be unset.
 */
#include "link/linktick.h"

#include "core/conversions.h"
#include "core/fcfg.h"
#include "link/connectedstations.h"
#include "link/connection.h"
#include "link/linkstate.h"
#include "link/portsettings.h"
#include "link/tavrimtcpsocket.h"
#include "link/tudpsock.h"

namespace qlink {

bool CarrierWatch = true;
quint8 CarrierWatchState = 0;
TLinkTickHooks LinkTickHooks;

namespace {

TLinkTickHooks &H() { return LinkTickHooks; }
bool OnSerial() { return core::Settings.ParPrenos.TypPortu == 0; }
bool OnTcp() { return core::Settings.ParPrenos.TypPortu == 2; }

QString Status() { return ConnectionHooks.StatusText ? ConnectionHooks.StatusText() : QString(); }
void SetStatus(const QString &t) {
  if (ConnectionHooks.SetStatusText) ConnectionHooks.SetStatusText(t);
}
QString TcpText(const QString &what) {
  return QStringLiteral("TCP connection") + QStringLiteral(": ") + what;
}

// Gives a writable entry. With an index outside 1..254 callers write into a spare that is cleared
// on each call, so the write touches no real station and does not linger.
TConnectedStation &Active() {
  static TConnectedStation none;
  if (State().ActiveStationIndex >= 1 && State().ActiveStationIndex <= quint32(MaxConnectedStations))
    return State().ConnectedStations[State().ActiveStationIndex];
  none = {};
  return none;
}

bool lostReported = false;

}  // namespace

bool TakeHundredMsStep(quint32 elapsedMs, quint32 &pocMilisekund, bool aliasEnabled) {
  // The product is taken in 64 bits, as it would overflow 32 bits at large step counts. With
  // pocMilisekund 3, 299 ms gives no step and 300 ms gives one; after a stall, successive calls
  // catch up one step at a time.
  if (elapsedMs < quint64(pocMilisekund) * 100) return false;
  ++pocMilisekund;
  StepCounters100ms();
  if (aliasEnabled) StepAddressQuery();
  return true;
}

void CarrierWatchStep() {
  const bool open = H().SerialOpen && H().SerialOpen();
  const int lines = open && H().ModemStatus ? H().ModemStatus() : 0;
  State().LinkPresent = !OnSerial() || (lines & 0x80);

  // A device that went away: the component closed it; say so once.
  const bool lost = OnSerial() && !open && H().SerialLost && H().SerialLost();
  // lostReported holds the report to one per loss and is cleared once the port no longer counts as
  // lost, so a later loss is reported again.
  if (lost && !lostReported) {
    lostReported = true;
    Active().Valid = false;
    State().CarrierLost = true;
    RefreshRequest = true;
    ShowConnectionStatus(true);
  } else if (!lost) {
    lostReported = false;
  }

  if (open && core::Settings.kScanCD == 1 && CarrierWatch) {
    switch (CarrierWatchState) {
      // A first look without carrier only invalidates the station; if the carrier is still absent
      // on the next call, state 1 handles it as a loss.
      case 0:
        if (!State().LinkPresent) {
          Active().Valid = false;
          ShowConnectionStatus(true);
        }
        CarrierWatchState = 1;
        break;
      case 1:
        if (!State().LinkPresent) {
          CarrierWatchState = 2;
          Active().Valid = false;
          State().CarrierLost = true;
          RefreshConnectedStations();
          if (H().TempStationConnected && H().TempStationConnected()) {
            if (H().RemoveMainTemporaryStation) H().RemoveMainTemporaryStation();
            ReselectPending = true;
          }
          RemoveTemporaryStations();
        }
        break;
      default:
        if (State().LinkPresent) CarrierWatchState = 1;
        break;
    }
  }
  if (open && H().ShowModemLines)
    H().ShowModemLines((lines & 0x10) ? 100 : 0, (lines & 0x20) ? 100 : 0, (lines & 0x80) ? 100 : 0);
}

void StepTcpClient(TTavrimTcpSocket &client, quint32 intervalMs) {
  // Clamped at 0, since the unsigned difference would wrap to a huge wait: 300 less 55 leaves 245,
  // 20 less 55 gives 0.
  client.Wait = client.Wait > intervalMs ? client.Wait - intervalMs : 0;
  if (!OnTcp() || client.Wait != 0) return;
  switch (client.State) {
    case TssConnecting: {
      const QString s = Status();
      if (s.size() >= 70)
        SetStatus(TcpText(QStringLiteral("Connecting")) + QStringLiteral(" "));
      else
        SetStatus(s + QStringLiteral("."));
      break;
    }
    case TssConnected:
      break;
    case TssDisconnected:
    case TssError:
      client.State = TssWaitBeforeConnecting;
      client.Close();
      client.Wait = 300;
      break;
    case TssWaitBeforeConnecting:
      // Address and port are read anew for each attempt, so changed settings apply at the next
      // one.
      client.Address = IpToStr(core::Settings.ParPrenos.TcpIp);
      client.Port = LinkPort(core::Settings.ParPrenos.TcpPort);
      if (!client.Open()) {
        if (H().ShowMessage) H().ShowMessage(QStringLiteral("Error by TcpSocket.Open."));
        break;
      }
      client.Wait = 300;
      break;
  }
}

void ClientSocketConnecting(TTavrimTcpSocket &client) {
  client.State = TssConnecting;
  if (!OnTcp()) return;
  SetStatus(TcpText(QStringLiteral("Connecting")) + QStringLiteral(" "));
  if (H().PaintPortButton) H().PaintPortButton(true);
}

void ClientSocketConnect(TTavrimTcpSocket &client) {
  client.State = TssConnected;
  if (OnTcp()) {
    SetStatus(TcpText(QStringLiteral("Connected")));
    if (H().PaintPortButton) H().PaintPortButton(true);
  }
  // A negative setting is raised to 0 before the unsigned cast would make it huge. A time-out of
  // 4000 passes 1000 and 500 to SetKeepAlive.
  const quint32 timeout = quint32(qMax(0, core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str())));
  if (!client.SetKeepAlive(timeout / 4, timeout / 8) && H().ShowMessage)
    H().ShowMessage(QStringLiteral("Error by setting of SIO_KEEPALIVE_VALS."));
}

void ClientSocketDisconnect(TTavrimTcpSocket &client) {
  RestartIdentification();
  client.State = TssDisconnected;
  if (!OnTcp()) return;
  SetStatus(TcpText(QStringLiteral("Disconnected")));
  if (H().PaintPortButton) H().PaintPortButton(false);
}

void ClientSocketError(TTavrimTcpSocket &client, TSocketErrorEvent event, int &errorCode) {
  const int kept = errorCode;
  errorCode = 0;
  client.State = TssError;
  if (OnTcp())
    SetStatus(TcpText(QStringLiteral("Error")) + QStringLiteral(" (") + ErrorEventName(event) +
              QStringLiteral(" ,") + QString::number(kept) + QStringLiteral(")"));
}

void BindTcpClientEvents(TTavrimTcpSocket &client) {
  client.OnConnecting = ClientSocketConnecting;
  client.OnConnect = ClientSocketConnect;
  client.OnDisconnect = ClientSocketDisconnect;
  client.OnError = ClientSocketError;
}

bool CaptureToFileEnabled(bool terminalVisible) {
  const auto &o = core::Settings.ParObec;
  return o.kUkladatSPObecne != 0 || (o.kUkladatSPTerm != 0 && terminalVisible);
}

void TCaptureFile::Write(const QString &fileName, const QByteArray &bytes) {
  if (!file_.isOpen()) {
    file_.setFileName(fileName);
    // Looked up before opening, since WriteOnly alone truncates while Append keeps what is there.
    // fileName counts only while the file is closed; a new name takes effect after Close().
    const bool hasData = file_.exists() && file_.size() > 0;
    if (!file_.open(hasData ? (QIODevice::WriteOnly | QIODevice::Append) : QIODevice::WriteOnly)) return;
  }
  file_.write(bytes);
  file_.flush();
}

}  // namespace qlink
