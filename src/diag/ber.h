#pragma once
// Bit error rate measurement (request 0x01 0x1B): a transmitting station
// runs a bit error test towards a receiving one and answers the count.

#include <QString>
#include <QtGlobal>

namespace diag {

// A BER request is pending (asked by the communication window's timer).
bool IsBerMeasuring();

struct TBerResult {
  bool Valid = false;  // false: "Invalid data" (a value below 127)
  quint32 Errors = 0;
  QString Ber;  // 15 characters, scientific
};

// The rate of e errors, e / 8 / 65535, as " d.ddddddE+dddd".
QString BerText(quint32 errors);
// Decodes the answer (bytes 1..length, byte 1 the class); false when it is
// too short to hold the value.
bool DecodeBerAnswer(const quint8 *answer, int length, TBerResult &result);
// "Nr of err. : e" and "Ber              :" + the rate, or "Invalid data".
QString BerErrorsLine(const TBerResult &r);
QString BerRateLine(const TBerResult &r);

// The request names the receiver by one byte: a higher IA would measure
// towards another station. IA 0 is no radio station's: nobody would answer
// the test.
constexpr quint16 BerMinIa = 1;
constexpr quint16 BerMaxIa = 255;
constexpr quint8 BerIaOutOfRange = 254;  // RequestBer: nothing was sent

// Sends the request to `from` for a test towards `to` and waits for the
// answer, up to 400000 ms or Stop. TargetIa is left at `from`. The link's
// result: 0 with the decoded answer in Result; BerIaOutOfRange, without
// sending, when `to` is outside BerMinIa to BerMaxIa.
quint8 RequestBer(quint16 from, quint16 to, TBerResult &result);

}  // namespace diag
