#pragma once
// Where a port's protocol id sits in the station image and which protocol
// description file it names.

#include <QString>
#include <QtGlobal>

namespace params {

// Serial and Ethernet ports of the edited station's module type (byte 48
// of the basic block); 0 when the table does not list it.
void EditedModulePorts(int &com, int &eth);
// Serial port n: basic block 99 + 9 (n - 1); Ethernet port n: the module
// file's "SOFTFUNKCEEVP1" position + 2 (n - C - 1) in that parameter's
// block (Extended set for the extended block). 0 for a port above C + E.
int GetPortProtocolPos(int port, bool &extended);
// The id at that position; 0xFFFF when the port has none.
quint16 GetPortProtocolId(int port);
// The protocol file of the port's id from LISTCOM.PAR; an id it does not
// list gives "Neznamy.par" and "Unknown". False when LISTCOM.PAR cannot be had.
bool FindPortProtocolFile(int port, QString &path, QString &name);
// The help topic (HELPCNT) of the port's protocol entry; Found false when
// LISTCOM.PAR cannot be had or does not list the id.
void GetPortProtocolHelp(int port, bool &found, int &value);

}  // namespace params
