#pragma once
// The module table: the station types read from the MODUL blocks of
// ListMod.PAR, sorted by module name, searched in order by module id.

#include <QString>
#include <array>
#include <optional>

#include "core/arrayofbyte.h"
#include "params/editpar.h"

namespace params {

struct TVlastnostiPar;

struct TModuleEntry {
  QString RfFile;  // base name of the module's description file (8)
  struct {
    std::array<quint8, MaxModuleIds> PoleId{};
    quint8 PocetModulu = 0;
  } idmod;
  struct {
    std::array<quint8, MaxCompatible> Modul{};
    quint8 PocetModulu = 0;
  } Kompatib;
  quint8 com = 0;
  quint8 eth = 0;
  std::optional<core::TArrayOfByte> PortType;  // none until the table is read
  quint8 ioport = 0;
  QString modname;  // (20)
  QString radname;  // (20)
  quint8 typaddr = 0;
  bool ViditelnostAdres = false;
  quint8 numaddr = 0;
  quint8 TypNet = 0;
  TTypRetrTab TypRetrTab = tabPevna;
  qint32 Timeout = 0;  // reply time-out, ms
  bool TimeOutExist = false;

  bool HasId(quint32 id) const;
  // Field by field from a ListMod.PAR description.
  static TModuleEntry FromDescription(const TEditPar &par);
};

constexpr int ModuleTableCapacity = 64;
// Entry n (counted from 1) is ModuleTable[n - 1].
extern std::array<TModuleEntry, ModuleTableCapacity> ModuleTable;
extern int ModuleCount;
extern int CurrentModuleIndex;

// Empties the table (every port-type list back to none).
void ClearModuleTable();
// Appends an entry; False when the table is full.
bool AddModuleEntry(const TModuleEntry &entry);
// The first entry (counted from 1) whose id list holds Id; 0 for none.
int FindModuleEntry(quint32 id);
// The same, but 1 when no entry lists the id; noted in CurrentModuleIndex.
int FindModuleIndex(quint32 id);

// Builds the table from ListMod.PAR of the configuration folder. True when
// the file was loaded without a syntax error.
bool LoadModuleTable(TVlastnostiPar &state);

// Entries without a time-out of their own take the connection time-out of
// the settings (10000 ms when it is not a number).
void ApplyDefaultModuleTimeout();
// The reply time-out of a station of this module type.
qint32 ModuleReplyTimeout(quint32 moduleId);
// The radio name of the module type with this id.
bool GetModuleRadioName(quint32 moduleId, QString &name);

struct TAddrFormat {
  quint8 NaSize = 2;
  quint8 IaSize = 0;
  quint8 RouteMask = 0;
};
// The address layout of the module type's addressing type; False (with a
// message) for a type the program does not know.
bool GetAddrFormat(quint32 moduleId, TAddrFormat &format);
// "RS232", "RS485", "M-BUS", "EX-IOB" or "N/A" for port N (from 1); False
// when the module has no port-type entry N.
bool GetPortTypeName(quint32 moduleId, int port, QString &name);

}  // namespace params
