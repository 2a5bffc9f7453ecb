#pragma once
// The last step of every transmission: a finished frame onto the active
// transport of the communication window.

#include <QString>
#include <QtGlobal>

#include "core/arrayofbyte.h"

namespace qlink {

// Sends Frame[1..Length]: on the serial port first puts the line format in
// force (the stored one with UseConfiguredFormat, else 38400 8N1), encrypts
// a link frame on UDP and TCP when a key is set (Length may grow), writes it
// (UDP to TargetIp, or to the configured address when 0), plays the send
// sound and shows the bytes to the terminal and the capture. Sets
// RequestPending. Nothing is written without the communication window.
void SendFrame(core::Pole2048 &frame, quint16 &length, bool useConfiguredFormat, quint32 targetIp);

// Sends the configuration read (01 05) built in Frame[1..12] to the station
// on the link and waits, under the wait window, for its reply until the
// install time-out or Cancel; the request's addressing is restored after.
// False, with "Missing configuration…" shown, when no reply came; false
// and nothing sent while another such read still waits.
bool ReadLinkedConfiguration(core::Pole2048 &frame, bool useConfiguredFormat);

// The bytes of Text (low byte of each character) as one data packet to the
// station with logical address DestLog, through the terminal window's
// engine. False when there is no terminal engine or the engine refused.
bool SendDataPacket(quint16 destLog, const QString &text);

}  // namespace qlink
