/*
 * Finds the stations on the link and keeps their table current, by means of two state machines
 * that advance one step per call. RunConnectionStateMachine goes from idle (1) through a short
 * delay (10, or 11 on request) to waiting for a reply (2 for a single station, 20 for a UDP
 * search, 53 for a TCP restart) and on to connected (3). StepAddressQuery then sends the network
 * address to a station whose own differs. Both share State(), the flags below and the reply list
 * DataKestun, and reach the rest of the program through ConnectionHooks, where an unset hook is
 * skipped.
 */
#include "link/connection.h"

#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "link/connectedstations.h"
#include "link/linkframe.h"
#include "link/receiveparser.h"
#include "link/serviceportlist.h"

namespace qlink {

// Set once a carrier loss has been dealt with in state 1, so that the idle state does not ask for
// a refresh on every pass. A failed wait in state 2 or 20 clears it again.
bool CarrierLossHandled = false;
// Set by a service message; it ends the wait in state 2 even when no identification reply has
// come.
bool ServiceAnnounced = false;
bool RefreshRequest = false;
bool StationInfoChanged = false;
// 0 is idle, 4 means a request is due, 3 means its answer is awaited.
quint8 AddressQueryState = 0;
quint16 LastActiveNa = 0;
TConnectionHooks ConnectionHooks;

namespace {

TConnectionHooks &H() { return ConnectionHooks; }

quint16 Transport() { return core::Settings.ParPrenos.TypPortu; }
bool OnUdp() { return Transport() == 1; }
bool OnTcp() { return Transport() == 2; }
bool OnSerial() { return Transport() == 0; }

void Log(const QString &line) {
  if (H().WriteLog) H().WriteLog(line);
}

QString Status() { return H().StatusText ? H().StatusText() : QString(); }
void SetStatus(const QString &t) {
  if (H().SetStatusText) H().SetStatusText(t);
}

bool KestunHasData() { return H().DataKestun && H().DataKestun->HasData(); }
void ClearKestun() {
  if (H().DataKestun) H().DataKestun->Clear();
}

// Gives a usable entry even when no station is active: an index outside 1 to MaxConnectedStations
// yields a blank one, emptied on each such call, so whatever is written to it is lost.
TConnectedStation &Active() {
  static TConnectedStation none;
  if (State().ActiveStationIndex >= 1 && State().ActiveStationIndex <= quint32(MaxConnectedStations))
    return State().ConnectedStations[State().ActiveStationIndex];
  none = {};
  return none;
}

// Entries count from 1. Their other fields keep their values; just the Valid mark goes.
void InvalidateAll() {
  for (int i = 1; i <= MaxConnectedStations; ++i) State().ConnectedStations[size_t(i)].Valid = false;
}

// A missing hook counts as not connected.
bool TcpConnected() {
  return H().TcpClientExists && H().TcpClientExists() && H().TcpClientState &&
         H().TcpClientState() == TssConnected;
}

void Send(const QByteArray &frame, quint32 ip) {
  if (H().SendFrame) H().SendFrame(frame, ip);
}

// The CRC is computed before anything is appended and goes high byte first.
QByteArray WithCrc(QByteArray frame) {
  const quint16 crc = FrameCrc16(ByteSpan(frame));
  frame.append(char(crc >> 8));
  frame.append(char(crc & 0xFF));
  return frame;
}

// The two values differ in bit 0x10, which is left out over UDP.
quint8 RequestControl() { return OnUdp() ? 0x09 : 0x19; }

QString Hex2(quint8 v) { return core::ByteToHex(v); }
QString Hex4(quint16 v) { return Hex2(quint8(v >> 8)) + Hex2(quint8(v)); }

// The dots show that the wait goes on; past a few they start again, so the
// text never runs into the status bar's next field.
constexpr int MaxWaitingDots = 8;
void DotWhileWaiting() {
  if (State().LinkStateTimer % 300 != 0) return;
  QString s = Status();
  qsizetype dots = 0;
  while (dots < s.size() && s[s.size() - 1 - dots] == u'.') ++dots;
  // Eight dots are cut off before one is added, so the text goes from eight dots back to one.
  if (dots >= MaxWaitingDots) s.chop(dots);
  SetStatus(s + QStringLiteral("."));
}

}  // namespace

// Returns to the idle state with an empty table. The entries are marked invalid as well as
// uncounted, because Active() goes by the index and not by ConnectedCount.
void ResetConnectionState() {
  State().ConnectionState = 1;
  State().ConnectAttempts = 0;
  State().LinkPresent = false;
  State().CarrierLost = false;
  CarrierLossHandled = false;
  ServiceAnnounced = false;
  RefreshRequest = false;
  StationInfoChanged = false;
  AddressQueryState = 0;
  LastActiveNa = 0;
  InvalidateAll();
  State().ConnectedCount = 0;
}

// --- frames

QByteArray IdentificationFrame(quint8 code) {
  // The message number sits in the top three bits of the fourth byte, so number 3 gives 0x60. The
  // fifth byte is the data length, here 2 for class 1 and the code; the two zero bytes between are
  // the address.
  QByteArray f;
  for (quint8 b : {FrameSync1, FrameSync2, RequestControl(), quint8(State().MessageNumber << 5), quint8(2),
                   quint8(0), quint8(0), quint8(1), code})
    f.append(char(b));
  return WithCrc(f);
}

// The same layout with 6 data bytes: class 1, code 13, the network address high byte first and two
// bytes of 0xFF. For the address 0x1234 the data is 01 0D 12 34 FF FF.
QByteArray AliasFrame(quint16 activeNa) {
  QByteArray f;
  for (quint8 b : {FrameSync1, FrameSync2, RequestControl(), quint8(State().MessageNumber << 5), quint8(6),
                   quint8(0), quint8(0), quint8(1), quint8(13), quint8(activeNa >> 8), quint8(activeNa),
                   quint8(0xFF), quint8(0xFF)})
    f.append(char(b));
  return WithCrc(f);
}

// Uses the sender's address and message bits of the message received last, so it must be built
// before another message replaces them. The address appears twice, and the 3 data bytes are class
// 1, code 12 and the status.
QByteArray ServiceAnswerFrame(quint8 status) {
  const auto &a = RxExtAddress;
  QByteArray f;
  for (quint8 b :
       {FrameSync1, FrameSync2, quint8(0x49), RxMsgBits, quint8(3), quint8(a.SrcNet >> 8), quint8(a.SrcNet),
        a.SrcLog, quint8(a.SrcNet >> 8), quint8(a.SrcNet), a.SrcLog, quint8(1), quint8(12), status})
    f.append(char(b));
  return WithCrc(f);
}

// --- requests

void SendIdentificationRequest(bool showText) {
  if (showText) SetStatus(QStringLiteral("Connecting modem"));
  // The class and code of the frame are noted before it goes out, with the match flag cleared, so
  // the note is in place whenever the reply comes.
  State().RequestClass = 1;
  State().RequestCode = 25;
  State().RequestAddressing = 0;
  State().RequestTarget = 0;
  State().MatchFlags[0] = 0;
  Send(IdentificationFrame(25), 0);
}

// Unlike the other requests, this one leaves the noted request class and code alone.
void SendGsmAutobaudRequest() {
  Send(IdentificationFrame(43), 0);
  core::ShowInfo(QStringLiteral("Autobaud detection of GSM module sent."));
}

void SendAliasRequest() {
  State().RequestClass = 1;
  State().RequestCode = 13;
  State().RequestAddressing = 0;
  State().RequestTarget = 0;
  State().MatchFlags[0] = 0;
  // Goes to the IP address the active station answered from, while identification requests are
  // sent with 0.
  Send(AliasFrame(core::CurrentNetworkView().ActiveNa()), Active().IP);
}

void AnswerServiceMessage(quint8 status) { Send(ServiceAnswerFrame(status), 0); }

// --- the table

void StoreIdentification(int n) {
  // Leaves the entry untouched without a reply or with n out of range. The reply itself stays in
  // the list; clearing it is left to the state machine.
  if (n < 1 || n > MaxConnectedStations || !H().DataKestun || !H().DataKestun->HasData()) return;
  const QByteArray b = H().DataKestun->FirstBlock();
  // Bytes beyond the end read as 0, so a short reply gives zero fields instead of a read outside
  // the array.
  auto at = [&b](int i) { return i < b.size() ? quint8(b[i]) : quint8(0); };
  TConnectedStation &e = State().ConnectedStations[size_t(n)];
  int i = 2;  // class and code skipped
  e.Port = at(i++);
  e.ModuleId = at(i++);
  // Three bytes, high byte first: 40 00 01 (hex) is the serial number 4194305.
  e.SN = qint32((quint32(at(i)) << 16) | (quint32(at(i + 1)) << 8) | at(i + 2));
  i += 3;
  e.FwVersion = quint16((at(i) << 8) | at(i + 1));
  i += 2;
  e.FwBuild = at(i++);
  e.FwFlags = at(i++);
  e.NA = quint16((at(i) << 8) | at(i + 1));
  i += 2;
  // The width of the interface address depends on the network address: from 1 to 0x7FFF it takes
  // two bytes, otherwise one. With NA 0 the bytes 05 00 mean IA 5, with NA 1 the same bytes mean
  // 1280.
  if (e.NA >= 1 && e.NA <= 0x7FFF)
    e.IA = quint16((at(i) << 8) | at(i + 1));
  else
    e.IA = at(i);
  e.Valid = true;
  e.IP = H().DataKestun->FirstIp();
}

// Reads the fields at fixed places of the frame in FrameBytes, so it must run while that frame is
// still the service message. The interface address is a single byte here, unlike in
// StoreIdentification.
void UpdateFromServiceMessage() {
  TConnectedStation &e = Active();
  const auto &f = FrameBytes;
  e.NA = quint16((f[9] << 8) | f[10]);
  e.IA = f[11];
  e.Port = f[14];
  e.ModuleId = f[15];
  e.SN = qint32((quint32(f[16]) << 16) | (quint32(f[17]) << 8) | f[18]);
  e.FwVersion = quint16((f[19] << 8) | f[20]);
  e.FwBuild = f[21];
  e.FwFlags = f[22];
  e.Valid = true;
  StationInfoChanged = true;
}

// The entry is updated first, since the log line is made from it.
void HandleServiceMessage() {
  UpdateFromServiceMessage();
  AnswerServiceMessage(1);
  ServiceAnnounced = true;
  RefreshRequest = true;
  Log(QStringLiteral("Service message received,") + GetIdentText(int(State().ActiveStationIndex)));
}

// --- texts

QString GetIdentText(int n) {
  // A number outside the table gives the text of a blank entry. Ports are stored from 0 and shown
  // from 1.
  TConnectedStation e;
  if (n >= 1 && n <= MaxConnectedStations) e = State().ConnectedStations[size_t(n)];
  return QStringLiteral("IA") + QStringLiteral("=") + QString::number(e.IA) + QStringLiteral(",") +
         QStringLiteral("SN") + QStringLiteral("=") + QString::number(e.SN) + QStringLiteral(",") +
         QStringLiteral("Net=") + Hex4(e.NA) + QStringLiteral(",") + QStringLiteral("COM=") +
         QString::number(e.Port + 1) + QStringLiteral(",") + QStringLiteral("FW=") + Hex4(e.FwVersion) +
         Hex2(e.FwBuild) + Hex2(e.FwFlags) + QStringLiteral(",") + QStringLiteral("TYP=") +
         QString::number(e.ModuleId);
}

int GetModuleName(quint8 moduleId, QString &name) {
  name = QStringLiteral("???");
  QString found;
  quint8 kind = 1;
  if (H().FindModule && H().FindModule(moduleId, found, kind)) name = found;
  return H().ModuleCount ? H().ModuleCount() : 0;
}

// An unknown module, or a missing hook, counts as kind 1.
quint8 GetModuleKind(quint8 moduleId) {
  QString name;
  quint8 kind = 1;
  if (H().FindModule && H().FindModule(moduleId, name, kind)) return kind;
  return 1;
}

bool IsQgxModuleType(const QString &name) { return name.left(3).toUpper() == QLatin1String("QGX"); }

QString ConnectionStatusText(const TConnectedStation &e) {
  QString module;
  GetModuleName(e.ModuleId, module);
  QString port;
  if (OnUdp())
    port = QStringLiteral("UDP");
  else if (OnTcp())
    port = QStringLiteral("TCP");
  else
    port = QStringLiteral("COM") + QString::number(e.Port + 1);
  // Bit 0x80 of the firmware flags is shown as "(u)" and kept out of the digits: flags 0x83 give
  // "(u)" and end the number with 03. Just the low byte of the version is printed.
  return module + QStringLiteral("-") + QString::number(e.SN) + QStringLiteral(" ") + port +
         QStringLiteral(" NA:") + Hex4(e.NA) + QStringLiteral(" ") + QStringLiteral("IA") +
         QStringLiteral(":") + QString::number(e.IA) + QStringLiteral(" ") + QStringLiteral("FW") +
         ((e.FwFlags & 0x80) ? QStringLiteral("(u)") : QString()) + QStringLiteral(":") +
         Hex2(quint8(e.FwVersion)) + Hex2(e.FwBuild) + Hex2(e.FwFlags & 0x7F);
}

void ShowSerialAddressingWarning() {
  core::ShowWarning(
      QStringLiteral("Communication over the serial numbers outside their own devices is not supported.") +
      QStringLiteral(" ") +
      QStringLiteral(" For communication to other devices set up please \"Interface addressing(IA)\"."));
}

QString UdpPortError;

void ShowConnectionStatus(bool warn) {
  // While the service port window is open nothing here runs, neither the status text nor the
  // station selection.
  if (ServicePortWindowOpen()) return;
  const TConnectedStation &e = Active();
  QString text;
  bool warnFlag = false;
  if (e.Valid) {
    if (H().SetTimeGaugeText) H().SetTimeGaugeText(QStringLiteral(" "));
    text = ConnectionStatusText(e);
    QString module;
    GetModuleName(e.ModuleId, module);
    warnFlag = H().AddressingIsIa && !H().AddressingIsIa() && IsQgxModuleType(module);
    // The found station is selected in the window unless the settings leave an existing selection
    // alone or a function is running.
    const bool keepSelection = core::Settings.ParObec.PrvekDlePripoj == 0 && H().StationComboHasSelection &&
                               H().StationComboHasSelection();
    const bool functionRuns = H().FunctionActive && H().FunctionActive();
    if (!keepSelection && !functionRuns && H().SelectStationBySn) H().SelectStationBySn(e.SN);
    auto &obec = core::Settings.ParObec;
    // With automatic detection on, the network type follows the module: kind 2 turns type 0 into
    // 1, kind 1 turns any other type into 0. The hook is called on a real change alone, so
    // repeated calls cause no further work.
    if (obec.kAutodetSit != 0) {
      const quint8 kind = GetModuleKind(e.ModuleId);
      bool changed = false;
      if (kind == 2 && obec.kTypSite == 0) {
        obec.kTypSite = 1;
        changed = true;
      } else if (kind == 1 && obec.kTypSite != 0) {
        obec.kTypSite = 0;
        changed = true;
      }
      if (changed && H().NetworkTypeChanged) H().NetworkTypeChanged();
    }
  } else {
    // UDP and TCP count as open ports, so the port error with its number appears on a serial line
    // alone.
    const bool portOpen = (H().SerialPortOpen && H().SerialPortOpen()) || OnUdp() || OnTcp();
    if (OnUdp() && !UdpPortError.isEmpty()) {
      text = UdpPortError;
    } else if (portOpen) {
      text = QStringLiteral("Connecting modem");
      if (core::Settings.ParObec.kDetekovatCBR != 0) RslpSessionState = 1;
    } else {
      text = QStringLiteral("Port error ") + QString::number(core::Settings.ParPrenos.BOX1 + 1);
    }
  }
  SetStatus(text);
  if (H().RefreshStationIcons) H().RefreshStationIcons();
  // The warning comes last, when the status text and icons are already up to date behind it.
  if (warnFlag && warn) ShowSerialAddressingWarning();
}

bool AutoConnectEnabled() {
  const auto &obec = core::Settings.ParObec;
  // The terminal has its own setting, which replaces the general one while the terminal is
  // visible.
  const bool terminal = H().TerminalVisible && H().TerminalVisible();
  return (terminal ? obec.SpojPripojTerm : obec.SpojPripojObecne) != 0;
}

void ShowConnectingCount() {
  // The count is padded to three places so that the text keeps its length: 7 is shown as "(  7) ".
  SetStatus(QStringLiteral("Connecting modem") + QStringLiteral(" (") +
            QString::number(State().ConnectedCount).rightJustified(3, QLatin1Char(' ')) +
            QStringLiteral(") "));
}

// Starts a new search on request. The typed temporary station goes first, and ReselectPending has
// it chosen again once a station is connected; then the stations added by the link go.
void RestartIdentification() {
  AddressQueryState = 0;
  if (TStationMapHost *host = CurrentStationMapHost(); host && host->TempStationConnected()) {
    host->ZruseniDocasnePripojeneStanice(true);
    ReselectPending = true;
  }
  RemoveTemporaryStations();
  // The delay in states 10 and 11 ends above 3, so a timer of 10 skips it. State 11 differs from
  // 10 in that it searches even when automatic connection is off.
  State().LinkStateTimer = 10;
  State().ConnectionState = 11;
}

// --- the machine

void RunConnectionStateMachine() {
  switch (State().ConnectionState) {
    case 1:
      // Starts a search when the parser is between frames and the line is usable; carrier
      // detection matters just on a serial line and when the setting asks for it.
      if (ParserState == 0 && (State().LinkPresent || core::Settings.kScanCD == 0 || OnUdp() || OnTcp())) {
        ClearKestun();
        State().ConnectionState = 10;
        State().LinkStateTimer = 0;
        State().CarrierLost = false;
      } else if (State().CarrierLost && !CarrierLossHandled) {
        CarrierLossHandled = true;
        RefreshRequest = true;
        Active().Valid = false;
      }
      break;

    case 10:
    case 11: {
      if (H().ClearTypedAddress) H().ClearTypedAddress();
      // Cleared on each pass of the delay, so that late replies to an earlier request are not
      // taken for answers to the next one.
      ClearKestun();
      if (State().LinkStateTimer <= 3) break;
      const bool requested = State().ConnectionState == 11;
      // Idle is the default outcome: a branch below that sends nothing stays in state 1, from
      // where the next search starts.
      State().ConnectionState = 1;
      if (ParserState != 0) break;
      State().ConnectedCount = 0;
      // A single station is stored in entry 1, and a UDP search fills the table from there.
      State().ActiveStationIndex = 1;
      if (H().RefreshStationIcons) H().RefreshStationIcons();
      ++State().ConnectAttempts;
      if (!requested && !AutoConnectEnabled()) break;
      if (OnSerial() && H().SerialPortOpen && !H().SerialPortOpen()) {
        // A closed port (a device that went away) is shown, not asked.
        ShowConnectionStatus(false);
      } else if (OnSerial()) {
        SendIdentificationRequest(true);
        State().CarrierLost = false;
        State().ConnectionState = 2;
      } else if (OnUdp() && !UdpPortError.isEmpty()) {
        SetStatus(UdpPortError);  // nothing can be sent or received
      } else if (OnUdp()) {
        // Old entries must be invalid before the request goes out, as replies are then added one
        // by one from entry 1.
        InvalidateAll();
        ClearServicePortStations();  // the entries the rows showed are gone
        ShowConnectingCount();
        SendIdentificationRequest(false);
        State().ConnectionState = 20;
      } else if (State().ConnectAttempts > 3) {
        if (core::Settings.ParObec.kRestartTCP != 0) {
          if (H().RestartTcpClient) H().RestartTcpClient();
          State().ConnectionState = 53;
        } else {
          SendIdentificationRequest(true);
          State().CarrierLost = false;
          State().ConnectionState = 2;
        }
        State().ConnectAttempts = 0;
      }
      break;
    }

    case 2:
      DotWhileWaiting();
      // A service message alone is enough to go on, as it has already filled the active entry; a
      // reply is stored in entry 1 first.
      if (KestunHasData() || ServiceAnnounced) {
        if (KestunHasData()) {
          State().ConnectedCount = 1;
          StoreIdentification(1);
          StationInfoChanged = true;
          RefreshRequest = true;
          State().ConnectEvent[0] = 1;
          ServiceAnnounced = false;
          Log(QStringLiteral("Identification acknowledge received ") + GetIdentText(1));
        }
        State().ConnectAttempts = 0;
        State().ConnectionState = 3;
      } else if (core::TextToInt(core::Settings.ParObec.TimeOutInst.str()) < State().LinkStateTimer ||
                 (State().CarrierLost && OnSerial())) {
        CarrierLossHandled = false;
        RefreshRequest = true;
        InvalidateAll();
        State().ConnectionState = 1;
      }
      break;

    case 3: {
      // The connection is not judged while a reply is awaited or monitoring runs.
      if (State().WaitingForReply[0] || State().MonitoringActive) break;
      bool stay = !State().CarrierLost && Active().Valid;
      if (OnTcp()) stay = stay && TcpConnected();
      if (stay) break;
      State().ConnectionState = 1;
      // Made invalid before the status is shown, so that the text is that of a search and not of
      // the lost station.
      Active().Valid = false;
      State().ConnectedCount = 0;
      ShowConnectionStatus(true);
      break;
    }

    case 20: {
      const bool listOpen = ServicePortWindowOpen();
      if (!listOpen) DotWhileWaiting();
      if (KestunHasData()) {
        const QByteArray b = H().DataKestun->FirstBlock();
        auto at = [&b](int i) { return i < b.size() ? quint8(b[i]) : quint8(0); };
        // Bytes 5..7 of the reply (counted from 1): the serial number.
        const qint32 sn = qint32((quint32(at(4)) << 16) | (quint32(at(5)) << 8) | at(6));
        // The range is 4194304 to 6291455 in decimal. With the service port window open, serial
        // numbers outside it are counted as invalid and not listed; with the window closed any
        // number is accepted.
        const bool serviceRange = sn >= 0x400000 && sn <= 0x5FFFFF;
        if (listOpen && !serviceRange) CountInvalidSerial();
        bool known = false;
        // A station may answer more than once, so a serial number already in the table is not
        // added again.
        for (int i = 1; i <= State().ConnectedCount; ++i)
          if (State().ConnectedStations[size_t(i)].SN == sn) known = true;
        if (!known && (serviceRange || !listOpen) && State().ConnectedCount < MaxConnectedStations) {
          ++State().ConnectedCount;
          ShowConnectingCount();
          StoreIdentification(State().ConnectedCount);
          Log(QStringLiteral("Identification acknowledge received ") + GetIdentText(State().ConnectedCount));
          if (listOpen)
            AddServicePortStation(State().ConnectedCount, State().ConnectedStations[State().ConnectedCount]);
        }
        // Done for rejected and repeated replies too; otherwise the same block would be handled on
        // every pass.
        ClearKestun();
      } else if (!listOpen) {
        // The time-out applies with the window closed. With it open the search stays in this state
        // and keeps adding stations as they answer.
        if (core::TextToInt(core::Settings.ParObec.TimeOutUDP.str()) < State().LinkStateTimer) {
          // One station is enough for success; the refresh and the address check then follow from
          // the flags set here.
          if (State().ConnectedCount > 0) {
            StationInfoChanged = true;
            RefreshRequest = true;
            State().ConnectEvent[0] = 1;
            ServiceAnnounced = false;
            State().ConnectionState = 3;
          } else {
            CarrierLossHandled = false;
            InvalidateAll();
            State().ConnectionState = 1;
          }
        }
      } else if (TakeEnrolRequest() && H().StationEnrol) {
        H().StationEnrol();
      }
      break;
    }

    case 53:
      // The request waits until the restarted client is connected and its own waiting time has run
      // out.
      if (TcpConnected() && H().TcpClientWait && H().TcpClientWait() == 0) {
        SendIdentificationRequest(true);
        // The answer is waited for from now: the reconnection may have
        // taken longer than the whole time-out.
        State().LinkStateTimer = 0;
        State().ConnectionState = 2;
      }
      break;

    default:
      break;
  }
}

void StepAddressQuery() {
  const quint16 activeNa = core::CurrentNetworkView().ActiveNa();
  TConnectedStation &e = Active();
  // A changed network address of the open network is treated like new station information,
  // provided a station is connected.
  if (e.Valid && activeNa != LastActiveNa && State().ConnectionState == 3) StationInfoChanged = true;
  switch (AddressQueryState) {
    case 0:
      // A request is due when the network has an address and the station has another one, or when
      // its serial number reads 0xFFFFFF.
      if (StationInfoChanged && activeNa != 0 && (e.NA != activeNa || e.SN == 0xFFFFFF))
        AddressQueryState = 4;
      // Used up whether or not a request follows, so each change is looked at once.
      StationInfoChanged = false;
      LastActiveNa = activeNa;
      break;
    case 4:
      SendAliasRequest();
      AddressQueryState = 3;
      State().AddressQueryTimer = 0;
      // The flag and bytes of an earlier answer are dropped, so that state 3 does not take them
      // for the new one.
      State().LocalReplyFlags[1] = false;
      State().AliasReply.clear();
      break;
    case 3:
      if (State().LocalReplyFlags[1]) {
        AddressQueryState = 0;
        // The answer's own bytes (counted from 1): other messages may have
        // come since, and the station's address must not be taken from them.
        const QByteArray &a = State().AliasReply;
        auto m = [&a](int i) { return i >= 1 && i <= a.size() ? quint8(a[i - 1]) : quint8(0); };
        const quint16 na = quint16((m(3) << 8) | m(4));
        // The port follows the address, so its place depends on the width: with a two-byte
        // interface address it is byte 8, otherwise byte 7. The length check below uses the same
        // two numbers.
        const bool wide = na >= 1 && na <= 0x7FFF;
        // Too short to hold the port byte: the entry keeps its addresses.
        if (a.size() < (wide ? 8 : 7)) break;
        e.NA = na;
        quint8 port;
        if (wide) {
          e.IA = quint16((m(5) << 8) | m(6));
          port = m(8);
        } else {
          e.IA = m(5);
          port = m(7);
        }
        // Values of 3 and above leave the known port as it was.
        if (port < 3) e.Port = port;
        ShowConnectionStatus(false);
      } else if (State().AddressQueryTimer > 1000) {
        // Back to idle before the warning is shown, so a step taken while it is open does not
        // report the same time-out again.
        AddressQueryState = 0;
        core::ShowWarning(QStringLiteral("No acknowledge to ALIAS request."));
      }
      break;
    default:
      break;
  }
}

}  // namespace qlink
