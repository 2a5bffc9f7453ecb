/*
 * Puts the stored port description into force on the communication window's ports and keeps the
 * text shown on the port button. ApplyPortSettings closes what is open, sets up the UDP socket,
 * TCP client and serial line, and opens the serial port only when neither UDP nor TCP is selected.
 * Its texts pass through showStatus, which remembers the last one, so RepaintPortButton can later
 * change the look without knowing the port. The format helpers turn stored list positions into
 * component values, and those values back into text.
 */
#include "link/portsettings.h"

#include <QScopedValueRollback>
#include <QTcpSocket>
#include <functional>

#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "link/komun.h"
#include "link/tudpsock.h"

namespace qlink {

namespace {
PortStatusView *g_statusView = nullptr;
QString g_statusText;
TPortButtonStyle g_statusStyle = TPortButtonStyle::Normal;

void showStatus(const QString &text, TPortButtonStyle style, int gauge) {
  g_statusText = text;
  g_statusStyle = style;
  if (g_statusView) g_statusView->ShowPortStatus(text, style, gauge);
}

// A repeating function (a cyclic ping) sends its next frame from inside the
// loop of a box shown here, and that frame applies the settings again: one
// box at a time, never one inside another until the stack runs out.
bool g_boxOpen = false;
void showPortBox(const std::function<void()> &show) {
  if (g_boxOpen) return;
  // The rollback clears the flag even when show throws; otherwise no later box would ever appear.
  const QScopedValueRollback<bool> open(g_boxOpen, true);
  show();
}

const char *baudText(TBaudRate b) {
  // Indexed by the enum value, so the order must follow TBaudRate; a value outside the table gives
  // an empty text.
  static const char *const texts[] = {"110",   "300",   "600",   "1200",  "2400",  "4800",  "9600",
                                      "14400", "19200", "38400", "56000", "57600", "115200"};
  return int(b) >= 0 && int(b) <= int(br115200) ? texts[b] : "";
}
}  // namespace

TSerialFormat SerialFormatFromSettings(const core::TParPrenos &p, bool useConfiguredFormat) {
  TSerialFormat f;
  if (!useConfiguredFormat) return f;
  // A stored position is not the enum value, because 110, 14400 and 56000 are missing here:
  // position 7 gives br38400, position 9 gives br115200.
  static const TBaudRate rates[] = {br300,  br600,   br1200,  br2400,  br4800,
                                    br9600, br19200, br38400, br57600, br115200};
  f.baud = p.BOX0 <= 9 ? rates[p.BOX0] : br38400;
  f.data = p.BOX2 <= 3 ? TDataBits(p.BOX2) : db8;
  f.stop = p.BOX3 == 1 ? sb2 : sb1;
  f.parity = p.BOX4 == 0 ? ptOdd : p.BOX4 == 1 ? ptEven : ptNone;
  return f;
}

QString GetComPortDescription(const TCOMPort &port) {
  const char *parity = port.Parity() == ptNone   ? "N"
                       : port.Parity() == ptOdd  ? "O"
                       : port.Parity() == ptEven ? "E"
                                                 : "";
  const char *stop = port.StopBits() == sb1 ? "1" : port.StopBits() == sb1p5 ? "1.5" : "2";
  // Port and data bits count from zero: port 2 prints as Com3, and db8, whose value is 3, prints
  // as 8.
  return QStringLiteral("Com%1:%2,%3,%4,%5")
      .arg(port.Port() + 1)
      .arg(QLatin1String(baudText(port.BaudRate())))
      .arg(int(port.DataBits()) + 5)
      .arg(QLatin1String(parity), QLatin1String(stop));
}

bool PortStatusViewInstalled() { return g_statusView != nullptr; }
void SetPortStatusView(PortStatusView *view) { g_statusView = view; }
QString PortStatusText() { return g_statusText; }
TPortButtonStyle PortStatusStyle() { return g_statusStyle; }
void RepaintPortButton(bool active) {
  showStatus(g_statusText, active ? TPortButtonStyle::Normal : TPortButtonStyle::Tcp, -1);
}

// A plain cast would turn 65616 into port 80; here it becomes 0.
quint16 LinkPort(quint32 port) { return port <= 0xFFFF ? quint16(port) : 0; }

void ApplyPortSettings(bool useConfiguredFormat) {
  TfKomun *k = fKomun;
  if (!k) return;
  core::FCFG &cfg = core::Settings;
  const core::TParPrenos &pp = cfg.ParPrenos;
  // 1..2
  if (cfg.RychlostPortuVolitelna) useConfiguredFormat = true;
  // Closed before anything is changed, so Connect below opens it afresh with the new number and
  // format. With UDP or TCP selected it stays closed.
  if (k->com->Connected()) k->com->Disconnect();
  // 3
  k->UDPSocket->SetRemoteHostIP(pp.UdpIP);
  if (pp.UdpPort > 0xFFFF) core::CoreLog(QStringLiteral("UDP port out of range: %1").arg(pp.UdpPort));
  k->UDPSocket->SetLocalPort(LinkPort(pp.UdpPort));
  // One stored number serves as both the local and the remote port.
  k->UDPSocket->SetRemotePort(LinkPort(pp.UdpPort));
  // 4
  if (k->TavrimTcpSocket && k->TavrimTcpSocket->Active()) k->TavrimTcpSocket->Close();
  if (pp.TypPortu == 2) k->ReplaceTcpClient();
  // 5..6
  const TSerialFormat f = SerialFormatFromSettings(pp, useConfiguredFormat);
  int portIndex = pp.BOX1;
  // Positions count from zero, so 99, shown as Com100, is the last one accepted; anything above
  // falls back to COM1 after the box.
  if (portIndex >= 100) {
    showPortBox(
        [] { core::ShowInfo(core::TranslateText(QStringLiteral("The maximum port number is 100."))); });
    portIndex = pnCOM1;
  }
  k->com->SetBaudRate(f.baud);
  k->com->SetPort(portIndex);
  k->com->SetDataBits(f.data);
  k->com->SetStopBits(f.stop);
  k->com->SetParity(f.parity);
  // 7
  if (pp.TypPortu == 1) {
    showStatus(QStringLiteral("UDP:") + k->UDPSocket->RemoteHost(), TPortButtonStyle::Normal, -1);
  } else if (pp.TypPortu == 2) {
    showStatus(QStringLiteral("TCP:") + IpToStr(pp.TcpIp), TPortButtonStyle::Tcp, 100);
  } else {
    const bool opened = k->com->Connect();
    const bool accept = cfg.RychlostPortuVolitelna;
    // Shown whether or not the port opened, and before the failure box, so the button already
    // names the port while that box is up.
    showStatus(GetComPortDescription(*k->com), accept ? TPortButtonStyle::Accepted : TPortButtonStyle::Normal,
               accept ? 100 : 0);
    if (!opened)
      showPortBox(core::ShowSerialPortInitFailed);
    else
      k->com->ToggleRTS(true);
  }
}

QStringList ComPortList(const QString &configDir) {
  QStringList list;
  for (const TComPortEntry &e : AvailableComPorts(configDir))
    if (e.comNumber > 0) list.append(QStringLiteral("COM%1").arg(e.comNumber));
  list.removeDuplicates();
  if (!list.isEmpty()) {
    list.sort();
    return list;
  }
  // This fallback list stays in numeric order, because the text sort above applies only to
  // detected ports.
  for (int i = 1; i <= 127; ++i) list.append(QStringLiteral("COM%1").arg(i));
  return list;
}

}  // namespace qlink
