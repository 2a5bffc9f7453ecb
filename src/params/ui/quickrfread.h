#pragma once
// A quick read of the RF channel data of the station on the cable: its
// basic configuration block alone, from which the band of the base
// frequency (by the module's parameter file) and the channel spacing come,
// without opening the parameter editor.

#include <QtGlobal>

#include "core/arrayofbyte.h"

namespace params {

struct TRfChannel {
  int MinKhz = 400000;
  int MaxKhz = 440000;
  double SpacingKhz = 25.0;
};

// The 12-byte read frame of the basic block (Frame[1..12]) with the
// current message number; control byte 0x09 on UDP, else 0x19.
void BuildQuickRfReadFrame(core::Pole2048 &frame, bool udp);

// The band and spacing that the loaded description file FileIndex gives
// for a reply (Reply[1] the class byte, basic-block byte k at Reply[k + 6]);
// the defaults when it lacks either parameter or the spacing byte matches
// no item.
TRfChannel RfChannelFromReply(int fileIndex, const quint8 *reply, int replyLength);

// Reads the station on the cable; False, with "Missing configuration,
// function is canceled" shown and the outputs untouched, when it did not
// answer, and silently when the user ended the wait or cancelled the choice
// of an unknown module's type.
bool QuickReadRfChannel(int &minKhz, int &maxKhz, double &spacingKhz);

}  // namespace params
