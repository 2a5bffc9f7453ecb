#pragma once
// GPRS receive signal strength by AT commands: the command tunnelled to the
// station's GPRS module (0x01 0x1F "AT^MONI;^MONP"), the answer's lines and
// the report with the station's address table.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "core/arrayofbyte.h"

namespace diag {

// The 17-byte request.
int BuildAtMonitorRequest(core::Pole2048 &request);

// The answer text of bytes 3..length (byte 1 the class), one entry per
// CR LF-ended line (empty lines kept), a rest without CR LF last.
QStringList AtAnswerLines(const quint8 *answer, int length);

// "Port 1     :" to "Port 3     :" with " IA" for every address-table
// entry (1..count of the station image) whose route's low bits are 0..2.
QStringList AtPortTexts(int count);

// The report's lines for the window: the network address and the ports.
QStringList AtReportHead(quint16 na, const QStringList &ports);

}  // namespace diag
