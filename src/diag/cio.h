#pragma once
// The station's I/O module ("CIO"): decoding of its read and write answers,
// the texts of the inputs, the write request and the pause of the periodic
// exchange. The window (ui/tfcio.h) stays thin over these.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>

#include "core/arrayofbyte.h"

namespace diag {

// The module data of the last answer, [1..128] as the window keeps them:
// [1..6] = answer bytes 2..7 (mask, two kept bytes, output word), then the
// input values at fixed pairs, high byte first.
using TDataCio = std::array<quint8, 129>;

constexpr quint8 CioRead = 0x04;
constexpr quint8 CioWrite = 0x05;
constexpr quint8 CioControl = 0x1A;  // generated request

// The inputs shown, in the window's order.
enum class TCioInput { Uni1, Uni2, Uni3, Uni4, Uni5, V12, V230, Temp };
constexpr int CioInputCount = 8;
// The outputs, in the window's order (OUT1..OUT5, PWSAV, Battery).
constexpr int CioOutputCount = 7;

quint16 CioMask(const TDataCio &data);
quint16 CioOutputs(const TDataCio &data);

// Takes an answer (bytes 1..length, byte 1 the 0x04/0x05 byte) into data.
// Input values the answer does not carry, also those cut off by a short
// answer, keep their previous contents. False (nothing changed) for an
// answer too short to hold the mask and the output word.
bool TakeCioAnswer(const quint8 *answer, int length, TDataCio &data);

// Raw text (four hex digits) and scaled text with its unit, "----" for an
// input the mask says is absent.
QString CioRawText(const TDataCio &data, TCioInput input);
QString CioValueText(const TDataCio &data, TCioInput input);

// The list index of an output: its bit of the output word (0 or 1) when
// the mask says it is present, else 2 ("-").
int CioOutputIndex(const TDataCio &data, int output);

// The write request: 0x05, the four kept bytes, the output byte built from
// the lists' indexes (only index 1 sets a bit), then DataCIO[6..5+2n] with
// n the present inputs among UNI1..UNI5. Returns its length.
int BuildCioWrite(const TDataCio &data, const std::array<int, CioOutputCount> &listIndex,
                  core::Pole2048 &request);

// One 55 ms tick of the pause between two periodic exchanges. Counter
// counts the milliseconds; BarOff tells that the progress bar goes to 0.
// True when the pause is over.
bool CioPauseTick(quint16 &counter, int pauseMs, bool &barOff);

// The pause of the periodic exchange: the message delay setting, 0..65535.
int CioPauseSetting();

// Of the basic configuration the station on the cable sent (ReceivedMessage
// layout: block byte k is answer byte k + 6): the ports (1-based) of its
// address entries whose NA is the cable station's. True when the cable is
// on one of them. False with a message for a module whose description or
// ADR1 entry cannot be found, and then told is set.
bool FindCioPorts(const quint8 *answer, int length, QList<int> &ports, bool *told = nullptr);

// The 12-byte read of the basic configuration block of the station on the
// cable, with the current message number (frame bytes 1..12).
void BuildCableConfigRead(core::Pole2048 &frame);

// On a serial link: asks the station on the cable for its configuration and
// checks that the module can be reached through the port the cable is in.
// False after a message telling why not.
bool CheckCioPort();

}  // namespace diag
