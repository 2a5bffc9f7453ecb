/*
 * Sends a bit error rate request over the link, decodes the counted errors and formats them for
 * display. RequestBer blocks until the link returns, with two flags raised meanwhile: one answers
 * IsBerMeasuring, the other tells the link to allow the long wait.
 */
#include "diag/ber.h"

#include <QtEndian>
#include <cmath>

#include "core/arrayofbyte.h"
#include "link/linkstate.h"
#include "link/requestengine.h"

namespace diag {

namespace {
bool BerMeasuring = false;
}

bool IsBerMeasuring() { return BerMeasuring; }

QString BerText(quint32 errors) {
  const double ber = double(errors) / 8.0 / 65535.0;
  // printf gives at least two exponent digits; the text has four.
  QString s = QString::asprintf("%.6E", ber);
  const qsizetype e = s.indexOf(u'E');
  const QChar sign = s.at(e + 1);
  const QString digits = s.mid(e + 2).rightJustified(4, u'0');
  // One error gives "1.907378E-06", which becomes "1.907378E-0006" and, padded to 15, gets a blank
  // in front.
  s = s.left(e + 1) + sign + digits;
  return s.rightJustified(15, u' ');
}

bool DecodeBerAnswer(const quint8 *answer, int length, TBerResult &result) {
  result = {};
  if (length < 6) return false;
  const quint32 v = qFromBigEndian<quint32>(answer + 3);
  // The count is sent with 127 added: 130 means 3 errors, 127 none. A smaller value is still a
  // decoded answer, but with Valid false.
  if (v < 127) return true;
  result.Valid = true;
  result.Errors = v - 127;
  result.Ber = BerText(result.Errors);
  return true;
}

QString BerErrorsLine(const TBerResult &r) {
  return r.Valid ? QStringLiteral("Nr of err. :") + u' ' + QString::number(r.Errors)
                 : QStringLiteral("Invalid data");
}

QString BerRateLine(const TBerResult &r) { return QStringLiteral("Ber              :") + r.Ber; }

quint8 RequestBer(quint16 from, quint16 to, TBerResult &result) {
  result = {};
  // Checked before the link state is touched, so a refused request leaves TargetIa as it was.
  if (to < BerMinIa || to > BerMaxIa) return BerIaOutOfRange;
  auto &st = qlink::State();
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = 0x1B;
  data[3] = quint8(to);
  st.TargetIa = from;
  BerMeasuring = true;
  st.BerMeasurementActive = true;  // the reply may take 400000 ms
  quint8 r = qlink::SendRequest(true, 0, st.TargetIa, data, 3, 0x19);
  st.BerMeasurementActive = false;
  BerMeasuring = false;
  // The length is capped at the buffer's size, so decoding stays inside it.
  if (r == 0 &&
      !DecodeBerAnswer(st.ReplyBuffer.data(), qMin<int>(st.ReplyLength, qlink::ReplyBufferSize), result))
    r = qlink::NoReply;  // too short to hold the value
  return r;
}

}  // namespace diag
