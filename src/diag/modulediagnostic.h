#pragma once
// The radio module diagnostic of a station (request 0x01 0x2E): the health
// values of its radio module as texts, the check that a packet answers it
// and the block written to the network's statistics file.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

#include "link/packetring.h"

namespace diag {

// The shown values in the window's order: software, RSSI, voltage and
// current at RX, temperature, TX power, voltage and current at TX, standing
// wave ratio, errors.
constexpr int ModuleDiagFields = 10;
using TModuleDiagTexts = std::array<QString, ModuleDiagFields>;

// The units written after each value in the statistics file.
QString ModuleDiagLogUnit(int field);

// Texts of an answer (bytes 1..length, byte 1 the class). A field the
// answer is too short for stays empty.
TModuleDiagTexts DecodeModuleDiagnostic(const quint8 *answer, int length);

// Whether the last decoded packet answers the request to the target: from
// its IA (network addressing) or from the selected station's serial number.
bool ModuleDiagFromTarget(const qlink::TLastQel98Packet &p, quint16 targetIa, bool serialAddressing,
                          quint32 serial);

// The lines of one reading in the statistics file (the empty first line
// left out): the menu caption, PC time, station, the values and the rule.
QStringList ModuleDiagLogLines(const QString &caption, const QString &pcTime, const QString &station,
                               const std::array<QString, ModuleDiagFields> &labels,
                               const TModuleDiagTexts &texts);
void WriteModuleDiagLog(const QString &caption, const QString &station,
                        const std::array<QString, ModuleDiagFields> &labels, const TModuleDiagTexts &texts);

}  // namespace diag
