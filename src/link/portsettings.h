#pragma once
// The stored port description put into force on the communication window's
// serial port, UDP socket and TCP client.

#include <QString>
#include <QStringList>

#include "core/fcfg.h"
#include "link/tcomport.h"

namespace qlink {

struct TSerialFormat {
  TBaudRate baud = br38400;
  TDataBits data = db8;
  TParity parity = ptNone;
  TStopBits stop = sb1;
};

// The stored format by the index tables (an index out of range takes
// 38400, 8 bits, no parity, 1 stop bit); without UseConfiguredFormat the
// standard 38400 8N1.
TSerialFormat SerialFormatFromSettings(const core::TParPrenos &port, bool useConfiguredFormat);

// A UDP or TCP port of the port description. The description keeps a
// number past 16 bits as its file gives it; the link takes it as no port
// (0), never as its low bits, which would be another program's port.
quint16 LinkPort(quint32 port);

// "Com3:38400,8,N,1" for the component's current settings.
QString GetComPortDescription(const TCOMPort &port);

// How the main window's port button is painted.
enum class TPortButtonStyle {
  Normal,    // black on the button face
  Tcp,       // grey on the inactive border colour
  Accepted,  // white on red: "Always accept" holds the stored format
};

// The main window's status bar and port button as the port set-up sees them.
class PortStatusView {
 public:
  virtual ~PortStatusView() = default;
  // Panel 1 text, the button's look and the time gauge (-1 leaves it).
  virtual void ShowPortStatus(const QString &text, TPortButtonStyle style, int gauge) = 0;
};
void SetPortStatusView(PortStatusView *view);  // nullptr: nobody shows it
// What the last set-up showed (also without a view).
QString PortStatusText();
bool PortStatusViewInstalled();
TPortButtonStyle PortStatusStyle();
// The TCP client's events repaint the port button with the text it shows:
// as active (connecting, connected) or as inactive (disconnected).
void RepaintPortButton(bool active);

// Puts ParPrenos into force: closes the serial port, sets the UDP addresses
// and ports, gives TCP a fresh client, sets the serial line format (the
// stored one with UseConfiguredFormat or "Always accept", else 38400 8N1),
// opens the serial port when it is the transport and shows the port.
void ApplyPortSettings(bool useConfiguredFormat);

// The port list of the port dialog: "COM n" of the serial devices present,
// sorted as text ("COM10" before "COM2"); COM1..COM127 when there are none.
QStringList ComPortList(const QString &configDir = QString());

}  // namespace qlink
