#pragma once
// General routines through which every window reads the stations of the
// open network (the main window's station combo, serial numbers, addresses,
// the serial-number path) and prepares a request: which IA to address,
// whether a station is connected, the module type's ports, port protocol
// rules, frame completeness and a few raw sends.
//
// Rows of the station combo count from 1 (row i is database position i);
// map positions count from 1. Combo item: shortcut, tab, name, tab, IA text
// ("12,13"). The positions of commas are held in a byte: an IA part of 255
// characters or more before its comma raises ConvertError (Range). The
// columns themselves may be of any length.

#include <QByteArray>
#include <QString>
#include <array>

namespace core {

// Shortcut of a group separator row.
inline constexpr char16_t kSeparatorShortcut[] = u"-------";

// --- combo columns
QString GetStationShortcut(int row);
QString GetStationName(int row);
QString GetStationIaText(int row);            // row 0: empty, the combo untouched
QString GetStationShortcutIaText(int row);    // "A1 (IA=12,13)"
QString GetStationNameShortcutText(int row);  // "Pump house (A1)"
QString GetStationDisplayText(int row);       // "Pump house (A1, IA=12,13)"
// Replace one column; the item must have two tabs, else nothing changes.
void SetStationShortcut(int row, const QString &text);
void SetStationName(int row, const QString &text);
void SetStationIaText(int row, const QString &text);

// --- walking and counting rows
// Next row (from Row + 1) that is no separator and whose station has a
// serial number; past DbStationCount: AtEnd and Row = DbStationCount.
void NextStationRow(quint16 &row, bool &atEnd);
// The same, skipping stations that are not selected.
void NextSelectedStationRow(quint16 &row, bool &atEnd);
quint16 CountStationRows();
// Selected map stations, at least 1 (no selection means the current one).
qint32 CountSelectedStations();

// --- lookups: map positions from 1, 0 for none
quint16 FindStationBySn(qint32 sn);   // Sn 0 finds nothing
quint16 IndexOfStationSn(qint32 sn);  // Sn 0 finds a station without one
quint16 FindStationByIa(quint16 ia);
quint16 FirstIaOfText(const QString &text);
quint16 GetStationIa(int row);
// 1-based position of the row's first IA in the active address list,
// NaIaCount + 1 when absent.
quint16 FindIaInAddrList(int row);
bool IsInAddrList(quint16 value);

// --- network size limits
bool HasAddressAbove254();
// False (after a message) with 256 or more map stations, or, when
// CheckAddresses, with an address above 254.
bool CheckStationLimits(bool checkAddresses);

// --- serial-number path of the configuration
// Settings.UniCesta as map positions, parallel to it.
extern std::array<quint16, 20> SnPathIndexes;
void SnPathToIndexes();
void IndexesToSnPath();  // a position above 4096: ConvertError (Range)

// --- addressing
// (The IA a function addresses is found and stored in one step by the
// link: qlink::AddressCurrentStation.)
bool UseLargeAddressing();
bool IsIaConnected(quint16 ia);
bool IsStationConnected(int position);

// --- module type of the edited station
quint8 GetComPortCount();
quint8 GetEthPortCount();
void ShowPortReductionWarning(quint8 before, quint8 now);
bool ModuleHasRouteTable(quint8 moduleType);
QString FirmwareFlagText(quint8 flags);  // "(u)" with bit 7

// --- port protocols: the address rules read from the port-protocol list
struct TProtocolAddrRule {
  quint16 Id = 0;
  quint8 PocZakAdr = 0;  // forbidden addresses in use (0..9)
  std::array<quint16, 9> ZakAdr{};
  bool VyzadujeSmertab = false;  // the protocol needs a routing table
  QString Jmeno;
};
inline constexpr int ProtocolAddrRuleCapacity = 255;
extern std::array<TProtocolAddrRule, ProtocolAddrRuleCapacity> ProtocolAddrRules;
extern quint8 ProtocolAddrRuleCount;
// The first rule with the protocol's id decides; none: allowed. More than 9
// forbidden addresses: ConvertError (Range).
bool IsAddressAllowed(quint16 address, quint16 protocolId);

// --- frames and raw sends
// 0 a complete link frame with CRC, 1 complete without CRC, 2 otherwise.
quint8 CheckFrameLength(const QByteArray &frame);
void SendTestStreamStart();  // raw 0x10 0x35
void SendTestStreamEnd();    // raw 0x0D
// At 60001 ms or more of KeepAliveTimer: restart it and send a frame of the
// single data byte 0x00.
void SendKeepAliveIfDue();
qint32 TickDiff(qint32 a, qint32 b);  // a - b

// --- parameter editor support
// Position (from 1) of the entry named Name in the extended or the basic
// parameter table; "ADRUNI" never matches.
bool FindSectionParamIndex(bool useExtended, const QString &name, qint32 &index);
// 0 basic "1", 1 extended "3", 2 expert "31", 3 all "255"; other kinds "1".
void SetParameterSelection(int kind);
int GetParameterSelection();

}  // namespace core
