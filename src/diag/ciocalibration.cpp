/*
 * Asks the station for a calibration and turns the 16-bit word it answers into text lines and a
 * verdict; RequestCioCalibration delivers the word that DecodeCioCalibration takes.
 */
#include "diag/ciocalibration.h"

#include <QStringList>

#include "core/arrayofbyte.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "link/requestengine.h"

namespace diag {

namespace {
using core::Tr;
}  // namespace

TCioCalibration DecodeCioCalibration(quint16 w, quint8 moduleType) {
  TCioCalibration r;
  r.Valid = true;
  QStringList lines;
  for (int i = 0; i <= 4; ++i) {
    const bool error = w & (0x4000 >> i);
    if (error) r.Valid = false;
    lines << QStringLiteral("Bit ") + QString::number(i) + QStringLiteral("  :  ") +
                 (error ? Tr("Error") : Tr("ok"));
  }
  const quint16 mask = moduleType == 14 ? 0x7000 : 0x7C00;
  if (w & mask) {
    lines << Tr("Calibration error.");
    r.Valid = false;
  } else {
    lines << Tr("Calibration constant ") + QStringLiteral(": ") + QString::number(w & ~mask & 0xFFFF);
  }
  r.Lines = lines.join(u'\n');
  return r;
}

quint8 RequestCioCalibration(quint16 &w) {
  auto &st = qlink::State();
  // The flag has to be up while SendRequest runs and is taken down whatever the result.
  st.CioCalibrationActive = true;
  st.TargetIa = 0;
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = 0x0F;
  quint8 result = qlink::SendRequest(true, 0, 0, data, 2, 0x19);
  st.CioCalibrationActive = false;
  // The word follows class and code; an answer without it is no answer.
  if (result == 0 && st.ReplyLength < 4) result = qlink::NoReply;
  // W is written only on success, high byte first: 0x01 0x2C gives 300.
  if (result == 0) w = quint16((st.ReplyBuffer[3] << 8) | st.ReplyBuffer[4]);
  return result;
}

}  // namespace diag
