#pragma once
// The connection state of a GPRS station: the state word in its basic
// statistics answer, decoded into flags and texts, and the events its
// changes give in the state window and the statistics file.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace diag {

// The state word sits at this offset of the basic statistics answer
// (class byte at 0), big-endian.
constexpr int GprsStateOffset = 67;

// The word, False when the answer is too short.
bool GprsStateWord(const QByteArray &answer, quint32 &word);

QString PppStateText(int code);     // bits 15-8
QString SerialStateText(int code);  // bits 5-0

struct TGprsState {
  bool Gat = false, Dupl = false, Dns = false, Act = false, Roaming = false, Send = false, Resp = false;
  QString Ppp, Serial;
};
TGprsState DecodeGprsState(quint32 word);

// The event texts of the changes from Before to After in the order of the
// window: GAT, Dupl (only when it becomes set), DNS, Act, Send, Resp, then
// the PPP and serial texts when they changed. Roaming gives none.
QStringList GprsStateEvents(const TGprsState &before, const TGprsState &after);
// The "Initial state" lines of the log header after the state.
QStringList GprsInitialStateLines(const TGprsState &state);
// An event line of the statistics file: text padded to 40, then the time.
QString GprsEventLogLine(const QString &event, const QString &time);

}  // namespace diag
