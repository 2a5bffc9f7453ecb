#pragma once
// Routing tables of station ports: the table bytes of the station image
// (params::TDataST1), the routing record of one port kept in
// params::RoutingTableList, and the same record as hex text in section
// "ST" of a station's database record.
//
// Table: N (port addresses per station), groups FF 91 IA address items
// (an address, optionally FF 92 and a range end; 255 written FF FF), FF 90,
// table ID. Record: count (table bytes with the ID), port, the table bytes,
// check byte making the byte sum 0 modulo 256.

#include <QByteArray>
#include <array>
#include <bitset>

namespace network {
class TDBXML;
}

namespace routing {

// Section "ST" of the current record into RoutingTableList, in field order.
void LoadRoutingTablesFromDb(network::TDBXML &db);
void LoadRoutingTablesFromDb();
// The record of the image's working table of Port, every table byte kept.
QByteArray BuildRoutingRecord(int port);
// The records of every port of the edited module into RoutingTableList.
void LoadRoutingTablesFromImage();
// RoutingTableList as fields ST1..STn of the current record, stamped with
// Stamp (the clock's time when empty).
void WriteRoutingListToDb(network::TDBXML &db, const QByteArray &stamp = {});
// The image's tables into section "ST"; the record's stamp is renewed only
// when a stored text differs.
void SaveRoutingTablesToDb(network::TDBXML &db);
void SaveRoutingTablesToDb();

// The first valid record of Port with an ID below 33 in the current
// record's list: its ID (0 for none) and the record.
quint8 FindPortRoutingRecord(network::TDBXML &db, int port, QByteArray &record);
// Position of the first item of RoutingTableList for Port; -1 when none.
int FindRoutingRecordIndex(int port);

// Destination sets of table data without the ID: set d holds the port
// addresses sent to IA d (1..255).
using TRoutingSets = std::array<std::bitset<256>, 256>;
TRoutingSets DecodeRoutingSets(const QByteArray &data);
int FindDestinationOfAddress(const TRoutingSets &sets, int address);

// The protocol table (LISTCOM.PAR) names the protocol with a "*": it
// carries a routing table. False for an id not in the table.
bool IsNetworkProtocol(quint16 protocolId);

// The table bytes (ID included) of the first port table with this ID in
// the records of the other stations (the station selected in the main
// window is skipped); the database keeps its position.
bool FindRoutingTableById(network::TDBXML &db, quint8 id, QByteArray &table);

// The record with its last byte replaced by a fresh check byte.
void RefreshRecordChecksum(QByteArray &record);

}  // namespace routing
