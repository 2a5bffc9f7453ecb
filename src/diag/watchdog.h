#pragma once
// Watchdog causes of a station: the answer to class 0x01 code 0x20 (the
// reset count and eight cause words whose cleared bits name the causes)
// and the lines it gives in the window and the statistics file.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace diag {

struct TWatchdogAnswer {
  quint8 Resets = 0;
  std::array<quint16, 8> Words{};
};
// The answer from its class byte on; False when it is no 01 20 answer of
// 20 bytes or more.
bool ParseWatchdogAnswer(const QByteArray &answer, TWatchdogAnswer &out);
// "7FFF: Idle ": the word in hex and the names of its cleared bits.
QString WatchdogCauseLine(quint16 word);
// "Number of RESET :" and the count.
QString WatchdogResetLine(quint8 resets);

}  // namespace diag
