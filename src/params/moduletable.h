#pragma once
// The module table: the station types read from ListMod.PAR, searched in
// order by module id.

#include <QString>
#include <array>

#include "core/arrayofbyte.h"

namespace params {

struct TModuleEntry {
  static constexpr int MaxIds = 10;
  std::array<quint32, MaxIds> Ids{};  // module type ids of this entry
  quint8 IdCount = 0;
  QString Name;
  quint8 Kind = 1;    // 1 or 2
  QString RadioName;  // RADNAME
  quint8 ComPorts = 0;
  quint8 EthPorts = 0;
  core::TArrayOfByte PortKinds;  // none until the list is read
  qint32 TimeOut = 0;            // TIMEOUT, ms
  bool HasOwnTimeOut = false;

  bool HasId(quint32 id) const;
};

constexpr int ModuleTableCapacity = 64;
// Entry n (counted from 1) is ModuleTable[n - 1].
extern std::array<TModuleEntry, ModuleTableCapacity> ModuleTable;
extern int ModuleCount;

// Empties the table (every port-kind list back to none).
void ClearModuleTable();
// Appends an entry; False when the table is full.
bool AddModuleEntry(const TModuleEntry &entry);
// The first entry (counted from 1) whose id list holds Id; 0 for none.
int FindModuleEntry(quint32 id);

// Entries without a time-out of their own take the connection time-out of
// the settings (10000 ms when it is not a number).
void ApplyDefaultModuleTimeout();
// The radio name of the module type with this id.
bool GetModuleRadioName(quint32 moduleId, QString &name);

}  // namespace params
