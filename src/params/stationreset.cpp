/*
 * Builds a RESET request and sends it. The flag byte from ResetFlags goes to SendReset, which
 * wraps it with ResetRequest and judges the outcome from the returned status together with
 * AckState[0] in the shared link state.
 */
#include "params/stationreset.h"

#include "core/fcfg.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "link/requestengine.h"

namespace params {

quint8 ResetFlags(const TResetChoice &c) {
  const bool asked[7] = {c.HardReset,      c.InitAret,     c.InitCio,        c.ClearStatistics,
                         c.ClearAddrTable, c.ClearJournal, c.EraseDatalogger};
  quint8 flags = 0;
  // The bits are inverted: InitAret alone gives 0x7D, and no choice at all gives 0x7F.
  for (int bit = 0; bit < 7; ++bit)
    if (!asked[bit]) flags |= quint8(1u << bit);
  if (c.DefaultConfig) flags |= 0x80;
  return flags;
}

core::Pole2048 ResetRequest(quint8 flags) {
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = 0x0B;
  data[3] = flags;
  return data;
}

bool SendReset(quint16 ia, quint8 flags, QString *reason) {
  // The station confirms a RESET with the acknowledgement alone; the
  // engine reports that as no reply, so the acknowledgement decides.
  qlink::State().AckState[0] = 0;
  const quint8 status = qlink::SendRequest(true, quint8(core::Settings.DruhAdresovani), ia,
                                           ResetRequest(flags), ResetRequestLength, ResetControl);
  // AckState[0] counts here only because it was cleared before sending; a 1 left by an earlier
  // exchange would pass for a confirmation.
  if (status == 0 || (status == qlink::NoReply && qlink::State().AckState[0] == 1)) return true;
  if (reason) {
    if (status == qlink::NoReply) {
      *reason = core::TranslateText(QStringLiteral("The station did not answer."));
    } else {
      QString text;
      qlink::GetStationErrorText(status, text);
      *reason = text.isEmpty() ? qlink::StatusText(status) : text;
    }
  }
  return false;
}

}  // namespace params
