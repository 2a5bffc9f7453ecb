#pragma once
// Storing a new password into a station: on the serial link the station on
// the cable gets request 1/16, over UDP and TCP the target station gets
// 1/45 with an access code; the user is told the outcome.

#include <QByteArray>

namespace qlink {

enum class TPasswordOutcome { Saved, NoReply, Refused };

// Password: the 8 scrambled bytes (only the first 8 are used). Shows the
// wait window while it waits; Enter and Stop end the wait, Esc does not.
TPasswordOutcome SendStationPassword(const QByteArray &password);

// The serial 1/16 frame of 19 bytes for this message number.
QByteArray StationPasswordFrame(quint8 messageNumber, const QByteArray &password);

}  // namespace qlink
