#pragma once
// Choosing the protocol of a port: the protocols of LISTCOM.PAR that suit
// the port, and what a new protocol changes in the station image.

#include <QList>
#include <QString>

#include "params/editpar.h"

namespace params {

class TParamPages;

// A protocol that may be chosen, in table order.
struct TProtocolChoice {
  QString Name;
  quint16 Id = 0;
};

// False (with "File not found ...") when LISTCOM.PAR cannot be had.
bool SuitableProtocols(int port, QList<TProtocolChoice> &out);
// The first of the station's ports that sent a block whose protocol is the
// first table entry of that name; 0 when none.
int ProtocolUsedOnPorts(const QString &name);
// Network protocols are those whose name holds "*".
bool IsNetworkProtocol(const QString &name);
// The name of a protocol id in the table; empty when it lists none.
QString ProtocolName(quint16 id);

// Writes the id at the port's protocol position and returns the id read
// back. When the two bytes changed: the new protocol's defaults, the port's
// routing table, the port's block configurations gathered again and, with
// Pages, the port page filled again.
int ApplyPortProtocol(int port, quint16 id, TParamPages *pages);

}  // namespace params
