#pragma once
// The neighbour-table read the bulk download uses: request 0x01 0x25 to
// TargetIa, the answer left in the link's ReceivedMessage and ReplyLength.

#include <QByteArray>

namespace diag {

// Sends the request and waits; True when the station answered.
bool ZjistiSousedy();
// The answer of the last successful read (class and code first).
QByteArray NeighbourAnswer();
// Installs the read as the bulk download's neighbour reader.
void InstallBulkNeighbourReader();

}  // namespace diag
