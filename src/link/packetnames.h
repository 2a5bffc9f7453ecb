#pragma once
// Names of the radio service and generated messages, shown in the
// terminal's packet list. They are resource strings, so they come back
// translated; the tables are filled when the link's module starts and
// emptied when it ends. A slot without a name stays empty.

#include <QString>
#include <QtGlobal>

namespace qlink {

constexpr int ServiceNameSlots = 54;    // service codes 1..54 of class 1
constexpr int GeneratedNameSlots = 25;  // first data byte 1..25

// Fills and empties the four tables (start-up module 3).
void FillPacketNames();
void ClearPacketNames();
// Registers the module with the start-up order.
void RegisterPacketNamesModule();

// Slot 1..N of each table; empty for an empty slot or an index outside it.
QString ServiceRequestName(int slot);
QString ServiceResponseName(int slot);
QString GeneratedCommandName(int slot);
QString GeneratedResponseName(int slot);

}  // namespace qlink
