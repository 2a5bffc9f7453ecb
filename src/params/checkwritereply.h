#pragma once
// Judging the status of a station's reply to a write, and the services the
// station link takes from the parameters (module time-outs, this check).

#include <QtGlobal>

namespace params {

// Status 255: "No writing confirmation."; another non-zero status: the
// station's error text; 0 sets Ok and, with ShowSaved, shows "Data is saved
// into station." for 1500 ms. ErrorCode gets a non-zero status. Block
// results are examined only with CheckBlocks: a missing or failed block
// result clears Ok.
void CheckWriteReply(quint8 status, bool &ok, bool showSaved, quint16 &errorCode, bool checkBlocks);

// Installs the module table's time-outs and CheckWriteReply into the
// station link's request engine; once at start-up.
void InstallLinkReplyServices();

}  // namespace params
