#pragma once
// Checks made before a configuration is written to a station: does it
// suit the station's module type, carrying values over to the station's
// layout when it does not, which protocols need features the station has
// not switched on, and the journal lines of a store.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace params {

struct TCarryEntry {
  quint16 Pozice = 0;
  quint8 Delka = 0;
  QString JmenoPar;
};
struct TCarryTables {
  QList<TCarryEntry> Basic;
  QList<TCarryEntry> Extended;
};
TCarryTables &CarryTables();

// True when the table entry of the edited configuration's module (byte 48)
// lists the station's module id.
bool IsStationModuleCompatible(quint8 stationModuleId);
// Entry indexes are 1-based. Tables are built only when the station entry
// lists the edited entry's first id as compatible; emptied otherwise.
void PrepareCarryTables(int stationIdx, int editedIdx);
// From the edited module's file (byte 48); "File not found <name>." and
// False when it cannot be loaded.
bool BuildCarryTables();
// Lays the basic and extended blocks out as the file of ModuleId wants
// them, copying values by name from the carry tables; parameters without
// a counterpart get their defaults with FillDefaults. False (nothing
// changed) when that file cannot be loaded.
bool CarryParamsOver(quint8 moduleId, bool fillDefaults);

// The carry tables for a change of the edited record's module type from
// entry OldIdx to entry NewIdx (1-based; byte 48 still the old id): the
// old module's parameters when its compatibility list holds the new
// module, else empty.
void ApplyModuleCompatibility(int oldIdx, int newIdx);
// Rebuilds the basic and extended blocks for the module file of byte 48:
// a parameter the carry tables name keeps its value (up to the shorter
// length), every other one takes its initial value. The serial number
// (bytes 9..11) stays when KeepSerial. False, nothing changed, when the
// file cannot be had.
bool ReinitIncompatibleParams(bool keepSerial);

// The write's check: the first feature naming protocol Id decides; Index is
// that feature's number (0 when none).
bool IsFeatureAllowed(quint16 id, int &index);
void NoteDisallowedFeature(quint16 id, QString &text);
// Whether protocol Prot may be chosen for a port: every protocol for a
// database record; for a station's configuration, none of whose gating
// features (all that name it) the station has switched off.
bool ProtokolPovolen(int prot, bool fromStation);
// The warning naming the switched-off feature protocol Prot needs; empty
// when it may be chosen.
QString DisallowedProtocolText(int prot, bool fromStation);

// "Store configuration to station" with the log context and the address.
QString WriteStartLogText();
void LogWriteStart();
void LogStoreDone(bool showIt);

}  // namespace params
