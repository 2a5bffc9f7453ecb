#pragma once
// The steps of the communication window's 55 ms housekeeping tick that
// belong to the connection: the 100 ms step of the counters, the carrier
// watch, the TCP client's reconnect machine and its events, and the traffic
// capture file. The window's tick calls them in its order.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "link/tavrimtcpsocket.h"

namespace qlink {

extern bool CarrierWatch;         // the main window switches it off and on
extern quint8 CarrierWatchState;  // 0 first look, 1 carrier seen, 2 lost

struct TLinkTickHooks {
  std::function<bool()> SerialOpen;
  std::function<int()> ModemStatus;  // CTS 0x10, DSR 0x20, DCD 0x80
  std::function<bool()> SerialLost;  // the device went away by itself
  std::function<bool()> TempStationConnected;
  std::function<void()> RemoveMainTemporaryStation;  // ZruseniDocasnePripojeneStanice(True)
  // The terminal window's CTS, DSR and CD gauges (100 on, 0 off).
  std::function<void(int cts, int dsr, int cd)> ShowModemLines;
  // The main window's port button: connected or not.
  std::function<void(bool active)> PaintPortButton;
  std::function<void(const QString &text)> ShowMessage;
  // The captured traffic for the terminal window's traffic display: the
  // bytes and one attribute per byte (0x00 received, 0x80 sent).
  std::function<void(const QByteArray &bytes, const QByteArray &flags)> ShowCapture;
};
extern TLinkTickHooks LinkTickHooks;

// Step 5 of the tick: when elapsedMs since the window's start reached
// pocMilisekund × 100, one 100 ms step (and pocMilisekund + 1). At most one
// per call. The address query runs in the step while aliasEnabled.
bool TakeHundredMsStep(quint32 elapsedMs, quint32 &pocMilisekund, bool aliasEnabled);

// Steps 6 to 9: modem lines, LinkPresent and the carrier watch. A serial
// device that vanished is reported once as a lost carrier and "Port error".
void CarrierWatchStep();

// Steps 10 and 11: the TCP client's wait and its reconnect machine (only on
// the TCP transport); address and port from the port settings.
void StepTcpClient(TTavrimTcpSocket &client, quint32 intervalMs);

// The TCP client's events, with the status texts of panel 3.
void ClientSocketConnecting(TTavrimTcpSocket &client);
void ClientSocketConnect(TTavrimTcpSocket &client);
void ClientSocketDisconnect(TTavrimTcpSocket &client);
void ClientSocketError(TTavrimTcpSocket &client, TSocketErrorEvent event, int &errorCode);
// Binds the four handlers above (the read handler belongs to the window).
void BindTcpClientEvents(TTavrimTcpSocket &client);

// Capture of the link traffic into the file kJmenoSP.
bool CaptureToFileEnabled(bool terminalVisible);
class TCaptureFile {
 public:
  // Opens on first use (appending to a file with data, else creating it)
  // and writes the bytes; errors are swallowed and retried next time.
  void Write(const QString &fileName, const QByteArray &bytes);
  bool IsOpen() const { return file_.isOpen(); }
  void Close() { file_.close(); }

 private:
  QFile file_;
};

}  // namespace qlink
