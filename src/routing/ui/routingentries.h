#pragma once
// What the routing and relay tables install into the program at start-up:
// the station hint's relay text, the relay and routing table editors of
// the parameter editor, and the dispatcher's functions 8 ("FRET to
// station") and 20 ("Rout. tab. into station").

namespace routing {

void InstallRoutingEntries();

}  // namespace routing
