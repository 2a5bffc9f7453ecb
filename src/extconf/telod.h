#pragma once
// TELOD telemetry units behind a station's port: the 11-byte query frame,
// its answer, the history lines the settings keep, and the station's TELOD
// slave instruction table (answer 01 1C).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace extconf {

// Query type codes by the index of the window's "Query type" items.
constexpr quint8 TelodQueryTypes[5] = {0x00, 0x10, 0x20, 0x80, 0x90};
constexpr int TelodHistoryMax = 20;

// 6D AB 38 00 02 IA 00 type|instr>>8 instr, CRC-16 high byte first.
QByteArray TelodQueryFrame(quint8 ia, quint8 typeCode, quint16 instruction);

enum class TelodAnswerKind { Input, Counter, Output, CommError, Unexpected };
struct TelodAnswer {
  TelodAnswerKind Kind = TelodAnswerKind::Unexpected;
  QString Text;  // the value text, or the message
};
// Message: at least 2 bytes.
TelodAnswer DecodeTelodAnswer(const QByteArray &message);

// One settings line "IA,instruction,index" from the list item
// "IA<TAB>instruction<TAB>caption" (Captions: the query type items).
QString TelodHistoryLine(const QString &item, const QStringList &captions);
// The list item of a settings line; empty when the line does not have
// exactly three fields.
QString TelodHistoryItem(const QString &line, const QStringList &captions);

struct TelodSlaveCommand {
  quint8 Type = 0;  // 0 input, 1 counter, 2 output, 3 other
  quint16 Address = 0;
  quint8 Age = 0;
  quint32 Data = 0;
};
struct TelodSlaveTable {
  bool AutoReading = false;
  bool TargetProtocolSet = false;
  int Count = 0;  // what the station says
  QList<TelodSlaveCommand> Commands;
};
// Message from the class byte (01 1C ...). False when it is not one; the
// commands that arrived whole are kept when the count says more.
bool DecodeTelodSlaveTable(const QByteArray &message, TelodSlaveTable &table, QString *error = nullptr);
QString TelodCommandTypeText(quint8 type);

}  // namespace extconf
