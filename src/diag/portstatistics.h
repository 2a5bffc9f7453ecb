#pragma once
// Port statistics of a station: request 0x01 0x13, answers of up to three
// port blocks (four days of 18 counters and a status byte each), the
// series of answers a station with many ports sends one group of three
// ports at a time, and the lines of the statistics file. The window is
// ui/tfstport.h.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

#include "link/packetring.h"

namespace diag {

constexpr int MaxPorts = 15;
constexpr int PortRows = 22;
constexpr int PortDayBlock = 73;
constexpr int PortBlock = 4 * PortDayBlock;  // 292
constexpr quint8 PortStatFirstParam = 0x3C;
// The parameter asking for the group of three ports from port 3g + 1.
inline quint8 PortStatGroupParam(int g) { return quint8(0x44 + g * 8); }

// The texts of one port: [day 1..4][row 1..22], 12 characters each.
using TPortTexts = std::array<std::array<QString, PortRows + 1>, 5>;
struct TPortShown {
  int Port = 0;
  TPortTexts Texts{};
};

// The window's and the log's row labels.
QString PortRowLabel(int row);
QString PortLogLabel(int row);

// Counter and status bit texts: right-aligned in 12.
QString PortCounterText(quint32 v);
// The text in a value field: leading blanks dropped down to 8 characters.
QString PortFieldText(const QString &text);

// The port blocks of an answer whose first block is port FirstPort, at
// most three and never beyond Delka: a block that does not fit whole is
// not read.
QList<TPortShown> ParsePortBlocks(const qlink::TBufPevix &answer, int firstPort);

// Which of the pages 1..3 a first answer shows, from its flag byte.
std::array<bool, 4> FirstAnswerPorts(quint8 flags);
inline bool SeriesMode(quint8 flags) { return flags & 0x40; }
inline bool LastOfSeries(quint8 flags) { return flags & 0x80; }
inline int SeriesFirstPort(quint8 flags) { return ((flags >> 3) & 7) * 3 + 1; }

// A port statistics answer of the station being read.
bool IsPortStatPacket(const qlink::TBufPevix &p);

// Received[1..15]: the first run of marked ports ends at Last; True when a
// marked port follows an unmarked one after it.
bool FindPortGap(const std::array<bool, MaxPorts + 1> &received, int &last);

// The lines of the statistics file for the ports shown.
QStringList PortStatLogLines(const QString &caption, const QString &now, const QList<TPortShown> &ports);
// Appends them (statistics file or program log).
void WritePortStatLog(const QString &caption, const QList<TPortShown> &ports);
// "Port statistics:<name>(<shortcut>, IA=<ia text>)" of the main window's
// selected station, or of station Row of the network, or, where Row is not
// one (0), "Port statistics:" and the name Otherwise.
QString PortStatCaption();
QString PortStatCaption(int row, const QString &otherwise);

// Sends 0x01 0x13 0x3C and waits for the answering packet; a refusal
// leaves the station's refusal in Answer (qlink::IsRefusalPacket).
bool ReadPortStatistics(qlink::TBufPevix &answer);
// Asks for one group without waiting (the series brings it).
void RequestPortGroup(int group);

}  // namespace diag
