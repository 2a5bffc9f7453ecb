#pragma once
// The station a function talks to. Every function sets its own target
// before its first request and relies on nothing an earlier function left
// in TargetIa: the main window's current station is found and stored in
// one step here, so that no caller can find it and forget to store it.
// Functions that address a station of their own (a typed address, one
// station after the other of a run, 0 for the station on the link) store
// it themselves.

namespace qlink {

// TargetIa := the IA of the main window's current station: an address
// typed in IA addressing when it is in the active address list, else the
// IA of the connected station with the current station's serial number,
// else the first IA of the selected station row (0 without a selected
// row). False after "Interface address is not selected." when none can be
// found, also when in IA addressing the selected row has no IA (first IA
// 0); TargetIa is then left as it was and the caller sends nothing.
bool AddressCurrentStation();

}  // namespace qlink
