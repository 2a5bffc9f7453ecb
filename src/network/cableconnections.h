#pragma once
// A cable between one serial port of each of two stations: the ports a
// station offers (those through which it has addresses in the active
// network address) and the entries the cable leaves in the link matrices.

#include <QList>
#include <QString>

namespace network {

class TDBXML;

struct TCablePort {
  int Port = 0;  // 1..15
  QString Text;  // "COM<p> : ia,ia,..."
};

// The ports of database record `record` (from 1) that carry addresses of the
// network address `na`, in ascending order, each with its IAs in the order
// of the address entries. False when the module's addressing type is unknown
// (the module information has told the user).
bool CablePortsOfStation(TDBXML &dbf, int record, quint16 na, QList<TCablePort> &ports);

// The port of a matrix entry that is a cable, 0 otherwise.
int CablePortOfEntry(quint8 entry);
// Stores the cable A-B in both matrices: [A, B] carries port A, [B, A]
// port B. Stations outside 1..255 are ignored.
void StoreCable(int a, int b, int portA, int portB);

}  // namespace network
