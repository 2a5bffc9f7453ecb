#pragma once
// The terminal's engines, apart from its window: three radio packet
// engines that decode the sent bytes (Qel98Send), decode the received bytes
// (Qel98Rec) and send data packets for other windows (Qel981); the packet
// list lines they give; the packet ring; and the text exports. It is what
// the communication window feeds (TerminalView), and lives as long as the
// terminal window.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "link/komun.h"
#include "link/qel98.h"

namespace qlink {

// Colour values of the packet list lines.
constexpr int PevixReceivedColor = 0;  // black
constexpr int PevixSentColor = 255;    // red
constexpr int PacketTextMaxData = 1200;

// The list lines of a packet description: the kind and addresses, then the
// part from "DataLen" on in pieces of 201 characters, each with a blank more
// in front.
QStringList PacketListLines(const QString &text);

// Export of the packet list: trimmed lines, received ones (colour not 255)
// after two blanks.
struct TPevixLine {
  QString text;
  int color = PevixReceivedColor;
};
QStringList PevixExportLines(const QList<TPevixLine> &lines);

// Export of the traffic dump from byte From to To (both included): groups of
// one direction (attribute bit 7 set = sent) as upper-case hex pairs joined
// by blanks, a line per 27 bytes; received lines after two blanks.
QStringList TrafficHexLines(const QByteArray &chars, const QByteArray &attrs, int from, int to);

// Asks for the file (start folder MON), asks before overwriting a file that
// holds data, and writes the lines as Windows-1250 text with CR LF ends in
// one step. False when cancelled or not written (the reason in Error; the
// failure is shown and logged).
bool SaveTerminalExport(const QStringList &lines, QString *error = nullptr);
bool WriteExportFile(const QString &path, const QStringList &lines, QString *error = nullptr);

// What the terminal does that lives above the link: the field-protocol
// windows and the end of radio monitoring. Empty hooks do nothing.
struct TTerminalHooks {
  std::function<void()> ShowTelod;
  std::function<void()> ShowPlcnetWindow;
  std::function<void(int mode)> SetMonitoringMode;
};
extern TTerminalHooks TerminalHooks;

class TMonCom : public QObject, public TerminalView {
  Q_OBJECT
 public:
  explicit TMonCom(QObject *parent = nullptr);
  ~TMonCom() override;

  TQel98 *Qel98Send = nullptr;
  TQel98 *Qel98Rec = nullptr;
  TQel98 *Qel981 = nullptr;

  quint8 TypZpravyTerm = 0;  // the current user-message type
  // Whether the window is on screen (the window sets it).
  std::function<bool()> IsVisible;

  // --- fed by the communication window
  void SentBytes(const QByteArray &bytes) override;
  void ReceivedByte(quint8 b) override;
  bool AtCommandMode() const override { return TypZpravyTerm == 3; }
  void AsciiByte(quint8 b) override;
  TQel98 *DataPacketEngine() override { return Qel981; }
  bool Visible() const override { return IsVisible && IsVisible(); }

  // --- engine handlers
  void Qel98SendReceivePacket(TQel98 *sender, std::unique_ptr<TPacket> packet);
  void Qel98ReceiveACK(TQel98 *sender, quint8 desc);
  void Qel981SendData(TQel98 *sender, const quint8 *data, quint32 size);
  void Qel98RecSendData(TQel98 *sender, const quint8 *data, quint32 size);

  // Sends one typed character as one raw byte (Windows-1250; a character
  // the code page lacks is not sent). False when nothing was sent.
  bool SendTypedChar(QChar ch);
  // A finished frame of a composer onto the link.
  void SendComposed(const QByteArray &frame);

 signals:
  // A line for the packet list (colour 0 received, 255 sent).
  void PevixLine(const QString &text, int color);
  // A received character for the ASCII view.
  void AsciiReceived(quint8 b);

 private:
  void AddPevixLine(const QString &text, int color);
  void handlePacket(TQel98 *sender, std::unique_ptr<TPacket> packet);
};

// The terminal's engines while they exist.
extern TMonCom *MonCom;

}  // namespace qlink
